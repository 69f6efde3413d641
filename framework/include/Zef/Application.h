#pragma once
#include <QApplication>

namespace Zef
{
class ApplicationData;

// The framework application object. Knows the installation folders: plug-ins in
// "<root>/plugins", shipped data in "<root>/data", GUI descriptions in
// "<root>/data/gui"; the root is the program's own folder unless a test sets it.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    ~Application() override;

    static Application* instance();

    static QString applicationRoot();
    static void setApplicationRoot(const QString& path); // for tests
    static QString pluginDirectory();
    // The folder loadComponents() loads plug-ins from, in place of "<root>/plugins"
    // (an empty path restores that).
    static void setPluginDirectory(const QString& path);
    static QString dataDirectory();
    static QString guiDirectory();

    // Loads the installed plug-ins and creates, initialises and announces every
    // component, then emits allComponentsLoaded(). Runs once.
    void loadComponents();

    // Deletes a folder; with recursive false only when it is empty.
    static bool deleteDirectory(const QString& path, bool recursive);

signals:
    void allComponentsLoaded();

private:
    ApplicationData* d;
};

} // namespace Zef
