// Writes the demo projects into a folder, through the staged program's own components:
// the circuits are drawn through the circuit model and the editor's canvas, the solve
// blocks are made by the solve block editor, and the project manager saves them.
//   QT_QPA_PLATFORM=offscreen tarvel_makedemos <folder> [installation folder]
// With TARVEL_DEMO_PICTURES=<folder> the editor also saves each diagram there as PNG.
#include "Shell.h"

#include <ICircuit.h>
#include <ICircuitEditor.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitOutputVariable.h>
#include <ICircuitSolver.h>
#include <IEditableProperties.h>
#include <IProject.h>
#include <ISolveBlock.h>
#include <ISolveBlockStatement.h>
#include <ISolveBlockStatementKinds.h>
#include <TestSupport.h>
#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>

#include <QDir>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QMap>
#include <cstdio>
#include <initializer_list>
#include <utility>

namespace
{
using Values = std::initializer_list<std::pair<const char*, const char*>>;

// Searches by property name and returns the index, or -1 when the name is absent or props is null.
// The result says only that the name was found, not that the component took the value.
int setNamed(IEditableProperties* props, const QString& name, const QVariant& value)
{
    for (int i = 0; props && i < props->propertyCount(); ++i)
        if (props->propertyName(i) == name) {
            props->setPropertyValue(i, value);
            return i;
        }
    return -1;
}

// One demo being drawn on the canvas of the running editor.
class Drawing
{
public:
    // Circuit and solver are fetched once here and kept, so a Drawing belongs to the project open
    // at that moment. main() therefore builds a new one after each newProject().
    Drawing(ICircuitEditorExt2* services, ICircuitEditorExt* items)
        : m_services(services), m_items(items), m_circuit(services->circuit()), m_solver(services->circuitSolver())
    {
    }
    // Starts true and is only ever cleared, by fail(). main() reads it after the demo function
    // returns and does not save a drawing that had an error.
    bool ok = true;

    // An element of the type at a canvas place, with its caption and values.
    ICircuitElement* add(const QString& type, const QString& caption, int x, int y, Values values = {},
                           int rotation = 0)
    {
        ICircuitElement* e = m_services->circuitElementFactory()->createElement(type);
        if (!e) {
            fail(QStringLiteral("no element type %1").arg(type));
            return nullptr;
        }
        m_circuit->addElement(e);
        e->setElementCaption(caption);
        QObject* o = e->containerObject();
        // Zero leaves the element's own default rotation untouched.
        if (rotation)
            o->setProperty("Rotation", rotation);
        auto* props = qobject_cast<IEditableProperties*>(o);
        // A missing property does not stop the loop, so every wrong name is reported in one run.
        // If the element has no property interface, each value is reported as missing.
        for (const auto& v : values)
            if (setNamed(props, QLatin1String(v.first), QString::fromLatin1(v.second)) < 0)
                fail(QStringLiteral("%1 has no property %2").arg(caption, QLatin1String(v.first)));
        if (QGraphicsItem* item = m_items->itemFor(e))
            item->setPos(x, y);
        else
            fail(QStringLiteral("the canvas shows no %1").arg(caption));
        // The caption is the key by which wire(), output() and element() find the part again. A
        // second element with the same caption would replace the first here, so captions must be
        // unique within a demo.
        m_placed.insert(caption, e);
        return e;
    }

    // Joins the terminals ("R1.p") into one node of that name.
    ICircuitNode* wire(const QString& name, const QStringList& terminals)
    {
        // All terminals are looked up before the first connection is made, so a mistyped name
        // leaves the circuit's wiring as it was.
        QList<ICircuitElementNode*> ends;
        for (const QString& t : terminals) {
            // "R1.p" gives the caption "R1" and the terminal "p". The split is at every dot, so a
            // caption must not contain one.
            const QStringList parts = t.split(QLatin1Char('.'));
            ICircuitElement* e = m_placed.value(parts.value(0));
            ICircuitElementNode* end = e ? e->elementNode(parts.value(1)) : nullptr;
            if (!end) {
                fail(QStringLiteral("no terminal %1").arg(t));
                return nullptr;
            }
            ends << end;
        }
        // The first two terminals create the node and the others are attached to it one by one.
        // For {"R1.n", "C1.p"} one call does it all; a list of four takes three calls. A single
        // terminal makes no node and is reported as refused.
        ICircuitNode* node = ends.size() > 1 ? m_solver->makeConnection(ends[0], ends[1]) : nullptr;
        // A refusal sets node to null, which ends the loop. Joins made before it stay in the
        // circuit, but fail() then keeps the project from being saved.
        for (int i = 2; node && i < ends.size(); ++i)
            if (!m_solver->makeConnection(ends[i], node))
                node = nullptr;
        if (!node) {
            fail(QStringLiteral("the node %1 was refused").arg(name));
            return nullptr;
        }
        node->setNodeName(name);
        return node;
    }

    ICircuitElement* element(const QString& caption) const { return m_placed.value(caption); }

    void globals(Values values)
    {
        for (const auto& v : values)
            m_circuit->addGlobalVariable(QLatin1String(v.first), QString::fromLatin1(v.second), true);
    }

    void output(const QString& name, ICircuitNode* node, bool ac = false)
    {
        // A null node from a failed wire() is passed on as a null variable, so name_() reports it
        // instead of the circuit being called with it.
        name_(node ? m_circuit->addOutputVariable(node) : nullptr, name, ac);
    }
    void output(const QString& name, const QString& caption, const QString& variable, bool ac = false)
    {
        ICircuitElement* e = element(caption);
        name_(e ? m_circuit->addOutputVariable(e, variable) : nullptr, name, ac);
    }

    void fail(const QString& why)
    {
        std::fprintf(stderr, "tarvel_makedemos: %s\n", qPrintable(why));
        // Drawing goes on after an error, so later problems are printed too.
        ok = false;
    }

private:
    void name_(ICircuitOutputVariable* v, const QString& name, bool ac)
    {
        if (!v) {
            fail(QStringLiteral("the output variable %1 was refused").arg(name));
            return;
        }
        v->setOutputVariableName(name);
        v->setACType(ac);
    }

    ICircuitEditorExt2* m_services;
    ICircuitEditorExt* m_items;
    ICircuit* m_circuit;
    ICircuitSolver* m_solver;
    // Plain lookup pointers; Drawing deletes none of them.
    QMap<QString, ICircuitElement*> m_placed;
};

// The solve block editor's list, grown as the user grows it: "Add" makes a block,
// its type brings the mandatory statements, the output block gets its variables.
class Blocks
{
public:
    // main() passes the same component twice: as a QObject, to call its slot by name, and as the
    // interface that lists the blocks.
    Blocks(QObject* editor, ICircuitSolveBlocks* blocks, Drawing* drawing)
        : m_editor(editor), m_blocks(blocks), m_drawing(drawing)
    {
    }

    // Returns null only when no block was made. A block without an output block is still returned,
    // though the demo is then marked as failed.
    ISolveBlock* add(ISolveBlock::Type type, const QString& comment, const QString& file,
                     const QStringList& variables)
    {
        const int before = m_blocks->solveBlocks().size();
        // The slot is called by its name in text, so the compiler cannot notice a renamed slot.
        // Comparing the block count before and after catches that as well as a refused block.
        QMetaObject::invokeMethod(m_editor, "on_cmdAddSolveBlock_clicked");
        const QList<ISolveBlock*> all = m_blocks->solveBlocks();
        if (all.size() != before + 1) {
            m_drawing->fail(QStringLiteral("the solve block editor made no block"));
            return nullptr;
        }
        ISolveBlock* block = all.last();
        QObject* o = block->containerObject();
        // The type has to be set before the search below, because it brings the statements among
        // which the output block is found.
        o->setProperty("SolveBlockType", int(type));
        o->setProperty("Comment", comment);
        IOutputBlock* out = nullptr;
        for (int i = 0; i < block->statementCount() && !out; ++i)
            out = qobject_cast<IOutputBlock*>(block->statement(i)->containerObject());
        if (!out) {
            m_drawing->fail(QStringLiteral("the block \"%1\" has no output block").arg(comment));
            return block;
        }
        QObject* statement = out->containerObject();
        statement->setProperty("FileName", file);
        setNamed(qobject_cast<IEditableProperties*>(statement), QStringLiteral("Output Variables"), variables);
        // The list is read back because the result of setNamed() is not checked here. The
        // comparison covers order as well as names, so a dropped or reordered variable fails the
        // demo.
        if (out->outputVariables() != variables)
            m_drawing->fail(QStringLiteral("the block \"%1\" writes %2").arg(comment, out->outputVariables().join(',')));
        return block;
    }

    // Sets a statement of the block by its registered name.
    void set(ISolveBlock* block, const QString& statement, const char* property, const QString& value)
    {
        for (int i = 0; block && i < block->statementCount(); ++i)
            if (block->statement(i)->statementName() == statement) {
                block->statement(i)->containerObject()->setProperty(property, value);
                return;
            }
        m_drawing->fail(QStringLiteral("no statement %1").arg(statement));
    }

private:
    QObject* m_editor;
    ICircuitSolveBlocks* m_blocks;
    Drawing* m_drawing;
};

// R from the sources to the output node, C to ground. tau = R*C = 1 ms.
void rcLowPass(Drawing& d, Blocks& b)
{
    // 5 ms is five time constants, so vout ends at 1 - exp(-5) = 0.993 V, reached in 500 steps of
    // 10 us.
    d.globals({{"tstart", "0"}, {"tend", "5m"}, {"tstep", "10u"}});
    // Vac and Vdc are in series through the node "mid", so one drawing serves all three solve
    // blocks.
    d.add("vsrc_ac.ece", "Vac", 0, 0, {{"mag", "1"}});
    d.add("vsrc_dc.ece", "Vdc", 0, 100, {{"v", "1"}});
    d.add("resistor.ece", "R1", 80, -50, {{"r", "1k"}});
    // v0 = 0 starts the capacitor discharged, which the step response 1 - exp(-t/RC) depends on.
    d.add("capacitor.ece", "C1", 260, 50, {{"c", "1u"}, {"v0", "0"}}, 1);
    d.add("ground.ece", "GND", 260, 200);
    d.wire("in", {"Vac.p", "R1.p"});
    d.wire("mid", {"Vac.n", "Vdc.p"});
    ICircuitNode* out = d.wire("out", {"R1.n", "C1.p"});
    d.wire("gnd", {"Vdc.n", "C1.n", "GND.ground"});
    d.output("vout", out);
    d.output("iR", "R1", "i");
    // A second variable on the same node, marked as AC. The AC block asks for its magnitude under
    // the name "mag_of_vout_ac", so renaming this one means changing that list too. The corner is
    // 1/(2*pi*1 ms) = 159 Hz.
    d.output("vout_ac", out, true);
    b.add(ISolveBlock::Transient, "step response: vout = 1 - exp(-t/RC)", "rc_trns.dat", {"vout", "iR"});
    b.add(ISolveBlock::AC, "frequency response: corner at 159 Hz", "rc_ac.dat", {"mag_of_vout_ac"});
    b.add(ISolveBlock::DC, "operating point: vout = 1 V", "rc_dc.dat", {"vout", "iR"});
}

// Four diodes from a 50 Hz source, a smoothing capacitor and a load.
void diodeBridge(Drawing& d, Blocks& b)
{
    // 100 ms holds five periods of the 50 Hz source, with 1000 steps of 20 us in each.
    d.globals({{"tstart", "0"}, {"tend", "100m"}, {"tstep", "20u"}});
    d.add("vsrc_sin.ece", "Vs", 0, 100, {{"va", "12"}, {"freq", "50"}});
    d.add("diode.ece", "D1", 140, 0, {}, 3);
    d.add("diode.ece", "D3", 140, 200, {}, 3);
    d.add("diode.ece", "D2", 260, 0, {}, 3);
    d.add("diode.ece", "D4", 260, 200, {}, 3);
    // With RL the time constant is 470 uF * 100 ohm = 47 ms, long against the 10 ms between
    // rectified peaks, so the capacitor carries the load between them.
    d.add("capacitor.ece", "C1", 400, 100, {{"c", "470u"}}, 1);
    d.add("resistor.ece", "RL", 520, 100, {{"r", "100"}}, 1);
    d.add("ground.ece", "GND", 400, 340);
    // While ac1 is positive, current flows through D1 to "pos" and returns from "neg" through D4;
    // in the other half period D2 and D3 conduct. Swapping an anode and a cathode in these lists
    // breaks one of the paths.
    d.wire("ac1", {"Vs.p", "D1.a", "D3.k"});
    d.wire("ac2", {"Vs.n", "D2.a", "D4.k"});
    ICircuitNode* pos = d.wire("pos", {"D1.k", "D2.k", "C1.p", "RL.p"});
    d.wire("neg", {"D3.a", "D4.a", "C1.n", "RL.n", "GND.ground"});
    d.output("vout", pos);
    // Ground is at "neg", so neither end of the source is grounded. The input is therefore taken
    // as the voltage of Vs itself, not of a node.
    d.output("vin", "Vs", "v");
    d.output("iD1", "D1", "i");
    b.add(ISolveBlock::Transient, "full-wave rectifier with smoothing capacitor", "bridge_trns.dat",
          {"vout", "vin", "iD1"});
}

// A resistor's power heats a thermal capacitance through a thermal resistance to ambient:
// tj = 25 + P*rth*(1 - exp(-t/(rth*cth))), P = 10 W.
void powerResistor(Drawing& d, Blocks& b)
{
    // 50 s is five time constants of rth*cth = 5 * 2 = 10 s, in 1000 steps.
    d.globals({{"tstart", "0"}, {"tend", "50"}, {"tstep", "50m"}});
    // 10 V across 10 ohm gives the 10 W, so tj rises towards 25 + 10 * 5 = 75 degrees.
    d.add("vsrc_dc.ece", "V1", 0, 100, {{"v", "10"}});
    d.add("resistor.ece", "Rload", 140, 100, {{"r", "10"}});
    d.add("ground.ece", "GND", 80, 240);
    d.add("assign_power.tce", "PRload", 300, 0);
    d.add("heat_source_pwr.tce", "Heat", 420, 100, {{"gain", "1"}});
    // t0 equals the ambient temperature below; the formula above holds only while the two agree.
    d.add("thermal_capacitance.tce", "Cth", 540, 200, {{"cth", "2"}, {"t0", "25"}});
    d.add("thermal_resistance.tce", "Rth", 640, 100, {{"rth", "5"}});
    d.add("ambient.tce", "Amb", 760, 200, {{"temp", "25"}});
    d.wire("vp", {"V1.p", "Rload.p"});
    d.wire("gnd", {"V1.n", "Rload.n", "GND.ground"});
    ICircuitNode* power = d.wire("pw", {"PRload.power", "Heat.pwr"});
    // No wire joins the electrical and the thermal part; this property of the node "pw" names the
    // resistor whose power is used. It takes the element pointer, not the caption, so Rload must
    // already be placed.
    setNamed(qobject_cast<IEditableProperties*>(power->containerObject()), QStringLiteral("ECE_Element"),
             QVariant::fromValue<ICircuitElement*>(d.element("Rload")));
    ICircuitNode* tj = d.wire("tj", {"Heat.t", "Cth.t", "Rth.t1"});
    d.wire("tamb", {"Rth.t2", "Amb.t"});
    d.output("tj", tj);
    d.output("pR", "Rload", "p");
    b.add(ISolveBlock::Transient, "resistor heating up: time constant rth*cth = 10 s", "heat_trns.dat",
          {"tj", "pR"});
}

// A clock drives a four-bit counter (modulo 16): 20 rising edges wrap it once.
void counter(Drawing& d, Blocks& b)
{
    // 20 ms is 20 clock periods of 1 ms, each with 100 steps. 20 edges are 16 + 4, so the counter
    // wraps and goes on four counts.
    d.globals({{"tstart", "0"}, {"tend", "20m"}, {"tstep", "10u"}});
    d.add("clock.dce", "CLK", 0, 100, {{"period", "1m"}, {"duty", "0.5"}, {"td", "0.5m"}});
    d.add("counter4.dce", "CNT", 160, 100, {{"modulo", "16"}});
    ICircuitNode* clk = d.wire("clk", {"CLK.out", "CNT.clk"});
    d.output("clk", clk);
    d.output("count", "CNT", "count");
    b.add(ISolveBlock::Transient, "four-bit counter on a 1 kHz clock", "counter_trns.dat", {"clk", "count"});
}
} // namespace

// Returns 2 for missing arguments, 1 when a component is missing or any demo was not written, and
// 0 otherwise.
int main(int argc, char** argv)
{
    Shell::prepare();
    Zef::Application app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: tarvel_makedemos <folder> [installation folder]\n");
        return 2;
    }
    const QString folder = QDir(args.at(1)).absolutePath();
    Zef::Application::setApplicationRoot(args.value(2, QStringLiteral(TARVEL_STAGE_DIR)));
    Shell::configure(app);
    ZefTest::ScriptedResponder answers; // any box is logged and answered with Escape
    Shell::startMainWindow();

    // The components are looked up by interface, after the main window's start-up.
    auto* project = ZEF_FIND_FIRST(IProject);
    auto* services = ZEF_FIND_FIRST(ICircuitEditorExt2);
    auto* items = ZEF_FIND_FIRST(ICircuitEditorExt);
    auto* blocks = ZEF_FIND_FIRST(ICircuitSolveBlocks);
    if (!project || !services || !items || !blocks || !services->circuit() || !services->circuitSolver()) {
        std::fprintf(stderr, "tarvel_makedemos: the project manager, editor or solve block editor is missing\n");
        return 1;
    }
    QDir().mkpath(folder);
    const struct
    {
        const char* file;
        const char* title;
        void (*draw)(Drawing&, Blocks&);
    } demos[] = {{"rc_lowpass.trvproj", "RC low-pass", rcLowPass},
                 {"diode_bridge.trvproj", "Diode bridge rectifier", diodeBridge},
                 {"power_resistor_thermal.trvproj", "Power resistor heating a thermal network", powerResistor},
                 {"digital_counter.trvproj", "Four-bit counter driven by a clock", counter}};
    int failures = 0;
    for (const auto& demo : demos) {
        // Must come before the Drawing is built, since that keeps the circuit pointer.
        project->newProject();
        Drawing drawing(services, items);
        if (auto* titled = qobject_cast<ICircuitTitle*>(services->circuit()->containerObject()))
            titled->setTitle(QLatin1String(demo.title));
        Blocks list(blocks->containerObject(), blocks, &drawing);
        demo.draw(drawing, list);
        const QString file = QDir(folder).filePath(QLatin1String(demo.file));
        // The save is tried only if drawing raised no error and no message box.
        if (!drawing.ok || !answers.shown.isEmpty() || !project->saveProjectAs(file)) {
            std::fprintf(stderr, "tarvel_makedemos: %s not written (%s)\n", demo.file,
                         qPrintable(answers.titles().join(QStringLiteral("; "))));
            ++failures;
            // Cleared so that this demo's boxes do not fail the next one.
            answers.shown.clear();
            continue;
        }
        std::printf("%s\n", qPrintable(file));
        const QString pictures = qEnvironmentVariable("TARVEL_DEMO_PICTURES");
        if (!pictures.isEmpty()) {
            // The file name is queued before the capture is invoked, so the answer is ready when
            // it is asked for. "rc_lowpass.trvproj" becomes "rc_lowpass.png".
            answers.fileNames << QDir(pictures).filePath(QFileInfo(file).completeBaseName() + ".png");
            QMetaObject::invokeMethod(services->containerObject(), "captureToPNG");
            // Anything shown during the capture is dropped, or the check before the next save
            // would count it as a failure.
            answers.shown.clear();
        }
    }
    project->closeProject();
    Zef::ComponentFactory::instance()->destroyAllComponents();
    return failures ? 1 : 0;
}
