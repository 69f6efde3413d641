// What the user does on the canvas: mouse, keys, menus, the clipboard document and paste.
#include "EditorFixture.h"

#include "CCircuitEditorClipboard.h"
#include "CCircuitEditorInteraction.h"
#include "CCircuitEditorSelection.h"
#include "CanvasHelperItems.h"
#include "CClipboard.h"

#include <IElementExplorer.h>
#include <Zef/Prompts.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDomDocument>
#include <QMenu>
#include <QSignalSpy>
#include <QSpinBox>

using namespace EditorFixture;

namespace
{
class FakeExplorer : public QObject, virtual public IElementExplorer
{
    Q_OBJECT
    Q_INTERFACES(IElementExplorer)

public:
    QString current;
    QObject* containerObject() override { return this; }
    QWidget* explorerWidget() override { return nullptr; }
    QString elementMimeType() override { return QString(); }
    QString currentElementName() override { return current; }
    void setCurrentElementName(QString name) override { current = name; }

signals:
    void currentElementChanged(QString name) override;
    void elementClicked(QString name) override;
    void elementDoubleClicked(QString name) override;
    void elementRightClicked(QString name, QMenu* menu) override;
};

// Records messages and menus; picks the menu entry named `pick`.
struct Responder : Zef::PromptResponder
{
    QStringList messages;
    QStringList entries;
    int menus = 0;
    QString pick;
    QMessageBox::StandardButton message(const Zef::PromptRecord& rec, QMessageBox::StandardButtons,
                                        QMessageBox::StandardButton) override
    {
        messages << rec.title + ": " + rec.text;
        return QMessageBox::Ok;
    }
    QAction* menu(const Zef::PromptRecord&, QMenu* m) override
    {
        ++menus;
        entries.clear();
        QAction* chosen = nullptr;
        for (QAction* a : m->actions()) {
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (a->text() == pick)
                chosen = a;
        }
        return chosen;
    }
};

void mouse(CCircuitEditor* c, QEvent::Type type, const QPointF& scene, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    const QPoint vp = c->mapFromScene(scene);
    QMouseEvent e(type, vp, c->viewport()->mapToGlobal(vp), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : button, mod);
    QApplication::sendEvent(c->viewport(), &e);
}

void click(CCircuitEditor* c, const QPointF& scene, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    mouse(c, QEvent::MouseButtonPress, scene, button, mod);
    mouse(c, QEvent::MouseButtonRelease, scene, button, mod);
}

void key(CCircuitEditor* c, int k, Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, k, mod);
    QApplication::sendEvent(c, &e);
}

// A bench with a shown canvas, an explorer and a framework clipboard.
struct Desk : Bench
{
    FakeExplorer explorer;
    CClipboard board;
    Desk()
    {
        canvas->setElementExplorer(&explorer);
        canvas->setClipboard(&board);
        canvas->resize(800, 600);
        canvas->setSceneRect(-400, -300, 800, 600);
        canvas->show();
        QApplication::processEvents();
    }
};
} // namespace

class TestInteraction : public QObject
{
    Q_OBJECT

private slots:
    void doubleClickPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("placed");
        QTest::addColumn<int>("messages");
        QTest::newRow("element") << "resistor.ece" << 0 << false << 1 << 0;
        QTest::newRow("group row") << "" << 0 << false << 0 << 0;
        QTest::newRow("read-only") << "resistor.ece" << 0 << true << 0 << 0;
        QTest::newRow("variables") << "resistor.ece" << 1 << false << 0 << 1;
        QTest::newRow("manual") << "resistor.ece" << 2 << false << 0 << 0;
    }
    void doubleClickPlaces()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QFETCH(bool, readOnly);
        QFETCH(int, placed);
        QFETCH(int, messages);
        Desk d;
        Responder r;
        Zef::Prompts::setResponder(&r);
        d.explorer.current = name;
        d.canvas->setMode(CCircuitEditor::Mode(mode));
        d.canvas->setReadOnly(readOnly);
        QSignalSpy spy(d.canvas.get(), &CCircuitEditor::canvasDoubleClickEvent);
        mouse(d.canvas.get(), QEvent::MouseButtonDblClick, QPointF(33, 47));
        Zef::Prompts::setResponder(nullptr);
        QCOMPARE(d.circuit()->elementCount(), placed);
        QCOMPARE(spy.count(), placed);
        QCOMPARE(d.canvas->undoStack()->canUndo(), placed == 1);
        QCOMPARE(r.messages.size(), messages);
        if (messages)
            QCOMPARE(r.messages.first(), QStringLiteral("Error: Cannot create new items in \"Add Variable\" mode"));
        if (placed) {
            CCircuitEditorElementItem* item = d.canvas->elementItems().first();
            const QPointF t = item->nodeItem(d.circuit()->element(0)->elementNodeNames().first())->scenePos();
            QCOMPARE(t, d.canvas->snapToGrid(t));
        }
    }

    void clicksAndPanning()
    {
        Desk d;
        QSignalSpy spy(d.canvas.get(), &CCircuitEditor::canvasClickEvent);
        click(d.canvas.get(), QPointF(10, 10), Qt::RightButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(2).toInt(), int(Qt::RightButton));
        QVERIFY(!d.canvas->interaction()->isPanning());
        mouse(d.canvas.get(), QEvent::MouseButtonPress, QPointF(10, 10));
        QVERIFY(d.canvas->interaction()->isPanning());
        mouse(d.canvas.get(), QEvent::MouseButtonRelease, QPointF(10, 10));
        QVERIFY(!d.canvas->interaction()->isPanning());
        QCOMPARE(spy.count(), 1);
    }

    void wireDragFromNode()
    {
        Desk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 0));
        ICircuitElement* l = d.place("resistor.ece", QPointF(30, 150));
        ICircuitNode* node = d.solver->makeConnection(d.terminal(r, "n"), d.terminal(c, "p"));
        CCircuitEditorNodeItem* n = d.canvas->nodeItem(node);
        const QPointF onWire = n->mapToScene(n->internalShape().pointAtPercent(0.5));
        QSignalSpy spy(d.canvas.get(), &CCircuitEditor::canvasClickEvent);
        // Back on the node itself: nothing joined.
        click(d.canvas.get(), onWire);
        QCOMPARE(node->elementNodeCount(), 2);
        // Onto a terminal: joined, no click event.
        mouse(d.canvas.get(), QEvent::MouseButtonPress, onWire);
        QVERIFY(d.canvas->connectionStartItem() == n);
        mouse(d.canvas.get(), QEvent::MouseButtonRelease, d.terminalItem(l, "p")->scenePos());
        QCOMPARE(d.nodeOf(d.terminal(l, "p")), node);
        QCOMPARE(node->elementNodeCount(), 3);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!d.canvas->connectionStartItem());
    }

    void manualWire()
    {
        Desk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 100));
        d.canvas->setMode(CCircuitEditor::ManualConnectionMode);
        // Empty canvas before the first terminal: nothing.
        click(d.canvas.get(), QPointF(120, 50));
        QVERIFY(!d.canvas->manualConnectorLine());
        const QPointF from = d.terminalItem(r, "n")->scenePos();
        const QPointF to = d.terminalItem(c, "p")->scenePos();
        click(d.canvas.get(), from);
        QVERIFY(d.canvas->manualConnectorLine());
        click(d.canvas.get(), QPointF(to.x(), from.y() + 3)); // straightened onto from's row
        click(d.canvas.get(), to);
        QCOMPARE(d.canvas->mode(), CCircuitEditor::EditMode);
        QVERIFY(!d.canvas->manualConnectorLine());
        ICircuitNode* node = d.nodeOf(d.terminal(r, "n"));
        QVERIFY(node && d.nodeOf(d.terminal(c, "p")) == node);
        CCircuitEditorNodeItem* n = d.canvas->nodeItem(node);
        QVERIFY(n->isManuallyConnected());
        const QPainterPath path = n->mapToScene(n->internalShape());
        QCOMPARE(path.elementAt(0).x, from.x());
        QCOMPARE(path.elementAt(1).y, from.y());

        // Escape leaves a wire in progress.
        d.canvas->setMode(CCircuitEditor::ManualConnectionMode);
        click(d.canvas.get(), d.terminalItem(r, "p")->scenePos());
        QVERIFY(d.canvas->manualConnectorLine());
        QSignalSpy modes(d.canvas.get(), &CCircuitEditor::editorModeChanged);
        key(d.canvas.get(), Qt::Key_Escape);
        QVERIFY(!d.canvas->manualConnectorLine());
        QCOMPARE(d.canvas->mode(), CCircuitEditor::EditMode);
        QCOMPARE(modes.count(), 1);
    }

    void groupSelectAndDelete()
    {
        Desk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 0));
        d.place("resistor.ece", QPointF(30, 200));
        d.solver->makeConnection(d.terminal(r, "n"), d.terminal(c, "p"));
        // Read-only: the drag draws nothing and collects nothing.
        d.canvas->setReadOnly(true);
        mouse(d.canvas.get(), QEvent::MouseButtonPress, QPointF(-50, -50), Qt::LeftButton, Qt::ControlModifier);
        mouse(d.canvas.get(), QEvent::MouseMove, QPointF(300, 50), Qt::LeftButton, Qt::ControlModifier);
        mouse(d.canvas.get(), QEvent::MouseButtonRelease, QPointF(300, 50), Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(d.canvas->selectionRectangle()->rect().isEmpty());
        QVERIFY(d.canvas->groupSelection()->itemList().isEmpty());
        d.canvas->setReadOnly(false);
        mouse(d.canvas.get(), QEvent::MouseButtonPress, QPointF(-50, -50), Qt::LeftButton, Qt::ControlModifier);
        mouse(d.canvas.get(), QEvent::MouseMove, QPointF(300, 50), Qt::LeftButton, Qt::ControlModifier);
        mouse(d.canvas.get(), QEvent::MouseButtonRelease, QPointF(300, 50), Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(d.canvas->groupSelection()->itemList().size(), 3);
        QCOMPARE(d.canvas->selectionRectangle()->itemList().size(), 3);
        key(d.canvas.get(), Qt::Key_Delete);
        QCOMPARE(d.circuit()->elementCount(), 1);
        QVERIFY(!d.canvas->selectionRectangle());
    }

    void contextMenus()
    {
        Desk d;
        Responder r;
        Zef::Prompts::setResponder(&r);
        QObject receiver;
        connect(d.canvas.get(), &CCircuitEditor::canvasContextMenuEvent, &receiver,
                [](ICanvas*, QMenu* m, Qt::KeyboardModifiers) { m->addAction(QStringLiteral("Extra")); });
        auto request = [&](const QPointF& at) {
            const QPoint vp = d.canvas->mapFromScene(at);
            QContextMenuEvent e(QContextMenuEvent::Mouse, vp, d.canvas->viewport()->mapToGlobal(vp));
            QApplication::sendEvent(d.canvas->viewport(), &e);
        };
        request(QPointF(100, 100));
        QCOMPARE(r.entries, QStringList({"Add Global Parameters", "Edit/Remove Global Parameters",
                                         "Insert Global Parameter Text Boxes", "-", "Add Text Box",
                                         "Add Element-Property Text Box", "-", "Paste",
                                         "Paste From System Clipboard", "Extra"}));
        // No menu at all in the other modes or read-only.
        const int before = r.menus;
        d.canvas->setMode(CCircuitEditor::ManualConnectionMode);
        request(QPointF(100, 100));
        d.canvas->setMode(CCircuitEditor::EditMode);
        d.canvas->setReadOnly(true);
        request(QPointF(100, 100));
        d.canvas->setReadOnly(false);
        QCOMPARE(r.menus, before);

        // Three selected elements: the first is dropped, the pair is offered "Disconnect".
        ICircuitElement* a = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* b = d.place("capacitor.ece", QPointF(230, 0));
        ICircuitElement* e = d.place("resistor.ece", QPointF(30, 200));
        d.solver->makeConnection(d.terminal(a, "n"), d.terminal(b, "p"));
        const QList<QGraphicsItem*> order = {d.item(e), d.item(a), d.item(b)};
        for (QGraphicsItem* i : order)
            i->setSelected(true);
        const QList<QGraphicsItem*> sel = d.canvas->graphicsScene()->selectedItems();
        r.pick = QStringLiteral("Disconnect");
        request(QPointF(100, 100));
        QCOMPARE(r.entries, QStringList({"Disconnect"}));
        QVERIFY(!sel.first()->isSelected());
        QCOMPARE(d.canvas->graphicsScene()->selectedItems().size(), 2);
        if (!sel.first()->isSelected() && sel.first() == d.item(e))
            QVERIFY(!d.nodeOf(d.terminal(a, "n")) || d.nodeOf(d.terminal(a, "n")) != d.nodeOf(d.terminal(b, "p")));

        // "Paste From System Clipboard" keeps the paste index.
        d.canvas->graphicsScene()->clearSelection();
        d.canvas->setPasteIndex(3);
        r.pick = QStringLiteral("Paste From System Clipboard");
        request(QPointF(100, 100));
        QCOMPARE(d.canvas->pasteIndex(), 3);
        Zef::Prompts::setResponder(nullptr);
    }

    void moveGroupMenu()
    {
        struct MoveResponder : Responder
        {
            int x = 0;
            int dialog(const Zef::PromptRecord&, QDialog* dlg) override
            {
                dlg->findChild<QSpinBox*>("txtXDistance")->setValue(x);
                return QDialog::Accepted;
            }
        };
        for (int x : {0, 1}) {
            Desk d;
            MoveResponder r;
            r.x = x;
            r.pick = QStringLiteral("Move Group");
            Zef::Prompts::setResponder(&r);
            ICircuitElement* e = d.place("resistor.ece", QPointF(30, 0));
            CSelectionRectangleItem* rect = d.canvas->showSelectionRectangle(QRectF(-50, -50, 150, 100));
            rect->setItemList({d.item(e)});
            const QPointF start = d.item(e)->pos();
            const QPoint vp = d.canvas->mapFromScene(QPointF(-40, -40));
            QContextMenuEvent ev(QContextMenuEvent::Mouse, vp, d.canvas->viewport()->mapToGlobal(vp));
            QApplication::sendEvent(d.canvas->viewport(), &ev);
            Zef::Prompts::setResponder(nullptr);
            QCOMPARE(r.entries, QStringList({"Move Group"}));
            QCOMPARE(d.item(e)->pos(), start + QPointF(10 * x, 0));
        }
    }

    void clipboardForms()
    {
        Desk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 0));
        ICircuitElement* out = d.place("resistor.ece", QPointF(30, 200));
        ICircuitNode* wire = d.solver->makeConnection(d.terminal(r, "n"), d.terminal(c, "p"));
        d.solver->makeConnection(d.terminal(c, "n"), d.terminal(out, "p"));
        d.canvas->nodeItem(wire)->setManuallyConnected(true);
        CCircuitEditorSelection* sel = d.canvas->groupSelection();

        sel->initFromItem(d.item(r));
        QVERIFY(sel->clipboardText().startsWith("<!DOCTYPE TarvelGUICircuitEditor>\n<CircuitElement "));
        QVERIFY(sel->clipboardText().contains("\n  <"));
        QCOMPARE(sel->clipboardToolTip(), r->elementDesc()->name());

        sel->initFromSelectionRect(QRectF(-50, -50, 350, 100));
        QDomDocument doc;
        QVERIFY(doc.setContent(sel->clipboardText()));
        QCOMPARE(doc.doctype().name(), QStringLiteral("TarvelGUICircuitEditor"));
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("CircuitElementGroup"));
        QStringList kids;
        for (QDomElement k = root.firstChildElement(); !k.isNull(); k = k.nextSiblingElement())
            kids << k.tagName();
        QCOMPARE(kids, QStringList({"CircuitElements", "CircuitNodes", "TextBoxes"}));
        QCOMPARE(root.firstChildElement("CircuitElements").elementsByTagName("CircuitElement").size(), 2);
        // Only the wire inside; the one to the element outside is left out.
        const QDomNodeList nodes = root.firstChildElement("CircuitNodes").elementsByTagName("CircuitNode");
        QCOMPARE(nodes.size(), 1);
        const QDomElement n = nodes.at(0).toElement();
        QCOMPARE(n.attribute("Name"), wire->nodeName());
        QCOMPARE(n.elementsByTagName("ElementNode").size(), 2);
        QCOMPARE(n.elementsByTagName("ElementNode").at(0).toElement().attribute("ParentElement"), r->elementName());
        const QDomNodeList shape = n.firstChildElement("Shape").elementsByTagName("ShapeElement");
        QVERIFY(shape.size() >= 2);
        QVERIFY(!shape.at(1).toElement().attribute("X").contains('.'));
        QRectF united = d.item(r)->sceneBoundingRect() | d.item(c)->sceneBoundingRect() |
                        d.canvas->nodeItem(wire)->sceneBoundingRect();
        QCOMPARE(root.attribute("X").toDouble(), united.left());
        QCOMPARE(root.attribute("Y").toDouble(), united.bottom());
        QCOMPARE(sel->clipboardToolTip(), QStringLiteral("Group of 2 elements"));
        // The picture is bounded.
        sel->initFromSelectionRect(QRectF(-2000, -2000, 4000, 3000));
        const QSize icon = sel->clipboardIcon().availableSizes().value(0);
        QVERIFY(icon.width() <= CCircuitEditorSelection::IconSize && icon.height() <= CCircuitEditorSelection::IconSize);
        QVERIFY(icon.width() > 0);
    }

    void copyCutAndPaste()
    {
        Desk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 0));
        d.solver->makeConnection(d.terminal(r, "n"), d.terminal(c, "p"));
        qobject_cast<ICircuitElementComment*>(r->containerObject())->setComment(QStringLiteral("kept"));
        CCircuitEditorSelection* sel = d.canvas->groupSelection();
        sel->initFromSelectionRect(QRectF(-50, -50, 350, 100));
        const QString text = sel->clipboardText();
        d.canvas->copy();
        QCOMPARE(d.board.dataCount(), 1);
        QCOMPARE(QApplication::clipboard()->text(), text);
        for (const QPointF& at : {QPointF(0, 300), QPointF(400, 300)}) {
            const QRectF got = sel->paste(at, -1);
            QVERIFY(qAbs(got.left() - at.x()) <= 10 && qAbs(got.bottom() - at.y()) <= 10);
        }
        QCOMPARE(d.circuit()->elementCount(), 6);
        QSet<QString> captions;
        for (int i = 0; i < d.circuit()->elementCount(); ++i)
            captions << d.circuit()->element(i)->elementCaption();
        QCOMPARE(captions.size(), 6);
        QCOMPARE(d.circuit()->nodeCount() >= 3, true);
        // Each pasted pair joined like the original, and to nothing else.
        const QList<QGraphicsItem*> last = sel->pastedItemList();
        QCOMPARE(last.size(), 3);
        ICircuitElement* pr = static_cast<CCircuitEditorElementItem*>(last.at(0))->element();
        ICircuitElement* pc = static_cast<CCircuitEditorElementItem*>(last.at(1))->element();
        ICircuitNode* pn = d.nodeOf(d.terminal(pr, "n"));
        QVERIFY(pn && pn == d.nodeOf(d.terminal(pc, "p")));
        QCOMPARE(pn->elementNodeCount(), 2);
        QCOMPARE(qobject_cast<ICircuitElementComment*>(pr->containerObject())->comment(), QStringLiteral("kept"));

        // Cut removes only what reached a clipboard: an empty selection removes nothing.
        sel->reset();
        sel->cut();
        QCOMPARE(d.circuit()->elementCount(), 6);
        sel->initFromItem(d.item(r));
        sel->cut();
        QCOMPARE(d.circuit()->elementCount(), 5);
        QVERIFY(sel->clipboardText().isEmpty());
        QCOMPARE(d.board.dataCount(), 2);
        // Without framework entries the system clipboard serves; paste(int) lands at the origin.
        d.board.clearData();
        QVERIFY(!sel->paste(0).isEmpty());
        QCOMPARE(d.circuit()->elementCount(), 6);
    }

    void pasteRefuses_data()
    {
        QTest::addColumn<QString>("text");
        const QString ok = "<CircuitElementGroup X=\"0\" Y=\"0\"><CircuitElements>"
                           "<CircuitElement Name=\"resistor.ece\" X=\"%1\" Y=\"0\"/></CircuitElements>"
                           "<CircuitNodes/><TextBoxes/></CircuitElementGroup>";
        QTest::newRow("plain text") << "a sentence from another program";
        QTest::newRow("other root") << "<Project><CircuitElement Name=\"resistor.ece\"/></Project>";
        QTest::newRow("NaN") << ok.arg("nan");
        QTest::newRow("infinite") << ok.arg("inf");
        QTest::newRow("huge") << ok.arg("1e300");
        QTest::newRow("entity") << "<!DOCTYPE X [<!ENTITY e \"resistor.ece\">]>" + QString(ok).replace("resistor.ece", "&e;").arg(0);
        QString many = "<CircuitElementGroup><CircuitElements>";
        for (int i = 0; i < CCircuitEditorClipboard::MaxEntries * 4 + 1; ++i)
            many += "<a/>";
        QTest::newRow("too many") << many + "</CircuitElements></CircuitElementGroup>";
    }
    void pasteRefuses()
    {
        QFETCH(QString, text);
        Desk d;
        d.board.addData(ClipboardData(QIcon(), text, QString()));
        QVERIFY(d.canvas->groupSelection()->paste(QPointF(), 0).isEmpty());
        QCOMPARE(d.circuit()->elementCount(), 0);
    }

    void pasteAcceptsAnyDoctypeName()
    {
        Desk d;
        d.board.addData(ClipboardData(QIcon(), QStringLiteral("<!DOCTYPE Other [<!ELEMENT x ANY>]>"
                                                       "<CircuitElement Name=\"resistor.ece\" X=\"5\" Y=\"5\"/>"),
                                      QString()));
        QVERIFY(!d.canvas->groupSelection()->paste(QPointF(100, 100), 5).isEmpty());
        QCOMPARE(d.circuit()->elementCount(), 1);
    }
};

QTEST_MAIN(TestInteraction)
#include "tst_interaction.moc"
