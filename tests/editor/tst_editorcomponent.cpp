// The editor component: viewport rules, the names it answers, new canvases, help
// documents, the explorer's help entry and activation with the workspace.
#include "BoxTestSupport.h"
#include "EditorFixture.h"

#include "CCircuitEditor.h"
#include "CCircuitEditorCmds.h"
#include "CCircuitEditorComponent.h"
#include "CCircuitElementNode.h"
#include "CCircuitElementSymbol.h"

#include <CUndoRedoStack.h>
#include <IProject.h>
#include <IProjectPart.h>
#include <TestSupport.h>
#include <Zef/ComponentFactory.h>

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGLWidget>
#include <QGraphicsSceneContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QPointer>
#include <QSplitter>
#include <QUrl>
#include <QtTest>

#include <cstring>
#include <memory>

namespace
{
// One log for all LoggingComponent objects, in the order of the events. It lives as long as the
// program, so a test has to clear it before the step it wants to look at.
QStringList& activations()
{
    static QStringList log;
    return log;
}

// Stands in for the explorer and property editor components: logs its activation.
class LoggingComponent : public Zef::AbstractComponent
{
    Q_OBJECT

public:
    // The same class is registered under two component names, so the entry carries the name, as in
    // "CElementExplorerComponent on".
    void justActivated() override { activations() << componentName() + QStringLiteral(" on"); }
    void justDeactivated() override { activations() << componentName() + QStringLiteral(" off"); }
    static Zef::AbstractComponent* CreateInstance() { return new LoggingComponent; }
};

// A project manager that only knows its file name.
class FakeProject : public QObject, virtual public IProjectExt
{
    Q_OBJECT
    Q_INTERFACES(IProjectExt)

public:
    // An empty name stands for a project that was never saved.
    QString fileName;
    QObject* containerObject() override { return this; }
    QString currentProjectFileName() override { return fileName; }
    QString defaultProjectPath() override { return QString(); }
    void setDefaultProjectPath(const QString&) override {}
    bool isProjectModified() override { return false; }
    void setProjectModified(bool) override {}
};

// Puts FakeProject within reach of the component under test, which gets its project by asking for
// the name IProjectExt.
class ProjectProvider : public Zef::AbstractComponent
{
    Q_OBJECT

public:
    // Borrowed, not owned. It is static because CreateInstance() takes no arguments, so a test can
    // only hand over its project this way. projectHelp() points it at a local object, which is why
    // the later tests that start a session set it to null first.
    static FakeProject* project;
    static Zef::AbstractComponent* CreateInstance() { return new ProjectProvider; }
    QObject* fetchObject(const QString& completeName) const override
    {
        // Only the part after the last dot counts, so the name matches with any component prefix
        // or with none.
        if (completeName.section(QLatin1Char('.'), -1) == QLatin1String("IProjectExt"))
            return project;
        return Zef::AbstractComponent::fetchObject(completeName);
    }
    void initializeComponent() override { addExposedObjectName(QStringLiteral("IProjectExt")); }
};
FakeProject* ProjectProvider::project = nullptr;

// Catches the documents the component hands to the desktop viewer.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;
    // The handler holds for the whole process: from here on QDesktopServices::openUrl() calls
    // open() for file URLs and starts no viewer. Qt calls it by name, so open() has to stay a slot
    // that takes a QUrl.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Without this Qt would keep a handler that points to a destroyed object. As the scheme has
    // one handler at a time, two catchers must not overlap.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Tells the two kinds of viewport apart by type; an ordinary widget makes the cast null.
bool isGL(CCircuitEditor* canvas) { return qobject_cast<QGLWidget*>(canvas->viewport()) != nullptr; }

// A component of its own, with its canvas deleted after it (nothing places it here).
struct OwnComponent
{
    std::unique_ptr<CCircuitEditorComponent> comp{new CCircuitEditorComponent};
    // The canvas has to be fetched while the component still exists, since it cannot be asked
    // after reset(). This order also means that a test must not delete the canvas of an
    // OwnComponent itself.
    ~OwnComponent()
    {
        CCircuitEditor* canvas = comp->circuitEditor();
        comp.reset();
        delete canvas;
    }
};
// A subcircuit description (type 5) known by the name "divider.subckt".
class SubcircuitDesc : public IElementDesc
{
public:
    QString name() override { return QStringLiteral("divider"); }
    QString completeName() override { return QStringLiteral("divider.subckt"); }
    int type() override { return ElementDescType::SubCircuit; }
    Zef::DataStore dataStore() override { return Zef::DataStore(); }
    // Without a place for the answer nothing is written. An unknown name writes null and returns
    // false, so the caller never keeps an old pointer.
    bool queryInterface(const QString& name, void** out) override
    {
        if (!out)
            return false;
        *out = name == QLatin1String("IElementDesc") ? static_cast<IElementDesc*>(this) : nullptr;
        return *out != nullptr;
    }
    // The object must come from new, and nobody may touch it after this call.
    bool destroySelf() override
    {
        delete this;
        return true;
    }
};

// A subcircuit element: its object also answers for the circuit inside it.
class SubcircuitElement : public CCircuitElement
{
public:
    // Borrowed, and set by the factory right after construction. While it is null the element
    // answers as one without an inner circuit.
    ICircuit* inner = nullptr;
    // qobject_cast to an interface ends in this function with the interface's identifier, so the
    // override adds ICircuit without a moc declaration. The caller takes the returned address as
    // an ICircuit pointer as it stands, so it must be exactly that type. Other identifiers go to
    // the base class.
    void* qt_metacast(const char* iid) override
    {
        if (iid && !strcmp(iid, "com.halvorix.ICircuit/1.0"))
            return inner;
        return CCircuitElement::qt_metacast(iid);
    }
};

// Makes subcircuit elements with the symbol of the fixture folder over one inner circuit.
class SubcircuitFactory : public QObject, virtual public ICircuitElementFactory
{
public:
    // This and the two pointers below are borrowed. The test must set them before the first
    // createElement(), which uses desc unchecked.
    IElementDesc* desc = nullptr;
    ICircuit* inner = nullptr;
    IXmlUtils* xml = nullptr;
    QObject* containerObject() override { return this; }
    // Gives null for a name other than that of desc and for a symbol that cannot be read;
    // otherwise the new element belongs to the caller.
    ICircuitElement* createElement(QString name) override
    {
        SSymbolFileContent symbol;
        // The name is compared first, so no file is read for an element this factory does not
        // make.
        if (name != desc->completeName() ||
            !CircuitSymbolFiles::read(xml, QStringLiteral(TARVEL_TEST_DATA_DIR "/subcircuit"), name, symbol))
            return nullptr;
        auto* e = new SubcircuitElement;
        e->inner = inner;
        e->setElementDesc(desc);
        // The element keeps a link to this factory, so the elements have to be gone from their
        // circuit before the factory is.
        e->setElementFactory(this);
        e->setElementPixmap(symbol.pixmap);
        e->setHotspot(symbol.hotspot);
        e->setSharedSvgRenderer(symbol.renderer);
        // The terminals come from the symbol file, and the colour drawn there decides the node
        // type.
        for (const SSymbolFileTerminal& t : symbol.terminals)
            e->addElementNode(new CCircuitElementNode(t.name, GetNodeType(QColor(t.color)), t.point, QColor(t.color)));
        return e;
    }
    // The object goes at a later turn of the event loop, so code that is still running on the
    // element can finish.
    bool deleteElement(ICircuitElement* element) override
    {
        element->containerObject()->deleteLater();
        return true;
    }
};

// The property editor component of the study view: new editors are widgets that
// answer for a stand-in editor.
class PropertyEditorWidget : public QWidget
{
public:
    // A member, so it lives exactly as long as the widget that answers for it.
    EditorFixture::FakePropertyEditor face;
    // The object name lets studyElement() find these widgets among the children of the dialog.
    PropertyEditorWidget() { setObjectName(QStringLiteral("studyPropertyEditor")); }
    // The cast to IPropertyEditor before the return matters: the result is a void pointer, and the
    // caller reads it as that interface without any further adjustment.
    void* qt_metacast(const char* iid) override
    {
        if (iid && !strcmp(iid, "com.halvorix.IPropertyEditor/1.0"))
            return static_cast<IPropertyEditor*>(&face);
        return QWidget::qt_metacast(iid);
    }
};

// Offers an editor in two ways: fetchObject() hands out the one the component holds,
// createWidget() makes a fresh one for each call. The study view must take the second way, since
// its editor has to go away with the dialog.
class StudyPropertyEditorComponent : public Zef::AbstractComponent
{
    Q_OBJECT

public:
    // Owned by value, so whoever gets it from fetchObject() must not delete it.
    PropertyEditorWidget shown;
    static Zef::AbstractComponent* CreateInstance() { return new StudyPropertyEditorComponent; }
    void initializeComponent() override { addExposedObjectName(QStringLiteral("propertyEditor")); }
    // The function is const while the result is not, hence the const_cast on the member.
    QObject* fetchObject(const QString& completeName) const override
    {
        if (completeName.section(QLatin1Char('.'), -1) == QLatin1String("propertyEditor"))
            return const_cast<PropertyEditorWidget*>(&shown);
        return Zef::AbstractComponent::fetchObject(completeName);
    }
    // The new widget has no parent and belongs to the caller; any other name gives null.
    QWidget* createWidget(const QString& name) override
    {
        return name.section(QLatin1Char('.'), -1) == QLatin1String("propertyEditor") ? new PropertyEditorWidget : nullptr;
    }
};
} // namespace

// Two kinds of test live here. Some build a component directly, mostly through OwnComponent, and
// talk to it alone. Others start a ComponentSession and take the component from instance(),
// because they need the project, explorer or property editor components around it. The factory
// registrations and the documents in m_docs are made once and shared.
class TestEditorComponent : public QObject
{
    Q_OBJECT

    QTemporaryDir m_docs;

private slots:
    // The registrations must come before the first session, whose components are found by these
    // names.
    void initTestCase()
    {
        Zef::ComponentFactory* f = Zef::ComponentFactory::instance();
        f->registerComponentInfo(QStringLiteral("CCircuitEditorComponent"), &CCircuitEditorComponent::CreateInstance,
                                 &CCircuitEditorComponent::staticMetaObject);
        // Both names share one class; the log entries tell them apart by component name.
        for (const char* name : {"CElementExplorerComponent", "CPropertyEditorComponent"})
            f->registerComponentInfo(QLatin1String(name), &LoggingComponent::CreateInstance,
                                     &LoggingComponent::staticMetaObject);
        f->registerComponentInfo(QStringLiteral("ProjectProvider"), &ProjectProvider::CreateInstance,
                                 &ProjectProvider::staticMetaObject);
        QVERIFY(m_docs.isValid());
        // An element "R1.ece" has its document at ece/ece_R1.pdf. Some of the other files lie
        // exactly where a refused name would lead: "x/y.ece" to ece/ece_x/y.pdf, "R1.ece/sub" to
        // ece/sub/ece/sub_R1.pdf. So an empty answer for such a name shows that the name was
        // refused, not just that a file was missing.
        for (const char* doc : {"ece/ece_R1.pdf", "ece/sub/ece/sub_R1.pdf", "ece/ece_x/y.pdf", "ece/ece_R1\\.pdf", "ece/ece_resistor.pdf"})
            ZefTest::writeFile(m_docs.path(), QLatin1String(doc), "%PDF-1.4\n");
    }

    // The UseOpenGL setting and the viewport in use are two things. A new component has the
    // setting on and still an ordinary viewport; a change of the setting replaces the viewport,
    // and so can fetching the canvas by its plain name.
    void viewportRules()
    {
        OwnComponent own;
        CCircuitEditorComponent* comp = own.comp.get();
        CCircuitEditor* canvas = comp->circuitEditor();
        QVERIFY(comp->isUseOpenGL());
        QVERIFY(!isGL(canvas));
        QWidget* first = canvas->viewport();
        // Comparing the pointers shows that the viewport was not even replaced by another of the
        // same kind.
        comp->setUseOpenGL(true); // already true: nothing changes
        QCOMPARE(canvas->viewport(), first);
        comp->setUseOpenGL(false);
        QVERIFY(!comp->isUseOpenGL());
        QVERIFY(!isGL(canvas));
        // Set through the property name this time, which also checks that the property reaches the
        // setter. Going from false to true is a real change, so now the viewport becomes a GL one.
        comp->setProperty("UseOpenGL", true);
        QVERIFY(comp->isUseOpenGL());
        QVERIFY(isGL(canvas));
        QCOMPARE(comp->fetchWidget(QStringLiteral("CCircuitEditorComponent.circuitEditorGL")),
                 static_cast<QWidget*>(canvas));
        QVERIFY(isGL(canvas)); // the GL name leaves the viewport as it is
        // Fetching by the plain name has a side effect: the same canvas comes back with an
        // ordinary viewport, while the setting stays on.
        QCOMPARE(comp->fetchWidget(QStringLiteral("CCircuitEditorComponent.circuitEditor")),
                 static_cast<QWidget*>(canvas));
        QVERIFY(!isGL(canvas));
        QVERIFY(comp->isUseOpenGL());
    }

    // The answer column is a key that names() turns into an object, and an empty key expects null.
    // Only the part after the last dot is looked at, and its letter case counts:
    // "x.y.circuitEditorGL" finds the canvas, "CircuitEditor" finds nothing.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("answer");
        QTest::newRow("controller") << "CCircuitEditorComponent.controller" << "component";
        QTest::newRow("canvas") << "CCircuitEditorComponent.circuitEditor" << "canvas";
        QTest::newRow("canvas, GL name") << "x.y.circuitEditorGL" << "canvas";
        QTest::newRow("status label") << "CCircuitEditorComponent.statusLabel" << "label";
        QTest::newRow("other letter case") << "CCircuitEditorComponent.CircuitEditor" << "";
        QTest::newRow("unknown") << "CCircuitEditorComponent.nothing" << "";
        QTest::newRow("empty") << "" << "";
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, answer);
        OwnComponent own;
        CCircuitEditorComponent* comp = own.comp.get();
        // Objects and widgets are asked for through different functions, so the second is tried
        // when the first has no answer. A row does not say which of the two should know the name.
        QObject* got = comp->fetchObject(name);
        if (!got)
            got = comp->fetchWidget(name);
        QObject* expected = answer == QLatin1String("component") ? static_cast<QObject*>(comp)
                            : answer == QLatin1String("canvas")  ? static_cast<QObject*>(comp->circuitEditor())
                            : answer == QLatin1String("label")   ? static_cast<QObject*>(comp->circuitEditor()->statusLabel())
                                                                 : nullptr;
        QCOMPARE(got, expected);
        // The label belongs to the existing canvas, so it can be fetched but no second one is
        // made.
        QCOMPARE(comp->createWidget(QStringLiteral("CCircuitEditorComponent.statusLabel")), nullptr);
    }

    void manualConnectionAction()
    {
        OwnComponent own;
        CCircuitEditorComponent* comp = own.comp.get();
        QAction* a = comp->fetchAction(QStringLiteral("CCircuitEditorComponent.manualCtorMode"));
        QVERIFY(a);
        // With the component as parent the action is deleted along with it, and the test must not
        // delete it.
        QCOMPARE(a->parent(), static_cast<QObject*>(comp));
        QCOMPARE(a->objectName(), QStringLiteral("CCircuitEditorComponent.manualCtorMode"));
        // The prefix does not matter for finding the action, but the same object takes on the full
        // name of the latest request.
        QCOMPARE(comp->fetchAction(QStringLiteral("Other.manualCtorMode")), a);
        QCOMPARE(a->objectName(), QStringLiteral("Other.manualCtorMode"));

        // Mode and check mark stay in step both ways once the action is checkable.
        a->setCheckable(true);
        // From here the mode is changed once through the component and once directly on the
        // canvas. The check mark has to follow both, so it cannot depend on the component's setter
        // alone.
        CCircuitEditor* canvas = comp->circuitEditor();
        comp->setManualConnectionMode(true);
        QCOMPARE(canvas->mode(), CCircuitEditor::ManualConnectionMode);
        QVERIFY(a->isChecked());
        // The mark stands for ManualConnectionMode only, so a change to another special mode
        // clears it too.
        canvas->setMode(CCircuitEditor::OutVarSelectionMode);
        QVERIFY(!a->isChecked());
        // Switching manual mode off leads to EditMode, even though the canvas was in
        // OutVarSelectionMode at this point.
        comp->setManualConnectionMode(false);
        QCOMPARE(canvas->mode(), CCircuitEditor::EditMode);
    }

    void newCanvases_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("GL name") << "CCircuitEditorComponent.circuitEditorGL";
        QTest::newRow("plain name") << "CCircuitEditorComponent.circuitEditor";
    }
    // Each call must give a canvas of its own that the caller owns. The unique_ptrs are declared
    // after the component, so the canvases are destroyed before it.
    void newCanvases()
    {
        QFETCH(QString, name);
        OwnComponent own;
        CCircuitEditorComponent* comp = own.comp.get();
        std::unique_ptr<QWidget> a(comp->createWidget(name));
        std::unique_ptr<QWidget> b(comp->createWidget(name));
        auto* ca = qobject_cast<CCircuitEditor*>(a.get());
        auto* cb = qobject_cast<CCircuitEditor*>(b.get());
        QVERIFY(ca && cb && ca != cb);
        QVERIFY(ca != comp->circuitEditor() && cb != comp->circuitEditor());
        // A new canvas shows no circuit until its owner gives it a solver.
        QVERIFY(!ca->circuitSolver() && !ca->circuit());
        QVERIFY(!isGL(ca)); // a new canvas starts with an ordinary viewport either way
    }

    // A name must consist of two non-empty pieces around a single dot, and neither may hold a
    // separator or a NUL. With "R1.ece" the pieces are R1 and ece, which give /ece/ece_R1.pdf
    // below the root.
    void helpFileForElement_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // relative to the root; empty: no document
        QTest::newRow("found") << "docs" << "R1.ece" << "/ece/ece_R1.pdf";
        QTest::newRow("missing document") << "docs" << "R2.ece" << "";
        QTest::newRow("no dot") << "docs" << "R1" << "";
        QTest::newRow("two dots") << "docs" << "a.b.c" << "";
        QTest::newRow("empty piece") << "docs" << ".ece" << "";
        QTest::newRow("no documentation path") << "" << "R1.ece" << "";
        QTest::newRow("slash in the name") << "docs" << "x/y.ece" << "";
        QTest::newRow("slash in the kind") << "docs" << "R1.ece/sub" << "";
        QTest::newRow("backslash") << "docs" << "R1\\.ece" << "";
        // The length has to be passed, because the text would otherwise end at the NUL. The 8
        // counts R, 1, NUL, x, the dot and the three letters of ece.
        QTest::newRow("NUL") << "docs" << QString::fromUtf8("R1\0x.ece", 8) << "";
    }
    void helpFileForElement()
    {
        QFETCH(QString, root);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        OwnComponent own;
        // The root column is only a switch: "docs" stands for the temporary folder, whose path is
        // not a fixed text, and empty for a path that is not set.
        const QString dir = root.isEmpty() ? QString() : m_docs.path();
        own.comp->setProperty("ElementDocumentationPath", dir);
        // Without a document the answer must be entirely empty, not the bare folder.
        QCOMPARE(own.comp->helpFileForElement(name), expected.isEmpty() ? QString() : dir + expected);
    }

    void explorerHelpEntry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("opened");
        QTest::newRow("document exists") << "R1.ece" << "" << "/ece/ece_R1.pdf";
        QTest::newRow("document missing") << "R9.ece" << "Help not found: Help file for \"R9.ece\" not found" << "";
        QTest::newRow("refused name") << "x/y.ece" << "Help not found: Help file for \"x/y.ece\" not found" << "";
    }
    // Runs the whole path of the entry: the slot adds it to the explorer's menu, and triggering it
    // either opens the document or shows a message. In each row exactly one of the two is
    // expected.
    void explorerHelpEntry()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, opened);
        OwnComponent own;
        own.comp->setElementDocumentationPath(m_docs.path());
        QMenu menu;
        // Called by name through the meta-object. The result is false when no slot of that name
        // and signature exists, so the check also guards against a renamed slot.
        QVERIFY(QMetaObject::invokeMethod(own.comp.get(), "slotElementExplorerElementRightClicked",
                                          Q_ARG(QString, name), Q_ARG(QMenu*, &menu)));
        QCOMPARE(menu.actions().size(), 1);
        QAction* entry = menu.actions().first();
        QCOMPARE(entry->text(), name + QStringLiteral(" Help"));
        // The element name travels on the entry as a property, separate from the visible text with
        // its " Help" ending.
        QCOMPARE(entry->property("_ElementName_").toString(), name);
        BoxTestSupport::Responder answers;
        UrlCatcher urls;
        entry->trigger();
        QCOMPARE(answers.messages, message.isEmpty() ? QStringList() : QStringList(message));
        QCOMPARE(urls.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(m_docs.path() + opened)});
    }

    // The document's name is the project's file name up to its first dot, so "x.y.trvproj" looks
    // for x.pdf and not for x.y.pdf.
    void projectHelp_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("opened");
        QTest::newRow("document beside the project") << "p/x.y.trvproj" << "" << "p/x.pdf";
        QTest::newRow("no document") << "q/x.y.trvproj" << "Project help not found: Cannot find help file for this project." << "";
        QTest::newRow("never saved") << "" << "Project not saved: Cannot look for help file in an unsaved project" << "";
    }
    void projectHelp()
    {
        QFETCH(QString, project);
        QFETCH(QString, message);
        QFETCH(QString, opened);
        QTemporaryDir dir;
        ZefTest::writeFile(dir.path(), QStringLiteral("p/x.y.trvproj"), "<TarvelGUIProject/>");
        ZefTest::writeFile(dir.path(), QStringLiteral("p/x.pdf"), "%PDF-1.4\n");
        // This folder gets a project but no document, for the row that expects the message.
        ZefTest::writeFile(dir.path(), QStringLiteral("q/x.y.trvproj"), "<TarvelGUIProject/>");
        FakeProject fake;
        fake.fileName = project.isEmpty() ? QString() : dir.path() + QLatin1Char('/') + project;
        // Set before the session starts, so that the component finds the project whenever it asks
        // for it.
        ProjectProvider::project = &fake;
        ZefTest::ComponentSession session;
        CCircuitEditorComponent* comp = CCircuitEditorComponent::instance();
        QVERIFY(comp);
        BoxTestSupport::Responder answers;
        UrlCatcher urls;
        comp->showCurrentProjectHelpFile();
        QCOMPARE(answers.messages, message.isEmpty() ? QStringList() : QStringList(message));
        QCOMPARE(urls.opened,
                 opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(dir.path() + QLatin1Char('/') + opened)});
        // The canvas is not placed in any window here, so the test has to delete it, while the
        // component can still be asked for it. The static pointer used by the undo commands is
        // cleared next, so that it does not refer to a deleted canvas.
        delete comp->circuitEditor();
        CCircuitEditorCmds::CircuitEditor = nullptr;
    }

    // Activating the canvas in the workspace must activate the editor component and start the
    // explorer and property editor afresh. Activating another widget must switch off the editor
    // component only.
    void activation()
    {
        ProjectProvider::project = nullptr;
        ZefTest::ComponentSession session;
        CCircuitEditorComponent* comp = CCircuitEditorComponent::instance();
        QVERIFY(comp);
        Zef::AbstractComponent* explorer = Zef::AbstractComponent::findComponent(QStringLiteral("CElementExplorerComponent"));
        Zef::AbstractComponent* props = Zef::AbstractComponent::findComponent(QStringLiteral("CPropertyEditorComponent"));
        QVERIFY(explorer && props);
        // Both are switched on beforehand, so that the off and on entries below come from a
        // restart. The entries made by these two calls are then cleared from the log.
        explorer->setActive(true);
        props->setActive(true);
        activations().clear();

        QWidget other;
        QVERIFY(QMetaObject::invokeMethod(comp, "on_workspaceWidgetActivated", Q_ARG(QWidget*, &other)));
        QVERIFY(!comp->isActive());
        QVERIFY(activations().isEmpty());

        QVERIFY(QMetaObject::invokeMethod(comp, "on_workspaceWidgetActivated",
                                          Q_ARG(QWidget*, comp->circuitEditor())));
        QVERIFY(comp->isActive());
        // The pairs show that each component is switched off and on again although it was already
        // active; simply setting it active would log nothing new. The order is part of the check.
        QCOMPARE(activations(), QStringList({"CElementExplorerComponent off", "CElementExplorerComponent on",
                                             "CPropertyEditorComponent off", "CPropertyEditorComponent on"}));
        activations().clear();
        QVERIFY(QMetaObject::invokeMethod(comp, "on_workspaceWidgetActivated", Q_ARG(QWidget*, &other)));
        QVERIFY(!comp->isActive());
        QVERIFY(activations().isEmpty());
        // Leaving the canvas keeps the two side components active, so their panels go on working
        // with another widget in front.
        QVERIFY(explorer->isActive() && props->isActive());

        // A component that goes away is forgotten.
        Zef::ComponentFactory::instance()->destroyComponent(QStringLiteral("CElementExplorerComponent"));
        // Had the editor kept a pointer to the destroyed explorer, this call would use it. Only
        // the property editor's pair may be logged now.
        QVERIFY(QMetaObject::invokeMethod(comp, "on_workspaceWidgetActivated",
                                          Q_ARG(QWidget*, comp->circuitEditor())));
        QCOMPARE(activations(), QStringList({"CPropertyEditorComponent off", "CPropertyEditorComponent on"}));
        delete comp->circuitEditor();
        CCircuitEditorCmds::CircuitEditor = nullptr;
    }

    // The element item's help entry and F1 open the document the component names.
    void elementItemHelp()
    {
        // Nothing in this test connects the Bench's canvas to the component, so the items have to
        // find it by themselves. It is created outside the inner block and therefore outlives the
        // Bench and its items.
        CCircuitEditorComponent* comp = static_cast<CCircuitEditorComponent*>(CCircuitEditorComponent::CreateInstance());
        comp->setElementDocumentationPath(m_docs.path());
        {
            EditorFixture::Bench b;
            ICircuitElement* r = b.place(QStringLiteral("resistor.ece"));
            ICircuitElement* c = b.place(QStringLiteral("capacitor.ece"), QPointF(200, 0));
            BoxTestSupport::Responder answers;
            // Starts as true, so the check below also fails when the menu never appears and the
            // handler never runs.
            bool studyEnabled = true;
            // Stands in for the user at the menu: the action it returns is the one chosen, and
            // null chooses nothing.
            answers.menus << [&studyEnabled](QMenu* m) {
                studyEnabled = BoxTestSupport::entry(m, QStringLiteral("Study Element"))->isEnabled();
                QAction* help = BoxTestSupport::entry(m, QStringLiteral("resistor.ece Help"));
                // With a wrong shortcut nothing is chosen, no document opens, and the comparison
                // of the opened URLs fails.
                if (help && help->shortcut() != QKeySequence(QKeySequence::HelpContents))
                    return static_cast<QAction*>(nullptr);
                return help;
            };
            UrlCatcher urls;
            QGraphicsSceneContextMenuEvent menu(QEvent::GraphicsSceneContextMenu);
            // The event goes straight to the item, so the test needs no mouse position and no
            // shown window.
            b.canvas->graphicsScene()->sendEvent(b.item(r), &menu);
            QVERIFY(!studyEnabled); // a resistor has no inner circuit
            QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(m_docs.path() + QStringLiteral("/ece/ece_resistor.pdf"))});
            // The capacitor has no file among the documents, so F1 must lead to the message and
            // the list of opened URLs must stay at one.
            b.item(c)->setSelected(true);
            BoxTestSupport::sendKey(b.item(c), Qt::Key_F1);
            QCOMPARE(answers.messages, QStringList(QStringLiteral("No help found: No help was found for element capacitor.ece")));
            QCOMPARE(urls.opened.size(), 1);
        }
        delete comp->circuitEditor();
        delete comp;
    }

    // New Circuit on a circuit with elements asks first: Yes empties the circuit and its
    // history (nothing of the old circuit to redo into the new one), No changes nothing.
    // An empty circuit is renewed without a question.
    void newCircuitAsksFirst_data()
    {
        // "escape" is a box closed without a choice and must count as No. The empty circuit gets
        // No as its answer, so if the question were asked after all, the message count would show
        // it.
        QTest::addColumn<int>("elements");
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << 2 << int(QMessageBox::Yes);
        QTest::newRow("no") << 2 << int(QMessageBox::No);
        QTest::newRow("escape") << 2 << int(QMessageBox::NoButton);
        QTest::newRow("empty circuit") << 0 << int(QMessageBox::No);
    }
    void newCircuitAsksFirst()
    {
        QFETCH(int, elements);
        QFETCH(int, answer);
        // A responder that logs like the base class but answers with the button of the data row.
        struct Answer : BoxTestSupport::Responder
        {
            QMessageBox::StandardButton button = QMessageBox::NoButton;
            QMessageBox::StandardButton message(const Zef::PromptRecord& rec, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton) override
            {
                // Called for its logging into messages; the button it returns is ignored.
                Responder::message(rec, buttons, defaultButton);
                return button;
            }
        } answers;
        answers.button = QMessageBox::StandardButton(answer);
        CCircuitEditorComponent* comp = static_cast<CCircuitEditorComponent*>(CCircuitEditorComponent::CreateInstance());
        CCircuitEditor* canvas = comp->circuitEditor();
        {
            EditorFixture::Bench b;
            // The solver moves from the Bench's canvas to the component's, since newCircuit acts
            // on the component's own canvas.
            b.canvas->setCircuitSolver(nullptr); // the component's canvas shows the circuit
            canvas->setQObjectLoadSave(&b.loadSave);
            canvas->setXmlUtils(&b.xml);
            canvas->setCircuitElementFactory(b.solver.get());
            canvas->setCircuitSolver(b.solver.get());
            // The undo commands reach the canvas through this static pointer, so it must name the
            // canvas whose stack is used here.
            CCircuitEditorCmds::CircuitEditor = canvas;
            const char* names[] = {"resistor.ece", "capacitor.ece", "resistor.ece"};
            // Makes one element more than the row asks for, and the undo after the loop takes it
            // away again. With 2, three are made and two remain, with steps left to both undo and
            // redo. With 0, one is made and undone, which leaves an empty circuit that still has a
            // redo. The names array has three entries, so a row may ask for 2 at most.
            for (int i = 0; i <= elements; ++i) {
                ICircuitElement* e = b.solver->createElement(QLatin1String(names[i]));
                b.circuit()->addElement(e);
                canvas->undoStack()->push(new CElementCreateCmd(e));
            }
            canvas->undo();
            QCOMPARE(b.circuit()->elementCount(), elements);
            QVERIFY(canvas->undoStack()->canRedo());
            QVERIFY(QMetaObject::invokeMethod(comp, "newCircuit"));
            // An empty circuit is renewed without a question, even though a redo step is still
            // waiting.
            const bool asked = elements > 0;
            QCOMPARE(answers.messages.size(), asked ? 1 : 0);
            if (asked)
                QVERIFY2(answers.messages.first().startsWith(QStringLiteral("New Circuit: The circuit has 2 elements.")),
                         qPrintable(answers.messages.first()));
            if (asked && answer != QMessageBox::Yes) {
                QCOMPARE(b.circuit()->elementCount(), elements);
                QVERIFY(canvas->undoStack()->canUndo() && canvas->undoStack()->canRedo());
                // After a refusal the history must still work and not just exist: the redo brings
                // back the element undone above, 3 in place of 2.
                canvas->redo();
                QCOMPARE(b.circuit()->elementCount(), elements + 1);
            } else {
                QCOMPARE(b.circuit()->elementCount(), 0);
                QVERIFY(!canvas->undoStack()->canUndo() && !canvas->undoStack()->canRedo());
                // Calling redo on the emptied history must do nothing; an element of the old
                // circuit turning up here would mean that a step survived.
                canvas->redo();
                canvas->redo();
                QCOMPARE(b.circuit()->elementCount(), 0);
            }
            // The component's canvas outlives this block and the solver does not, so it has to let
            // go of it here. The static pointer goes back to the Bench's canvas for the time the
            // Bench is taken down.
            canvas->setCircuitSolver(nullptr);
            CCircuitEditorCmds::CircuitEditor = b.canvas.get();
        }
        delete comp->circuitEditor();
        delete comp;
    }

    void aboutData()
    {
        OwnComponent own;
        // qt_metacast() returns a void pointer already adjusted to the interface, so this cast is
        // right only because it names the same type as the identifier.
        auto* about = static_cast<IAboutData*>(own.comp->qt_metacast("com.halvorix.IAboutData/1.0"));
        QVERIFY(about);
        // The plain class name and the full identifier must lead to the same address.
        QCOMPARE(static_cast<void*>(own.comp->qt_metacast("IAboutData")), static_cast<void*>(about));
        QCOMPARE(about->productName(), QStringLiteral("Circuit Editor"));
        QCOMPARE(about->version(), QStringLiteral("2.0"));
        QCOMPARE(about->shortDescription(), QStringLiteral("Provides a canvas for editor Tarvel circuits"));
        QCOMPARE(about->bugAddress(), about->homepage());
        QVERIFY(about->programLogo().isNull() && about->credits().isEmpty() && about->copyrightStatement().isEmpty());
    }
    // "Study Element" is offered for subcircuits only and opens their inner circuit,
    // read-only, beside a property editor; closing the view leaves that circuit whole.
    // (Without a description holding the layout the view draws no items.)
    void studyElement()
    {
        // Registered in the last test and not in initTestCase(), so the sessions of the tests
        // above run without this component.
        Zef::ComponentFactory::instance()->registerComponentInfo(
            QStringLiteral("StudyPropertyEditorComponent"), &StudyPropertyEditorComponent::CreateInstance,
            &StudyPropertyEditorComponent::staticMetaObject);
        ProjectProvider::project = nullptr;
        ZefTest::ComponentSession session;
        CCircuitEditorComponent* comp = CCircuitEditorComponent::instance();
        QVERIFY(comp);
        comp->addExposedObjectName(QStringLiteral("circuitEditor"));
        {
            EditorFixture::Bench b;
            // The inner circuit has a solver of its own that borrows the Bench's dictionary and
            // XML helper. Being declared after the Bench, it is destroyed while both still exist.
            CCircuitSolver inner;
            inner.setElementDescDict(b.dict.get());
            inner.setXmlUtils(&b.xml);
            inner.setSymbolFilesPath(EditorFixture::dataDir() + QStringLiteral("/symbols"));
            ICircuitElement* innerResistor = inner.createElement(QStringLiteral("resistor.ece"));
            QVERIFY(innerResistor);
            inner.circuit()->addElement(innerResistor);

            // Made with new because destroySelf() deletes it. It has to be registered before the
            // element is placed, so that "divider.subckt" is a known name.
            auto* desc = new SubcircuitDesc;
            b.dict->registerDesc(desc);
            SubcircuitFactory factory;
            factory.desc = desc;
            factory.inner = inner.circuit();
            factory.xml = &b.xml;
            // The factory is registered for the kind, the part after the dot, and so gets the
            // request for "divider.subckt".
            QVERIFY(b.solver->addFactory(QStringLiteral("subckt"), &factory));
            ICircuitElement* r = b.place(QStringLiteral("resistor.ece"));
            ICircuitElement* sub = b.place(QStringLiteral("divider.subckt"), QPointF(200, 0));
            QVERIFY(sub && b.item(sub));
            // The caption and the description's name both end up in the title: "Studying X1
            // (divider) element".
            sub->setElementCaption(QStringLiteral("X1"));

            BoxTestSupport::Responder answers;
            QList<bool> enabled;
            // Notes whether the entry was enabled and then chooses it. A missing entry counts as
            // disabled. It is queued twice below, once for each of the two menus.
            auto study = [&enabled](QMenu* m) {
                QAction* a = BoxTestSupport::entry(m, QStringLiteral("Study Element"));
                enabled << (a && a->isEnabled());
                return a;
            };
            answers.menus << study << study;
            QString title;
            bool viewSound = false;
            // A QPointer turns null when its object is deleted, which is how the test can later
            // tell that the view took its canvas and editor with it.
            QPointer<CCircuitEditor> shownCanvas;
            QPointer<QWidget> shownEditor;
            // Takes the place of the user at the modal dialog: it looks at the contents, closes
            // the view and returns the dialog's result.
            answers.dialogs << [&](QDialog* d) {
                title = d->windowTitle();
                d->show();
                const QList<CCircuitEditor*> canvases = d->findChildren<CCircuitEditor*>();
                const QList<QWidget*> editors = d->findChildren<QWidget*>(QStringLiteral("studyPropertyEditor"));
                // QVERIFY cannot be used in a lambda that returns a value, so the findings go into
                // viewSound, which stays false if the number of canvases or editors is not one.
                if (canvases.size() == 1 && editors.size() == 1) {
                    shownCanvas = canvases.first();
                    shownEditor = editors.first();
                    // The cast relies on the object name, which only PropertyEditorWidget sets;
                    // the class has no Q_OBJECT, so qobject_cast could not single it out.
                    viewSound = shownCanvas->circuit() == factory.inner && shownCanvas->isReadOnly() &&
                                static_cast<PropertyEditorWidget*>(shownEditor.data())->face.property("ReadOnly").toBool();
                }
                d->close();
                return int(QDialog::Rejected);
            };
            QGraphicsSceneContextMenuEvent menu(QEvent::GraphicsSceneContextMenu);
            b.canvas->graphicsScene()->sendEvent(b.item(r), &menu);
            b.canvas->graphicsScene()->sendEvent(b.item(sub), &menu);
            QCOMPARE(enabled, QList<bool>({false, true}));
            // Must be checked before settle(), which runs the queued call and with it the dialog
            // handler.
            QVERIFY(title.isEmpty()); // queued: nothing opens inside the menu
            EditorFixture::Bench::settle();
            QCOMPARE(title, QStringLiteral("Studying X1 (divider) element"));
            // The handler was taken from the queue, so the dialog really ran.
            QVERIFY(answers.dialogs.isEmpty());
            QVERIFY(viewSound);
            QVERIFY2(shownCanvas.isNull() && shownEditor.isNull(), "the view's canvas and editor outlive it");
            QVERIFY(answers.messages.isEmpty());
            // Same count and same pointer: closing the view neither emptied the inner circuit nor
            // replaced its element.
            QCOMPARE(inner.circuit()->elementCount(), 1);
            QCOMPARE(inner.circuit()->element(0), innerResistor);
            QCOMPARE(b.circuit()->elementCount(), 2);
            // The factory is a local declared after the Bench and the inner solver, so it goes
            // first at the end of the block. It is therefore taken out of the solver, and the
            // elements that refer to it are removed, while it still exists.
            b.solver->removeFactory(&factory);
            b.circuit()->clearCircuit();
            inner.circuit()->clearCircuit();
        }
        delete comp->circuitEditor();
        CCircuitEditorCmds::CircuitEditor = nullptr;
    }
};

ZEFTEST_MAIN(TestEditorComponent)
#include "tst_editorcomponent.moc"
