/*
 * Sets up what the wizard reaches through components and static pointers, and takes it down again
 * in a fixed order. Workbench makes the canvas, puts it in the static slot of CanvasComponent,
 * starts the component session on its temporary root and only then hands the services to the
 * canvas and the editor commands. That slot and the command pointers are shared by the whole
 * program, so only one Workbench can be in use at a time. The free functions build a small input
 * document and look up results for the checks.
 */
#pragma once
// The save-as-subcircuit wizard over the real project object, circuit model,
// dictionary, framework services and subcircuit component, with an installation
// root of its own (its library folder) and a canvas on the model's circuit that is
// exposed as the circuit's project part and as the schematic editor.
#include "CProjectManager.h"
#include "CSubCircuitSaveDialog.h"
#include "CSubCircuitSaveDialogData.h"
#include "SubcircuitFixtures.h"

#include "CCircuitEditor.h"
#include "CCircuitEditorCmds.h"
#include "CCircuitEditorElementItem.h"
#include "CQObjectLoadSave.h"
#include "CXmlUtils.h"

#include <CUndoRedoStack.h>
#include <IEditableProperties.h>
#include <IProject.h>
#include <Zef/Application.h>

#include <QTreeWidget>

namespace SubCircuitSaveFixture
{
using namespace SubcircuitFixtures;

// Exposes the canvas it is handed as "circuitEditor".
class CanvasComponent : public Zef::AbstractComponent
{
public:
    // A reference to one static pointer, so callers can assign to it. CreateInstance takes no
    // arguments, which leaves the component no other way to learn of the canvas.
    static CCircuitEditor*& canvas()
    {
        static CCircuitEditor* c = nullptr;
        return c;
    }
    static Zef::AbstractComponent* CreateInstance() { return new CanvasComponent; }
    void initializeComponent() override { addExposedObjectName(QStringLiteral("circuitEditor")); }
    QObject* fetchObject(const QString& completeName) const override
    {
        // Compares only the part after the last dot, so a name qualified by a component matches as
        // well. The slot is read on each call and gives null once the Workbench is gone.
        if (completeName.section(QLatin1Char('.'), -1) == QLatin1String("circuitEditor"))
            return canvas();
        return Zef::AbstractComponent::fetchObject(completeName);
    }
};

class Workbench
{
public:
    QTemporaryDir root;
    std::unique_ptr<CCircuitEditor> canvas;
    std::unique_ptr<ZefTest::ComponentSession> session;

    Workbench()
    {
        // The component factory is shared by the program, so a second Workbench must not register
        // the same names again.
        static bool registered = false;
        Zef::ComponentFactory* f = Zef::ComponentFactory::instance();
        if (!registered) {
            registered = true;
            // The project object comes first among the project parts.
            f->registerComponentInfo(QStringLiteral("CProjectManagerComponent"), &CProjectManagerComponent::CreateInstance,
                                     &CProjectManagerComponent::staticMetaObject);
            // Does nothing if it was called before, so the project component comes ahead of these
            // three only when no Session was made earlier in the program.
            registerComponents();
            // CanvasComponent has no Q_OBJECT, hence the meta-object of its base class.
            f->registerComponentInfo(QStringLiteral("TestCanvasComponent"), &CanvasComponent::CreateInstance,
                                     &Zef::AbstractComponent::staticMetaObject);
            f->registerComponentInfo(QStringLiteral("CSubCircuitComponent"), &CSubCircuitComponent::CreateInstance,
                                     &CSubCircuitComponent::staticMetaObject);
        }
        // The shipped data is linked in, while the SubCircuits folder stays inside the temporary
        // root. The link is made before the session starts on that root.
        QFile::link(QStringLiteral(TARVEL_SOURCE_DIR "/data"), root.path() + QStringLiteral("/data"));
        canvas.reset(new CCircuitEditor);
        // Set before the session starts, as a component that asks for circuitEditor during the
        // start would otherwise get null.
        CanvasComponent::canvas() = canvas.get();
        session.reset(new ZefTest::ComponentSession(root.path()));
        CQObjectLoadSave* loadSave = CPropertyEditorComponent::instance()->objectLoadSave();
        CXmlUtils* xml = CPropertyEditorComponent::instance()->xmlUtils();
        canvas->setXmlUtils(xml);
        canvas->setQObjectLoadSave(loadSave);
        canvas->setCircuitElementFactory(solver());
        canvas->setCircuitSolver(solver());
        CCircuitEditorCmds::Circuit = circuit();
        CCircuitEditorCmds::CircuitEditor = canvas.get();
        CCircuitEditorCmds::CircuitSolver = solver();
        CCircuitEditorCmds::CircuitElementFactory = solver();
        CCircuitEditorCmds::QObjectLoadSave = loadSave;
        CCircuitEditorCmds::XmlUtils = xml;
    }
    ~Workbench()
    {
        Zef::Prompts::setResponder(nullptr);
        // Undo commands are dropped while the circuit, solver and canvas still exist.
        canvas->undoStack()->clear();
        canvas->setCircuitSolver(nullptr);
        circuit()->clearCircuit();
        // Runs the pending deleteLater() calls before the components go down.
        Session::flush();
        session.reset();
        canvas.reset();
        CanvasComponent::canvas() = nullptr;
        CCircuitEditorCmds::Circuit = nullptr;
        CCircuitEditorCmds::CircuitEditor = nullptr;
        CCircuitEditorCmds::CircuitSolver = nullptr;
        CCircuitEditorCmds::CircuitElementFactory = nullptr;
        // Deletions posted by the teardown itself are run here and do not reach the next test.
        Session::flush();
    }

    QString folder() const { return root.path() + QStringLiteral("/SubCircuits"); }
    QString file(const QString& name) const { return folder() + QLatin1Char('/') + name + QStringLiteral(".subckt"); }
    CCircuitSolver* solver() const { return CCircuitSolverComponent::instance()->circuitSolver(); }
    ICircuit* circuit() const { return solver()->circuit(); }
    CElementDescDictComponent* dict() const { return CElementDescDictComponent::instance(); }
    CProjectManager* project() const { return CProjectManagerComponent::instance()->projectManager(); }
    IXmlUtils* xml() const { return CPropertyEditorComponent::instance()->xmlUtils(); }
    CSubCircuitComponent* component() const { return CSubCircuitComponent::instance(); }

    // An element of the shipped library placed with a caption.
    ICircuitElement* place(const QString& type, const QString& caption, const QPointF& at = QPointF())
    {
        ICircuitElement* e = solver()->createElement(type);
        if (!e)
            return nullptr;
        // The canvas is asked for the element's item only after the element is in the circuit. If
        // there is no item, the position is skipped and the element is still returned.
        circuit()->addElement(e);
        e->setElementCaption(caption);
        if (CCircuitEditorElementItem* item = canvas->elementItem(e))
            item->setPos(at);
        return e;
    }
};

// Two resistors in series, the ends ports firstPort and "D3_c".
inline Document twoResistorLeg(const QString& firstPort = QStringLiteral("D3_a"))
{
    Document doc;
    doc.elements = {Element(QStringLiteral("resistor.ece"), 0, QStringLiteral("R1")),
                    Element(QStringLiteral("resistor.ece"), 1, QStringLiteral("R2"))};
    // Joins n of R1 to p of R2, which leaves p of R1 and n of R2 free for the two ports.
    doc.nodes = {Node{QStringLiteral("mid"), {{0, QStringLiteral("n")}, {1, QStringLiteral("p")}}}};
    doc.ports = {Port(firstPort, QStringLiteral("e"), 0, QStringLiteral("R1_p"), -30, 0),
                 Port(QStringLiteral("D3_c"), QStringLiteral("e"), 1, QStringLiteral("R2_n"), 30, 0)};
    return doc;
}

// The index of a property of an element by group and name, -1 when none.
inline int propertyIndex(ICircuitElement* e, const QString& group, const QString& name)
{
    auto* p = qobject_cast<IEditableProperties*>(e->containerObject());
    // A null p, when the element has no editable properties, ends the loop at once and gives -1.
    for (int i = 0; p && i < p->propertyCount(); ++i)
        if (p->propertyGroup(i) == group && p->propertyName(i) == name)
            return i;
    return -1;
}

// An absent property gives a null string, which isEmpty() cannot tell from an empty value;
// propertyIndex can.
inline QString propertyText(ICircuitElement* e, const QString& group, const QString& name)
{
    const int i = propertyIndex(e, group, name);
    return i < 0 ? QString() : qobject_cast<IEditableProperties*>(e->containerObject())->propertyValueString(i);
}

// The first exposure item of a list whose proposed name is that.
inline QTreeWidgetItem* itemNamed(const QList<QTreeWidgetItem*>& items, const QString& proposed)
{
    for (QTreeWidgetItem* item : items)
        if (item->data(0, CSubCircuitSaveDialogData::ProposedNameRole).toString() == proposed)
            return item;
    return nullptr;
}

// A saved file parsed; an empty document when unreadable.
inline QDomDocument readDocument(const QString& path)
{
    QDomDocument doc;
    doc.setContent(ZefTest::readFile(path));
    return doc;
}
} // namespace SubCircuitSaveFixture
