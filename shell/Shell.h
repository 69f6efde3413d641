#pragma once
// The start-up steps of TarvelGUI, shared by the program and its start-up tools.
#include <QString>
#include <QStringList>

class QApplication;

namespace Shell
{
// The fixed status-bar line.
QString statusMessage();

// Before the application object exists: paint engine preference and the menu
// bar kept inside the window.
void prepare();

// Identity, style, the data tag handler and the program's resources.
void configure(QApplication& app);

// Hands over to the standard main window (which loads every component) and
// finishes the window: icon, status message, tool button style. Then opens
// `files` (see openFile); until they are open the window takes no input.
void startMainWindow(const QStringList& files = QStringList());

// Opens a file named on the command line: a circuit document (*.ckt) in the editor,
// any other file as a project. A file that cannot be opened is reported in a box.
bool openFile(const QString& path);
} // namespace Shell
