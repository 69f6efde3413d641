// Leaks on purpose, so that the sanitizer suite shows it still catches a leak of our own
// code wherever it runs: called directly, from a slot run by the event loop, from a
// widget's paint event. "none" leaks nothing and must pass: Qt's own blocks are suppressed.
//   leakcheck none|direct|slot|paint

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

void* volatile g_sink = nullptr;

// A few blocks nothing points to once this returns.
__attribute__((noinline)) void loseBlocks(const char* tag)
{
    for (int i = 0; i < 16; ++i) {
        char* block = new char[96];
        std::strncpy(block, tag, 95);
        block[95] = 0;
        g_sink = block;
    }
    g_sink = nullptr;
}

// Each caller stores after the call, so that it is no tail call and stands on the stack.
__attribute__((noinline)) void leakFromDirectCall()
{
    loseBlocks("direct");
    g_sink = nullptr;
}

class Leaker : public QWidget {
public:
    bool leakInPaint = false;
    bool painted = false;

    __attribute__((noinline)) void leakFromSlot()
    {
        loseBlocks("slot");
        g_sink = nullptr;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("leak check"));
        if (leakInPaint && !painted)
            leakFromPaintEvent();
        painted = true;
    }

private:
    __attribute__((noinline)) void leakFromPaintEvent()
    {
        loseBlocks("paint");
        g_sink = nullptr;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode != "none" && mode != "direct" && mode != "slot" && mode != "paint") {
        std::fprintf(stderr, "usage: leakcheck none|direct|slot|paint\n");
        return 2;
    }
    Leaker widget;
    widget.leakInPaint = mode == "paint";
    widget.resize(160, 60);
    widget.show();
    if (mode == "direct")
        leakFromDirectCall();
    if (mode == "slot")
        QTimer::singleShot(0, &widget, [&widget] { widget.leakFromSlot(); });
    // The window system's expose brings the paint event; bounded in time.
    QElapsedTimer clock;
    clock.start();
    while (!widget.painted && clock.elapsed() < 10000)
        app.processEvents(QEventLoop::AllEvents, 50);
    QTimer::singleShot(0, &app, &QApplication::quit);
    app.exec();
    if (!widget.painted) {
        std::fprintf(stderr, "leakcheck: the widget was never painted\n");
        return 3;
    }
    return 0;
}
