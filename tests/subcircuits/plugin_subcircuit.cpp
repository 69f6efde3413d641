// The staged program with the subcircuit plug-in, started as TarvelGUI starts, over an
// installation whose library holds amp.subckt (two resistors in series) and
// filter.subckt: the explorer shows their pictures, a reloaded file its new one, and
// amp.subckt placed from the explorer, flipped and wired reaches the solver input with
// its internal elements. With SHOT_DIR set the window is kept as subcircuit_staged.png.
#include "Shell.h"

#include <ICircuit.h>
#include <ICircuitEditor.h>
#include <ICircuitElement.h>
#include <ICircuitFile.h>
#include <ICircuitNode.h>
#include <ICircuitSolver.h>
#include <IElementDesc.h>
#include <IElementExplorer.h>
#include <TestSupport.h>
#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/MainWindow.h>
#include <Zef/ObjectIterator.h>

#include <QDir>
#include <QDockWidget>
#include <QDomDocument>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace
{
// A library file: resistors R1 and R2 in series between the ports "in" and "out",
// and a picture of one colour.
QByteArray seriesFile(const QColor& colour)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("SubCircuit"));
    doc.appendChild(root);
    // Appends a new element to the parent and returns it, so that calls can be nested. The parent
    // is passed by value because a QDomElement is only a handle: the copy still refers to the same
    // node of the document.
    auto child = [&doc](QDomElement parent, const char* tag, const QList<QPair<QString, QString>>& attributes = {}) {
        QDomElement e = doc.createElement(QLatin1String(tag));
        for (const auto& a : attributes)
            e.setAttribute(a.first, a.second);
        parent.appendChild(e);
        return e;
    };
    QDomElement info = child(root, "CircuitInfo");
    QDomElement elements = child(info, "Elements");
    // IDs 0 and 1 get the captions R1 and R2. The nodes and ports below refer to the elements by
    // ID, and the ports' original names, R1_p and R2_n, are built from these captions, so the
    // three have to change together.
    for (int id = 0; id < 2; ++id) {
        QDomElement e = child(elements, "Element", {{"ElementType", "resistor.ece"}, {"ID", QString::number(id)}, {"ModelName", ""}});
        child(e, "Property", {{"Name", "Caption"}, {"Value", QStringLiteral("R%1").arg(id + 1)}});
    }
    // The inner joint of the series: n of R1 meets p of R2. That leaves p of R1 and n of R2 free
    // to be the two ports.
    QDomElement mid = child(child(info, "Nodes"), "Node", {{"Name", "mid"}});
    child(mid, "ElementNode", {{"ElementNodeName", "n"}, {"ElementID", "0"}});
    child(mid, "ElementNode", {{"ElementNodeName", "p"}, {"ElementID", "1"}});
    QDomElement ports = child(child(root, "SubCircuitInfo"), "Nodes");
    // The ports lie off both axes, at (-30, -10) and (30, 10), so a mirroring over either axis
    // moves them. The flip test relies on seeing "in" move.
    child(ports, "Node", {{"X", "-30"}, {"Y", "-10"}, {"ElementID", "0"}, {"ElementNodeOriginalName", "R1_p"},
                          {"ElementNodeName", "in"}, {"ElementNodeType", "e"}, {"Color", "#0000ff"}});
    child(ports, "Node", {{"X", "30"}, {"Y", "10"}, {"ElementID", "1"}, {"ElementNodeOriginalName", "R2_n"},
                          {"ElementNodeName", "out"}, {"ElementNodeType", "e"}, {"Color", "#0000ff"}});
    // The raw pixels are stored as Base64. Four bytes per pixel leave no padding at the end of a
    // row, so the data is exactly 64 x 64 x 4 = 16,384 bytes, matching the Width and Height
    // written with it.
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(colour);
    QDomElement stored = child(root, "Pixmap", {{"Width", "64"}, {"Height", "64"}});
    stored.appendChild(doc.createCDATASection(QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(picture.constBits()), int(picture.sizeInBytes())).toBase64())));
    child(root, "Dimensions", {{"Width", "5"}, {"Height", "5"}, {"Alignment", "ZoomFit"}});
    return doc.toByteArray();
}

// The colour in the middle of a row's icon; invalid without one.
QColor iconColour(QTreeWidgetItem* row)
{
    // A missing row or an empty icon ends in an invalid colour, which equals none of the expected
    // ones, so the comparison fails instead of the test crashing.
    const QIcon icon = row ? row->icon(0) : QIcon();
    if (icon.isNull())
        return QColor();
    // An icon may return a smaller pixmap than the one asked for, so the middle is worked out from
    // the image received, not from 60 x 60.
    const QImage image = icon.pixmap(QSize(60, 60)).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}
} // namespace

// Drives one running program through all its tests. initTestCase() starts it and fills the
// pointers that the helpers use without checking, so no helper may be called before it. The slots
// run in the order they are declared and share the circuit and the library: the placing test
// expects an empty circuit, so a test put before it must not leave elements behind.
class TestSubCircuitPlugin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // Created before the main window starts and deleted only after the components are destroyed,
    // so it is there for the whole life of the program.
    ZefTest::ScriptedResponder* m_answers = nullptr;
    // m_view and m_editor are the same canvas object, seen once as a widget and once through its
    // editor interface.
    QGraphicsView* m_view = nullptr;
    ICircuitEditorExt* m_editor = nullptr;
    ICircuitSolver* m_solver = nullptr;
    QTreeWidget* m_tree = nullptr;

    QString library() const { return m_root.path() + QStringLiteral("/SubCircuits"); }
    QTreeWidgetItem* row(const QString& name) const
    {
        // Searches recursively because the files are children of their type's row. The row is
        // looked up anew at each call, so a caller that polls still finds it if a reload has
        // replaced the item.
        const QList<QTreeWidgetItem*> rows = m_tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return rows.isEmpty() ? nullptr : rows.first();
    }
    ICircuit* circuit() const { return m_solver->circuit(); }
    // The circuit node a terminal sits on, or null.
    ICircuitNode* nodeOf(ICircuitElement* e, const char* terminal) const
    {
        // Compares terminals by pointer, going through each node's terminals in turn. A terminal
        // that is not wired to anything is found on no node and gives null.
        ICircuitElementNode* t = e->elementNode(QLatin1String(terminal));
        for (int i = 0; i < circuit()->nodeCount(); ++i)
            for (int j = 0; j < circuit()->node(i)->elementNodeCount(); ++j)
                if (circuit()->node(i)->elementNode(j) == t)
                    return circuit()->node(i);
        return nullptr;
    }
    QPointF terminalAt(ICircuitElement* e, const char* name) const
    {
        QGraphicsItem* item = m_editor->itemFor(e->elementNode(QLatin1String(name)));
        // A terminal without a graphics item gives a point far outside the scene, so that a click
        // aimed at it hits nothing and no null item is used.
        return item ? item->scenePos() : QPointF(1e9, 1e9);
    }
    void mouse(QEvent::Type type, const QPointF& scene) const
    {
        const QPoint at = m_view->mapFromScene(scene);
        // The buttons argument is the state after the event: Qt no longer lists the left button
        // there once it is released, while the press still does.
        QMouseEvent e(type, at, m_view->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &e);
    }
    void click(const QPointF& scene) const
    {
        mouse(QEvent::MouseButtonPress, scene);
        mouse(QEvent::MouseButtonRelease, scene);
    }
    // A wire drawn in manual connection mode from one terminal to another.
    void wire(const QPointF& from, const QPointF& to) const
    {
        // The mode is switched by method name through the meta-object system, so the call is
        // checked at run time only. It is requested again for each wire. A failing QVERIFY here
        // returns from wire() alone, and the calling test goes on with its next line.
        Zef::AbstractComponent* editor = Zef::AbstractComponent::findComponent(QStringLiteral("CCircuitEditorComponent"));
        QVERIFY(QMetaObject::invokeMethod(editor, "setManualConnectionMode", Q_ARG(bool, true)));
        click(from);
        click(to);
    }
    ICircuitElement* add(const QString& type, const QPointF& at) const
    {
        // The factory is another interface of the object that contains the solver. Null comes back
        // if that interface is missing or the type cannot be created.
        auto* factory = qobject_cast<ICircuitElementFactory*>(m_solver->containerObject());
        ICircuitElement* e = factory ? factory->createElement(type) : nullptr;
        if (!e)
            return nullptr;
        // Added before the canvas is asked for the item, since the canvas shows the elements of
        // the circuit. An element without an item is still returned, just not moved.
        circuit()->addElement(e);
        if (QGraphicsItem* item = m_editor->itemFor(e))
            item->setPos(at);
        return e;
    }

private slots:
    void initTestCase()
    {
        const QString stage = QStringLiteral(TARVEL_STAGE_DIR);
        // A failure in initTestCase() stops the whole run, so the other tests never meet an
        // installation without plug-ins.
        if (!QFile::exists(stage + QStringLiteral("/plugins/libmacronet.so")))
            QFAIL("the plug-ins are not staged");
        // The staged installation with a library of its own.
        for (const QString& entry : QDir(stage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (entry != QLatin1String("SubCircuits"))
                QVERIFY(QFile::link(stage + QLatin1Char('/') + entry, m_root.filePath(entry)));
        // The loop above left SubCircuits out, so this library is a real directory under m_root.
        // The files written here and rewritten later do not end up in the stage through a link.
        ZefTest::writeFile(library(), QStringLiteral("amp.subckt"), seriesFile(QColor(0xe0, 0x40, 0x30)));
        ZefTest::writeFile(library(), QStringLiteral("filter.subckt"), seriesFile(QColor(0x30, 0x90, 0x40)));
        // The root has to be set before the program is configured and started, so that it finds
        // the linked installation and the two library files at once.
        Zef::Application::setApplicationRoot(m_root.path());
        Shell::configure(*qApp);
        m_answers = new ZefTest::ScriptedResponder;
        Shell::startMainWindow();

        QObject* canvas = Zef::AbstractComponent::findObject(QStringLiteral("ICircuitEditor"));
        m_view = qobject_cast<QGraphicsView*>(canvas);
        QVERIFY(m_view);
        m_editor = qobject_cast<ICircuitEditorExt*>(canvas);
        m_solver = Zef::findFirstObject<ICircuitSolver>("com.halvorix.ICircuitSolver/1.0");
        auto* explorer = Zef::findFirstObject<IElementExplorer>("com.halvorix.IElementExplorer/1.0");
        QVERIFY(m_editor && m_solver && explorer);
        m_tree = qobject_cast<QTreeWidget*>(explorer->explorerWidget());
        QVERIFY(m_tree);
    }

    // Each library file is a row under "subckt" showing its picture; rewriting the file
    // shows the new one.
    void explorerRowsShowTheirPictures()
    {
        // This pointer is kept while filter.subckt is rewritten; the last comparison shows that
        // reloading one file leaves the other's row and picture alone.
        QTreeWidgetItem* amp = row(QStringLiteral("amp.subckt"));
        QVERIFY(amp && row(QStringLiteral("filter.subckt")));
        QCOMPARE(amp->parent()->text(0), QStringLiteral("subckt"));
        QCOMPARE(iconColour(amp), QColor(0xe0, 0x40, 0x30));
        QCOMPARE(iconColour(row(QStringLiteral("filter.subckt"))), QColor(0x30, 0x90, 0x40));

        QVERIFY(ZefTest::writeFile(library(), QStringLiteral("filter.subckt"), seriesFile(QColor(0x20, 0x50, 0xc0))).size());
        // The change is noticed through the event loop some time after the write, so this polls
        // while events are processed instead of comparing once.
        QTRY_COMPARE(iconColour(row(QStringLiteral("filter.subckt"))), QColor(0x20, 0x50, 0xc0));
        QCOMPARE(iconColour(amp), QColor(0xe0, 0x40, 0x30));
    }

    // Picked in the explorer and placed by a double click, turned over with F, wired
    // between a source and ground: the solver input holds R1 and R2 under its heading.
    void placedFlippedWiredAndWritten()
    {
        auto* window = qobject_cast<Zef::Components::MainWindow*>(Zef::AbstractComponent::mainWindow());
        QVERIFY(window);
        // The canvas and the explorer are both brought to the front first, because the clicks
        // below are aimed at positions inside visible widgets.
        window->setCurrentWorkspaceWidget(m_view);
        for (QDockWidget* dock : window->findChildren<QDockWidget*>())
            if (dock->windowTitle() == QLatin1String("Element Explorer"))
                dock->raise();
        QTreeWidgetItem* amp = row(QStringLiteral("amp.subckt"));
        // The row has to be expanded and scrolled into view before its rectangle is asked for; a
        // row under a collapsed parent has none, and the click would miss.
        amp->parent()->setExpanded(true);
        m_tree->scrollToItem(amp);
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, m_tree->visualItemRect(amp).center());
        // The scene point is turned into viewport coordinates only now, after the canvas has
        // become the current page. The click before chose the type, and the double click places
        // it.
        const QPoint at = m_view->mapFromScene(QPointF(200, 0));
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(circuit()->elementCount(), 1);
        ICircuitElement* x = circuit()->element(0);
        QCOMPARE(x->elementDesc()->name(), QStringLiteral("amp.subckt"));
        QCOMPARE(x->elementNodeNames().size(), 2);

        QGraphicsItem* item = m_editor->itemFor(x);
        QVERIFY(item);
        // Taken before the key is sent, since the flip is proved by this terminal's change of
        // place as well as by the element's flip value.
        const QPointF inBefore = terminalAt(x, "in");
        item->setSelected(true);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier);
        // Sent straight to the item through the scene, so the test does not depend on which widget
        // has the keyboard focus.
        m_view->scene()->sendEvent(item, &key);
        QVERIFY(x->flip() != 0);
        QVERIFY(terminalAt(x, "in") != inBefore);
        item->setSelected(false);

        // The source at (0, 0), the ground at (0, 200) and the subcircuit near (200, 0) stay
        // apart, so a click on one terminal does not hit another element.
        ICircuitElement* source = add(QStringLiteral("vsrc_dc.ece"), QPointF(0, 0));
        ICircuitElement* ground = add(QStringLiteral("ground.ece"), QPointF(0, 200));
        QVERIFY(source && ground);
        wire(terminalAt(source, "p"), terminalAt(x, "in"));
        wire(terminalAt(x, "out"), terminalAt(ground, "ground"));
        wire(terminalAt(source, "n"), terminalAt(ground, "ground"));
        // Three wires but two nodes: the second and third both end on the ground terminal and
        // merge, while the first joins the source's p to "in".
        QCOMPARE(circuit()->nodeCount(), 2);
        QVERIFY(nodeOf(x, "in") && nodeOf(x, "out") && nodeOf(x, "in") != nodeOf(x, "out"));

        auto* file = Zef::findFirstObject<ICircuitFile>("com.halvorix.ICircuitFile/1.0");
        QVERIFY(file);
        auto* ext = qobject_cast<ICircuitFileExt*>(file->containerObject());
        QVERIFY(ext);
        const QString text = ext->circuitFileContents();
        const QStringList lines = text.split(QLatin1Char('\n'));
        // The space at the end of the heading is part of the match, because whole lines are
        // compared.
        QVERIFY2(lines.contains(QStringLiteral("# SubCircuit: %1 (amp.subckt) ").arg(x->elementCaption())), qPrintable(text));
        // The circuit has no resistors of its own, so both lines come from inside amp.subckt.
        QCOMPARE(lines.filter(QStringLiteral("eelement type=resistor")).count(), 2);
        const QString inNode = nodeOf(x, "in")->nodeName();
        // The "=" and the space enclose the whole name, so a node called n1 is not found in "=n10
        // ". Exactly one line may match: of the two resistors only R1 touches "in", and R2 hangs
        // between the inner joint and "out".
        QVERIFY2(lines.filter(QStringLiteral("eelement type=resistor")).filter(QStringLiteral("=%1 ").arg(inNode)).count() == 1,
                 qPrintable(text));

        const QString dir = qEnvironmentVariable("SHOT_DIR");
        if (dir.isEmpty())
            return;
        // No window manager maximises it under Xvfb.
        window->setGeometry(window->screen()->availableGeometry());
        // Lets the new window size reach the layout, since zoomFit() fits the scene to the size
        // the canvas has at that moment.
        QTest::qWait(200);
        auto* editor = qobject_cast<ICircuitEditor*>(Zef::AbstractComponent::findObject(QStringLiteral("ICircuitEditor")));
        editor->canvas()->zoomFit();
        m_tree->scrollToItem(row(QStringLiteral("filter.subckt")));
        QTest::qWait(300);
        // On xcb the whole screen is taken and cut to the window with its frame; on other
        // platforms the window draws itself into the picture, without a frame.
        QImage shot = QGuiApplication::platformName() == QLatin1String("xcb")
            ? window->screen()->grabWindow(0).toImage().copy(window->frameGeometry())
            : window->grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("subcircuit_staged.png"))));
    }

    void cleanupTestCase()
    {
        // Null when initTestCase() stopped early. Otherwise the circuit is emptied while the
        // solver and the canvas still exist, before the components are destroyed.
        if (m_solver)
            circuit()->clearCircuit();
        Zef::ComponentFactory::instance()->destroyAllComponents();
        delete m_answers;
    }
};

int main(int argc, char** argv)
{
    // Runs before the application object exists, for settings that have to be in place when it is
    // constructed.
    Shell::prepare();
    Zef::Application app(argc, argv);
    // Declared after the application, so it is destroyed first, and its temporary installation is
    // removed while the application still exists.
    TestSubCircuitPlugin tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "plugin_subcircuit.moc"
