#pragma once
// The seam between the framework core and the main window. libZef2 places GUI
// description menus, tool bars and widgets through the registered host; the
// main-window library implements it and registers itself when its window exists.
// Without a host (tests, tools) placement is skipped quietly.
#include <QList>
#include <QString>

class QMainWindow;
class QMenu;
class QToolBar;
class QWidget;

namespace Zef
{
class MainWindowHost
{
public:
    virtual ~MainWindowHost();

    // The window that mainWindow() answers.
    virtual QMainWindow* hostWindow() = 0;
    // A top-level menu by object name ("fileMenu") or title; made with the title
    // when missing and create is true, else null.
    virtual QMenu* menu(const QString& name, const QString& title, bool create) = 0;
    // A tool bar by object name, made with the title when missing.
    virtual QToolBar* toolBar(const QString& name, const QString& title) = 0;
    // area is "left", "right" or "bottom" (a tab of the bottom dock area).
    virtual void addDockedWidget(QWidget* widget, const QString& title, const QString& area) = 0;
    virtual void addWorkspaceWidget(QWidget* widget, const QString& title) = 0;
    // Takes a widget placed by the calls above out of the window (not deleted).
    virtual void removeWidget(QWidget* widget) = 0;
    // Brings an active component's placed widgets forward: the first workspace
    // page among them becomes current unless one of them already is, the docks
    // and bottom tabs holding the others are raised. Does nothing by default.
    virtual void bringForward(const QList<QWidget*>& widgets);

    // Registration; the host is not owned. Null unregisters.
    static void setHost(MainWindowHost* host);
    static MainWindowHost* host();
};
} // namespace Zef
