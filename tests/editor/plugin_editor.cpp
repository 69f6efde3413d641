// The staged program started as TarvelGUI starts: the editor's page is the one shown,
// its actions and tool bar come from its GUI description, its services are wired,
// and the project keeps the circuit part ahead of the parts that refer to it.
#include "Shell.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitEditor.h>
#include <ICircuitSolver.h>
#include <IClipboard.h>
#include <IElementDesc.h>
#include <IProject.h>
#include <TestSupport.h>
#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/MainWindow.h>
#include <Zef/XmlScan.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QTabBar>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QIcon>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

namespace
{
QStringList partOrder(const QDomDocument& doc)
{
    QStringList ids;
    for (QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("ProjectPart")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("ProjectPart")))
        ids << e.attribute(QStringLiteral("ID"));
    return ids;
}
} // namespace

class TestEditorPlugin : public QObject
{
    Q_OBJECT

    Zef::AbstractComponent* m_comp = nullptr;
    QGraphicsView* m_canvas = nullptr;
    ZefTest::ScriptedResponder* m_answers = nullptr;

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QStringLiteral(TARVEL_STAGE_DIR "/plugins/libschemcanvas.so")))
            QFAIL("the plug-ins are not staged");
        Zef::Application::setApplicationRoot(QStringLiteral(TARVEL_STAGE_DIR));
        Shell::configure(*qApp);
        m_answers = new ZefTest::ScriptedResponder;
        Shell::startMainWindow();
        m_comp = Zef::AbstractComponent::findComponent(QStringLiteral("CCircuitEditorComponent"));
        QVERIFY(m_comp);
        QObject* found = Zef::AbstractComponent::findObject(QStringLiteral("ICircuitEditor"));
        QVERIFY(found);
        m_canvas = qobject_cast<QGraphicsView*>(found);
        QVERIFY(m_canvas);
    }

    void startsOnTheEditorPage()
    {
        auto* window = qobject_cast<Zef::Components::MainWindow*>(Zef::AbstractComponent::mainWindow());
        QVERIFY(window);
        QCOMPARE(window->currentWorkspaceWidget(), static_cast<QWidget*>(m_canvas));
        // An ordinary viewport, as the description asks.
        QCOMPARE(m_comp->property("UseOpenGL").toBool(), false);
        QCOMPARE(QByteArray(m_canvas->viewport()->metaObject()->className()), QByteArray("QWidget"));
        // The editor's docks are in front of the docks tabbed in after them.
        for (const char* title : {"Element Explorer", "Property Editor"}) {
            QDockWidget* dock = nullptr;
            for (QDockWidget* each : window->findChildren<QDockWidget*>())
                if (each->windowTitle() == QLatin1String(title))
                    dock = each;
            QVERIFY2(dock, title);
            for (QTabBar* bar : window->findChildren<QTabBar*>())
                for (int i = 0; i < bar->count(); ++i)
                    if (bar->tabText(i) == QLatin1String(title))
                        QCOMPARE(bar->currentIndex(), i);
        }
    }

    void undoAndRedoFollowTheStack()
    {
        QAction* undo = m_comp->fetchAction(QStringLiteral("CCircuitEditorComponent.undo"));
        QAction* redo = m_comp->fetchAction(QStringLiteral("CCircuitEditorComponent.redo"));
        QVERIFY(undo && redo);
        QVERIFY(!undo->isEnabled() && !redo->isEnabled());
        // The canvas tells when its stack changes.
        QVERIFY(QMetaObject::invokeMethod(m_canvas, "canUndoChanged", Q_ARG(bool, true)));
        QVERIFY(undo->isEnabled() && !redo->isEnabled());
        QVERIFY(QMetaObject::invokeMethod(m_canvas, "canRedoChanged", Q_ARG(bool, true)));
        QVERIFY(QMetaObject::invokeMethod(m_canvas, "canUndoChanged", Q_ARG(bool, false)));
        QVERIFY(!undo->isEnabled() && redo->isEnabled());
        QVERIFY(QMetaObject::invokeMethod(m_canvas, "canRedoChanged", Q_ARG(bool, false)));
    }

    // Cut and Copy are offered while the group selection holds something, Paste while
    // a clipboard holds a circuit text; the canvas's menu offers Paste likewise.
    void clipboardActionsFollowSelectionAndClipboard()
    {
        QAction* cut = m_comp->fetchAction(QStringLiteral("CCircuitEditorComponent.cut"));
        QAction* copy = m_comp->fetchAction(QStringLiteral("CCircuitEditorComponent.copy"));
        QAction* paste = m_comp->fetchAction(QStringLiteral("CCircuitEditorComponent.paste"));
        QVERIFY(cut && copy && paste);
        QApplication::clipboard()->clear();
        QVERIFY(!cut->isEnabled() && !copy->isEnabled() && !paste->isEnabled());

        // A circuit text on the system clipboard can be pasted; other text cannot.
        QApplication::clipboard()->setText(QStringLiteral(
            "<!DOCTYPE TarvelGUICircuitEditor><TextBox X=\"0\" Y=\"0\" Width=\"40\" Height=\"20\">note</TextBox>"));
        QTRY_VERIFY(paste->isEnabled());
        QVERIFY(!cut->isEnabled() && !copy->isEnabled());
        QApplication::clipboard()->setText(QStringLiteral("plain words"));
        QTRY_VERIFY(!paste->isEnabled());
        // Another program's deeply nested text is looked at on the change, and is no circuit.
        QApplication::clipboard()->setText(QString::fromLatin1(ZefTest::deepXml(100000, "html", "<!DOCTYPE html>", "div")));
        QTest::qWait(20);
        QVERIFY(!paste->isEnabled());

        // A selected element can be cut and copied; a copy fills the framework clipboard.
        auto* editor = static_cast<ICircuitEditor*>(m_canvas->qt_metacast("com.halvorix.ICircuitEditor/1.0"));
        auto* ext = static_cast<ICircuitEditorExt2*>(m_canvas->qt_metacast("com.halvorix.ICircuitEditorExt2/1.0"));
        QVERIFY(editor && ext);
        ICircuitElement* r = ext->circuitElementFactory()->createElement(QStringLiteral("resistor.ece"));
        QVERIFY(r);
        ext->circuit()->addElement(r);
        struct Emptied
        {
            ICircuit* circuit;
            ~Emptied() { circuit->clearCircuit(); }
        } emptied{ext->circuit()};
        QGraphicsItem* item = nullptr;
        for (QGraphicsItem* each : m_canvas->scene()->items())
            if ((each->flags() & QGraphicsItem::ItemIsSelectable) && each->type() == 10001) // the element's item
                item = each;
        QVERIFY(item);
        item->setSelected(true);
        QTRY_VERIFY(copy->isEnabled());
        QVERIFY(cut->isEnabled() && !paste->isEnabled());
        copy->trigger();
        QTRY_VERIFY(paste->isEnabled());
        QApplication::clipboard()->clear();
        QTest::qWait(20);
        QVERIFY(paste->isEnabled()); // the framework clipboard still holds the copy
        // Emptied, the framework clipboard's context change alone turns Paste off.
        IClipboard* framework = ext->clipboard();
        QVERIFY(framework && framework->dataCount() > 0);
        framework->clearData();
        QTRY_VERIFY(!paste->isEnabled());

        // Nothing selected after the selection is dropped.
        editor->unhighlight();
        QTRY_VERIFY(!copy->isEnabled());
        QVERIFY(!cut->isEnabled());
    }

    // On another page the actions on the shown canvas are off, and come back as they were.
    void canvasActionsOnTheCanvasPageOnly()
    {
        auto* window = qobject_cast<Zef::Components::MainWindow*>(Zef::AbstractComponent::mainWindow());
        QVERIFY(window);
        QWidget* other = nullptr;
        for (int i = 0; i < window->workspace()->count() && !other; ++i)
            if (window->workspace()->widget(i) != m_canvas)
                other = window->workspace()->widget(i);
        QVERIFY(other);
        auto action = [this](const char* name) {
            return m_comp->fetchAction(QStringLiteral("CCircuitEditorComponent.") + QLatin1String(name));
        };
        QVERIFY(action("zoomIn")->isEnabled() && !action("undo")->isEnabled());
        window->setCurrentWorkspaceWidget(other);
        for (const char* name : {"zoomIn", "zoomFit", "addTextBox", "manualCtorMode", "showTextBoxes"})
            QVERIFY2(!action(name)->isEnabled(), name);
        QVERIFY(action("newCircuit")->isEnabled() && action("captureToPNG")->isEnabled());
        QVERIFY(QMetaObject::invokeMethod(m_canvas, "canUndoChanged", Q_ARG(bool, true)));
        QVERIFY(!action("undo")->isEnabled());
        window->setCurrentWorkspaceWidget(m_canvas);
        QVERIFY(action("zoomIn")->isEnabled() && action("undo")->isEnabled() && !action("redo")->isEnabled());
        QVERIFY(QMetaObject::invokeMethod(m_canvas, "canUndoChanged", Q_ARG(bool, false)));
        QVERIFY(!action("undo")->isEnabled());
    }

    void actionsAndToolBar()
    {
        for (const char* name : {"newCircuit", "openCircuit", "saveCircuit", "undo", "redo", "zoomIn", "zoomOut",
                                 "zoomOne", "zoomFit", "bringToCenter", "manualCtorMode", "addTextBox", "projectHelp"}) {
            QAction* a = m_comp->fetchAction(QStringLiteral("CCircuitEditorComponent.") + QLatin1String(name));
            QVERIFY2(a, name);
            QVERIFY2(!a->icon().isNull(), name);
        }
        QToolBar* bar = m_comp->fetchToolBar(QStringLiteral("CCircuitEditorComponent.circuitToolBar"));
        QVERIFY(bar);
        QVERIFY(bar->actions().size() >= 10);
        // The component's own action, configured by the description and wired to the mode.
        QAction* manual = m_comp->fetchAction(QStringLiteral("CCircuitEditorComponent.manualCtorMode"));
        QVERIFY(manual->isCheckable() && bar->actions().contains(manual));
        QVERIFY(QMetaObject::invokeMethod(m_comp, "setManualConnectionMode", Q_ARG(bool, false)));
        QVERIFY(!manual->isChecked());
        QVERIFY(QMetaObject::invokeMethod(m_comp, "setManualConnectionMode", Q_ARG(bool, true)));
        QVERIFY(manual->isChecked());
        manual->trigger(); // unchecks, back to editing
        QVERIFY(!manual->isChecked());
    }

    // The project's menu entries carry pictures, as the editor's do.
    void projectActionsHaveIcons()
    {
        Zef::AbstractComponent* projects = Zef::AbstractComponent::findComponent(QStringLiteral("CProjectManagerComponent"));
        QVERIFY(projects);
        for (const char* name : {"fileNew", "fileOpen", "fileSave", "fileSaveAs", "fileClose"}) {
            QAction* a = projects->fetchAction(QStringLiteral("CProjectManagerComponent.") + QLatin1String(name));
            QVERIFY2(a && !a->icon().isNull(), name);
        }
    }

    void services()
    {
        auto* ext = static_cast<ICircuitEditorExt2*>(m_canvas->qt_metacast("com.halvorix.ICircuitEditorExt2/1.0"));
        QVERIFY(ext);
        QVERIFY(ext->circuitSolver() && ext->circuit() && ext->circuitElementFactory());
        QVERIFY(ext->xmlUtils() && ext->qobjectLoadSave() && ext->propertyEditor() && ext->elementExplorer());
    }

    // The circuit part comes before the parts that refer to its circuit, and a saved
    // project opens again with its elements.
    void projectParts()
    {
        auto* project = qobject_cast<IProject*>(Zef::AbstractComponent::findObject(QStringLiteral("IProject")));
        QVERIFY(project);
        auto* ext = static_cast<ICircuitEditorExt2*>(m_canvas->qt_metacast("com.halvorix.ICircuitEditorExt2/1.0"));
        ICircuitElement* r = ext->circuitElementFactory()->createElement(QStringLiteral("resistor.ece"));
        QVERIFY(r);
        ext->circuit()->addElement(r);
        const QStringList ids = partOrder(project->projectDocument());
        QVERIFY2(ids.indexOf(QStringLiteral("TarvelCircuit")) == 0, qPrintable(ids.join(',')));
        const int outputs = ids.indexOf(QStringLiteral("OutputVariables"));
        const int blocks = ids.indexOf(QStringLiteral("SolveBlockSet"));
        QVERIFY2(outputs > 0 && blocks > outputs, qPrintable(ids.join(',')));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("one.trvproj"));
        QVERIFY(project->saveProjectAs(file));
        QVERIFY(project->closeProject());
        QCOMPARE(ext->circuit()->elementCount(), 0);
        QVERIFY(project->openProject(file));
        QCOMPARE(ext->circuit()->elementCount(), 1);
        QCOMPARE(ext->circuit()->element(0)->elementDesc()->completeName(), QStringLiteral("resistor.ece"));
        QVERIFY(project->closeProject());
    }

    // A project file that goes bad late, inside its circuit part after its records or
    // after that part: into an empty project it is read at once, and refused with the
    // reason and place of a bad file once the circuit has been read; no element stays
    // and the project is empty and untitled. A project held is kept whole.
    void badLateProjectLeavesNoElement()
    {
        auto* project = qobject_cast<IProject*>(Zef::AbstractComponent::findObject(QStringLiteral("IProject")));
        auto* named = qobject_cast<IProjectExt*>(Zef::AbstractComponent::findObject(QStringLiteral("IProject")));
        QVERIFY(project && named);
        auto* ext = static_cast<ICircuitEditorExt2*>(m_canvas->qt_metacast("com.halvorix.ICircuitEditorExt2/1.0"));
        QVERIFY(project->closeProject());
        for (int i = 0; i < 200; ++i) {
            ICircuitElement* r = ext->circuitElementFactory()->createElement(QStringLiteral("resistor.ece"));
            QVERIFY(r);
            ext->circuit()->addElement(r);
        }
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.trvproj"));
        QVERIFY(project->saveProjectAs(good));
        QFile f(good);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        f.close();
        const int lastElement = text.lastIndexOf("<CircuitElement");
        const int partEnd = text.indexOf("</ProjectPart>") + int(qstrlen("</ProjectPart>"));
        QVERIFY(lastElement > 0 && partEnd > lastElement);
        const QByteArray bad[] = {text.left(lastElement) + "</Bad>" + text.mid(lastElement),
                                  text.left(partEnd) + "</Bad>" + text.mid(partEnd)};
        for (const bool held : {false, true}) {
            for (const QByteArray& content : bad) {
                QVERIFY(project->closeProject());
                if (held)
                    QVERIFY(project->openProject(good));
                const QString file = dir.filePath(QStringLiteral("bad.trvproj"));
                QFile out(file);
                QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
                QCOMPARE(out.write(content), qint64(content.size()));
                out.close();
                const Zef::XmlScan scan = Zef::scanXml(content, 1 << 30);
                QVERIFY(!scan);
                m_answers->shown.clear();
                QSignalSpy added(ext->circuit()->containerObject(), SIGNAL(elementAdded(ICircuitElement*)));
                QVERIFY(!project->openProject(file));
                QCOMPARE(m_answers->shown.size(), 1);
                QCOMPARE(m_answers->shown.at(0).text,
                         QStringLiteral("\"%1\" is not a TarvelGUI project file: %2 at line %3, column %4.")
                             .arg(file, scan.error)
                             .arg(scan.line)
                             .arg(scan.column));
                QCOMPARE(added.isEmpty(), held); // read at once into an empty project
                QCOMPARE(ext->circuit()->elementCount(), held ? 200 : 0);
                QCOMPARE(named->currentProjectFileName(), held ? QFileInfo(good).absoluteFilePath() : QString());
            }
        }
        QVERIFY(project->closeProject());
    }

    void cleanupTestCase()
    {
        Zef::ComponentFactory::instance()->destroyAllComponents();
        delete m_answers;
    }
};

int main(int argc, char** argv)
{
    Shell::prepare();
    Zef::Application app(argc, argv);
    TestEditorPlugin tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "plugin_editor.moc"
