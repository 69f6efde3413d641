#include "TestSupport.h"
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>

namespace ZefTest
{

ScriptedResponder::ScriptedResponder()
{
    Zef::Prompts::setResponder(this);
}

ScriptedResponder::~ScriptedResponder()
{
    if (Zef::Prompts::responder() == this)
        Zef::Prompts::setResponder(nullptr);
}

QMessageBox::StandardButton ScriptedResponder::message(
    const Zef::PromptRecord& rec, QMessageBox::StandardButtons b, QMessageBox::StandardButton def)
{
    shown << rec;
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
    if (warning)
        for (WarningCollector* c = s_collector; c; c = c->m_outer)
            c->messages << text;
    if (s_previous && !(s_quiet && warning))
        s_previous(type, context, text);
}

WarningCollector::WarningCollector(bool quiet)
    : m_outer(s_collector)
    , m_outerQuiet(s_quiet)
{
    m_previous = qInstallMessageHandler(handle);
    if (!m_outer)
        s_previous = m_previous; // the handler before any collector
    s_collector = this;
    s_quiet = quiet || m_outerQuiet;
}

WarningCollector::~WarningCollector()
{
    s_collector = m_outer;
    s_quiet = m_outerQuiet;
    qInstallMessageHandler(m_previous);
    if (!m_outer)
        s_previous = nullptr;
}

QStringList WarningCollector::matching(const QStringList& parts) const
{
    QStringList found;
    for (const QString& m : messages) {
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

QByteArray deepXml(int levels, const QByteArray& root, const QByteArray& prolog, const QByteArray& inner)
{
    QByteArray open, close;
    open.reserve(levels * (inner.size() + 2));
    close.reserve(levels * (inner.size() + 3));
    for (int i = 1; i < levels; ++i) {
        open += '<' + inner + '>';
        close += "</" + inner + '>';
    }
    return prolog + '<' + root + '>' + open + close + "</" + root + '>';
}

qint64 statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

bool loadStagedPlugins(const QString& root, const QStringList& libraries, QString* missing)
{
    const QString stage = QStringLiteral(TARVEL_STAGE_DIR);
    QDir().mkpath(root + QStringLiteral("/plugins"));
    for (const QString& lib : libraries) {
        const QString from = stage + QStringLiteral("/plugins/") + lib;
        if (!QFile::exists(from)) {
            *missing = from;
            return false;
        }
        QFile::link(from, root + QStringLiteral("/plugins/") + lib);
    }
    QFile::link(stage + QStringLiteral("/data"), root + QStringLiteral("/data"));
    Zef::Application::setApplicationRoot(root);
    Zef::Application::instance()->loadComponents();
    return true;
}

} // namespace ZefTest
