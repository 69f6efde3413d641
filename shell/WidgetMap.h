#pragma once
// Where things are on the screen, for programs that drive TarvelGUI with real
// input events. With TARVEL_WIDGET_MAP=<file> set, the program keeps <file>
// up to date (a JSON document, rewritten whenever the screen changed): every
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
} // namespace Shell
