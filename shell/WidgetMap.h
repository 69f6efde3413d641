#pragma once
// Where things are on the screen, for programs that drive TarvelGUI with real
// input events. With TARVEL_WIDGET_MAP=<file> set, the program keeps <file>
// up to date (a JSON document, rewritten soon after the screen changed): every
// visible window, named or labelled widget, menu entry, tab and item of an item
// view, with its text and its rectangle in screen coordinates.
#include <QJsonArray>
#include <QString>

namespace Shell
{
// The visible things of every top-level window of the application.
QJsonArray widgetMap();

// Starts keeping the file named by TARVEL_WIDGET_MAP; does nothing without it.
void startWidgetMap();

// With TARVEL_TIMING_TRACE=<file> set (see common/TimingTrace.h), marks in <file>
// each mouse press, release and move the program receives ("press", "release",
// "move") and each frame of a window painted and handed to the screen ("frame");
// does nothing without it.
void startTimingTrace();
} // namespace Shell
