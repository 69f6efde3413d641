// Element-property boxes: their texts and formats, geometry, fonts, following the
// element, the selection dialog, and the box entries of the element and terminal menus.
#include "BoxTestSupport.h"
#include "EditorFixture.h"

#include "CCircuitElementPropertyTextBox.h"
#include "CElementPropertySelectionDialog.h"

#include <IEditableProperties.h>

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QWheelEvent>

using namespace EditorFixture;
using BoxTestSupport::sendKey;
using BoxTestSupport::sendMouse;

namespace
{
// Runs an item's context menu with the entry of that text chosen.
void chooseFromMenu(QGraphicsItem* item, const QString& text, const QPointF& pos = QPointF())
{
    // The answer is queued before the event goes out. sendEvent delivers synchronously, so a menu
    // opened by the handler has to find its answer waiting.
    BoxTestSupport::Responder answers;
    answers.menus << BoxTestSupport::choose(text);
    QGraphicsSceneContextMenuEvent e(QEvent::GraphicsSceneContextMenu);
    // Both positions are filled in by hand because the event goes straight to the item, past the
    // view code that would normally set them. Left out, they would stay at (0, 0).
    e.setPos(pos);
    e.setScenePos(item->mapToScene(pos));
    item->scene()->sendEvent(item, &e);
}

// Looks up the node name at a terminal by scanning the element's editable properties for one named
// like the terminal. The first match wins, and no match gives a null string. The element's
// container object has to implement IEditableProperties, since the cast result is used directly.
QString nodeNameOf(ICircuitElement* e, const QString& terminal)
{
    IEditableProperties* p = qobject_cast<IEditableProperties*>(e->containerObject());
    for (int i = 0; i < p->propertyCount(); ++i)
        if (p->propertyName(i) == terminal)
            return p->propertyValueString(i);
    return QString();
}

// Takes the item's list first and then lets pending work run, so texts and positions read through
// the returned pointers are the settled ones.
QList<CCircuitElementPropertyTextBox*> boxesOf(CCircuitEditorElementItem* item)
{
    QList<CCircuitElementPropertyTextBox*> list = item->propertyTextBoxList();
    Bench::settle();
    return list;
}
} // namespace

// The slots share no state: each test builds its own Bench, so they can run alone or in any order.
// Slots ending in _data supply the rows for the test of the same name.
class TestPropertyBox : public QObject
{
    Q_OBJECT

private slots:
    // Captions and node names are known once an element has been placed, so the rows hold the
    // markers $caption and $node, which text() replaces with real values. Format 0 is name and
    // value, 1 is value only. The format makes a difference for "r" ("r=1k" against "1k"), while a
    // caption or node name appears bare even with format 0.
    void text_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("caption, name and value") << "Caption" << 0 << "$caption";
        QTest::newRow("caption, value only") << "Caption" << 1 << "$caption";
        QTest::newRow("parameter, name and value") << "r" << 0 << "r=1k";
        QTest::newRow("parameter, value only") << "r" << 1 << "1k";
        QTest::newRow("terminal node name") << "p" << 0 << "$node";
        QTest::newRow("unknown property") << "nothing" << 0 << "";
    }
    void text()
    {
        QFETCH(QString, property);
        QFETCH(int, format);
        QFETCH(QString, expected);
        Bench b;
        ICircuitElement* r = b.place("resistor.ece");
        CCircuitElementPropertyTextBox* box = b.canvas->addElementPropertyTextBox(QPointF(0, 0));
        box->setElementProperty(r, property);
        box->setTextFormat(CCircuitElementPropertyTextBox::TextFormat(format));
        // Swaps a marker for the value of the element just placed. Other rows, such as "r=1k", are
        // compared as written.
        if (expected == "$caption")
            expected = r->elementCaption();
        else if (expected == "$node")
            expected = nodeNameOf(r, QStringLiteral("p"));
        QCOMPARE(box->text(), expected);
        // Sized to the text, without the 21 minimum.
        const QRect t = QFontMetrics(box->font()).boundingRect(expected);
        // The expected size is measured with the box's own font, so the comparison does not depend
        // on which font the machine supplies.
        QCOMPARE(box->rect().size(), QSizeF(t.width(), t.height()));
    }

    void rectangleAndGrip()
    {
        Bench b;
        CCircuitElementPropertyTextBox* box = b.canvas->addElementPropertyTextBox(QPointF(30, 40));
        // A box without a target starts at 60 x 21 with its top left corner at the point given.
        QCOMPARE(box->rect(), QRectF(30, 40, 60, 21));
        // (57, 18) lies 3 units inside the bottom right corner of the 60 x 21 box, where the
        // resize grip is.
        const QPointF grip = box->mapToScene(QPointF(57, 18));
        sendMouse(box, QEvent::GraphicsSceneMousePress, grip);
        // Dragging by -400 would make the size 60 - 400 = -340 by 21 - 400 = -379. The box stops
        // at 21 x 21 instead, and its top left corner stays at (30, 40).
        sendMouse(box, QEvent::GraphicsSceneMouseMove, grip - QPointF(400, 400));
        sendMouse(box, QEvent::GraphicsSceneMouseRelease, grip - QPointF(400, 400));
        QCOMPARE(box->rect(), QRectF(30, 40, 21, 21));
    }

    void font_data()
    {
        QTest::addColumn<bool>("inPixels");
        // The point size the box should report afterwards, not the size that is set: the pixel row
        // expects 11, left over from the font given first.
        QTest::addColumn<int>("pointSize");
        QTest::newRow("8 points") << false << 8;
        QTest::newRow("pixel font keeps the size") << true << 11;
    }
    void font()
    {
        QFETCH(bool, inPixels);
        QFETCH(int, pointSize);
        Bench b;
        CCircuitElementPropertyTextBox* box = b.canvas->addElementPropertyTextBox(QPointF(0, 0));
        QFont start(QStringLiteral("DejaVu Sans"));
        // A starting size other than 8 makes the two outcomes distinguishable: 8 means the new
        // point size was taken, 11 that the earlier one was kept.
        start.setPointSize(11);
        box->setFont(start);
        QFont f(QStringLiteral("DejaVu Sans"));
        if (inPixels)
            f.setPixelSize(13);
        else
            f.setPointSize(8);
        box->setFont(f);
        QCOMPARE(box->fontPointSize(), pointSize);
        // The box's pixel size equals the line height of a reference font, not the requested size.
        // For 8 points the reference is the same font at 8 pixels; for the pixel font it is that
        // font unchanged, at 13 pixels.
        QFont expected(f);
        if (!inPixels)
            expected.setPixelSize(8);
        QCOMPARE(box->font().pixelSize(), QFontMetrics(expected).height());
    }

    void followsTheElement()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece");
        CCircuitElementPropertyTextBox* box = b.canvas->addElementPropertyTextBox(QPointF(0, 0));
        box->setElementProperty(r, QStringLiteral("Caption"));
        const QSizeF size = box->rect().size();
        // A change of its own property refreshes the text, keeping the size.
        r->containerObject()->setProperty("Caption", QStringLiteral("RLOAD_LONG_NAME"));
        QCOMPARE(box->text(), r->elementCaption());
        QCOMPARE(box->rect().size(), size);
        const QString before = box->text();
        // Rotation is not the property this box shows, so changing it must leave the text alone.
        r->containerObject()->setProperty("Rotation", 1);
        QCOMPARE(box->text(), before);
        // Moves with the element item.
        const QPointF p = box->pos();
        b.item(r)->setPos(b.item(r)->pos() + QPointF(20, 10));
        QCOMPARE(box->pos(), p + QPointF(20, 10));
        // Goes with the element.
        QPointer<CCircuitElementPropertyTextBox> watch = box;
        // Once the element is removed the raw box pointer may dangle. The QPointer becomes null
        // when the box is destroyed, so the result can be checked through it.
        b.canvas->on_removeElementRequest(r);
        Bench::settle();
        QVERIFY(!watch);
        QCOMPARE(b.canvas->elementPropertyTextBoxCount(), 0);
    }

    void sameTargetReportsNothing()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece");
        CCircuitElementPropertyTextBox* box = b.canvas->addElementPropertyTextBox(QPointF(0, 0));
        box->setElementProperty(r, QStringLiteral("r"));
        Bench::settle();
        // The spy is attached after settling, so notifications from placing the element and
        // setting the first target are not counted.
        QSignalSpy modified(b.canvas.get(), SIGNAL(projectPartModified()));
        box->setElementProperty(r, QStringLiteral("r"));
        Bench::settle();
        QCOMPARE(modified.count(), 0);
        box->setElementProperty(r, QStringLiteral("Caption"));
        Bench::settle();
        // The spy is not cleared in between, so a count of 1 covers both calls: none for the
        // repeated target, one for the change to Caption.
        QCOMPARE(modified.count(), 1);
    }

    void arrowKeysAndDelete()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece");
        QPointer<CCircuitElementPropertyTextBox> box = b.canvas->addElementPropertyTextBox(QPointF(0, 0));
        box->setElementProperty(r, QStringLiteral("r"));
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        b.canvas->scene()->sendEvent(box, &right);
        // An unselected box ignores the arrow keys, so the first Right press leaves it at (0, 0).
        QCOMPARE(box->pos(), QPointF(0, 0));
        box->setSelected(true);
        b.canvas->scene()->sendEvent(box, &right);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier);
        b.canvas->scene()->sendEvent(box, &down);
        // A plain arrow moves by 10 and one with Control by 1: Right gives (10, 0), then
        // Control+Down gives (10, 1).
        QCOMPARE(box->pos(), QPointF(10, 1));
        // Settling before the spy exists keeps the two moves out of its count, so what it records
        // comes from the deletion.
        Bench::settle();
        QSignalSpy modified(b.canvas.get(), SIGNAL(projectPartModified()));
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        b.canvas->scene()->sendEvent(box, &del);
        Bench::settle();
        QVERIFY(!box);
        QVERIFY(modified.count() > 0);
    }

    // Outcome of the selection dialog for a box with and without a target.
    void selectionDialog_data()
    {
        QTest::addColumn<bool>("targeted");
        // "cancel" rejects the dialog, "close menu" accepts it without choosing an entry, and
        // other values name the menu entry to pick. The first two end alike: a targeted box keeps
        // its target, while a box that never had one is removed.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown"); // empty: the box is gone
        QTest::newRow("targeted, cancelled") << true << "cancel" << "r";
        QTest::newRow("targeted, menu closed, OK") << true << "close menu" << "r";
        QTest::newRow("targeted, picked Caption") << true << "Caption" << "Caption";
        QTest::newRow("new, cancelled") << false << "cancel" << "";
        QTest::newRow("new, menu closed, OK") << false << "close menu" << "";
        QTest::newRow("new, picked r") << false << "r" << "r";
    }
    void selectionDialog()
    {
        QFETCH(bool, targeted);
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        Bench b;
        b.canvas->resize(400, 300);
        ICircuitElement* r = b.place("resistor.ece", QPointF(100, 100));
        // With a second element in the scene, the later check of box->element() shows that the
        // click was resolved to the resistor.
        b.place("capacitor.ece", QPointF(300, 100));
        QPointer<CCircuitElementPropertyTextBox> box = b.canvas->addElementPropertyTextBox(QPointF(0, 0));
        if (targeted)
            box->setElementProperty(r, QStringLiteral("r"));
        BoxTestSupport::Responder answers;
        QString label;
        bool hiddenMeanwhile = false;
        // Runs while showSelectElementDialog() is still in progress. It captures by reference, so
        // the locals it writes and the answers it extends must outlive that call, as they do here.
        answers.dialogs << [&](QDialog* d) {
            hiddenMeanwhile = !box->isVisible();
            if (answer == "cancel")
                return int(QDialog::Rejected);
            CElementPropertySelectionDialog* dialog = static_cast<CElementPropertySelectionDialog*>(d);
            CCircuitView* view = dialog->view();
            view->resize(600, 400);
            // The view is resized and fitted before the click point is computed, because
            // mapFromScene depends on the current transform and viewport size.
            view->fitInView(b.item(r)->sceneBoundingRect().adjusted(-50, -50, 50, 50), Qt::KeepAspectRatio);
            const QPoint at = view->mapFromScene(b.item(r)->sceneBoundingRect().center());
            // The click opens the property menu, so its answer is queued just before. The explicit
            // std::function gives both branches of the conditional one type; a null action stands
            // for a menu closed without a choice.
            answers.menus << (answer == "close menu" ? std::function<QAction*(QMenu*)>([](QMenu*) { return nullptr; })
                                                     : BoxTestSupport::choose(answer));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            // Read here, while the dialog still exists, and compared after it has closed.
            label = dialog->label()->text();
            return int(QDialog::Accepted);
        };
        box->showSelectElementDialog();
        Bench::settle();
        QVERIFY(hiddenMeanwhile);
        if (shown.isEmpty()) {
            QVERIFY(!box);
            return;
        }
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->element(), r);
        QCOMPARE(box->propertyName(), shown);
        if (answer != "cancel" && answer != "close menu") {
            QCOMPARE(label, QStringLiteral("%1 - %2").arg(r->elementName(), answer));
            // After a pick in the dialog the 21 minimum height holds, unlike in text(), where
            // setElementProperty() alone shrinks the box to its text.
            QVERIFY(box->rect().height() >= 21);
        }
    }

    void dialogListsEditableThenQtProperties()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece");
        const QStringList names = CElementPropertySelectionDialog::propertyChoices(r);
        // An empty string marks the separator between the two groups. indexOf gives -1 when
        // nothing is found, so a result above 0 means the separator exists and has at least one
        // editable property before it.
        const int separator = names.indexOf(QString());
        QVERIFY(separator > 0);
        QVERIFY(names.indexOf(QStringLiteral("r")) < separator);
        QVERIFY(names.indexOf(QStringLiteral("Caption")) > separator);
        QVERIFY(!names.contains(QStringLiteral("objectName")));
        CElementPropertySelectionDialog dialog(b.canvas.get());
        QCOMPARE(dialog.label()->text(), QStringLiteral("No element selected"));
        QCOMPARE(dialog.size(), QSize(640, 480));
        // The preview shows the canvas's own scene, not a copy of its items.
        QCOMPARE(dialog.view()->scene(), b.canvas->scene());
    }

    // The preview (a dialog of fixed size) shows the canvas's visible items fitted; the
    // wheel zooms in and out by steps, with Control held too.
    void previewFitsAndZooms()
    {
        Bench b;
        b.place("resistor.ece", QPointF(100, 100));
        b.place("capacitor.ece", QPointF(400, 300));
        CElementPropertySelectionDialog dialog(b.canvas.get());
        CCircuitView* view = dialog.view();
        dialog.show();
        // The fit depends on the viewport size, so the measurements wait until the window is
        // really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRectF visible = b.canvas->visibleItemsBoundingRect();
        QVERIFY(!visible.isEmpty());
        QCOMPARE(view->visibleRect(), visible);
        const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
        // One unit of slack on each side absorbs the rounding to whole viewport pixels.
        QVERIFY(shown.adjusted(-1, -1, 1, 1).contains(visible));
        // Fitting with the aspect ratio kept leaves spare room in one direction, so it is enough
        // that either the width or the height is within 2 percent of the items' extent.
        QVERIFY(shown.width() < visible.width() * 1.02 || shown.height() < visible.height() * 1.02);
        const double fitted = view->transform().m11();
        // Sends one wheel step to the viewport, where a scroll area receives its wheel input. A
        // delta of 120 is one notch of an ordinary mouse wheel.
        const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
            const QPoint at = view->viewport()->rect().center();
            QWheelEvent e(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &e);
        };
        wheel(120, Qt::NoModifier);
        QVERIFY(qAbs(view->transform().m11() - fitted * 1.1) < 1e-9);
        wheel(120, Qt::ControlModifier);
        QVERIFY(qAbs(view->transform().m11() - fitted * 1.21) < 1e-9);
        wheel(-120, Qt::NoModifier);
        // A step in multiplies the scale by 1.1 and a step out by 0.9, so they do not cancel: 1.1
        // x 1.1 x 0.9 = 1.089 times the fitted scale.
        QVERIFY(qAbs(view->transform().m11() - fitted * 1.21 * 0.9) < 1e-9);
    }

    void elementMenuEntries()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece", QPointF(100, 100));
        CCircuitEditorElementItem* item = b.item(r);
        chooseFromMenu(item, QStringLiteral("Add default property text boxes"));
        // Choosing the default entry again adds nothing, as the property already has a box, so one
        // box is expected.
        chooseFromMenu(item, QStringLiteral("Add default property text boxes"));
        QList<CCircuitElementPropertyTextBox*> boxes = boxesOf(item);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first()->propertyName(), QStringLiteral("r"));
        // One "rparams" box shows the bare value, placed beside the element.
        QCOMPARE(boxes.first()->text(), QStringLiteral("1k"));
        QCOMPARE(boxes.first()->fontPointSize(), 8);
        QCOMPARE(boxes.first()->backgroundColor(), QColor(Qt::transparent));
        chooseFromMenu(item, QStringLiteral("Add Caption"));
        chooseFromMenu(item, QStringLiteral("Add Caption"));
        boxes = boxesOf(item);
        // "Add Caption" does not look for an existing box: two uses add two, which with the "r"
        // box makes 3.
        QCOMPARE(boxes.size(), 3);
        QCOMPARE(boxes.at(1)->text(), r->elementCaption());
        QCOMPARE(b.canvas->elementPropertyTextBoxCount(), 3);
        // The element's rectangle is shrunk by 1 on each side below, so a box may touch its edge
        // but not reach into it.
        const QRectF er = item->sceneBoundingRect();
        for (CCircuitElementPropertyTextBox* box : boxes)
            QVERIFY(!box->sceneBoundingRect().intersects(er.adjusted(1, 1, -1, -1)));
    }

    void secondRparamsBoxShowsNames()
    {
        Bench b;
        ICircuitElement* t = b.place("transformer.ece");
        CCircuitEditorElementItem* item = b.item(t);
        // Built directly rather than through the canvas's add function; the box still joins the
        // element's list once it has a target, as the count of 3 below shows.
        CCircuitElementPropertyTextBox* first = new CCircuitElementPropertyTextBox(b.canvas.get());
        first->setElementProperty(t, QStringLiteral("l1"));
        Bench::settle();
        QCOMPARE(first->text(), QStringLiteral("10m"));
        CCircuitElementPropertyTextBox* second = new CCircuitElementPropertyTextBox(b.canvas.get());
        second->setElementProperty(t, QStringLiteral("k"));
        // The returned list is not needed; the call lets pending work run, after which the first
        // box has switched from "10m" to "l1=10m" because a second box has joined it.
        boxesOf(item);
        QCOMPARE(first->text(), QStringLiteral("l1=10m"));
        QCOMPARE(second->text(), QStringLiteral("k=0.999"));
        // The menu adds the one display property still missing, stacked with the others.
        chooseFromMenu(item, QStringLiteral("Add default property text boxes"));
        const QList<CCircuitElementPropertyTextBox*> boxes = boxesOf(item);
        QCOMPARE(boxes.size(), 3);
        QCOMPARE(boxes.last()->text(), QStringLiteral("l2=10m"));
        // Each box must start at or below the bottom edge of the one before it in the list, so
        // list order is also top to bottom order.
        for (int i = 1; i < boxes.size(); ++i)
            QVERIFY(boxes.at(i)->y() >= boxes.at(i - 1)->y() + boxes.at(i - 1)->boundingRect().height());
    }

    void terminalMenuAddsNodeNameBox()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece", QPointF(100, 100));
        CCircuitEditorElementNodeItem* t = b.terminalItem(r, "p");
        chooseFromMenu(t, QStringLiteral("Add node name text box"), QPointF(1, 2));
        QCOMPARE(b.canvas->elementPropertyTextBoxCount(), 1);
        CCircuitElementPropertyTextBox* box = b.canvas->elementPropertyTextBox(0);
        // The box lands 5 units right of and below the click, in the terminal's coordinates: (1,
        // 2) becomes (6, 7).
        QCOMPARE(box->pos(), t->mapToScene(QPointF(6, 7)));
        QCOMPARE(box->text(), nodeNameOf(r, QStringLiteral("p")));
        QCOMPARE(box->fontPointSize(), 8);
        // Although added from the terminal's menu, the box belongs to the element's own list.
        QCOMPARE(boxesOf(b.item(r)).size(), 1);
    }
};

// Supplies main() with the application object that the widgets, dialogs and font metrics need. The
// .moc include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPropertyBox)
#include "tst_propertybox.moc"
