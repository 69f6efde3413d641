// Shows a graph window of two curves with legend and grid, as the graph
// workspace opens it, and saves a picture of the screen to the path given.
#include "CGraphDisplayWidget.h"
#include "CGraphDisplayWidgetWorkspace.h"

#include <QApplication>
#include <QFile>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: graph_window_picture <output.png>\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("out.dat");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    // Two runs of a damped oscillation and its envelope.
    for (int run = 0; run < 2; ++run) {
        for (int i = 0; i <= 400; ++i) {
            // Each run has 401 rows from 0 to 0.01. As 6283 is about 2π times 1000, that makes ten
            // periods, while the envelope falls to exp(-2.5), about 0.08 of its start. The second
            // run is the same shape at 0.6 of the height.
            const double t = i * 2.5e-5;
            const double k = run == 0 ? 1.0 : 0.6;
            const double env = k * std::exp(-t / 4e-3);
            file.write(QByteArray::number(t, 'e', 6) + ' ' + QByteArray::number(env * std::sin(t * 6283.0), 'e', 6)
                       + ' ' + QByteArray::number(env, 'e', 6) + '\n');
        }
        // A blank line ends each run, and the time starts again at 0 after it.
        file.write("\n");
    }
    file.close();

    QWidget page;
    page.resize(1000, 700);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* workspace = new CGraphDisplayWidgetWorkspace(&page);
    layout->addWidget(workspace);
    workspace->setMajorGridColorRGB(200, 200, 200);
    workspace->setMinorGridColorRGB(235, 235, 235);
    AxisInfo x;
    AxisInfo vout, env;
    // In the rows written above, column 0 is the time, 1 the oscillation and 2 its envelope.
    vout.column = 1;
    env.column = 2;
    CGraphDisplayWidget* window =
        workspace->graph(path, x, "time", {vout, env}, {"Vout", "envelope"}, {}, {});
    if (!window)
        return 1;
    page.move(0, 0);
    page.show();
    // The workspace was empty before graph(), so the first subwindow is the one just opened.
    workspace->subWindowList().first()->move(10, 10);

    const QString out = QString::fromLocal8Bit(argv[1]);
    int status = 1;
    QTimer::singleShot(1500, [&]() {
        // The page's window id limits the picture to that window, where 0 would take the whole
        // screen.
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(page.winId());
        status = shot.save(out) ? 0 : 1;
        std::printf("%s\n", qPrintable(out));
        app.quit();
    });
    app.exec();
    return status;
}
