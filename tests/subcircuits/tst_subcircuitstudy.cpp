// The study view of a subcircuit element: its internal circuit laid out from the
// project stored in the subcircuit file, on a canvas of its own, and the dialog that
// shows it. STUDY_SHOT_DIR names a folder for a picture of the dialog; on an X display
// (xcb) it is taken from the screen.
#include "CCircuitEditor.h"
#include "CCircuitEditorCmds.h"
#include "CCircuitEditorComponent.h"
#include "CCircuitEditorElementItem.h"
#include "CCircuitEditorElementNodeItem.h"
#include "CCircuitEditorNodeItem.h"
#include "CCircuitEditorTextBox.h"
#include "CCircuitElementPropertyTextBox.h"
#include "GUIExtenders.h"
#include "SubcircuitFixtures.h"
#include "TextBoxColors.h"

#include <ICircuitSolver.h>

#include <QDialog>
#include <QGuiApplication>
#include <QPainterPath>
#include <QScreen>

using namespace SubcircuitFixtures;

namespace
{
// The internal circuit: R1 (ID 7) and R2 (ID 3) in file order, joined twice.
Document innerCircuit()
{
    Document doc;
    doc.elements = {Element(QStringLiteral("resistor.ece"), 7, QStringLiteral("R1")),
                    Element(QStringLiteral("resistor.ece"), 3, QStringLiteral("R2"))};
    doc.nodes = {{QStringLiteral("mid"), {{7, QStringLiteral("n")}, {3, QStringLiteral("p")}}},
                 {QStringLiteral("loop"), {{7, QStringLiteral("p")}, {3, QStringLiteral("n")}}}};
    return doc;
}

// A project whose circuit part lists the elements in the other order of IDs: the
// first record (ID 3) places the first element (ID 7). A part before it holds
// element records of its own, which are not the circuit's.
const char* const layoutProject = R"(<?xml version="1.0"?>
<TarvelGUIProject>
 <ProjectPart ID="Other"><CircuitElement ID="7" X="900" Y="900"/></ProjectPart>
 <ProjectPart ID="TarvelCircuit">
  <CircuitElement ElementType="resistor.ece" ID="3" X="300" Y="200"/>
  <CircuitElement ElementType="resistor.ece" ID="7" X="100" Y="50"/>
  <CircuitNode Name="mid" X="0" Y="0">
   <Shape>
    <ShapeElement Type="0" X="330" Y="200"/>
    <ShapeElement Type="1" X="350.5" Y="200"/>
    <ShapeElement Type="2" X="5" Y="5"/>
    <ShapeElement Type="1" X="350.5" Y="120"/>
    <ShapeElement Type="1" X="40" Y="120"/>
    <ShapeElement Type="1" X="40" Y="50"/>
    <ShapeElement Type="1" X="70" Y="50"/>
   </Shape>
  </CircuitNode>
  <CircuitNode Name="loop" X="0" Y="0"/>
  <TextBox FontFamily="Serif" FontSize="20" X="10" Y="300" Width="120" Height="40" FillColor="#ff0000"><![CDATA[Divider <b>inside</b>]]></TextBox>
  <EPTextBox FontFamily="Serif" FontSize="14" X="120" Y="80" Width="60" Height="20" ElementIndex="1" Property="Caption"/>
  <EPTextBox FontFamily="Serif" FontSize="14" X="0" Y="0" Width="60" Height="20" ElementIndex="2" Property="Caption"/>
  <EPTextBox FontFamily="Serif" FontSize="14" X="0" Y="0" Width="60" Height="20" ElementIndex="-1" Property="Caption"/>
  <EPTextBox FontFamily="Serif" FontSize="14" X="0" Y="0" Width="60" Height="20" ElementIndex="x" Property="Caption"/>
 </ProjectPart>
</TarvelGUIProject>
)";

QImage shotOf(QWidget* w)
{
    QTest::qWait(200);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return w->screen()->grabWindow(0).toImage().copy(w->frameGeometry());
    return w->grab().toImage();
}

int darkPixels(const QImage& shot)
{
    int n = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            n += shot.pixelColor(x, y).lightness() < 80 ? 1 : 0;
    return n;
}
} // namespace

class TestSubCircuitStudy : public QObject
{
    Q_OBJECT

    std::unique_ptr<Session> m_session;

    Session& s() const { return *m_session; }

    // A subcircuit file of the internal circuit whose "TarvelProjectFile" holds the
    // bytes as stored (empty: no such element), registered under the name.
    void define(const QString& name, const QByteArray& stored) const
    {
        Document doc = innerCircuit();
        doc.project = stored;
        doc.projectStoredAsIs = true;
        s().define(doc, name);
    }

    // A study canvas as the component makes one, showing the circuit.
    std::unique_ptr<CCircuitEditor> study(ICircuit* circuit) const
    {
        std::unique_ptr<CCircuitEditor> canvas(new CCircuitEditor);
        canvas->setXmlUtils(s().xml());
        canvas->setCircuit(circuit);
        return canvas;
    }

    static ICircuit* circuitOf(CSubCircuit* e) { return e; }

private slots:
    void initTestCase()
    {
        Zef::registerGuiXmlExtender(new DataGuiXmlNodeExtender); // the text-box colours
        registerComponents();
        Zef::ComponentFactory::instance()->registerComponentInfo(QStringLiteral("CCircuitEditorComponent"),
                                                                 &CCircuitEditorComponent::CreateInstance,
                                                                 &CCircuitEditorComponent::staticMetaObject);
        m_session.reset(new Session);
    }

    void cleanupTestCase()
    {
        s().circuit()->clearCircuit();
        Session::flush();
        // No main window took the component's canvas: it goes while its services live.
        if (CCircuitEditorComponent* comp = CCircuitEditorComponent::instance())
            delete comp->circuitEditor();
        CCircuitEditorCmds::CircuitEditor = nullptr;
        m_session.reset();
    }

    // Items for every element and node, at the places the records in list order give;
    // drawn wires restored, free text in 8 points with the default colours, property
    // boxes only for elements that are there.
    void layout()
    {
        const QByteArray stored = qCompress(QByteArray(layoutProject));
        define(QStringLiteral("layout.subckt"), stored);
        std::unique_ptr<CSubCircuit> sub(s().make(QStringLiteral("layout.subckt")));
        QVERIFY(sub);
        QCOMPARE(sub->elementCount(), 2);
        QCOMPARE(sub->nodeCount(), 2);
        auto canvas = study(sub.get());
        QCOMPARE(canvas->circuit(), circuitOf(sub.get()));
        QCOMPARE(canvas->circuitSolver()->circuitSolverName(), QStringLiteral("DummyCircuitSolver"));

        QCOMPARE(canvas->elementItems().size(), 2);
        const QPointF at[] = {{300, 200}, {100, 50}};
        for (int i = 0; i < 2; ++i) {
            CCircuitEditorElementItem* item = canvas->elementItem(sub->element(i));
            QVERIFY(item);
            // Snapped: the first terminal on a grid point, moved by at most half a step.
            const QPointF moved = item->pos() - at[i];
            QVERIFY2(qAbs(moved.x()) <= 5 && qAbs(moved.y()) <= 5, qPrintable(QStringLiteral("element %1 at %2,%3").arg(i).arg(item->pos().x()).arg(item->pos().y())));
        }

        CCircuitEditorNodeItem* drawn = canvas->nodeItem(sub->node(0));
        CCircuitEditorNodeItem* routed = canvas->nodeItem(sub->node(1));
        QVERIFY(drawn && routed);
        QCOMPARE(canvas->nodeItems().size(), 2);
        QVERIFY(drawn->isManuallyConnected());
        QPainterPath path(QPointF(330, 200));
        for (const QPointF& p : {QPointF(350.5, 200), QPointF(350.5, 120), QPointF(40, 120), QPointF(40, 50), QPointF(70, 50)})
            path.lineTo(p);
        QCOMPARE(drawn->internalShape(), path);
        QVERIFY(!routed->isManuallyConnected());

        QCOMPARE(canvas->textBoxCount(), 1);
        CCircuitEditorTextBox* box = canvas->textBox(0);
        QCOMPARE(box->rect(), QRectF(10, 300, 120, 40));
        QCOMPARE(box->defaultFont().family(), QStringLiteral("Serif"));
        QCOMPARE(box->defaultFont().pointSize(), 8);
        QCOMPARE(box->text(), QStringLiteral("Divider <b>inside</b>"));
        QVERIFY(TextBoxColors::defaultColor(QStringLiteral("Fill")).isValid());
        QCOMPARE(box->fillColor(), TextBoxColors::defaultColor(QStringLiteral("Fill")));

        QCOMPARE(canvas->elementPropertyTextBoxCount(), 1);
        CCircuitElementPropertyTextBox* property = canvas->elementPropertyTextBox(0);
        QCOMPARE(property->element(), sub->element(1));
        QCOMPARE(property->propertyName(), QStringLiteral("Caption"));
        QCOMPARE(property->fontPointSize(), 8);

        // A still picture: the canvas does not follow the circuit.
        ICircuitElement* later = s().create(QStringLiteral("resistor.ece"));
        sub->addElement(later);
        QVERIFY(!canvas->elementItem(later));
        QVERIFY(!canvas->circuitSolver()->makeConnection(later->elementNode(QStringLiteral("p")),
                                                         sub->element(0)->elementNode(QStringLiteral("p"))));
        canvas.reset();
        QCOMPARE(sub->elementCount(), 3); // the view leaves the circuit whole
        sub.reset();
        Session::flush();
    }

    // Places that are no finite numbers, or lie far out, still give items at
    // places the grid arithmetic can hold.
    void unreadablePlaces()
    {
        const QByteArray stored = qCompress(R"(<TarvelGUIProject><ProjectPart ID="TarvelCircuit">
            <CircuitElement X="nan" Y="inf"/><CircuitElement X="1e300" Y="-1e300"/>
            <CircuitNode><Shape><ShapeElement Type="0" X="nan" Y="0"/><ShapeElement Type="1" X="-inf" Y="1e300"/></Shape></CircuitNode>
            </ProjectPart></TarvelGUIProject>)");
        define(QStringLiteral("far.subckt"), stored);
        std::unique_ptr<CSubCircuit> sub(s().make(QStringLiteral("far.subckt")));
        QVERIFY(sub);
        auto canvas = study(sub.get());
        const QList<CCircuitEditorElementItem*> items = canvas->elementItems();
        QCOMPARE(items.size(), 2);
        const QPointF origin = canvas->elementItem(sub->element(0))->pos();
        QVERIFY2(qAbs(origin.x()) <= 30 && qAbs(origin.y()) <= 30, "not at the origin");
        const QPointF far = canvas->elementItem(sub->element(1))->pos();
        QVERIFY2(far.x() > 1e7 && far.x() < 1e9 && far.y() < -1e7 && far.y() > -1e9, "not far out on the grid");
        const QRectF drawn = canvas->nodeItem(sub->node(0))->internalShape().boundingRect();
        QVERIFY(qIsFinite(drawn.width()) && qIsFinite(drawn.height()));
        canvas->bringToCenter();
        canvas.reset();
        sub.reset();
        Session::flush();
    }

    // Without a readable circuit part the view has the do-nothing solver and no items.
    void nothingToLayOut_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QByteArray overstated = qCompress(QByteArray(layoutProject));
        overstated[3] = char(overstated[3] + 1); // declares one byte more than it holds
        QTest::newRow("no embedded project") << QByteArray();
        QTest::newRow("not compressed") << QByteArray(layoutProject);
        QTest::newRow("declares more than it holds") << overstated;
        QTest::newRow("unparsable") << qCompress("<TarvelGUIProject><ProjectPart ID=\"TarvelCircuit\">");
        QTest::newRow("no circuit part") << qCompress("<TarvelGUIProject><ProjectPart ID=\"Other\"/></TarvelGUIProject>");
    }
    void nothingToLayOut()
    {
        QFETCH(QByteArray, stored);
        const QString name = QStringLiteral("empty%1.subckt").arg(QTest::currentDataTag()).remove(QLatin1Char(' '));
        define(name, stored);
        std::unique_ptr<CSubCircuit> sub(s().make(name));
        QVERIFY(sub);
        QCOMPARE(sub->elementCount(), 2);
        auto canvas = study(sub.get());
        QCOMPARE(canvas->circuitSolver()->circuitSolverName(), QStringLiteral("DummyCircuitSolver"));
        QVERIFY(canvas->elementItems().isEmpty());
        QVERIFY(canvas->nodeItems().isEmpty());
        QCOMPARE(canvas->textBoxCount() + canvas->elementPropertyTextBoxCount(), 0);
        canvas.reset();
        sub.reset();
        Session::flush();
    }

    // A circuit that is no subcircuit element shows nothing.
    void plainCircuit()
    {
        s().circuit()->addElement(s().create(QStringLiteral("resistor.ece")));
        auto canvas = study(s().circuit());
        QCOMPARE(canvas->circuitSolver()->circuitSolverName(), QStringLiteral("DummyCircuitSolver"));
        QVERIFY(canvas->elementItems().isEmpty());
        canvas.reset();
        s().circuit()->clearCircuit();
        Session::flush();
    }

    // "Study Element" on a placed amp.subckt: the dialog, titled with caption and type,
    // shows the laid-out internal circuit read-only.
    void studyDialog()
    {
        const QByteArray stored = qCompress(QByteArray(layoutProject));
        define(QStringLiteral("amp.subckt"), stored);
        CCircuitEditorComponent* comp = CCircuitEditorComponent::instance();
        QVERIFY(comp && comp->circuitEditor());
        CCircuitEditor* main = comp->circuitEditor();
        ICircuitElement* amp = s().create(QStringLiteral("amp.subckt"));
        QVERIFY(amp);
        amp->setElementCaption(QStringLiteral("X1"));
        s().circuit()->addElement(amp);
        CCircuitEditorElementItem* item = main->elementItem(amp);
        QVERIFY(item);

        ZefTest::ScriptedResponder answers;
        QString title;
        int items = -1;
        bool readOnly = false;
        QPointF wireStart, terminal; // the drawn wire's first point and R1's terminal n
        QImage shot;
        answers.onDialog = [&](QDialog* d) {
            title = d->windowTitle();
            const QList<CCircuitEditor*> canvases = d->findChildren<CCircuitEditor*>();
            if (canvases.size() != 1)
                return;
            CCircuitEditor* view = canvases.first();
            items = view->elementItems().size() + view->nodeItems().size();
            readOnly = view->isReadOnly();
            ICircuit* inner = view->circuit();
            if (CCircuitEditorNodeItem* wire = view->nodeItem(inner->node(0))) {
                const QPainterPath::Element first = wire->internalShape().elementAt(0);
                wireStart = wire->mapToScene(QPointF(first.x, first.y));
            }
            if (CCircuitEditorElementItem* r1 = view->elementItem(inner->element(0)))
                if (QGraphicsItem* n = r1->nodeItem(QStringLiteral("n")))
                    terminal = n->scenePos();
            d->show();
            if (QTest::qWaitForWindowExposed(d))
                shot = shotOf(d);
            d->hide();
        };
        item->studySubCircuit();
        QCOMPARE(title, QStringLiteral("Studying X1 (amp.subckt) element"));
        QCOMPARE(items, 4);
        QVERIFY(readOnly);
        QCOMPARE(wireStart, terminal); // centred with its elements
        QVERIFY(terminal != QPointF(330, 200));
        QVERIFY(!shot.isNull());
        QVERIFY2(darkPixels(shot) > 50, "an empty view");
        const QString dir = qEnvironmentVariable("STUDY_SHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("study-element-dialog.png"))));
        s().circuit()->clearCircuit();
        Session::flush();
    }
};

ZEFTEST_MAIN(TestSubCircuitStudy)
#include "tst_subcircuitstudy.moc"
