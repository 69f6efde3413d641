// A small circuit with a text box, element-property boxes and a global-parameter box,
// saved as a picture (BOXES_SHOT names the file). On an X display (xcb) the picture
// is taken from the screen, as the user sees it.
#include "BoxTestSupport.h"
#include "EditorFixture.h"

#include "CCircuitEditorGlobaParamTextBox.h"
#include "CCircuitEditorTextBox.h"
#include "CCircuitElementPropertyTextBox.h"
#include "TextBoxColors.h"

#include <QImage>
#include <QItemSelectionModel>
#include <QTreeView>

using namespace EditorFixture;

// Wires a source, a resistor and a ground on a canvas, adds boxes the way a user does (context
// menu, dialog) and by direct calls, then counts pixels of the shot to prove the boxes were
// painted in known colours. The colour table is set through a static call, so it is filled before
// the canvas is made and emptied at the end. Prompts are answered by short-lived responders, each
// loaded before the call that opens its menu or dialog.
class TestBoxesShot : public QObject
{
    Q_OBJECT

private slots:
    void circuitWithBoxes()
    {
        QVariantMap border{{"Default", "#202020"}, {"Red", "#c00000"}};
        QVariantMap fill{{"Default", "#fff8c0"}, {"White", "#ffffff"}};
        QVariantMap text{{"Default", "#000000"}};
        TextBoxColors::setTable({{"Border", border}, {"Fill", fill}, {"Text", text}, {"PropertyTextColor", "#000080"}});

        Bench b;
        CCircuitEditor* canvas = b.canvas.get();
        canvas->setWindowTitle(QStringLiteral("Canvas with boxes"));
        canvas->setGeometry(0, 0, 900, 600);
        ICircuitElement* v = b.place("vsrc_dc.ece", QPointF(0, 0));
        ICircuitElement* r = b.place("resistor.ece", QPointF(100, -120));
        ICircuitElement* g = b.place("ground.ece", QPointF(120, 140));
        QVERIFY(v && r && g);
        QVERIFY(b.solver->makeConnection(b.terminal(v, "p"), b.terminal(r, "p")));
        // The node returned here is kept because the resistor's other end joins it next, which
        // closes the loop on one net of three terminals.
        ICircuitNode* ground = b.solver->makeConnection(b.terminal(v, "n"), b.terminal(g, "ground"));
        QVERIFY(ground && b.solver->makeConnection(b.terminal(r, "n"), ground));
        r->containerObject()->setProperty("Caption", QStringLiteral("RLOAD"));

        // The resistor's caption, then its display property: the second entry stacks both.
        for (const char* entry : {"Add Caption", "Add default property text boxes"}) {
            BoxTestSupport::Responder answers;
            // The answer has to be queued first: sendEvent below returns only after the item has
            // handled the event, menu included.
            answers.menus << BoxTestSupport::choose(QLatin1String(entry));
            QGraphicsSceneContextMenuEvent e(QEvent::GraphicsSceneContextMenu);
            canvas->scene()->sendEvent(b.item(r), &e);
        }
        Bench::settle();
        QCOMPARE(canvas->elementPropertyTextBoxCount(), 2);

        CCircuitEditorTextBox* note = canvas->addTextBox(QRectF(-180, -170, 170, 60));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(12);
        note->setDefaultFont(f);
        note->setText(QStringLiteral("Divider test{|?|}{|W|} = 2{|p|}f"));

        b.circuit()->addGlobalVariable(QStringLiteral("Vin"), QStringLiteral("12"), true);
        {
            BoxTestSupport::Responder answers;
            answers.dialogs << [](QDialog* d) {
                QTreeView* list = d->findChild<QTreeView*>(QStringLiteral("lstGlobalVariables"));
                // Row 0 has to be Vin, since the box's text is compared with it below. The row is
                // selected before Accepted is returned, so the dialog closes with a selection.
                list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
                return int(QDialog::Accepted);
            };
            // Called by name, the slot runs directly in this thread, so its dialog opens while the
            // responder is still in scope. A name or argument mismatch makes invokeMethod return
            // false.
            QVERIFY(QMetaObject::invokeMethod(canvas, "on_insertGlobalVarTextBox", Q_ARG(QPointF, QPointF(-180, 60))));
        }
        QCOMPARE(canvas->globalParamTextBoxCount(), 1);
        QCOMPARE(canvas->globalParamTextBox(0)->text(), QStringLiteral("Vin = 12"));

        const QImage shot = EditorFixture::shootCanvas(canvas);
        QVERIFY(!shot.isNull());
        // The boxes' yellow fill and the property boxes' navy text are in the picture.
        int yellow = 0, navy = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor px = shot.pixelColor(x, y);
                // The fill is flat, so it is matched exactly. Text edges are blended, so navy gets
                // a range: #000080 has blue 128 and passes, while the #202020 border has blue 32
                // and does not.
                if (px == QColor(0xff, 0xf8, 0xc0))
                    ++yellow;
                else if (px.blue() > 100 && px.red() < 60 && px.green() < 60)
                    ++navy;
            }
        QVERIFY2(yellow > 500, "no text boxes in the picture");
        QVERIFY2(navy > 10, "no property text in the picture");
        const QString out = qEnvironmentVariable("BOXES_SHOT");
        if (!out.isEmpty())
            QVERIFY(shot.save(out));
        TextBoxColors::setTable(QVariantMap());
    }
};

QTEST_MAIN(TestBoxesShot)
#include "tst_boxesshot.moc"
