// Shows a graph of two curves in the graph system widget, picks "pp_diff12" in
// its "Compute" menu and saves a picture of the screen with the result dialog
// over the graph to the path given.
#include "CCurveEvaluators.h"
#include "CGraphDisplayWidget.h"
#include "CGraphDisplayWidgetData.h"
#include "CGraphDisplayWidgetWorkspace.h"
#include "CGraphSystemWidget.h"
#include "CPostProcessorCurveEvaluator.h"
#include "CSimulationOutputExplorerWidget.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <cstdio>

// Exits with 2 when arguments are missing, 0 when the dialog was there and its picture was saved,
// and 1 otherwise.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: compute_graph_picture <post-processor folder> <output.png>\n");
        return 2;
    }
    setPPBaseDir(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir dir;
    QFile out(dir.filePath("out.dat"));
    QFile circuit(dir.filePath("tmp.in"));
    if (!out.open(QIODevice::WriteOnly) || !circuit.open(QIODevice::WriteOnly))
        return 1;
    for (int i = 0; i <= 200; ++i) {
        // The 201 rows run from 0 to 0.01. As 1256.6 is about 2π times 200, each curve makes two
        // full periods.
        const double t = i * 5e-5;
        out.write(QByteArray::number(t, 'e', 6) + ' ' + QByteArray::number(std::sin(t * 1256.6), 'e', 6) + ' '
                  + QByteArray::number(0.5 * std::cos(t * 1256.6), 'e', 6) + '\n');
    }
    // Closing writes out the buffered rows before the widget reads the file.
    out.close();
    circuit.write("begin_solve\nsolve_type=trns\nbegin_output\n  filename=out.dat\n  variables: va vb\n"
                  "end_output\nend_solve\n");
    circuit.close();

    CGraphSystemWidget widget;
    CMeanCurveEvaluator mean;
    CMinMaxCurveEvaluator minMax;
    widget.registerEvaluator(&mean);
    widget.registerEvaluator(&minMax);
    CPostProcessorCurveEvaluator::RegisterPostProcessors(&widget);
    widget.resize(1000, 700);
    widget.move(0, 0);
    widget.show();
    widget.loadCircuitFile(circuit.fileName());
    const auto& ui = widget.simulationOutputExplorer()->ui();
    ui.lstOutputExp->setCurrentItem(ui.lstOutputExp->topLevelItem(0));
    ui.lstXValues->setCurrentRow(0);
    // The file's columns are time, va and vb: entries 1 and 2 are the two curves, and the X row 0
    // is the time.
    ui.lstYValues->topLevelItem(1)->setSelected(true);
    ui.lstYValues->topLevelItem(2)->setSelected(true);
    widget.nextButton()->click();

    const QString picture = QString::fromLocal8Bit(argv[2]);
    int status = 1;
    // Fires only once the event loop at the end runs, which leaves 800 ms for the graph to be
    // opened and painted. The locals captured by reference live until that loop ends.
    QTimer::singleShot(800, [&]() {
        CGraphDisplayWidget* window = widget.graphDisplayWS()->activeGraphDisplay();
        if (!window) {
            app.exit(1);
            return;
        }
        window->parentWidget()->setGeometry(10, 10, 700, 450);
        QAction* compute = nullptr;
        for (QAction* a : window->data()->computeMenu->actions())
            if (a->text() == QLatin1String("pp_diff12"))
                compute = a;
        if (!compute) {
            app.exit(1);
            return;
        }
        // No window manager here: the dialog goes below right, so the graph shows too.
        QTimer::singleShot(1000, [&]() {
            // Runs while trigger() is still waiting in the modal dialog. Null here means that no
            // dialog came up within the second.
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog) {
                dialog->resize(560, 400);
                dialog->move(440, 330);
            }
            // The dialog pointer is copied because this outer function has returned by the time
            // the inner timer fires.
            QTimer::singleShot(700, [&, dialog]() {
                // Window 0 is the whole screen, so the picture holds the dialog as well as the
                // graph behind it.
                const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
                // Without a dialog, save() is not called at all and the status is 1.
                status = dialog && shot.save(picture) ? 0 : 1;
                std::printf("%s\n", qPrintable(picture));
                if (dialog)
                    dialog->close();
                app.quit();
            });
        });
        // Must come after the timer is set: this call returns only when the dialog closes, and the
        // timer is what closes it.
        compute->trigger(); // runs the program and shows its result modally
    });
    app.exec();
    return status;
}
