/*
 * Lets a test answer prompts from queues, gather warnings, run work in a forked child and measure
 * what work costs. Scripted answers are taken from the front of a responder's lists, and a prompt
 * is recorded before its answer is looked up. Warning collectors form a stack through file-level
 * statics, so they must be destroyed in the reverse order of their creation. Child runs go from
 * hindered through inChild to inChildOnce, which brings the child's text back over a pipe and
 * turns a failed run into a text beginning "child ".
 */
#include "TestSupport.h"
#include <algorithm>
#include <ctime>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QThreadPool>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>

#include <cerrno>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ZefTest
{

ScriptedResponder::ScriptedResponder()
{
    Zef::Prompts::setResponder(this);
}

ScriptedResponder::~ScriptedResponder()
{
    // Another responder may have been installed since, so only this object's own registration is
    // cleared. The one installed before it is not put back.
    if (Zef::Prompts::responder() == this)
        Zef::Prompts::setResponder(nullptr);
}

QMessageBox::StandardButton ScriptedResponder::message(
    const Zef::PromptRecord& rec, QMessageBox::StandardButtons b, QMessageBox::StandardButton def)
{
    shown << rec;
    // The queued button is returned as it stands, without a check that b offers it.
    if (!buttons.isEmpty())
        return buttons.takeFirst();
    return PromptResponder::message(rec, b, def);
}

QString ScriptedResponder::fileName(const Zef::PromptRecord& rec, const QString&, const QString&)
{
    shown << rec;
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QStringList ScriptedResponder::scriptedFileNames(const Zef::PromptRecord& rec, const QString&, const QString&)
{
    shown << rec;
    return fileLists.isEmpty() ? QStringList() : fileLists.takeFirst();
}

QString ScriptedResponder::text(const Zef::PromptRecord& rec, const QString&, bool* ok)
{
    shown << rec;
    // Text and item prompts share this queue with fileName, so a script lists its answers in the
    // order the prompts appear. A queued empty string still counts as answered; only an empty
    // queue reports cancel.
    const bool answered = !fileNames.isEmpty();
    if (ok)
        *ok = answered;
    return answered ? fileNames.takeFirst() : QString();
}

QString ScriptedResponder::item(const Zef::PromptRecord& rec, const QStringList&, int, bool* ok)
{
    shown << rec;
    const bool answered = !fileNames.isEmpty();
    if (ok)
        *ok = answered;
    return answered ? fileNames.takeFirst() : QString();
}

int ScriptedResponder::integer(const Zef::PromptRecord& rec, int value, bool* ok)
{
    shown << rec;
    // The queue is shared with real(), so scripted reals are whole numbers. With none left, the
    // prompt's own value comes back and ok is false.
    const bool answered = !numbers.isEmpty();
    if (ok)
        *ok = answered;
    return answered ? numbers.takeFirst() : value;
}

double ScriptedResponder::real(const Zef::PromptRecord& rec, double value, bool* ok)
{
    shown << rec;
    const bool answered = !numbers.isEmpty();
    if (ok)
        *ok = answered;
    return answered ? numbers.takeFirst() : value;
}

// Finds an action by its text (ampersands ignored) in a menu and its submenus.
static QAction* findAction(QMenu* menu, const QString& text)
{
    // Depth first: a submenu's entries are tried before its own title, and the first match in menu
    // order wins. "&Open" and "Open" match each other.
    for (QAction* a : menu->actions()) {
        if (a->menu())
            if (QAction* sub = findAction(a->menu(), text))
                return sub;
        if (!a->isSeparator()
            && QString(a->text()).remove(QLatin1Char('&')) == QString(text).remove(QLatin1Char('&')))
            return a;
    }
    return nullptr;
}

QAction* ScriptedResponder::menu(const Zef::PromptRecord& rec, QMenu* menu)
{
    shown << rec;
    // A null menu leaves the queue untouched, whereas a text that matches nothing, or only a
    // disabled action, is used up and gives null.
    if (menuChoices.isEmpty() || !menu)
        return nullptr;
    QAction* a = findAction(menu, menuChoices.takeFirst());
    if (a && a->isEnabled()) {
        // A real popup menu triggers the chosen action.
        a->trigger();
        return a;
    }
    return nullptr;
}

int ScriptedResponder::dialog(const Zef::PromptRecord& rec, QDialog* dialog)
{
    shown << rec;
    // Runs before the result is taken, so the callback can still queue the result for this very
    // dialog.
    if (onDialog && dialog)
        onDialog(dialog);
    const int result = dialogResults.isEmpty() ? int(QDialog::Rejected) : dialogResults.takeFirst();
    if (dialog)
        dialog->setResult(result);
    return result;
}

QStringList ScriptedResponder::titles() const
{
    QStringList list;
    for (const Zef::PromptRecord& r : shown)
        list << r.title;
    return list;
}

static WarningCollector* s_collector = nullptr;
static QtMessageHandler s_previous = nullptr;
static bool s_quiet = false;

void WarningCollector::handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const bool warning = type == QtWarningMsg || type == QtCriticalMsg;
    // An inner collector does not hide a warning from the outer ones; the whole chain records it.
    if (warning)
        for (WarningCollector* c = s_collector; c; c = c->m_outer)
            c->messages << text;
    // Quiet holds back warnings and criticals only; debug, info and fatal messages still reach the
    // earlier handler.
    if (s_previous && !(s_quiet && warning))
        s_previous(type, context, text);
}

WarningCollector::WarningCollector(bool quiet)
    : m_outer(s_collector)
    , m_outerQuiet(s_quiet)
{
    m_previous = qInstallMessageHandler(handle);
    // A nested collector gets handle itself as m_previous. Storing that in s_previous would make
    // handle call itself without end.
    if (!m_outer)
        s_previous = m_previous; // the handler before any collector
    s_collector = this;
    // Quiet is inherited: a collector made inside a quiet one is quiet whatever it asks for.
    s_quiet = quiet || m_outerQuiet;
}

WarningCollector::~WarningCollector()
{
    s_collector = m_outer;
    s_quiet = m_outerQuiet;
    // For a nested collector this installs handle again, so the outer ones go on collecting.
    qInstallMessageHandler(m_previous);
    if (!m_outer)
        s_previous = nullptr;
}

QStringList WarningCollector::matching(const QStringList& parts) const
{
    QStringList found;
    for (const QString& m : messages) {
        // Stays true for an empty list of parts, which therefore matches every message.
        bool all = true;
        for (const QString& p : parts)
            all = all && m.contains(p);
        if (all)
            found << m;
    }
    return found;
}

ComponentSession::ComponentSession(const QString& root)
{
    // Set before the components are created, because their GUI descriptions are read from below
    // it. The destructor does not put an earlier root back.
    if (!root.isEmpty())
        Zef::Application::setApplicationRoot(root);
    Zef::ComponentFactory::instance()->createAllComponents();
}

ComponentSession::~ComponentSession()
{
    Zef::ComponentFactory::instance()->destroyAllComponents();
}

QString fakeRoot()
{
    return QStringLiteral(ZEF_TEST_ROOT);
}

QStringList& eventLog()
{
    // One list for the whole process, kept from test to test until someone clears it.
    static QStringList log;
    return log;
}

QString writeFile(const QString& dir, const QString& relative, const QByteArray& bytes)
{
    const QString path = QDir(dir).filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

namespace
{
// Lowers (or raises again) the calling thread's capabilities that let root pass over
// file permissions.
void setFileOverrides(bool on)
{
    // Version 3 spreads the capability bits over two data elements, and pid 0 means the calling
    // thread. The three bits used here are numbers 1, 2 and 3 (mask 14), so only data[0] changes.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    const quint32 overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    // The kernel refuses an effective capability that is not permitted, hence the mask. Lowering
    // leaves the permitted set alone, which is what allows raising again later.
    if (on)
        data[0].effective |= overrides & data[0].permitted;
    else
        data[0].effective &= ~overrides;
    syscall(SYS_capset, &header, data);
}
void dropFileOverrides() { setFileOverrides(false); }
} // namespace

void withoutFileOverrides(const std::function<void()>& work)
{
    setFileOverrides(false);
    work();
    setFileOverrides(true);
}

namespace
{
// Signal 14 is SIGALRM, from the child's own alarm. The text must match what inChildOnce builds
// from WTERMSIG, or inChild never retries.
const char* const HungChild = "child killed by signal 14";

QString inChildOnce(const std::function<QString()>& work, qint64 fileSizeLimit)
{
    int fds[2];
    if (pipe(fds) != 0)
        return QStringLiteral("child not started: no pipe");
    // The child has none of the parent's threads: the pool must not think it has.
    QThreadPool::globalInstance()->waitForDone();
    // Fork copies buffered stdio output, and a flush in the child would write it a second time.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return QStringLiteral("child not started: no fork");
    if (pid == 0) {
        close(fds[0]);
        alarm(60); // a child that hangs must not outlive the test
        // With the signal ignored, a write past the limit fails with an error that the work can
        // handle, instead of killing the child.
        signal(SIGXFSZ, SIG_IGN);
        dropFileOverrides();
        if (fileSizeLimit >= 0) {
            rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit changes. It applies to regular files, not to the pipe, so with a
            // limit of 16 a longer answer still gets through.
            limit.rlim_cur = rlim_t(fileSizeLimit);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        const QByteArray answer = work().toUtf8();
        const char* p = answer.constData();
        // A pipe may take only part of the bytes at a time. An empty answer writes nothing, and
        // the parent then reads end of file at once.
        for (qint64 left = answer.size(); left > 0;) {
            const ssize_t n = write(fds[1], p, size_t(left));
            if (n <= 0)
                _exit(2);
            p += n;
            left -= n;
        }
        // Skips the exit handlers and static destructors copied from the parent, which are the
        // parent's to run.
        _exit(0);
    }
    // While the parent held its own copy of the write end, read would never report end of file.
    close(fds[1]);
    QByteArray answer;
    char buffer[4096];
    // Reading comes before waitpid: an answer larger than the pipe holds would block the child in
    // write while the parent waited for it to end.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        answer.append(buffer, int(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A bad end outranks any text already received, so a partial answer is never returned.
    if (WIFSIGNALED(status))
        return QStringLiteral("child killed by signal %1").arg(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("child failed");
    return QString::fromUtf8(answer);
}
} // namespace

// A child forked from a process with threads can hang on a lock another thread held at
// the fork (seen under the sanitizers on a loaded machine); such a run is tried once more.
QString inChild(const std::function<QString()>& work, qint64 fileSizeLimit)
{
    const QString answer = inChildOnce(work, fileSizeLimit);
    // Only a run ended by the alarm is repeated. The work can therefore run twice and may meet
    // files its first run left behind.
    return answer == QLatin1String(HungChild) ? inChildOnce(work, fileSizeLimit) : answer;
}

QString hindered(Hindrance how, const QString& folder, const std::function<QString()>& work)
{
    if (how == Hindrance::SizeLimit)
        return inChild(work, 16);
    const QFileDevice::Permissions before = QFile::permissions(folder);
    // Files inside can still be reached, but none can be created, renamed or removed. A crash in
    // the work ends only the child, so the old permissions are still put back below.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString answer = inChild(work);
    QFile::setPermissions(folder, before);
    return answer;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray deepXml(int levels, const QByteArray& root, const QByteArray& prolog, const QByteArray& inner)
{
    QByteArray open, close;
    open.reserve(levels * (inner.size() + 2));
    close.reserve(levels * (inner.size() + 3));
    // Starts at 1 because the root counts as a level: levels 3, root "r" and inner "a" give
    // <r><a><a></a></a></r>.
    for (int i = 1; i < levels; ++i) {
        open += '<' + inner + '>';
        close += "</" + inner + '>';
    }
    return prolog + '<' + root + '>' + open + close + "</" + root + '>';
}

QByteArray xmlAttributes(int n)
{
    QByteArray attributes;
    for (int i = 0; i < n; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    return attributes;
}

qint64 statusKb(const char* key, qint64 pid)
{
    QFile f(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The key carries its colon: "VmRSS:" on the line "VmRSS: 1234 kB" leaves "1234 kB", and the
    // part before the space gives 1234.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

Cost costOf(const std::function<void()>& work)
{
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    const bool resettable = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
    // QFile buffers the write, so closing is what carries it to the kernel, and that has to happen
    // before base is read.
    reset.close();
    const qint64 base = statusKb("VmRSS:");
    const auto processorMs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        // Whole milliseconds over all threads of the process: 2 s and 345678901 ns give 2345.
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    const qint64 cpuStart = processorMs();
    QElapsedTimer timer;
    timer.start();
    work();
    Cost cost;
    cost.ms = timer.elapsed();
    cost.cpuMs = processorMs() - cpuStart;
    const qint64 peak = statusKb("VmHWM:");
    // the peak is kept up lazily, and may stand below a size reached after the reset
    if (resettable && base >= 0 && peak >= 0)
        cost.peakKb = std::max<qint64>(peak - base, 0);
    return cost;
}

bool loadStagedPlugins(const QString& root, const QStringList& libraries, QString* missing)
{
    const QString stage = QStringLiteral(TARVEL_STAGE_DIR);
    QDir().mkpath(root + QStringLiteral("/plugins"));
    for (const QString& lib : libraries) {
        const QString from = stage + QStringLiteral("/plugins/") + lib;
        // Libraries are checked and linked one by one, so links made before a missing one stay in
        // root. The pointer missing is written only here and must not be null.
        if (!QFile::exists(from)) {
            *missing = from;
            return false;
        }
        // QFile::link does not overwrite, so an entry already at that name stays as it is.
        QFile::link(from, root + QStringLiteral("/plugins/") + lib);
    }
    QFile::link(stage + QStringLiteral("/data"), root + QStringLiteral("/data"));
    Zef::Application::setApplicationRoot(root);
    Zef::Application::instance()->loadComponents();
    return true;
}

} // namespace ZefTest
