#pragma once
// Helpers for the QtTest programs.
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtMessageHandler>
#include <Zef/Prompts.h>
#include <functional>

namespace ZefTest
{
// Routes the multi-file prompt to a differently named hook, so that the scripted
// responder below can keep its list of answers named fileNames.
class MultiFileResponder : public Zef::PromptResponder
{
public:
    QStringList fileNames(const Zef::PromptRecord& rec, const QString& dir, const QString& filter) override
    {
        return scriptedFileNames(rec, dir, filter);
    }
    virtual QStringList scriptedFileNames(
        const Zef::PromptRecord& rec, const QString& dir, const QString& filter)
        = 0;
};

// Answers prompts from a script and records every prompt shown. Installs itself as
// the prompt responder while it lives. Unscripted prompts get the Escape answer.
class ScriptedResponder : public MultiFileResponder
{
public:
    ScriptedResponder();
    ~ScriptedResponder() override;
    QList<Zef::PromptRecord> shown;
    QList<QMessageBox::StandardButton> buttons; // next message answers, else Escape
    QStringList fileNames; // next file/dir/text/item answers, else cancel
    QList<QStringList> fileLists; // next multi-file answers, else cancel
    QList<int> numbers; // next integer/real answers, else cancel
    QStringList menuChoices; // texts of the next popup menu choices, else none
    QList<int> dialogResults; // next dialog results, else Rejected
    // Called with each dialog before it is answered (to fill it in, say).
    std::function<void(QDialog*)> onDialog;

    QMessageBox::StandardButton message(const Zef::PromptRecord& rec, QMessageBox::StandardButtons b,
        QMessageBox::StandardButton def) override;
    QString fileName(const Zef::PromptRecord& rec, const QString& dir, const QString& filter) override;
    QStringList scriptedFileNames(
        const Zef::PromptRecord& rec, const QString& dir, const QString& filter) override;
    QString text(const Zef::PromptRecord& rec, const QString& value, bool* ok) override;
    QString item(const Zef::PromptRecord& rec, const QStringList& items, int current, bool* ok) override;
    int integer(const Zef::PromptRecord& rec, int value, bool* ok) override;
    double real(const Zef::PromptRecord& rec, double value, bool* ok) override;
    QAction* menu(const Zef::PromptRecord& rec, QMenu* menu) override;
    int dialog(const Zef::PromptRecord& rec, QDialog* dialog) override;

    // Titles of the prompts shown so far.
    QStringList titles() const;
};

// Collects qWarning/qCritical texts while it lives and passes every message on to
// the previous handler (QtTest's, so ignoreMessage still works) unless quiet.
class WarningCollector
{
public:
    explicit WarningCollector(bool quiet = false);
    ~WarningCollector();
    QStringList messages;
    // Messages containing every one of the parts.
    QStringList matching(const QStringList& parts) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);
    QtMessageHandler m_previous;
    WarningCollector* m_outer; // collectors nest
    bool m_outerQuiet;
};

// Start-up and shut-down of every registered component, as the program does it:
// the constructor creates, describes, initialises and announces them; the
// destructor finalises and deletes them (a later session starts afresh). With a
// root, GUI descriptions are read from <root>/data/gui (for instance TARVEL_STAGE_DIR).
class ComponentSession
{
public:
    explicit ComponentSession(const QString& root = QString());
    ~ComponentSession();
    ComponentSession(const ComponentSession&) = delete;
    ComponentSession& operator=(const ComponentSession&) = delete;
};

// The folder holding the fake plug-ins (good, wrong build key, no entry point) and
// their data; a test sets it as the application root to start up like the program.
QString fakeRoot();

// A shared log the fake components and test components write their hooks into.
QStringList& eventLog();

// Writes bytes to dir/relative, making the folders on the way; aborts the test
// program when the file can't be written. Returns the file's path.
QString writeFile(const QString& dir, const QString& relative, const QByteArray& bytes);

// Runs work in a forked child process and returns the text it returns. The child
// ignores SIGXFSZ and, when run as root, gives up passing over file permissions (so
// a read-only folder stops it as it stops a user); with fileSizeLimit >= 0 no file
// it writes grows beyond that many bytes. A child that ends without an answer gives
// a text starting with "child ". The work must not need threads that were running
// before (the global thread pool is emptied first).
QString inChild(const std::function<QString()>& work, qint64 fileSizeLimit = -1);

// Runs work on this thread with no passing over file permissions when run as root
// (files the permissions shut stay shut), as a user runs it.
void withoutFileOverrides(const std::function<void()>& work);

// The ways a save is hindered in the child.
enum class Hindrance { ReadOnlyFolder, SizeLimit };
// Runs work in a child hindered so: folder is read-only for the time (its old
// permissions come back), or no file may grow beyond 16 bytes.
QString hindered(Hindrance how, const QString& folder, const std::function<QString()>& work);

// All bytes of a file, empty when it cannot be read.
QByteArray readFile(const QString& path);

// A well-formed document nested levels deep: prolog, then the root element named
// root, then levels - 1 elements named inner, each inside the one before.
QByteArray deepXml(int levels, const QByteArray& root = "a", const QByteArray& prolog = QByteArray(),
                   const QByteArray& inner = "a");

// n attributes of an element, " a0=\"1\" a1=\"1\" ..."
QByteArray xmlAttributes(int n);

// A field of /proc/self/status (or of another process's) in kB ("VmRSS:", "VmHWM:"),
// -1 when unknown.
qint64 statusKb(const char* key, qint64 pid = 0);

// What work costs: its wall time, and how far this process's peak resident size rose
// above its size before (the peak is reset first, so earlier peaks do not count);
// peakKb is -1 when the peak cannot be reset or read.
struct Cost {
    qint64 ms = 0;
    qint64 cpuMs = 0; // processor time of the process: what a loaded machine does not stretch
    qint64 peakKb = -1;
};
Cost costOf(const std::function<void()>& work);

// Makes root an installation of the staged plug-ins named (links to them and to the
// staged data) and loads its components. False with the missing file in *missing.
bool loadStagedPlugins(const QString& root, const QStringList& libraries, QString* missing);

} // namespace ZefTest

Q_DECLARE_METATYPE(ZefTest::Hindrance)

#include "ITestGreeter.h"

// QTEST_MAIN with the framework's application object.
#include <QtTest>
#include <Zef/Application.h>
#define ZEFTEST_MAIN(TestObject)                                                                             \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        Zef::Application app(argc, argv);                                                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
