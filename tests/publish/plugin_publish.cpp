// The staged program with the publishing plug-in: File > Publish on the RC low-pass
// demo, the wizard's pages, the editable variables picked on the schematic, the
// circuit put back exactly after the variables were applied, and publish runs against
// the stand-in service.
#include "MenuResponder.h"
#include "PublishedPackage.h"
#include "Shell.h"
#include "StandinProcess.h"

#include <ICircuit.h>
#include <ICircuitEditor.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitSolver.h>
#include <ICircuitSolverProcess.h>
#include <IEditableProperties.h>
#include <IElementDesc.h>
#include <IGraphSystem.h>
#include <IProject.h>
#include <TestSupport.h>
#include "OddFiles.h"
#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/MainWindow.h>
#include <Zef/ObjectIterator.h>

#include <QAbstractButton>
#include <QAction>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QImage>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidgetAction>
#include <QWizard>

#include <time.h>
#include <QtTest>

#include <sys/stat.h>

#include <functional>
#include <memory>

namespace
{
const QString Demo = QStringLiteral(TARVEL_SOURCE_DIR "/data/examples/rc_lowpass.trvproj");

// One line of the variables page, read from three data roles of its model. The source is "circuit"
// for a global variable the project has already; for an element's property it is element index,
// property index, group and value, as in "2::4::rparams::1k".
struct Row
{
    QString name, value, source;
    bool operator==(const Row& o) const { return name == o.name && value == o.value && source == o.source; }
};
// Two resistors in series; R1's r exposed alone as "Ra", both r grouped as "Rg".
bool writePairSubCircuit(const QString& path)
{
    QFile file(path);
    // The && keeps write() from running on a file that did not open. write() gives the number of
    // bytes or -1, so "> 0" turns both a failed write and an empty one into false.
    return file.open(QIODevice::WriteOnly)
        && file.write("<SubCircuit><CircuitInfo><Elements>"
                      "<Element ElementType=\"resistor.ece\" ID=\"0\" ModelName=\"\"/>"
                      "<Element ElementType=\"resistor.ece\" ID=\"1\" ModelName=\"\"/></Elements>"
                      "<Nodes><Node Name=\"mid\"><ElementNode ElementNodeName=\"n\" ElementID=\"0\"/>"
                      "<ElementNode ElementNodeName=\"p\" ElementID=\"1\"/></Node></Nodes></CircuitInfo>"
                      "<SubCircuitInfo><Nodes>"
                      "<Node X=\"0\" Y=\"0\" ElementID=\"0\" ElementNodeOriginalName=\"R1_p\" ElementNodeName=\"a\" "
                      "ElementNodeType=\"e\"/>"
                      "<Node X=\"40\" Y=\"0\" ElementID=\"1\" ElementNodeOriginalName=\"R2_n\" ElementNodeName=\"b\" "
                      "ElementNodeType=\"e\"/></Nodes><OutputVariables/><Parameters>"
                      "<Parameter ElementID=\"0\" ParameterType=\"rparams\" Name=\"Ra\" OriginalName=\"Ra\" "
                      "ElementParameter=\"r\" Group=\"0\" ParameterValue=\"1k\"/>"
                      "<Parameter ElementID=\"0\" ParameterType=\"rparams\" Name=\"Rg\" OriginalName=\"Rg\" "
                      "ElementParameter=\"r\" Group=\"1\" ParameterValue=\"2k\"/>"
                      "<Parameter ElementID=\"1\" ParameterType=\"rparams\" Name=\"Rg\" OriginalName=\"Rg\" "
                      "ElementParameter=\"r\" Group=\"1\" ParameterValue=\"2k\"/>"
                      "</Parameters></SubCircuitInfo></SubCircuit>")
            > 0;
}

// Qt Test finds this by argument type and prints a row as "R1r=1k (2::4::rparams::1k)" when a
// comparison fails. The copy comes from qstrdup() because Qt Test frees the text with delete[].
[[maybe_unused]] char* toString(const Row& r) { return qstrdup(qPrintable(QStringLiteral("%1=%2 (%3)").arg(r.name, r.value, r.source))); }

const QByteArray Key = "pub-K3y-Secret-4711";

// Every message of any level, for the check that the key shows nowhere.
QStringList g_messages;
// The handler that was in place before collect(). It is called on from there and put back in
// cleanupTestCase().
QtMessageHandler g_previous = nullptr;
// Installed as the message handler of the whole process. Handing each message on keeps Qt Test's
// own output of warnings working while the text is also kept for the search in upload().
void collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_messages << text;
    if (g_previous)
        g_previous(type, context, text);
}

// What a publish run showed, copied out of the wizard's widgets so that a test can examine it
// after withWizard() has returned. If a check fails on the way, the fields not yet filled keep
// their defaults.
struct Run
{
    QStringList log;
    bool closed = false; // the wizard closed itself
    QString subTitle;    // of the page at the end
    // Measured when the wizard stayed open; after a run that closed it this remains false, which
    // is why failures() accepts either "closed" or this flag.
    bool lastLineShown = false;
};

// Reads a package into a map from entry name to content. A file that cannot be opened or read as a
// package gives an empty map, so callers notice it by the entries they miss.
QMap<QString, QByteArray> unpack(const QString& file)
{
    QFile f(file);
    QMap<QString, QByteArray> out;
    QList<PublishedPackage::Entry> entries;
    QString error;
    if (!f.open(QIODevice::ReadOnly) || !PublishedPackage::read(f.readAll(), &entries, &error))
        return out;
    // The map sorts by name and would hide the order in the archive, so the names are noted
    // separately as they come. A name that occurred twice would be in this list twice but in the
    // map once.
    QStringList order;
    for (const auto& e : entries) {
        order << e.first;
        out.insert(e.first, e.second);
    }
    // An extra entry under a name in angle brackets, holding the archive order as
    // "circuit.in|circuit.jpg|...". Loops over the whole map meet it too.
    out.insert(QStringLiteral("<order>"), order.join('|').toUtf8());
    return out;
}

// Hidden and system entries are included on purpose: the run's work folder starts with a dot, and
// one left behind has to show up here. The result is sorted by name, and a folder that does not
// exist gives an empty list.
QStringList entriesOf(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

// The program is started once and its state carries over from one test function to the next, in
// the order they are declared. Each test that needs a circuit therefore opens its own project
// first. The temporary folders stand for HOME, the solver's run directory and the two servers'
// stores, so nothing is written into the source tree or the real home folder by these paths.
class TestPublishPlugin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home, m_run, m_store, m_tlsStore;
    QTemporaryDir m_root; // the staged tree's folders, with a private "SubCircuits"
    // m_standin speaks plain http and is needed by the whole class; m_tls is started when test
    // certificates exist. Each has its own store, so an upload can be attributed to one of them.
    StandinProcess m_standin, m_tls;
    // Owned here and deleted in cleanupTestCase(), after the components that may still raise
    // prompts.
    MenuResponder* m_answers = nullptr;
    QAction* m_publish = nullptr;
    IProject* m_project = nullptr;
    IProjectExt* m_projectExt = nullptr;
    // Read again from the solver by openDemo() and openCopy() after a project was opened. Tests
    // that call openProject() themselves and then use this pointer have to do the same, as
    // mobileDescription() does.
    ICircuit* m_circuit = nullptr;
    // Leads from an element, a node or a terminal to its item in the scene, which the tests need
    // for positions to press and for expected outlines.
    ICircuitEditorExt* m_items = nullptr;

    // Opens the wizard, shows it and lets drive() work it on the shown page.
    void withWizard(const std::function<void(QWizard*)>& drive)
    {
        // Tells whether the callback ran at all. Without it an action that only shows a message
        // box, as it does for an empty circuit, would let the test pass with none of its checks
        // made.
        bool driven = false;
        m_answers->onDialog = [&](QDialog* dialog) {
            auto* wizard = qobject_cast<QWizard*>(dialog);
            QVERIFY(wizard);
            // Mouse presses, sizes and the painted log need a visible wizard. It is hidden again
            // once drive() is done, before control goes back to the responder.
            wizard->show();
            driven = true;
            drive(wizard);
            wizard->hide();
        };
        // The callback runs inside this call, which is why "driven" can be checked right after it.
        m_publish->trigger();
        // The callback holds references to locals of this function, so it must be gone before they
        // are.
        m_answers->onDialog = nullptr;
        QVERIFY(driven);
    }

    // findChild() compares object names letter for letter, so the spelling here has to follow the
    // one used on the page. Page 1 is the page titled "Editable variables".
    static QAbstractItemModel* model(QWizard* wizard)
    {
        return wizard->page(1)->findChild<QListView*>("editalePropertiesView")->model();
    }
    // Takes a snapshot of the model in its own order. Tests rely on that order: the circuit's
    // global variables first, then the added rows.
    static QList<Row> rows(QWizard* wizard)
    {
        QList<Row> out;
        QAbstractItemModel* m = model(wizard);
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r, 0);
            out << Row {i.data(Qt::UserRole).toString(), i.data(Qt::UserRole + 1).toString(),
                        i.data(Qt::UserRole + 2).toString()};
        }
        return out;
    }
    // Puts a row into the list without going through the schematic. The slot is called by name
    // because the test knows the model just as a QAbstractItemModel; the source text must have the
    // form described at Row.
    static void add(QWizard* wizard, const QString& name, const QString& value, const QString& source)
    {
        QVERIFY(QMetaObject::invokeMethod(model(wizard), "add", Q_ARG(QString, name), Q_ARG(QString, value),
                                          Q_ARG(QString, source)));
    }
    static QGraphicsView* selector(QWizard* wizard)
    {
        return wizard->page(1)->findChild<QGraphicsView*>("editableVariableSelector");
    }

    // Gives the first element with that caption, or null when there is none. The captions "R1" and
    // "C1" are those of the demo.
    ICircuitElement* element(const QString& caption) const
    {
        for (int i = 0; i < m_circuit->elementCount(); ++i)
            if (m_circuit->element(i)->elementCaption() == caption)
                return m_circuit->element(i);
        return nullptr;
    }
    // Looks for a property by group and name together and gives its position among all properties
    // of the element, or -1. The position is what a row's source carries as its second number.
    static int propertyIndex(ICircuitElement* element, const QString& group, const QString& name)
    {
        auto* p = qobject_cast<IEditableProperties*>(element->containerObject());
        for (int i = 0; i < p->propertyCount(); ++i)
            if (p->propertyGroup(i) == group && p->propertyName(i) == name)
                return i;
        return -1;
    }
    static QString propertyText(ICircuitElement* element, int index)
    {
        return qobject_cast<IEditableProperties*>(element->containerObject())->propertyValueString(index);
    }

    // A view point over which the topmost scene item is that item (null: no item at all).
    static QPoint pointOver(QGraphicsView* view, QGraphicsItem* item)
    {
        // Tries every second pixel in both directions, row by row from the top, which is a quarter
        // of the points. When nothing matches the result is (-1, -1), and callers test x() >= 0
        // before pressing.
        const QRect area = view->viewport()->rect();
        for (int y = area.top(); y < area.bottom(); y += 2)
            for (int x = area.left(); x < area.right(); x += 2) {
                QGraphicsItem* top = view->itemAt(QPoint(x, y));
                // For a null item it is enough that nothing lies under the point, and the shape
                // test is skipped. For a real item itemAt() works with the pixel's area, so the
                // exact point is mapped into the item and must lie within its shape as well.
                if (top == item && (!item || item->shape().contains(item->mapFromScene(view->mapToScene(x, y)))))
                    return QPoint(x, y);
            }
        return QPoint(-1, -1);
    }
    // The events go to the viewport, since that is the widget which receives the mouse for a
    // QGraphicsView. The release completes the click, so the next press starts from a clean button
    // state.
    static void press(QGraphicsView* view, QPoint pos)
    {
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, pos);
    }
    // Presses R1 and chooses the entry (none: closes the menu).
    void pickOnR1(QWizard* wizard, const QString& choice)
    {
        QGraphicsItem* item = m_items->itemFor(element("R1"));
        QVERIFY(item);
        QGraphicsView* view = selector(wizard);
        // The middle of the item is the cheap first guess. Where something else lies on top of it,
        // or the shape leaves the middle open, the scan of pointOver() finds another spot.
        QPoint pos = view->mapFromScene(item->sceneBoundingRect().center());
        if (view->itemAt(pos) != item)
            pos = pointOver(view, item);
        QVERIFY(pos.x() >= 0);
        // The menu is answered while press() is still running, so the choice has to be queued
        // before it. With an empty choice nothing is queued and the menu closes without a pick.
        if (!choice.isEmpty())
            m_answers->menuChoices << choice;
        press(view, pos);
    }

    // An element of the type added to the circuit away from the demo's elements.
    ICircuitElement* placeAway(const QString& type)
    {
        // Creates the element through the editor's own factory, as bench and user actions need a
        // real element with a scene item. A missing factory or an unknown type ends in null, which
        // callers check.
        auto* ext = qobject_cast<ICircuitEditorExt2*>(ZEF_FIND_FIRST(ICircuitEditor)->containerObject());
        ICircuitElement* element = ext && ext->circuitElementFactory() ? ext->circuitElementFactory()->createElement(type)
                                                                       : nullptr;
        if (!element)
            return nullptr;
        // The new element goes to the end of the circuit's list: subcircuitElementParameters()
        // counts on its index being elementCount() - 1.
        m_circuit->addElement(element);
        if (QGraphicsItem* item = m_items->itemFor(element))
            item->setPos(600, 400);
        return element;
    }
    // Goes to the variables page, fits the picture and gives a point over the element.
    QPoint pointOnVariablesPage(QWizard* wizard, ICircuitElement* element)
    {
        // Expects the wizard on its first page, as a single next() has to lead to the variables
        // page.
        wizard->next();
        QGraphicsView* view = selector(wizard);
        // The element added by placeAway() lies well away from the demo's, at (600, 400), and may
        // be outside the view until the picture is fitted. The point is searched after this, since
        // fitting changes where items appear.
        QMetaObject::invokeMethod(view, "zoomFit");
        // From here on the number of recorded menus is the number opened by the calling test.
        m_answers->menus.clear();
        QGraphicsItem* item = m_items->itemFor(element);
        return item ? pointOver(view, item) : QPoint(-1, -1);
    }

    // The project as it would be saved, without the running numbers each writing gives
    // the elements.
    QByteArray document() const
    {
        // The first pattern starts with a blank, so it takes ID="12" standing alone and leaves
        // ElementID="12" to the second one. After both, two writings of the same circuit give
        // equal bytes although their numbers differ.
        QString text = m_project->projectDocument().toString();
        text.replace(QRegularExpression(" ID=\"\\d+\""), " ID=\"\"");
        text.replace(QRegularExpression("ElementID=\"\\d+\""), "ElementID=\"\"");
        return text.toUtf8();
    }

    // A private copy of the demo as the current project.
    QString openCopy(QTemporaryDir& dir)
    {
        // QFile::copy() refuses to overwrite, so an earlier copy is removed first. An empty path
        // is returned when copying or opening fails; the circuit pointer is refreshed just on
        // success.
        const QString path = dir.filePath("rc_lowpass.trvproj");
        QFile::remove(path);
        if (!QFile::copy(Demo, path) || !m_project->openProject(path))
            return QString();
        m_circuit = ZEF_FIND_FIRST(ICircuitSolver)->circuit();
        return path;
    }
    // A file that cannot be opened reads as empty bytes, the same as an empty file.
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A null key means that no key file exists. That differs from an empty one, which would create
    // a file with nothing but a line end, hence isNull() and not isEmpty().
    void setKey(const QByteArray& key)
    {
        const QString path = m_home.filePath(".tarvelgui2_publish_key");
        QFile::remove(path);
        if (!key.isNull()) {
            ZefTest::writeFile(m_home.path(), ".tarvelgui2_publish_key", key + "\n");
            // Owner access alone; a file others may read brings up a note on the output page,
            // which outputPage() tests separately.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    // The engine the runner starts: one in HOME that fails, or the shipped one.
    // The staged engine, one that fails, or one that runs 20 s. The slow one starts
    // two children first (one with a child of its own), their IDs in engineChildren(),
    // and its own in enginePid().
    void setEngine(bool failing, bool slow = false)
    {
        // The slow script appends the IDs of its children with >>, so numbers left by an earlier
        // run would be counted with the new ones. Removing both files first keeps the count at
        // two.
        QFile::remove(enginePid());
        QFile::remove(engineChildren());
        // The paths are pasted into a shell script, so they are needed in the encoding of the file
        // system and not as QString.
        const QByteArray children = QFile::encodeName(engineChildren()), pid = QFile::encodeName(enginePid());
        // Slow takes precedence over failing; with neither, the empty script selects the staged
        // engine. The slow script prints "slow engine" after all IDs are written, so a test that
        // waits for that line can rely on the files. Its final exec replaces the shell, so the ID
        // in enginePid() is that of the process which sleeps. The failing script writes to the
        // error output and ends with code 3.
        setEngineScript(!failing && !slow ? QByteArray()
                        : slow ? "#!/bin/sh\necho $$ > '" + pid + "'\nsleep 20 & echo $! >> '" + children
                                     + "'\nsh -c 'sleep 20 & wait' & echo $! >> '" + children
                                     + "'\necho 'slow engine'\nexec sleep 20\n"
                               : QByteArray("#!/bin/sh\necho 'Error: bad circuit' >&2\nexit 3\n"));
    }
    QString enginePid() const { return m_home.filePath("engine.pid"); }
    QString engineChildren() const { return m_home.filePath("engine.children"); }
    // The engine in HOME runs this script; none: the staged engine runs.
    void setEngineScript(const QByteArray& script)
    {
        // The runner looks for an engine at this path below HOME before it takes the staged one.
        // Removing the file is therefore enough to get the staged engine back, and an old script
        // is removed before a new one is written.
        const QString path = m_home.filePath("tarvel_fixed/exec/runtrvcpp_fixed");
        QFile::remove(path);
        if (script.isEmpty())
            return;
        ZefTest::writeFile(QFileInfo(path).absolutePath(), "runtrvcpp_fixed", script);
        // A script without the execute bit could not be started.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Works the wizard to the publish page with these settings (the name set past the
    // output page's own check); during() runs on the wizard just before.
    Run publishRun(const QString& name, const QString& outputPath, const QString& server,
                   const std::function<void(QWizard*)>& during = {})
    {
        // Filled inside the callback and returned after the wizard is closed.
        Run run;
        withWizard([&](QWizard* wizard) {
            // Two steps: from the welcome page to the variables, then to the output settings.
            wizard->next();
            wizard->next();
            QWizardPage* page = wizard->currentPage();
            page->findChild<QLineEdit*>("txtOutputPath")->setText(outputPath);
            page->findChild<QLineEdit*>("txtPublishServer")->setText(server);
            auto* nameEdit = page->findChild<QLineEdit*>("txtPublishedProjectName");
            // A valid name lets next() leave the output page. The wanted name is set once the
            // summary page is reached, so names like ".." get to the publish page and its own
            // check can be tested.
            nameEdit->setText("ok");
            wizard->next();
            nameEdit->setText(name);
            // The last chance to hook into the log: the run has not begun, and page 4 with its
            // pane exists already.
            if (during)
                during(wizard);
            // Watches from just before the publish page, so it counts a rejection during the run.
            // One rejection means that the wizard closed itself.
            QSignalSpy rejected(wizard, &QDialog::rejected);
            // The publish page counts as complete after success, failure and cancelling alike. The
            // wait that follows keeps the event loop going, which the solver and network replies
            // need, for up to 60 seconds.
            wizard->next();
            // the run starts once the page is shown
            QTRY_VERIFY_WITH_TIMEOUT(wizard->page(4)->isComplete(), 60000);
            auto* pane = wizard->page(4)->findChild<QPlainTextEdit*>();
            // One entry for each line of the log. Even an empty pane gives one entry, an empty
            // string.
            run.log = pane->toPlainText().split('\n');
            run.closed = rejected.count() == 1;
            run.subTitle = wizard->page(4)->subTitle();
            // A closed wizard is no longer on screen, so there is no view to examine.
            if (!run.closed) {
                // the pane as it is painted: the last line within its view
                pane->viewport()->repaint();
                // cursorRect() is in viewport coordinates, so it can be compared with the
                // viewport's rectangle directly. The line must lie within it completely, which
                // shows that the pane followed its log to the end.
                const QTextBlock last = pane->document()->lastBlock();
                const QRect line = pane->cursorRect(QTextCursor(last));
                run.lastLineShown = pane->viewport()->rect().contains(line);
            }
            // Holds after cancelled and failed runs too: whatever a run disabled has to be enabled
            // again.
            QVERIFY(wizard->isEnabled());
        });
        return run;
    }
    // Once the log shows "Finishing up" (the folder is complete, its packing next), the
    // file of that name in the run's folder below out can no longer be read.
    static void shutWhenPacked(QWizard* wizard, const QString& out, const QString& name)
    {
        // Page 4 and its pane exist before the page is entered, so this can be connected from the
        // during() hook.
        auto* pane = wizard->page(4)->findChild<QPlainTextEdit*>();
        // Pane and receiver live in the same thread, so the lambda runs inside the very call that
        // adds the line. The permissions are gone before the run goes on to its packing.
        connect(pane, &QPlainTextEdit::textChanged, pane, [pane, out, name] {
            if (pane->document()->lastBlock().text() != "Finishing up")
                return;
            // The work folder has the name of the project behind a dot and a changing ending, so
            // it is found by pattern. QDir::Hidden is needed for it to be listed at all. An empty
            // permission set takes the read right from the owner as well.
            for (const QString& folder : QDir(out).entryList({".rc_lowpass-*"}, QDir::Dirs | QDir::Hidden))
                QFile::setPermissions(out + "/" + folder + "/" + name, QFileDevice::Permissions());
        });
    }
    // Stops the wizard once the log shows a line starting so: how is "close" (a close
    // request), "cancel" (a click on Cancel) or "escape" (the key); *stopped starts then.
    static void stopWhen(QWizard* wizard, const QString& how, const QString& start, int delayMs,
                         std::shared_ptr<QElapsedTimer> stopped)
    {
        auto* pane = wizard->page(4)->findChild<QPlainTextEdit*>();
        // The lambda holds copies, so the flag sits behind a shared pointer to be common to all
        // its calls. The log changes many times after the line appeared, and the stop must happen
        // once.
        auto fired = std::make_shared<bool>(false);
        // Compares the start of the last line, so a line with a changing ending, such as one with
        // the server's address, can be named by its beginning.
        QObject::connect(pane, &QPlainTextEdit::textChanged, wizard, [=] {
            if (*fired || !pane->toPlainText().section('\n', -1).startsWith(start))
                return;
            *fired = true;
            // The stop comes from the event loop and not from within the log's own change signal;
            // even a delay of 0 waits for the next turn. With the wizard as context the timer does
            // nothing once the wizard is gone.
            QTimer::singleShot(delayMs, wizard, [=] {
                // Started before the action, so the measured time includes what the wizard does
                // while it handles the stop.
                stopped->start();
                if (how == "cancel")
                    QTest::mouseClick(wizard->button(QWizard::CancelButton), Qt::LeftButton);
                else if (how == "escape")
                    QTest::keyClick(wizard, Qt::Key_Escape);
                else
                    wizard->close();
            });
        });
    }

    // Opens the demo in the source tree itself, which suits tests that do not save. The last check
    // matters for those that compare the modified flag: opening alone must leave it unset. A
    // failed check here returns to the caller, which goes on.
    void openDemo()
    {
        QVERIFY(m_project->openProject(Demo));
        m_circuit = ZEF_FIND_FIRST(ICircuitSolver)->circuit();
        QVERIFY(m_circuit);
        QVERIFY(!m_projectExt->isProjectModified());
    }

private slots:
    // Prepares everything the tests share, in an order that matters: environment and message
    // handler first, then the servers, then the application root, and the main window last. The
    // interfaces can be looked up after that, since the plug-ins provide them.
    void initTestCase()
    {
        // Checked before anything starts, so a missing plug-in is named here and does not turn up
        // as a null interface later.
        for (const char* plugin : {"libpostwiz.so", "libschemcanvas.so", "libnetmodel.so", "libpartlexicon.so",
                                   "libmacronet.so"})
            if (!QFile::exists(QStringLiteral(TARVEL_STAGE_DIR "/plugins/") + plugin))
                QFAIL(qPrintable(QStringLiteral("the plug-in %1 is not staged").arg(QLatin1String(plugin))));
        // Set before the program starts, so that its key file, engine and settings are looked for
        // in the temporary folder.
        qputenv("HOME", m_home.path().toLocal8Bit());
        // Installed before the servers and the program start, so messages from their start are
        // collected as well.
        g_previous = qInstallMessageHandler(collect);
        QVERIFY2(StandinProcess::available() && QFileInfo(StandinProcess::engine()).isExecutable(),
                 "the stand-in service or the engine is not built");
        QVERIFY(!ZefTest::writeFile(m_home.path(), "server.key", Key).isEmpty());
        QVERIFY2(m_standin.start({"--store", m_store.path(), "--key-file", m_home.filePath("server.key")}),
                 qPrintable(m_standin.error()));
        const QString certs = StandinProcess::certificates();
        // Without certificates the https server is left out and the https row of upload() is
        // skipped; the other tests do not depend on it.
        if (QFileInfo::exists(certs + "/ca.pem")) {
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.addCaCertificates(QSslCertificate::fromPath(certs + "/ca.pem"));
            QSslConfiguration::setDefaultConfiguration(conf);
            QVERIFY2(m_tls.start({"--store", m_tlsStore.path(), "--key-file", m_home.filePath("server.key"),
                                  "--tls", certs + "/server.pem", certs + "/server.key"}),
                     qPrintable(m_tls.error()));
        }
        // Builds a root of links to the staged entries, with a real folder in place of
        // "SubCircuits". The pair subcircuit can then be written there without touching the staged
        // tree, and a "PublishedProjects" folder made below the root stays private unless the
        // stage has one.
        const QDir stage(QStringLiteral(TARVEL_STAGE_DIR));
        for (const QString& name : stage.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (name != QLatin1String("SubCircuits"))
                QVERIFY(QFile::link(stage.filePath(name), m_root.filePath(name)));
        QVERIFY(QDir(m_root.path()).mkdir(QStringLiteral("SubCircuits")));
        // Must be there before the program starts, so that it is among the parts when these are
        // gathered.
        QVERIFY(writePairSubCircuit(m_root.filePath(QStringLiteral("SubCircuits/pair.subckt"))));
        Zef::Application::setApplicationRoot(m_root.path());
        Shell::configure(*qApp);
        // In place before the main window starts, so that a prompt raised during the start gets an
        // answer and does not wait for a user.
        m_answers = new MenuResponder;
        Shell::startMainWindow();
        auto* publish = Zef::AbstractComponent::findComponent("Publish");
        QVERIFY(publish);
        m_publish = publish->fetchAction("Publish.publish");
        QVERIFY(m_publish);
        m_project = ZEF_FIND_FIRST(IProject);
        m_projectExt = ZEF_FIND_FIRST(IProjectExt);
        auto* editor = ZEF_FIND_FIRST(ICircuitEditor);
        QVERIFY(m_project && m_projectExt && editor);
        m_items = qobject_cast<ICircuitEditorExt*>(editor->containerObject());
        QVERIFY(m_items);
        auto* runner = ZEF_FIND_FIRST(ICircuitSolverProcess);
        QVERIFY(runner);
        // The solver writes its input file and results here. runWithoutKey() compares the package
        // with the files in this folder.
        runner->containerObject()->setProperty("CircuitFilePath", m_run.path());
    }

    void cleanupTestCase()
    {
        // The components go while the responder and the collecting handler still exist, as they
        // may raise prompts or messages when they are destroyed.
        Zef::ComponentFactory::instance()->destroyAllComponents();
        delete m_answers;
        qInstallMessageHandler(g_previous);
    }

    // Covers the place of the menu entry, the refusal of an empty circuit and the plain opening of
    // the wizard. The refusal is triggered directly, because withWizard() insists on a dialog that
    // is a wizard.
    void fileMenuAndBoxes()
    {
        QStringList file;
        for (QAction* a : Zef::Components::MainWindow::instance()->fileMenu()->actions())
            file << (a->isSeparator() ? QStringLiteral("|") : a->text());
        // Compares the last four entries, so entries other plug-ins add further up do not matter.
        QCOMPARE(file.mid(file.size() - 4), (QStringList {"|", "Publish", "|", "&Quit"}));
        QCOMPARE(m_publish->text(), QString("Publish"));

        // A new project has no elements, which is the case the warning is for.
        QVERIFY(m_project->newProject());
        m_answers->shown.clear();
        m_answers->dialogResults.clear();
        m_publish->trigger();
        QCOMPARE(m_answers->shown.size(), 1);
        QCOMPARE(m_answers->shown[0].kind, Zef::PromptRecord::Message);
        QCOMPARE(m_answers->shown[0].icon, QMessageBox::Warning);
        QCOMPARE(m_answers->shown[0].title, QString("ERROR"));
        QCOMPARE(m_answers->shown[0].text, QString("Cannot publish an empty circuit!"));

        openDemo();
        m_answers->shown.clear();
        const QString root = Zef::Application::applicationRoot() + "/PublishedProjects";
        QDir().rmdir(root); // only when empty
        // A folder with content survives the rmdir() above, so its existence is noted and
        // compared, and not simply expected to be false.
        const bool existed = QFileInfo::exists(root);
        withWizard([](QWizard* wizard) { QCOMPARE(wizard->windowTitle(), QString("Publish Wizard")); });
        QCOMPARE(QFileInfo::exists(root), existed); // the wizard makes no folder
        // One prompt, the wizard itself: opening it on a filled circuit brings no further box.
        QCOMPARE(m_answers->shown.size(), 1);
        QCOMPARE(m_answers->shown[0].kind, Zef::PromptRecord::Dialog);
    }

    // Walks two pages forward and one back, and checks after each move that the label of the
    // current page, and no other, is bold.
    void sidePanelFollowsThePage()
    {
        withWizard([](QWizard* wizard) {
            const QStringList titles {"Welcome", "Editable Variables", "Output Config.", "Summary", "Publish"};
            QCOMPARE(wizard->property("pages").toStringList(), titles);
            // Equal minimum, maximum and actual size mean that the wizard cannot be resized.
            QCOMPARE(wizard->size(), wizard->minimumSize());
            QCOMPARE(wizard->size(), wizard->maximumSize());
            QWidget* side = wizard->sideWidget();
            QVERIFY(side);
            QCOMPARE(side->width(), 150);
            const QList<QLabel*> labels = side->findChildren<QLabel*>();
            QCOMPARE(labels.size(), 5);
            // Gives the captions of the bold labels. A label of another size than 14 pixels adds
            // "wrong size" to the list, so the same comparison fails for it and no separate check
            // is needed.
            const auto bold = [&] {
                QStringList out;
                for (QLabel* l : labels) {
                    if (l->font().pixelSize() != 14)
                        out << "wrong size";
                    if (l->font().bold())
                        out << l->text();
                }
                return out;
            };
            QCOMPARE(bold(), QStringList {"Welcome"});
            wizard->next();
            QCOMPARE(bold(), QStringList {"Editable Variables"});
            wizard->next();
            QCOMPARE(bold(), QStringList {"Output Config."});
            // Going back must move the mark too; an update tied to the Next button alone would
            // fail here.
            wizard->back();
            QCOMPARE(bold(), QStringList {"Editable Variables"});
            QCOMPARE(wizard->currentPage()->title(), QString("Editable variables"));
            QCOMPARE(wizard->currentPage()->subTitle(), QString("Select variables for editing on a mobile phone"));
        });
    }

    void outputPage_data()
    {
        QTest::addColumn<QString>("projectFile"); // the current project file's name
        QTest::addColumn<QByteArray>("key");      // the key file's bytes; null: no file
        QTest::addColumn<QString>("defaultName");
        QTest::addColumn<bool>("mayUpload");
        QTest::addColumn<bool>("exposed"); // the key file readable by others
        QTest::newRow("demo, no key file") << "rc_lowpass.trvproj" << QByteArray() << "rc_lowpass" << false << false;
        // The default name ends at the first dot: "amp.bench.trvproj" gives "amp", not
        // "amp.bench". A key file with nothing but white space counts as no key, so uploading
        // stays off.
        QTest::newRow("two dots, blank key") << "amp.bench.trvproj" << QByteArray(" \n\t") << "amp" << false << false;
        // The length is given because the bytes contain a zero, at which a plain string would end:
        // two blanks, "k3y", the line end, the zero and "junk" make 11. Blanks before the key and
        // bytes after its line must not stop it from being usable.
        QTest::newRow("a key") << "amp.bench.trvproj" << QByteArray("  k3y\n\0junk", 11) << "amp" << true << false;
        // A key that others may read can still be used for uploading, but the page warns about it.
        QTest::newRow("a key others may read") << "amp.trvproj" << QByteArray("k3y") << "amp" << true << true;
    }
    // Checks the defaults of the output page for each kind of key file, then types into its fields
    // and watches the Next button. The wizard is left before a run starts.
    void outputPage()
    {
        QFETCH(QString, projectFile);
        QFETCH(QByteArray, key);
        QFETCH(QString, defaultName);
        QFETCH(bool, mayUpload);
        QFETCH(bool, exposed);
        QTemporaryDir dir;
        const QString path = dir.filePath(projectFile);
        QVERIFY(QFile::copy(Demo, path));
        QVERIFY(m_project->openProject(path));
        const QString keyFile = m_home.filePath(".tarvelgui2_publish_key");
        QFile::remove(keyFile);
        // Null stands for "no file"; the row with a blank key has bytes and does get one.
        if (!key.isNull()) {
            QVERIFY(!ZefTest::writeFile(m_home.path(), ".tarvelgui2_publish_key", key).isEmpty());
            // ReadOther is the one bit that differs between the rows, so the warning can be traced
            // to it.
            QVERIFY(QFile::setPermissions(keyFile, exposed ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                                           : QFile::ReadOwner | QFile::WriteOwner));
        }
        const QString root = Zef::Application::applicationRoot() + "/PublishedProjects";
        // Noted before the wizard opens, since earlier tests or the stage may have made the
        // folder.
        const bool existed = QFileInfo::exists(root);

        withWizard([&](QWizard* wizard) {
            wizard->next();
            wizard->next();
            QWizardPage* page = wizard->currentPage();
            auto* name = page->findChild<QLineEdit*>("txtPublishedProjectName");
            auto* outputPath = page->findChild<QLineEdit*>("txtOutputPath");
            auto* server = page->findChild<QLineEdit*>("txtPublishServer");
            QCOMPARE(name->text(), defaultName);
            QCOMPARE(outputPath->text(), root);
            QCOMPARE(server->text(), QString("http://127.0.0.1:8080/api"));
            QCOMPARE(server->isEnabled(), mayUpload);
            auto* note = page->findChild<QLabel*>("lblPublishServerNote");
            // The note is hidden in one case: a usable key that is private. It shows when there is
            // no key and also when the key is exposed, and the next line tells the two texts
            // apart.
            QCOMPARE(note->isHidden(), mayUpload && !exposed);
            QCOMPARE(note->text().startsWith("Other users may read your publish key file"), exposed);
            // The warning names the file but must not quote what is in it.
            QVERIFY(!note->text().contains("k3y"));
            QAbstractButton* next = wizard->button(QWizard::NextButton);
            QVERIFY(next->isEnabled());

            // Uses key events, as a user's typing would produce, so signals sent for edits by the
            // user are covered too. Selecting everything and pressing Backspace empties the field;
            // an empty text then leaves it so.
            const auto type = [](QLineEdit* edit, const QString& text) {
                edit->setFocus();
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Backspace);
                QTest::keyClicks(edit, text);
            };
            const auto problem = [&] { return page->findChild<QLabel*>("lblNameProblem"); };
            type(outputPath, QString());
            QVERIFY(!next->isEnabled());
            type(outputPath, root);
            // An empty name blocks Next without a message, while ".." and "a/b" block it and name
            // the problem. The last entry is valid, so the path checks after the loop start from a
            // good name.
            for (const auto& c : QList<QPair<QString, bool>> {{"", false}, {"..", false}, {"a/b", false}, {"ok", true}}) {
                type(name, c.first);
                QCOMPARE(name->text(), c.first);
                QVERIFY2(next->isEnabled() == c.second, qPrintable(c.first));
                QCOMPARE(problem()->isHidden(), c.second || c.first.isEmpty());
            }
            type(outputPath, QString());
            QVERIFY(!next->isEnabled());
            type(outputPath, dir.path());
            QVERIFY(next->isEnabled());
            // a cancelled folder dialog keeps the path
            m_answers->fileNames.clear();
            // With no file name queued the folder dialog counts as cancelled, and the typed path
            // has to survive.
            page->findChild<QAbstractButton*>("cmdSelectOutputPath")->click();
            QCOMPARE(outputPath->text(), dir.path());
        });
        QCOMPARE(QFileInfo::exists(root), existed); // the wizard creates no folder
        QFile::remove(keyFile);
    }

    // A key file that is refused names the reason on the output page.
    void refusedKeyFile_data()
    {
        QTest::addColumn<QString>("kind"); // "folder", "large", "fifo"
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << "folder" << "The publish key file is not a regular file";
        QTest::newRow("over 4 KiB") << "large" << "The publish key file is larger than 4096 bytes";
        QTest::newRow("a FIFO") << "fifo" << "The publish key file is not a regular file";
    }
    // Puts something unusable in the place of the key file and expects the page to give the reason
    // and the path, with the server field disabled.
    void refusedKeyFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString keyFile = m_home.filePath(".tarvelgui2_publish_key");
        // Two removals, because remove() deletes a file and rmdir() a folder; whichever kind an
        // earlier row left, one of them applies.
        QFile::remove(keyFile);
        QDir(m_home.path()).rmdir(".tarvelgui2_publish_key");
        // 5000 bytes lie over the limit of 4096. A plain blocking open of a FIFO waits until
        // somebody writes to it, so that row also shows that the page comes up without such a
        // wait.
        if (kind == "folder")
            QVERIFY(QDir(m_home.path()).mkdir(".tarvelgui2_publish_key"));
        else if (kind == "large")
            QVERIFY(!ZefTest::writeFile(m_home.path(), ".tarvelgui2_publish_key", QByteArray(5000, 'k')).isEmpty());
        else
            QCOMPARE(::mkfifo(QFile::encodeName(keyFile).constData(), 0600), 0);
        QVERIFY(m_project->openProject(Demo));
        withWizard([&](QWizard* wizard) {
            wizard->next();
            wizard->next();
            auto* note = wizard->currentPage()->findChild<QLabel*>("lblPublishServerNote");
            QVERIFY(!note->isHidden());
            // The text must start with the reason followed by the path in parentheses; what comes
            // after is left open.
            QVERIFY2(note->text().startsWith(reason + " (" + keyFile + ")"), qPrintable(note->text()));
            QVERIFY(!wizard->currentPage()->findChild<QLineEdit*>("txtPublishServer")->isEnabled());
        });
        // Cleared again, so later tests do not meet a folder or a FIFO where they write their key.
        QFile::remove(keyFile);
        QDir(m_home.path()).rmdir(".tarvelgui2_publish_key");
    }

    // Presses on different things in the schematic and follows the rows that result. The rows
    // known at the start are the three global variables of the demo.
    void variablesPage()
    {
        openDemo();
        ICircuitElement* r1 = element("R1");
        QVERIFY(r1);
        const int r = propertyIndex(r1, "rparams", "r");
        QVERIFY(r >= 0);
        int r1Index = -1;
        // The source of a row names the element by its position in the circuit, so the expected
        // position is worked out here and not written down as a number.
        for (int i = 0; i < m_circuit->elementCount(); ++i)
            if (m_circuit->element(i) == r1)
                r1Index = i;
        // Element index, property index, group and value joined by "::", the form the publish page
        // takes apart again when it applies the variables.
        const QString r1Source = QStringLiteral("%1::%2::rparams::1k").arg(r1Index).arg(r);
        withWizard([&](QWizard* wizard) {
            wizard->next();
            const QList<Row> globals {{"tstart", "0", "circuit"}, {"tend", "5m", "circuit"}, {"tstep", "10u", "circuit"}};
            QCOMPARE(rows(wizard), globals);
            QGraphicsView* view = selector(wizard);
            // Elements can be picked but not dragged: the view shows the user's real scene, and
            // moving an item would change the project.
            QVERIFY(!view->isInteractive());
            QCOMPARE(view->sizeHint(), QSize(150, 150));
            // empty space, a wire and a terminal open nothing
            ICircuitElementNode* terminal = r1->elementNode(r1->elementNodeNames().value(0));
            QVERIFY(terminal);
            m_answers->menus.clear();
            // The null pointer stands for empty space, which pointOver() understands. It is cast
            // so that all entries of the list have one type.
            for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(nullptr), m_items->itemFor(m_circuit->node(0)),
                                        m_items->itemFor(terminal)}) {
                const QPoint pos = pointOver(view, item);
                QVERIFY(pos.x() >= 0);
                press(view, pos);
            }
            QCOMPARE(m_answers->menus.size(), 0);
            QCOMPARE(rows(wizard), globals);

            // R1 offers its parameter; the frame goes with the menu (counted once the
            // terminal pointed at has its item)
            const int itemsBefore = view->scene()->items().size();
            // Opens the menu and closes it without a choice. The equal item count afterwards shows
            // that the frame drawn around R1 is taken out of the scene in this case as well.
            pickOnR1(wizard, QString());
            QCOMPARE(m_answers->menus.size(), 1);
            QCOMPARE(m_answers->menus[0], (QStringList {"[rparams]", "r = 1k"}));
            QCOMPARE(view->scene()->items().size(), itemsBefore);
            QCOMPARE(rows(wizard), globals);
            pickOnR1(wizard, "r = 1k");
            // The name of the new row is the caption followed by the property: "R1" and "r" give
            // "R1r".
            const QList<Row> picked = globals + QList<Row> {{"R1r", "1k", r1Source}};
            QCOMPARE(rows(wizard), picked);
            // The second pick has the same source as the existing row, so the list stays at three
            // globals and one pick.
            pickOnR1(wizard, "r = 1k"); // the same again is ignored
            QCOMPARE(rows(wizard).size(), 4);
            QCOMPARE(view->scene()->items().size(), itemsBefore);
        });
    }

    // A general mixed element offers its analog and digital sections after the basic ones.
    void mixedElementSections()
    {
        openDemo();
        ICircuitElement* comparator = placeAway(QStringLiteral("comparator.gme"));
        QVERIFY(comparator);
        withWizard([&](QWizard* wizard) {
            const QPoint pos = pointOnVariablesPage(wizard, comparator);
            QVERIFY(pos.x() >= 0);
            // The choice must equal the text of the entry, with its value. It picks from the last
            // section, which shows that digital parameters can be chosen and not just listed.
            m_answers->menuChoices << "out0 = 0";
            press(selector(wizard), pos);
            QCOMPARE(m_answers->menus.size(), 1);
            // One flat list with the headers in brackets, so it checks the order of the sections
            // and which entry stands under which header at once.
            const QStringList expected {"[rparams]", "vhyst = 0", "td = 10n", "[stparms_dgtl]", "out0 = 0"};
            QCOMPARE(m_answers->menus[0], expected);
            const Row row = rows(wizard).last();
            // Underscores and dollar signs are taken out of the caption before the property name
            // is added: a caption U_1 would give "U1out0".
            QCOMPARE(row.name, comparator->elementCaption().remove('_').remove('$') + "out0");
            // Compares the group and the value at the end; the two index numbers in front are left
            // to the other tests.
            QVERIFY2(row.source.endsWith("::stparms_dgtl::0"), qPrintable(row.source));
        });
    }

    // A subcircuit element offers its exposed parameters; a grouped one has no single
    // property to set, so it carries the index -1.
    void subcircuitElementParameters()
    {
        openDemo();
        ICircuitElement* pair = placeAway(QStringLiteral("pair.subckt"));
        QVERIFY(pair);
        // "Ra" stands for a single resistor's value and is a property of the element itself, so it
        // has an index. "Rg" sets two resistors at once and is not found among the properties.
        const int ra = propertyIndex(pair, "rparams", "Ra");
        QVERIFY(ra >= 0);
        QCOMPARE(propertyIndex(pair, "rparams", "Rg"), -1);
        withWizard([&](QWizard* wizard) {
            const QPoint pos = pointOnVariablesPage(wizard, pair);
            QVERIFY(pos.x() >= 0);
            QGraphicsView* view = selector(wizard);
            // One choice is queued before each press, so the first menu takes "Ra" and the second
            // "Rg". Both presses go to the same point, as the first pick must not change the
            // picture.
            m_answers->menuChoices << "Ra = 1k";
            press(view, pos);
            m_answers->menuChoices << "Rg = 2k";
            press(view, pos);
            QCOMPARE(m_answers->menus.size(), 2);
            QCOMPARE(m_answers->menus[0], (QStringList {"[rparams]", "Ra = 1k", "Rg = 2k"}));
            const QList<Row> all = rows(wizard);
            // Three global variables of the demo and the two picks, which therefore are rows 3 and
            // 4.
            QCOMPARE(all.size(), 5);
            const QString caption = pair->elementCaption().remove('_').remove('$');
            // placeAway() added the element last.
            const int index = m_circuit->elementCount() - 1;
            QCOMPARE(all[3], (Row {caption + "Ra", "1k", QStringLiteral("%1::%2::rparams::1k").arg(index).arg(ra)}));
            // The same form as for "Ra", but with -1 in the place of the property index.
            QCOMPARE(all[4], (Row {caption + "Rg", "2k", QStringLiteral("%1::-1::rparams::2k").arg(index)}));
        });
    }

    void renameAndRemove_data()
    {
        QTest::addColumn<QString>("action"); // "edit" or "remove"
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("answer"); // typed name, "Yes", "No", or empty: cancel
        QTest::addColumn<QString>("name");   // the row's name afterwards; empty: row gone
        QTest::addColumn<QString>("box");    // title of a box shown besides the prompt
        // Row 3 is the one the test adds after the demo's three globals; row 0 is a global of the
        // circuit.
        QTest::newRow("rename") << "edit" << 3 << "gainR" << "gainR" << "";
        QTest::newRow("rename cancelled") << "edit" << 3 << "" << "R1r" << "";
        // A blank stands for a name that was confirmed but is empty in effect. A truly empty
        // answer already means that the prompt was cancelled.
        QTest::newRow("rename to empty") << "edit" << 3 << " " << "R1r" << "Edit variable name";
        QTest::newRow("rename to a row's name") << "edit" << 3 << "tend" << "R1r" << "Edit variable name";
        // The rows that come from the circuit keep their names: the attempt ends with a box and
        // "tstart" is unchanged.
        QTest::newRow("rename a circuit row") << "edit" << 0 << "start" << "tstart" << "Edit variable name";
        QTest::newRow("remove") << "remove" << 3 << "Yes" << "" << "";
        QTest::newRow("remove, No") << "remove" << 3 << "No" << "R1r" << "";
        QTest::newRow("remove cancelled") << "remove" << 3 << "" << "R1r" << "";
    }
    // Drives the model's edit and remove slots with a scripted answer for each row of data and
    // looks at the rows and the boxes afterwards.
    void renameAndRemove()
    {
        QFETCH(QString, action);
        QFETCH(int, row);
        QFETCH(QString, answer);
        QFETCH(QString, name);
        QFETCH(QString, box);
        openDemo();
        withWizard([&](QWizard* wizard) {
            wizard->next();
            // Becomes row 3. The variables are not applied in this test, so the index numbers in
            // the source need not fit an element of the demo.
            add(wizard, "R1r", "1k", "2::4::rparams::1k");
            m_answers->shown.clear();
            // Answers left from earlier tests would be taken first, so both lists are emptied
            // before the new one is queued.
            m_answers->fileNames.clear();
            m_answers->buttons.clear();
            // A typed name goes through the same list as file names. When nothing is queued the
            // prompt counts as cancelled.
            if (action == "edit" && !answer.isEmpty())
                m_answers->fileNames << answer;
            if (action == "remove" && !answer.isEmpty())
                m_answers->buttons << (answer == "Yes" ? QMessageBox::Yes : QMessageBox::No);
            // The name of the slot comes from the data row, which works because both take a row
            // number as their single argument.
            QVERIFY(QMetaObject::invokeMethod(model(wizard), qPrintable(action), Q_ARG(int, row)));
            const QList<Row> after = rows(wizard);
            // An empty name in the data means that the row is gone; three globals remain.
            if (name.isEmpty()) {
                QCOMPARE(after.size(), 3);
            } else {
                QCOMPARE(after.size(), 4);
                QCOMPARE(after[row].name, name);
            }
            QStringList titles = m_answers->titles();
            // The box may have the title of the prompt itself, so this looks for the title and
            // leaves the number of boxes open.
            if (!box.isEmpty())
                QVERIFY2(titles.contains(box), qPrintable(titles.join(',')));
            // The question has to come before any other box, and also when the answer is No.
            if (action == "remove")
                QCOMPARE(titles.value(0), QString("Delete variable"));
        });
    }

    void includeAndRestore_data()
    {
        QTest::addColumn<QString>("existing"); // a global variable the circuit has already
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("rowName");
        QTest::newRow("clean") << "" << false << "R1r";
        QTest::newRow("modified") << "" << true << "R1r";
        // The circuit has a variable of that name before the wizard opens, so the new row gets a
        // number behind its name: "R1r2".
        QTest::newRow("R1r taken") << "R1r" << false << "R1r2";
    }
    // Applies the variables to the circuit, checks how they arrive there, takes them out again and
    // expects the document, the property values and the modified flag as before. The two steps are
    // called directly on the publish page, so no solver or server is involved.
    void includeAndRestore()
    {
        QFETCH(QString, existing);
        QFETCH(bool, modified);
        QFETCH(QString, rowName);
        openDemo();
        if (!existing.isEmpty())
            m_circuit->addGlobalVariable(existing, "7", true);
        // Set after the extra variable was added, so the flag has the value under test whatever
        // adding did to it.
        m_projectExt->setProjectModified(modified);
        // Taken when the setup is complete, as the extra variable belongs to the state to be
        // restored.
        const QByteArray before = document();
        const int globals = m_circuit->globalVariableCount();
        ICircuitElement* r1 = element("R1");
        ICircuitElement* c1 = element("C1");
        QVERIFY(r1 && c1);
        const int r = propertyIndex(r1, "rparams", "r");
        const int c = propertyIndex(c1, "rparams", "c");
        auto* c1Props = qobject_cast<IEditableProperties*>(c1->containerObject());
        // The demo's own value of C1. The row added below says "9", and restoring that text would
        // be noticed at the end.
        const QString cValue = c1Props->propertyValueString(c);
        // Found by position, like R1 in variablesPage(), to build a source that leads to C1.
        int c1Index = -1;
        for (int i = 0; i < m_circuit->elementCount(); ++i)
            if (m_circuit->element(i) == c1)
                c1Index = i;
        withWizard([&](QWizard* wizard) {
            wizard->next();
            pickOnR1(wizard, "r = 1k");
            QCOMPARE(rows(wizard).last().name, rowName);
            // a row's value text need not be the property's value: the property gets its own back
            add(wizard, "C1c", "9", QStringLiteral("%1::%2::iparams::9").arg(c1Index).arg(c));
            // With index -1 there is no property to set, so this row yields a global variable and
            // nothing else. Its group "sparams" makes it a string variable.
            add(wizard, "C1s", "x", QStringLiteral("%1::%2::sparams::x").arg(c1Index).arg(-1));
            QWizardPage* publish = wizard->page(4);
            QVERIFY(QMetaObject::invokeMethod(publish, "includeEditableVariables"));
            // The pick and the two added rows make three new variables. Rows with the source
            // "circuit" are global variables already and add none.
            QCOMPARE(m_circuit->globalVariableCount(), globals + 3);
            // Gives the position of a global variable by name, or -1, which the comparison with
            // "globals" below rejects too.
            const auto find = [&](const QString& name) {
                for (int i = 0; i < m_circuit->globalVariableCount(); ++i)
                    if (m_circuit->globalVariableName(i) == name)
                        return i;
                return -1;
            };
            const int rv = find(rowName), cv = find("C1c"), sv = find("C1s");
            // New variables come after those the circuit had, so their positions start at the old
            // count.
            QVERIFY(rv >= globals && cv >= globals && sv >= globals);
            // The group decides the type: "rparams" gives a real variable, "iparams" one that is
            // not real, and "sparams" a string.
            QVERIFY(m_circuit->globalVariableIsReal(rv));
            QVERIFY(!m_circuit->globalVariableIsReal(cv));
            auto* strings = qobject_cast<ICircuitStringGlobalVariableSupport*>(m_circuit->containerObject());
            QVERIFY(strings && strings->globalVariableIsString(sv) && !strings->globalVariableIsString(cv));
            // The property now holds the name of the variable in place of "1k", which is how the
            // variable takes effect in the circuit.
            QCOMPARE(propertyText(r1, r), rowName);
            QCOMPARE(propertyText(c1, c), QString("C1c"));
            const QVariantList records = publish->property("editableVariables").toList();
            // A record for each row, including those of the circuit; these are what the mobile
            // description later lists.
            QCOMPARE(records.size(), rows(wizard).size());
            QCOMPARE(records.first().toMap().value("type").toString(), QString("circuit"));
            const QVariantMap expected {{"name", rowName}, {"value", "1k"}, {"type", "rparams"}};
            // The three element rows are the last ones and R1's is the first of them, hence size -
            // 3. The record carries the group as its type and leaves out the indexes.
            QCOMPARE(records.value(records.size() - 3).toMap(), expected);
            // Done while the wizard is still open. The checks after it see the circuit as a user
            // would after closing the wizard.
            QVERIFY(QMetaObject::invokeMethod(publish, "removeEditableVariables"));
        });
        // From here on everything is compared with the state before: the number of variables, both
        // values, the flag and last the whole document, which would also show a change none of the
        // other checks looks at.
        QCOMPARE(m_circuit->globalVariableCount(), globals);
        QCOMPARE(propertyText(r1, r), QString("1k"));
        QCOMPARE(propertyText(c1, c), cValue);
        QCOMPARE(m_projectExt->isProjectModified(), modified);
        QCOMPARE(document(), before);
    }

    void summary_data()
    {
        QTest::addColumn<bool>("withRows");
        QTest::newRow("two rows") << true;
        QTest::newRow("no rows") << false;
    }
    // Compares the whole text of the summary page, with rows and without. The wizard stops there,
    // so the folder named in the text is not created by a run.
    void summary()
    {
        QFETCH(bool, withRows);
        openDemo();
        withWizard([&](QWizard* wizard) {
            wizard->next();
            // only the rows asked for: the demo's own go
            while (model(wizard)->rowCount()) {
                // Each removal asks for confirmation, so one Yes is queued in each round.
                m_answers->buttons << QMessageBox::Yes;
                // The first row goes each time and the rest move up, until the list is empty.
                QVERIFY(QMetaObject::invokeMethod(model(wizard), "remove", Q_ARG(int, 0)));
            }
            if (withRows) {
                add(wizard, "gain", "100", "circuit");
                add(wizard, "offset", "2.5", "circuit");
            }
            wizard->next();
            wizard->currentPage()->findChild<QLineEdit*>("txtOutputPath")->setText("/tmp/out");
            wizard->currentPage()->findChild<QLineEdit*>("txtPublishedProjectName")->setText("amp");
            wizard->next();
            const QString text = wizard->currentPage()->findChild<QPlainTextEdit*>()->toPlainText();
            // The paragraphs are the same in both cases. The folder and the file name come from
            // the fields filled in above, so "amp" turns into "amp.ctrvproj".
            QString expected = "This project will be published into the following folder \"/tmp/out\"\n\n"
                               "A file called \"amp.ctrvproj\" will be created in the folder above and exported "
                               "files will be packed into that file\n\n"
                               "The following variables and its default values will be (optionally created) "
                               "exported as editable properties in the published project.\n\n";
            // The variables are numbered from 1 in the order of the list; without rows the text
            // goes straight to its closing empty line.
            if (withRows)
                expected += "  1. gain = 100\n  2. offset = 2.5\n";
            expected += "\n";
            QCOMPARE(text, expected);
        });
    }

    // ---- publish runs ----

    void runWithoutKey()
    {
        QVERIFY2(m_standin.isRunning(), qPrintable(m_standin.stopped()));
        setKey(QByteArray());
        setEngine(false);
        QTemporaryDir dir;
        const QString file = openCopy(dir);
        QVERIFY(!file.isEmpty());
        // Both the file on disk and the project in memory are kept, since a run could alter either
        // without the other.
        const QByteArray fileBefore = bytesOf(file), docBefore = document();
        // Two levels that do not exist yet, so the run has to create the whole path.
        const QString out = dir.filePath("out/sub");
        const Run run = publishRun("rc_lowpass", out, m_standin.url());

        const QString package = out + "/rc_lowpass.ctrvproj";
        // The log has a fixed beginning, a solver part of varying length and a fixed end. The two
        // step lines are looked up and used as borders.
        const int generating = run.log.indexOf("Generating first simulation output");
        QCOMPARE(run.log.mid(0, generating + 1),
                 (QStringList {"Preparing output directory", "Cleaning output directory",
                               "Applying editable variables to circuit", "Writing desktop project",
                               "Writing circuit file", "Generating first simulation output"}));
        QCOMPARE(run.log.value(generating + 1), QString("    Solver started."));
        const int mobile = run.log.indexOf("Writing mobile app project file");
        // At least one more solver line must follow "Solver started.".
        QVERIFY(mobile > generating + 2);
        // Solver lines are set in by exactly four blanks and have none at the end: "    Solver
        // started." has 19 characters, its trimmed text 15, and 15 + 4 = 19.
        for (int i = generating + 1; i < mobile; ++i)
            QVERIFY2(run.log[i].startsWith("    ") && run.log[i].trimmed().size() + 4 == run.log[i].size(),
                     qPrintable(run.log[i]));
        // The end of the log has no line about a server, so none was asked. The size in the text
        // must be that of the finished package on disk.
        QCOMPARE(run.log.mid(mobile),
                 (QStringList {"Writing mobile app project file", "Generating circuit snapshot as image",
                               "Finishing up",
                               QString("Wrote %1 bytes of compressed data into %2").arg(QFileInfo(package).size()).arg(package),
                               "Done."}));
        QCOMPARE(run.subTitle, QString("Your project is published."));
        QVERIFY(run.lastLineShown);
        // The package is all that remains: the hidden work folder is gone.
        QCOMPARE(entriesOf(out), QStringList {"rc_lowpass.ctrvproj"});

        const QMap<QString, QByteArray> files = unpack(package);
        // The order in the archive, which must already be sorted by name.
        QStringList names = QString::fromUtf8(files.value("<order>")).split('|');
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        // The pattern takes the names that do not begin with "circuit.", which are the results of
        // the simulation. There must be at least one, or the checks on them would pass without
        // looking at anything.
        const QStringList results = names.filter(QRegularExpression("^(?!circuit\\.)"));
        QVERIFY2(!results.isEmpty(), qPrintable(names.join(',')));
        QCOMPARE(names.filter(QRegularExpression("^circuit\\.")),
                 (QStringList {"circuit.in", "circuit.jpg", "circuit.json", "circuit.trvproj"}));
        // The packed input file equals the one the solver was run with, so package and results
        // belong together.
        QCOMPARE(files.value("circuit.in"), bytesOf(m_run.filePath("tmp.in")));
        for (const QString& r : results)
            QCOMPARE(files.value(r), bytesOf(m_run.filePath(r)));
        QImage picture;
        QVERIFY(picture.loadFromData(files.value("circuit.jpg"), "JPG"));
        // The longer side of the picture has a fixed length; the shorter one follows the shape of
        // the circuit.
        QCOMPARE(qMax(picture.width(), picture.height()), 3960);

        const QVariantMap json = JSON::parse(QString::fromLatin1(files.value("circuit.json")));
        QCOMPARE(json.value("name").toString(), QString("rc_lowpass"));
        QCOMPARE(json.value("editableVars").toList().size(), 3); // the demo's globals
        // The description may list the outputs in another order, so they are sorted before they
        // are compared with the sorted names in the package.
        QStringList outputs = json.value("outputs").toStringList();
        std::sort(outputs.begin(), outputs.end());
        QCOMPARE(outputs, results);
        const QVariantList graphs = json.value("graphs").toList();
        // As many graphs as result files. Each must name a file that is in the package and have at
        // least one variable to show.
        QCOMPARE(graphs.size(), results.size());
        for (const QVariant& g : graphs)
            QVERIFY(results.contains(g.toMap().value("file").toString()) && !g.toMap().value("vars").toList().isEmpty());
        // One object for each element and each node of the circuit.
        QCOMPARE(json.value("circuit").toList().size(), m_circuit->elementCount() + m_circuit->nodeCount());

        // the graphs stand for the run directory's input file again
        auto* graphs2 = qobject_cast<IGraphSystemExt*>(ZEF_FIND_FIRST(IGraphSystem)->containerObject());
        // The run must not leave the graph window with files of the removed work folder; the
        // number of graphs available afterwards is the same as in the description.
        QCOMPARE(graphs2->availableGraphs().size(), graphs.size());
        // File, document and flag are compared at the very end, after the variables were applied
        // and taken out again.
        QCOMPARE(bytesOf(file), fileBefore);
        QCOMPARE(document(), docBefore);
        QVERIFY(!m_projectExt->isProjectModified());
    }

    // Processor time of the calling thread, in milliseconds.
    static qint64 threadMs()
    {
        // Time spent waiting does not count, so the result depends less on how busy the machine
        // is. Parts of a millisecond are dropped: 2 s and 345,678,901 ns give 2345.
        timespec ts {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }

    // An engine that prints a million lines before it solves: the publish run takes
    // about what a local run of it takes, and its log keeps the latest lines.
    void chattySolver()
    {
        QVERIFY2(m_standin.isRunning(), qPrintable(m_standin.stopped()));
        setKey(Key);
        // The script prints the numbers from 1 to 1000000 and then turns into the real engine with
        // the same arguments, so the run still ends with valid results.
        setEngineScript("#!/bin/sh\nseq 1000000\nexec '" + StandinProcess::engine().toUtf8() + "' \"$@\"\n");
        // Runs on every way out, also when a check fails, so later tests get the staged engine
        // back.
        const auto restore = qScopeGuard([this] { setEngine(false); });
        QTemporaryDir dir;
        QVERIFY(!openCopy(dir).isEmpty());
        auto* solver = ZEF_FIND_FIRST(ICircuitSolverProcess);
        QVERIFY(solver);
        // The signal is connected by its text, since the solver is reached as a plain QObject
        // here. The spy has to exist before runSolver(), or an early signal would be missed.
        QSignalSpy finished(solver->containerObject(), SIGNAL(solverFinished(bool, QString)));
        QElapsedTimer clock;
        clock.start();
        // Read in the thread that also handles the solver's output, so the cost of taking in a
        // million lines is part of it.
        const qint64 localStart = threadMs();
        QVERIFY(solver->runSolver());
        // The signal may have come during runSolver() already; otherwise the event loop runs until
        // it does, for 60 seconds at the longest.
        QVERIFY(finished.count() == 1 || finished.wait(60000));
        QVERIFY(finished.first().first().toBool());
        const qint64 local = clock.elapsed(), localCpu = threadMs() - localStart;
        // the publish run's solver step: from its first line to the next step's
        QElapsedTimer step;
        // -1 stands for "not reached", which the last check tells apart from a step that took 0
        // ms.
        qint64 solved = -1, stepStart = -1, solvedCpu = -1;
        const Run run = publishRun("rc_lowpass", dir.filePath("out"), m_standin.url(), [&](QWizard* wizard) {
            QTextDocument* log = wizard->page(4)->findChild<QPlainTextEdit*>()->document();
            // The lambda writes to locals of this test, which outlive the wizard's run. It looks
            // at the last line after each change of the log.
            connect(log, &QTextDocument::contentsChanged, wizard, [log, &step, &solved, &stepStart, &solvedCpu] {
                const QString last = log->lastBlock().text();
                // An unstarted QElapsedTimer is not valid, so it serves as the flag for the first
                // border. "solved < 0" does the same for the second, so each time is taken once.
                if (!step.isValid() && last == "Generating first simulation output") {
                    step.start();
                    stepStart = threadMs();
                } else if (step.isValid() && solved < 0 && last == "Writing mobile app project file") {
                    solved = step.elapsed();
                    solvedCpu = threadMs() - stepStart;
                }
            });
        });
        qInfo("a million lines: local run %lld ms (%lld ms processor), the publish run's solver step %lld ms (%lld ms "
              "processor)", local, localCpu, solved, solvedCpu);
        QCOMPARE(run.log.value(run.log.size() - 1), QString("Done."));
        // Dropping lines at the top shifts everything below them.
        QVERIFY(run.lastLineShown); // the lines dropped from the log's top leave its end in view
        const int mobile = run.log.indexOf("Writing mobile app project file");
        // The last number printed is still in the log: the lines dropped are the oldest. The four
        // blanks mark it as solver output.
        QVERIFY2(mobile > 0 && run.log.mid(0, mobile).contains("    1000000"), qPrintable(run.log.mid(0, 50).join('\n')));
        QVERIFY(run.log.size() <= 10000); // what the log keeps
        // a line at a time, the log took ten times the local run or more (66 s against
        // 4 s on a slower machine). Compared in this thread's processor time: on busy
        // cores the publish run's three processes get a smaller share than the local
        // run's two, and its wall time grew to six times the local run's. It takes about
        // 2.4 times the local run's processor time on a quiet machine, 3.4 to 4.3 on busy
        // cores; under the sanitizers the log's own code costs more.
        const qint64 factor = qEnvironmentVariableIsSet("TARVEL_SANITIZED") ? 8 : 5;
        // With 800 ms for the local run the limit is 5 * 800 + 1000 = 5000 ms. The fixed second
        // keeps a very short local run from making the limit too tight.
        QVERIFY2(solved >= 0 && solvedCpu >= 0 && solvedCpu < factor * localCpu + 1000,
                 qPrintable(QString("%1 ms processor, the local run %2 ms").arg(solvedCpu).arg(localCpu)));
        m_projectExt->setProjectModified(false);
    }

    void upload_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("loopback http") << false;
        QTest::newRow("https, test CA") << true;
    }
    // A complete run with a valid key, over http and over https. It compares the uploaded file
    // with the local one and then looks for the key in everything the run left behind.
    void upload()
    {
        QFETCH(bool, tls);
        StandinProcess& server = tls ? m_tls : m_standin;
        if (tls && !QFileInfo::exists(StandinProcess::certificates() + "/ca.pem"))
            QSKIP("no test certificates: openssl is not installed, so the CTest fixture webservice_certs made none");
        QVERIFY2(server.isRunning(), qPrintable(server.stopped()));
        setKey(Key);
        setEngine(false);
        server.reset();
        QTemporaryDir dir;
        QVERIFY(!openCopy(dir).isEmpty());
        const QString out = dir.filePath("out");
        // TLS checks the certificate against the host name in the URL, so the https address uses
        // the name localhost.
        const QString url = tls ? server.url("https", "localhost") : server.url();
        // Messages of earlier tests are dropped; the search below covers this run.
        g_messages.clear();
        const Run run = publishRun("rc_lowpass", out, url);
        QCOMPARE(run.log.mid(run.log.size() - 3),
                 (QStringList {QString("Publish Server with Solver Tarvel Solver Version 3.0 found at %1").arg(url),
                               "Uploaded project file to server", "Done."}));
        const QString store = tls ? m_tlsStore.path() : m_store.path();
        // One file in the store and nothing beside it, which also rules out remains of an
        // unfinished upload.
        QCOMPARE(entriesOf(store), QStringList {"rc_lowpass.ctrvproj"});
        const QByteArray local = bytesOf(out + "/rc_lowpass.ctrvproj");
        QCOMPARE(bytesOf(store + "/rc_lowpass.ctrvproj"), local);
        // (the hook speaks plain http: the https stand-in's log is not read)
        const QVariantList seen = tls ? QVariantList() : server.log();
        // The http server must have recorded something, or last() below would have nothing to
        // give.
        QCOMPARE(seen.isEmpty(), tls);
        if (!tls) {
            // The upload is the last call of a run, after the server was asked for its solver
            // version.
            const QVariantMap sent = seen.last().toMap();
            QCOMPARE(sent.value("method").toString(), QString("uploadProject"));
            QCOMPARE(sent.value("key").toString(), QString("matched"));
            QCOMPARE(sent.value("params").toMap().value("projectName").toString(), QString("rc_lowpass.ctrvproj"));
            // The first two names the server found in the package, which shows that it arrived
            // readable.
            QCOMPARE(sent.value("package").toStringList().mid(0, 2), (QStringList {"circuit.in", "circuit.jpg"}));
        }
        // the key nowhere but in the call
        const QString key = QString::fromLatin1(Key);
        QVERIFY(!run.log.join('\n').contains(key));
        QVERIFY(!g_messages.join('\n').contains(key));
        QVERIFY(!JSON::serialize(seen).contains(key));
        // Finds the key where it is stored as it is. Compression could hide it, so the unpacked
        // contents are searched one by one after this.
        QVERIFY(!local.contains(Key));
        // The extra "<order>" entry of unpack() is among the values, so the names of the entries
        // are searched as well.
        for (const QByteArray& content : unpack(out + "/rc_lowpass.ctrvproj"))
            QVERIFY(!content.contains(Key));
        // The store is shared with later tests, some of which expect it to be empty.
        QFile::remove(store + "/rc_lowpass.ctrvproj");
    }

    // fault: "<method>:<kind>" scripted on the stand-in, "engine" a failing engine,
    // "unwritable" an output path below a file, "close:<line>", "cancel:<line>" and
    // "escape:<line>" a stop (see stopWhen) once the log shows that line, "key" a key the
    // server does not hold
    void failures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("ending"); // the last log lines
        QTest::addColumn<bool>("packaged");
        QTest::addColumn<bool>("closed");
        const QString v = "ERROR: Could not validate publish server at %1";
        const QString u = "ERROR: Could not upload project to publish server at %1";
        const QString local = "Published project generated locally, but not uploaded to server";
        const QString NoFile = "Publishing failed: no project file was written";
        // When the server answers with an error, its code and text come before the general
        // message. The rows for 503, a closed connection and an empty reply have no such line and
        // start with the general one.
        QTest::newRow("validation, error code") << "solverVersion:error"
            << QStringList {"E_STANDIN: Scripted failure of solverVersion", v, local} << true << false;
        QTest::newRow("validation, 503") << "solverVersion:503" << QStringList {v, local} << true << false;
        QTest::newRow("validation, closed") << "solverVersion:close" << QStringList {v, local} << true << false;
        QTest::newRow("validation, empty reply") << "solverVersion:empty" << QStringList {v, local} << true << false;
        QTest::newRow("upload, error code") << "uploadProject:error"
            << QStringList {"E_STANDIN: Scripted failure of uploadProject", u, local} << true << false;
        QTest::newRow("upload, 503") << "uploadProject:503" << QStringList {u, local} << true << false;
        QTest::newRow("upload, closed") << "uploadProject:close" << QStringList {u, local} << true << false;
        QTest::newRow("upload, empty reply") << "uploadProject:empty" << QStringList {u, local} << true << false;
        // The version query succeeds with a wrong key; the upload is where the server compares it.
        // The package is written before that and stays.
        QTest::newRow("upload, wrong key") << "key"
            << QStringList {"E_KEY: The publish key does not match", u, local} << true << false;
        // a package without the results of its first simulation is not made
        QTest::newRow("failing engine") << "engine"
            << QStringList {"Solver Error: TARVEL Solver reported error in circuit.",
                            "Publishing failed: no project file was written"} << false << false;
        // The third line goes on with the path of the work folder, which changes from run to run,
        // so failures() compares its beginning.
        QTest::newRow("unreadable file in the folder packed") << "unreadable"
            << QStringList {"Finishing up", "ERROR: The project file circuit.json could not be packed: cannot be read: "
                            "Permission denied", "ERROR: Could not compress project folder at", NoFile}
            << false << false;
        QTest::newRow("unwritable output path") << "unwritable"
            << QStringList {"Preparing output directory", "ERROR: Could not write", "Publishing failed: no project file was written"}
            << false << false;
        // The four blanks are part of the log line. The stop comes before the folder is packed, so
        // there is no package.
        QTest::newRow("close during the solver wait") << "close:    Solver started."
            << QStringList {"Cancelled."} << false << true;
        QTest::newRow("Escape during a slow solver") << "escape:    slow engine"
            << QStringList {"Cancelled."} << false << true;
        // By then the package is finished. Cancelling ends the upload and leaves the local file in
        // place.
        QTest::newRow("close during the upload") << "close:Publish Server with Solver"
            << QStringList {"Cancelled."} << true << true;
        QTest::newRow("Cancel during the upload") << "cancel:Publish Server with Solver"
            << QStringList {"Cancelled."} << true << true;
        QTest::newRow("Escape during the upload") << "escape:Publish Server with Solver"
            << QStringList {"Cancelled."} << true << true;
    }
    // One run for each row with a single thing going wrong. Whatever it is, the log has to end
    // with the given lines, the page has to name the outcome, no work folder may stay behind and
    // the project must be as it was.
    void failures()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, ending);
        QFETCH(bool, packaged);
        QFETCH(bool, closed);
        QVERIFY2(m_standin.isRunning(), qPrintable(m_standin.stopped()));
        // The server keeps its own key, so the other one is refused there.
        setKey(fault == "key" ? QByteArray("another-key") : Key);
        // Taken from the name of the data row: renaming the row "Escape during a slow solver"
        // would turn the slow engine off for it.
        const bool slow = QByteArray(QTest::currentDataTag()).contains("slow solver");
        setEngine(fault == "engine", slow);
        // Queued before the run, since the question comes up in the middle of the stop.
        if (slow)
            m_answers->buttons << QMessageBox::Yes; // stop the solver? (the runner asks)
        // Removes the record and the faults of the row before; the next line clears what that row
        // may have stored.
        m_standin.reset();
        QFile::remove(m_store.filePath("rc_lowpass.ctrvproj"));
        QTemporaryDir dir;
        const QString file = openCopy(dir);
        QVERIFY(!file.isEmpty());
        // Set to true and not left at false, so that a run which merely clears the flag fails the
        // check at the end.
        m_projectExt->setProjectModified(true); // the flag comes back as it was
        const QByteArray fileBefore = bytesOf(file), docBefore = document();
        QString out = dir.filePath("out");
        // A folder cannot be made below a plain file, whatever rights the user has, so this fails
        // for root as well.
        if (fault == "unwritable") {
            QVERIFY(!ZefTest::writeFile(dir.path(), "plain", "x").isEmpty());
            out = dir.filePath("plain/out");
        }
        // The part before the colon when it names a way to stop, otherwise empty. "cancel:Publish
        // Server with Solver" gives "cancel", "uploadProject:503" gives an empty string.
        const QString stop = QStringList {"close", "cancel", "escape"}.contains(fault.section(':', 0, 0))
                                 ? fault.section(':', 0, 0)
                                 : QString();
        if (fault.contains(':') && stop.isEmpty()) {
            m_standin.control({{"faults", QVariantList {QVariantMap {{"method", fault.section(':', 0, 0)},
                                                                      {"kind", fault.section(':', 1)}}}}});
        }
        // The upload is held back for 5 seconds, so that the stop arrives while the call is open.
        if (fault.endsWith(":Publish Server with Solver"))
            m_standin.control({{"faults", QVariantList {QVariantMap {{"method", "uploadProject"}, {"kind", "delay"},
                                                                      {"delayMs", 5000}}}}});
        const QString url = m_standin.url();
        // Shared with the timer's lambda in stopWhen(). It stays invalid when no stop happened,
        // which the checks on it notice.
        auto stopped = std::make_shared<QElapsedTimer>();
        Run run;
        // Kept as a function, so that one row can run it with changed rights and the others
        // directly.
        const auto publish = [&] {
            run = publishRun("rc_lowpass", out, url, [&](QWizard* wizard) {
                // No delay for the stop at the solver's start. The slow engine gets 1000 ms and
                // the upload 300 ms, so that they are well under way when the stop comes.
                if (!stop.isEmpty())
                    stopWhen(wizard, stop, fault.section(':', 1),
                             fault.contains("Solver started") ? 0 : (slow ? 1000 : 300), stopped);
                if (fault == "unreadable")
                    shutWhenPacked(wizard, out, "circuit.json");
            });
        };
        // A process with the right to override file permissions could read the file in spite of
        // its empty permission set, and the fault would not show.
        if (fault == "unreadable")
            ZefTest::withoutFileOverrides(publish);
        else
            publish();
        // a stop ends the solver at once (it would run 20 s), and all it started
        if (slow) {
            // Valid means that the stop was really made; 3 seconds lie far below the 20 the engine
            // would take.
            QVERIFY2(stopped->isValid() && stopped->elapsed() < 3000, qPrintable(QString::number(stopped->elapsed())));
            // The script notes its two direct children. The child of the second one has no entry
            // of its own, and the engine itself is in the other file.
            const QList<qint64> children = ZefTest::processIdsIn(engineChildren());
            QCOMPARE(children.size(), 2);
            QCOMPARE(ZefTest::processIdsIn(enginePid()).size(), 1);
            // The processes get 2 seconds from the stop, less what has passed already: after 600
            // ms the wait is at most 1400 ms. The qMax() keeps it from becoming negative.
            QTRY_VERIFY_WITH_TIMEOUT(ZefTest::livingProcesses(children, ZefTest::processIdsIn(enginePid()).at(0)).isEmpty(),
                                     qMax<qint64>(0, 2000 - stopped->elapsed()));
            std::printf("Publish cancel: the engine's process tree gone %lld ms after the stop\n", stopped->elapsed());
        }
        // a stop during a call ends it at once (the call would take 5 s)
        if (fault.endsWith(":Publish Server with Solver"))
            QVERIFY2(stopped->isValid() && stopped->elapsed() < 1000, qPrintable(QString::number(stopped->elapsed())));
        // Puts the URL into the lines with %1. The others come back unchanged, and Qt logs a
        // warning for them.
        QStringList expected;
        for (const QString& line : ending)
            expected << line.arg(url);
        // As many lines from the end of the log as are expected; what came before is not compared
        // here.
        QStringList last = run.log.mid(run.log.size() - expected.size());
        // For expected lines that are just a beginning, the real line is cut to the same length,
        // so the path behind it does not count.
        for (int i = 0; i < expected.size(); ++i)
            if (expected[i] == "Wrote" || expected[i] == "ERROR: Could not write"
                || expected[i] == "ERROR: Could not compress project folder at")
                last[i] = last[i].left(expected[i].size());
        if (closed)
            QVERIFY2(!run.log.contains("Uploaded project file to server"), qPrintable(run.log.join('\n')));
        QCOMPARE(last, expected);
        // Three outcomes: cancelled, published here without an upload, and failed. Cancelled comes
        // first, because a cancelled run may have a package or not.
        QCOMPARE(run.subTitle, closed ? QString("Publishing was cancelled.")
                               : packaged ? QString("Your project was published here but not uploaded: see the log.")
                                          : QString("Publishing failed: see the log."));
        QVERIFY(closed || run.lastLineShown);
        // The solver's own message must reach the log, so that a user sees why there is no
        // package.
        if (fault == "engine")
            QVERIFY2(run.log.contains("Solver Error: TARVEL Solver reported error in circuit."),
                     qPrintable(run.log.join('\n')));
        QCOMPARE(run.closed, closed);
        QCOMPARE(QFileInfo::exists(out + "/rc_lowpass.ctrvproj"), packaged);
        // The folder holds the package or nothing at all, so the work folder is removed after a
        // failure and after a stop too. In the unwritable case it does not exist.
        if (QFileInfo::exists(out))
            QCOMPARE(entriesOf(out), packaged ? QStringList {"rc_lowpass.ctrvproj"} : QStringList());
        // a scripted upload fault answers after the stand-in stored the file
        if (!fault.startsWith("uploadProject:") && !fault.endsWith(":Publish Server with Solver"))
            QVERIFY(entriesOf(m_store.path()).isEmpty());
        // The same three checks as after a successful run, with the flag expected to be still set.
        QCOMPARE(bytesOf(file), fileBefore);
        QCOMPARE(document(), docBefore);
        QVERIFY(m_projectExt->isProjectModified());
        // The next test starts from a project that is not marked as changed.
        m_projectExt->setProjectModified(false);
        if (!stop.isEmpty())
            QTest::qWait(100); // the dropped call's reply goes
    }

    // Names that would lead to the output folder itself, its parent, a folder below it or
    // somewhere else entirely.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("absolute") << "/tmp/publish-abs";
    }
    // publishRun() sets the name behind the output page's check, so this tests the check the
    // publish page makes for itself.
    void names()
    {
        QFETCH(QString, name);
        setKey(QByteArray());
        QTemporaryDir dir;
        QVERIFY(!openCopy(dir).isEmpty());
        // The output folder is the one with the project's copy, so a wrong clean-up there would be
        // seen.
        const QStringList before = entriesOf(dir.path());
        const Run run = publishRun(name, dir.path(), QString());
        // Refused in the first step: the log has that step, the reason and the closing line, and
        // nothing was written or simulated.
        QCOMPARE(run.log.size(), 3);
        QCOMPARE(run.log[0], QString("Preparing output directory"));
        QVERIFY(run.log[1].startsWith("ERROR: "));
        QCOMPARE(run.log[2], QString("Publishing failed: no project file was written"));
        QCOMPARE(entriesOf(dir.path()), before);
        // The absolute name would leave the output folder, so its target is looked at directly.
        QVERIFY(!QFileInfo::exists("/tmp/publish-abs.ctrvproj") && !QFileInfo::exists("/tmp/publish-abs"));
    }

    // A folder of the user's own with the name of the project lies in the output path. The run
    // cleans and fills a work folder of another name, so this one has to survive with all it
    // holds.
    void existingFolderStays()
    {
        QVERIFY2(m_standin.isRunning(), qPrintable(m_standin.stopped()));
        setKey(QByteArray());
        setEngine(false);
        QTemporaryDir dir;
        QVERIFY(!openCopy(dir).isEmpty());
        const QString out = dir.filePath("out");
        // A visible file and one in a hidden folder, so that a partial clean-up would be noticed
        // too.
        QVERIFY(!ZefTest::writeFile(out + "/rc_lowpass", "keep.txt", "mine").isEmpty());
        QVERIFY(!ZefTest::writeFile(out + "/rc_lowpass/.hidden", "deep.txt", "mine too").isEmpty());
        const Run run = publishRun("rc_lowpass", out, QString());
        QCOMPARE(run.log.last(), QString("Done."));
        QCOMPARE(entriesOf(out), (QStringList {"rc_lowpass", "rc_lowpass.ctrvproj"}));
        QCOMPARE(entriesOf(out + "/rc_lowpass"), (QStringList {".hidden", "keep.txt"}));
        QCOMPARE(bytesOf(out + "/rc_lowpass/keep.txt"), QByteArray("mine"));
        // The user's files must not get into the package either.
        QVERIFY(!unpack(out + "/rc_lowpass.ctrvproj").contains("keep.txt"));
    }


    // The description of the thermal demo, whose node at the power assignment names
    // the resistor whose power it carries.
    void mobileDescription()
    {
        QVERIFY(m_project->openProject(QStringLiteral(TARVEL_SOURCE_DIR "/data/examples/power_resistor_thermal.trvproj")));
        m_circuit = ZEF_FIND_FIRST(ICircuitSolver)->circuit();
        auto* editor = ZEF_FIND_FIRST(ICircuitEditor);
        // The bounding box of the whole scene; positions in the description are relative to its
        // top left corner.
        const QRectF box = editor->canvas()->graphicsScene()->itemsBoundingRect();
        QTemporaryDir dir;
        const QString path = dir.filePath("circuit.json");
        withWizard([&](QWizard* wizard) {
            // Calls the writing step alone, without a run. No variables are applied and no results
            // exist, so the lists for both must be empty.
            QVERIFY(QMetaObject::invokeMethod(wizard->page(4), "writeMobileAppProject", Q_ARG(QString, path)));
        });
        const QByteArray text = bytesOf(path);
        const QVariantMap json = JSON::parse(QString::fromLatin1(text));
        QVERIFY2(!json.isEmpty(), text.constData());
        // Six significant digits, as in the description: 1234.5678 becomes "1234.57". Texts are
        // compared, so the format has to be the same.
        const auto g = [](double v) { return QString::number(v, 'g', 6); };
        QCOMPARE(json.value("circuitArea").toString(), QString("0,0,%1,%2").arg(g(box.width()), g(box.height())));
        QVERIFY(json.value("editableVars").toList().isEmpty());
        QVERIFY(json.value("outputs").toList().isEmpty());
        QCOMPARE(QDateTime::fromString(json.value("date").toString(), Qt::TextDate).isValid(), true);

        const QVariantList objects = json.value("circuit").toList();
        const int elements = m_circuit->elementCount(), nodes = m_circuit->nodeCount();
        QCOMPARE(objects.size(), elements + nodes);
        // Elements come first and nodes after them, so the index alone tells the expected kind: a
        // rectangle for an element, a path for a node.
        for (int i = 0; i < objects.size(); ++i) {
            const QVariantMap o = objects[i].toMap();
            QCOMPARE(o.value("type").toString(), QString(i < elements ? "element" : "node"));
            QCOMPARE(o.value("shape").toString(), QString(i < elements ? "rect" : "path"));
        }
        // an element: "Type", then its class's own properties, its box relative to the scene's
        ICircuitElement* first = m_circuit->element(0);
        const QVariantList props = objects[0].toMap().value("properties").toList();
        QStringList names;
        for (const QVariant& p : props)
            names << p.toMap().value("name").toString();
        // Only the beginning is fixed; the properties that depend on the kind of element come
        // after it.
        QCOMPARE(names.mid(0, 5), (QStringList {"Type", "Comment", "Caption", "Rotation", "Flip"}));
        QCOMPARE(props[0].toMap().value("value").toString(), first->elementDesc()->completeName());
        QCOMPARE(props[2].toMap().value("value").toString(), first->elementCaption());
        QGraphicsItem* item = m_items->itemFor(first);
        // Mapping the box gives a polygon, and the rectangle around that is right for rotated
        // elements as well.
        const QRectF r = item->mapToScene(item->boundingRect()).boundingRect();
        QCOMPARE(objects[0].toMap().value("shapeData").toString(),
                 QString("%1,%2,%3,%4").arg(g(r.x() - box.x()), g(r.y() - box.y()), g(r.width()), g(r.height())));
        // the nodes: their outlines, and the assigned element by caption
        QString assigned;
        for (int i = 0; i < nodes; ++i) {
            const QVariantMap o = objects[elements + i].toMap();
            // The outline in scene coordinates, worked out from the item itself, to be compared
            // with the written one point by point in number and at its start.
            const QPainterPath shape = m_items->itemFor(m_circuit->node(i))->sceneTransform().map(
                m_items->itemFor(m_circuit->node(i))->shape());
            const QVariantList outline = o.value("shapeData").toList();
            QCOMPARE(outline.size(), shape.elementCount());
            // A node may have no outline, and then there is no first point to look at.
            if (!outline.isEmpty()) {
                QCOMPARE(outline[0].toMap().value("type").toString(), QString("move"));
                QCOMPARE(outline[0].toMap().value("pos").toString(),
                         QString("%1, %2").arg(g(shape.elementAt(0).x - box.x()), g(shape.elementAt(0).y - box.y())));
            }
            // The property is present on the node that stands for an element's power; nodes
            // without it leave the text as it is.
            for (const QVariant& p : o.value("properties").toList())
                if (p.toMap().value("name") == "ECE_Element")
                    assigned = p.toMap().value("value").toString();
        }
        QCOMPARE(assigned, QString("Rload"));
    }

    // Looks at the second action of the plug-in: its place in the View menu and the dialog it
    // opens, which is no wizard and therefore gets its own callback.
    void viewMenuAndDialog()
    {
        QStringList view;
        for (QAction* a : Zef::Components::MainWindow::instance()->viewMenu()->actions())
            view << (a->isSeparator() ? QStringLiteral("|") : a->text());
        QCOMPARE(view.mid(view.size() - 3), (QStringList {"|", "Published Projects", "|"}));
        auto* publish = Zef::AbstractComponent::findComponent("Publish");
        QAction* action = publish->fetchAction("Publish.viewPublishedProjects");
        QVERIFY(action);
        QString title, server;
        // The values are copied out, because the dialog cannot be counted on once trigger() has
        // returned.
        m_answers->onDialog = [&](QDialog* dialog) {
            title = dialog->windowTitle();
            server = dialog->findChild<QLineEdit*>("txtPublishServer")->text();
        };
        action->trigger();
        m_answers->onDialog = nullptr;
        QCOMPARE(title, QString("View Published Projects"));
        QCOMPARE(server, QString("http://127.0.0.1:8080/api"));
    }
};

// Provides main() with a QApplication, which the wizard and the scene need. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestPublishPlugin)
#include "plugin_publish.moc"
