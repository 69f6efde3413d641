// The program's start-up, its data tag handler and the standard main window.
#include "GUIExtenders.h"
#include "Shell.h"
#include "WidgetMap.h"

#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/MainWindow.h>
#include <Zef/MainWindowHost.h>

#include <QAction>
#include <QDockWidget>
#include <QDomDocument>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QOpenGLContext>
#include <QPointer>
#include <QSignalSpy>
#include <QSplashScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QSurfaceFormat>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <cerrno>
#include <time.h>

using Zef::Components::MainWindow;
using Zef::Components::MainWindowComponent;

// A component whose description places widgets, merges menus and carries data.
class ShellProbe : public Zef::AbstractComponent
{
    Q_OBJECT

public:
    // Gives the same probe for as long as it lives. The QPointer turns null when the probe is
    // deleted, so a later call makes a new one instead of returning a dangling pointer.
    static Zef::AbstractComponent* CreateInstance()
    {
        static QPointer<ShellProbe> probe;
        if (!probe)
            probe = new ShellProbe;
        return probe;
    }
    QWidget* fetchWidget(const QString& completeName) const override
    {
        // Only the part after the last dot counts, so ShellProbe.panel and panel find the same
        // label. Unknown names go on to the base class.
        const QString name = completeName.section(QLatin1Char('.'), -1);
        if (name == QLatin1String("panel"))
            return panel;
        if (name == QLatin1String("page"))
            return page;
        if (name == QLatin1String("output"))
            return output;
        return AbstractComponent::fetchWidget(completeName);
    }
    // QPointers, because a window that took a label in may delete it first; the pointer is then
    // null and the delete in the destructor does nothing.
    QPointer<QLabel> panel = new QLabel(QStringLiteral("panel"));
    QPointer<QLabel> page = new QLabel(QStringLiteral("page"));
    QPointer<QLabel> output = new QLabel(QStringLiteral("output"));
    // Widgets the main window let go of when the component went are still ours.
    ~ShellProbe() override
    {
        delete panel;
        delete page;
        delete output;
    }

private:
    ShellProbe()
    {
        setComponentName(QStringLiteral("ShellProbe"));
        // The directory macro has to be a string literal, as it is joined to the file name at
        // compile time.
        setGuiXmlFileName(QStringLiteral(TARVEL_TEST_DATA_DIR "/data/ShellProbe.xml"));
    }
};

// Sleeps of the main thread while counted: a wait at start-up wakes on the event it
// waits for. The program's own nanosleep stands in for the C library's.
static bool s_countSleeps = false;
// A plain int is enough, because only the main thread raises it.
static int s_sleeps = 0;
// C linkage gives it the C library's symbol name. Nothing may be skipped here: callers still rely
// on the full wait and on the error reporting of the real call.
extern "C" int nanosleep(const timespec* wanted, timespec* left)
{
    // Sleeps before the application exists, or on other threads, are not counted; only those that
    // would hold up the main thread matter.
    if (s_countSleeps && QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread())
        ++s_sleeps;
    // Flags of 0 make the time relative, as nanosleep has it. clock_nanosleep returns the error
    // number itself, so it is turned into errno and -1 below.
    const int error = clock_nanosleep(CLOCK_REALTIME, 0, wanted, left);
    if (error == 0)
        return 0;
    errno = error;
    return -1;
}

// Whether a widget took input each time it was shown.
class ShownState : public QObject
{
public:
    // One entry for each show event, so the length of the list also tells how often the widget was
    // shown.
    QList<bool> enabledWhenShown;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The cast holds because this filter is installed on a widget, the main window, and not on
        // the application.
        if (event->type() == QEvent::Show)
            enabledWhenShown << static_cast<QWidget*>(watched)->isEnabled();
        // False passes the event on, so watching changes nothing.
        return false;
    }
};

// Counts the splash screens shown while it watches the application.
class SplashCount : public QObject
{
public:
    // A filter on the application sees the events of all its widgets, which is needed since the
    // splash is created inside the start-up. Qt drops the filter when this object is destroyed.
    SplashCount() { qApp->installEventFilter(this); }
    int shown = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The cast fails for other widgets and for native window objects, which get show events as
        // well.
        if (event->type() == QEvent::Show && qobject_cast<QSplashScreen*>(watched))
            ++shown;
        return false;
    }
};

// The slots run in the order they are declared and share one main window and one set of
// components. Nothing is loaded until startsWithoutPlugins, which registers the probe and starts
// the window; the tests after it rely on that window, its menus and the probe's page. The test
// that quits must stay last, as it takes the components down. A new test belongs where the state
// it needs already exists, and should remove the widgets it adds.
class TestShell : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root; // an installation without a plug-in folder
    // Menu entries as plain strings, with a bar for each separator, so that order and place can be
    // compared.
    static QStringList texts(const QList<QAction*>& actions)
    {
        QStringList out;
        for (QAction* a : actions)
            out << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return out;
    }

private slots:
    void dataTag_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("keyCount");
        // Without a key attribute the text is stored under the empty key.
        QTest::newRow("no key") << "<data>plain text</data>" << "" << "plain text" << 1;
        // The later element replaces the earlier one, so one key remains.
        QTest::newRow("repeated key") << "<data key='k'>first</data><data key='k'>second</data>"
                                      << "k" << "second" << 1;
        // The text of all levels is joined in document order: a, b, c, d.
        QTest::newRow("nested elements") << "<data key='k'>a<b>b<i>c</i></b>d</data>" << "k" << "abcd" << 1;
        QTest::newRow("empty element") << "<data key='k'/>" << "k" << "" << 1;
        QTest::newRow("two keys") << "<data key='a'>1</data><data key='b'>2</data>" << "b" << "2" << 2;
    }
    void dataTag()
    {
        QFETCH(QString, xml);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, keyCount);
        QDomDocument doc;
        // Wrapped in one element because some rows hold two data elements, and a document may have
        // only one root.
        QVERIFY(doc.setContent(QStringLiteral("<component>%1</component>").arg(xml)));
        DataGuiXmlNodeExtender extender;
        Zef::ComponentGui gui;
        // All elements go into the same gui, which is how a repeated key meets its earlier value.
        for (QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("data")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("data")))
            extender.parseElement(e, gui);
        QVERIFY(gui.hasKey(key));
        // Needed for the empty element: an invalid variant also reads as an empty string, so the
        // type is checked as well.
        QCOMPARE(gui.value(key).userType(), int(QMetaType::QString));
        QCOMPARE(gui.value(key).toString(), value);
        QCOMPARE(gui.keys().size(), keyCount);
    }

    void dataTagHandlerIsRegistered()
    {
        DataGuiXmlNodeExtender extender;
        QCOMPARE(extender.type(), 1100);
        QCOMPARE(extender.handledType(), 1100);
        QCOMPARE(extender.tagName(), QStringLiteral("data"));
        // The handler acts as its own initializer, so the cast pointer must be the same object.
        QCOMPARE(extender.guiNodeInitializer(), static_cast<Zef::AbstractNodeInitializer*>(&extender));
        // Asks for the handler by its tag, separately from the local object above.
        Zef::AbstractGuiXmlExtender* registered = Zef::guiXmlExtender(QStringLiteral("data"));
        QVERIFY(registered);
        QCOMPARE(registered->type(), 1100);
    }

    void identityAndStyle()
    {
        // None of this is set up by the test; main calls prepare and configure before the tests
        // run.
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Kestrin"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("TarvelGUI"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("3.0"));
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_DontUseNativeMenuBar));
        // Plastique may not be installed, and then fusion is the expected style. The keys are
        // compared without regard to case.
        const bool plastique = QStyleFactory::keys().contains(QStringLiteral("Plastique"), Qt::CaseInsensitive);
        QCOMPARE(QApplication::style()->objectName().toLower(),
                 plastique ? QStringLiteral("plastique") : QStringLiteral("fusion"));
        QVERIFY(!QPixmap(QStringLiteral(":/TarvelGUI/splash.png")).isNull());
        QCOMPARE(QPixmap(QStringLiteral(":/TarvelGUI/appicon.png")).size(), QSize(1067, 1067));
    }

    void mainWindowComponentIsCreatedOnce()
    {
        Zef::AbstractComponent* first = MainWindowComponent::CreateInstance();
        QVERIFY(first);
        QCOMPARE(MainWindowComponent::CreateInstance(), first);
        QCOMPARE(MainWindowComponent::instance(), first);
        // The factory must know the component under its full class name, and it must be the very
        // same object.
        QCOMPARE(Zef::ComponentFactory::instance()->findComponent(
                     QStringLiteral("Zef::Components::MainWindowComponent")),
                 first);
        // The name controller stands for the component itself, while an unknown name gives null.
        QCOMPARE(first->fetchObject(QStringLiteral("MainWindowComponent.controller")), first);
        QCOMPARE(first->fetchObject(QStringLiteral("MainWindowComponent.nothing")), nullptr);

        // A picture that cannot be read is reported and changes nothing else.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot read the icon picture .*missing.png")));
        MainWindowComponent::instance()->setApplicationIcon(QStringLiteral(":/TarvelGUI/missing.png"));
        // Holds only before the first start-up, as the start-up sets an icon. QWidget falls back
        // to the application's icon, so that one must be unset too.
        QVERIFY(MainWindow::instance()->windowIcon().isNull());
    }

    void startsWithoutPlugins()
    {
        Zef::Application::setApplicationRoot(m_root.path());
        // Must come before startMainWindow, so that the probe is known when the components are
        // loaded.
        Zef::ComponentFactory::instance()->registerComponentInfo(
            QStringLiteral("ShellProbe"), &ShellProbe::CreateInstance, &ShellProbe::staticMetaObject);
        // A file named on the command line: the window shows taking no input (the
        // start-up screen lets events through then) and takes it once the file is opened.
        ShownState shown;
        // Installed before the start, since the window is shown inside startMainWindow.
        MainWindow::instance()->installEventFilter(&shown);
        // A splash shown before anything loads (as a slow start-up shows it).
        MainWindowComponent::instance()->setSplashDelay(0);
        SplashCount splashes;
        s_countSleeps = true;
        // The file named here does not exist in the temporary folder; the window must still come
        // up and take input afterwards.
        Shell::startMainWindow({m_root.filePath(QStringLiteral("missing.ckt"))});
        s_countSleeps = false;
        // Keeps the list to what happened during this start.
        MainWindow::instance()->removeEventFilter(&shown);
        // Comparing the whole list proves two things: the window was shown exactly once, and it
        // was disabled then.
        QCOMPARE(shown.enabledWhenShown, QList<bool>{false});
        QCOMPARE(splashes.shown, 1);
        // The splash goes once the window is shown, without a sleep between checks.
        QCOMPARE(s_sleeps, 0);
        QVERIFY(MainWindow::instance()->windowHandle()->isExposed());

        MainWindow* w = MainWindow::instance();
        QVERIFY(w->isEnabled());
        QCOMPARE(Zef::AbstractComponent::mainWindow(), w);
        QVERIFY(w->isVisible());
        QVERIFY(w->isMaximized());
        // The missing file leaves the standing message in place.
        QCOMPARE(w->statusBar()->currentMessage(), Shell::statusMessage());
        QCOMPARE(w->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QVERIFY(!w->windowIcon().isNull());
        QCOMPARE(MainWindowComponent::instance()->splashImage(), QStringLiteral(":/TarvelGUI/splash.png"));
    }

    // Components loaded before: the splash does not wait for a window not yet shown.
    // A quick start-up shows no splash.
    void startsAgainAfterLoading()
    {
        MainWindow* w = MainWindow::instance();
        // The window is still up from the test before and has to be hidden, so that this start
        // shows it again.
        w->hide();
        MainWindowComponent::instance()->setSplashDelay(150);
        SplashCount splashes;
        // The count is static and carries over from the earlier start.
        s_sleeps = 0;
        s_countSleeps = true;
        Shell::startMainWindow();
        s_countSleeps = false;
        QCOMPARE(splashes.shown, 0);
        QCOMPARE(s_sleeps, 0);
        QVERIFY(w->isVisible());
        QVERIFY(w->isMaximized());
    }

    // Start-up cost: one icon of small sizes for every window, set before any is
    // shown, and no OpenGL context made while nothing draws with OpenGL.
    void startupCost()
    {
        const QIcon icon = QApplication::windowIcon();
        // Seven square sizes up to 256, although the source picture is 1067 by 1067; no window has
        // to carry or scale the large one.
        QCOMPARE(icon.availableSizes(),
                 (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
        // Equal cache keys mean that the window shares the application's icon data and has no
        // second copy.
        QCOMPARE(MainWindow::instance()->windowIcon().cacheKey(), icon.cacheKey());
        QVERIFY(!QOpenGLContext::globalShareContext());
        QVERIFY(!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));
        QCOMPARE(QSurfaceFormat::defaultFormat().renderableType(), QSurfaceFormat::OpenGL);
    }

    // The pictures decoded before the first frame (the splash, the empty workspace's
    // logo) have unfiltered rows: decoding undoes no row filter
    // (tools/png-unfilter.py writes them so).
    void firstFramePicturesUnfiltered_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("splash") << QStringLiteral(":/TarvelGUI/splash.png");
        QTest::newRow("logo") << QStringLiteral(":/TarvelGUI/applogo.png");
    }
    void firstFramePicturesUnfiltered()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray png = file.readAll();
        QByteArray header, data;
        // A PNG starts with an 8-byte signature. Each chunk is a 4-byte length, a 4-byte kind, the
        // data and a 4-byte checksum, so 12 bytes plus the data length lead to the next one.
        for (int at = 8; at + 12 <= png.size();) {
            const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
            const QByteArray kind = png.mid(at + 4, 4);
            // The header gives the size and colour type. The data of all IDAT chunks is joined,
            // because together they form a single compressed stream.
            if (kind == "IHDR")
                header = png.mid(at + 8, int(length));
            else if (kind == "IDAT")
                data += png.mid(at + 8, int(length));
            at += 12 + int(length);
        }
        QCOMPARE(header.size(), 13);
        const int width = int(qFromBigEndian<quint32>(header.constData()));
        const int height = int(qFromBigEndian<quint32>(header.constData() + 4));
        QCOMPARE(int(header.at(8)), 8); // bits per channel
        // Colour type 6 is RGB with alpha, 4 channels; type 2 is RGB, 3 channels. For other types
        // the 0 fails the check that follows.
        const int channels = header.at(9) == 6 ? 4 : header.at(9) == 2 ? 3 : 0;
        QVERIFY(channels);
        // Each row starts with one byte naming its filter: 10 pixels with 4 channels take 41
        // bytes.
        const int stride = width * channels + 1;
        QByteArray sized(4, '\0');
        // qUncompress expects the unpacked size as 4 big-endian bytes ahead of the compressed
        // data, which a PNG does not have.
        qToBigEndian<quint32>(quint32(stride * height), sized.data());
        const QByteArray rows = qUncompress(sized + data);
        QCOMPARE(rows.size(), stride * height);
        // Filter byte 0 means that the row is stored as it is.
        for (int y = 0; y < height; ++y)
            QVERIFY2(rows.at(y * stride) == 0, qPrintable(QStringLiteral("row %1 is filtered").arg(y)));
        // Compares the size read by hand with the one Qt decodes, which confirms the parsing
        // above.
        QCOMPARE(QImage(path).size(), QSize(width, height));
    }

    // The style's standard icons are made once per kind and direction (a dock
    // widget's layout asks for its buttons' icons each time) and draw as the
    // style's own.
    void standardIconsMadeOnce()
    {
        QStyle* style = QApplication::style();
        QStyleOption option;
        option.direction = Qt::LeftToRight;
        const QIcon close = style->standardIcon(QStyle::SP_TitleBarCloseButton, &option);
        // Asked without an option, the style must answer with the left-to-right icon. Equal cache
        // keys show that it is the same icon and not an equal copy.
        QCOMPARE(style->standardIcon(QStyle::SP_TitleBarCloseButton).cacheKey(), close.cacheKey());
        QVERIFY(style->standardIcon(QStyle::SP_TitleBarNormalButton).cacheKey() != close.cacheKey());
        option.direction = Qt::RightToLeft;
        const QIcon back = style->standardIcon(QStyle::SP_ArrowBack, &option);
        // Right-to-left has its own entry; sharing one would show a back arrow that points the
        // wrong way.
        QVERIFY(back.cacheKey() != style->standardIcon(QStyle::SP_ArrowBack).cacheKey());

        // A fresh style of the same name gives the icons to compare with. The caller owns it,
        // hence the scoped pointer.
        QScopedPointer<QStyle> plain(QStyleFactory::create(style->objectName()));
        QVERIFY(plain);
        QCOMPARE(close.availableSizes(), plain->standardIcon(QStyle::SP_TitleBarCloseButton).availableSizes());
        QCOMPARE(close.pixmap(16).toImage(), plain->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16).toImage());
        QCOMPARE(back.pixmap(32).toImage(), plain->standardIcon(QStyle::SP_ArrowBack, &option).pixmap(32).toImage());
    }

    void statusTipsKeepTheMessage()
    {
        MainWindow* w = MainWindow::instance();
        QCOMPARE(w->statusBar()->currentMessage(), Shell::statusMessage());
        QStatusTipEvent empty{QString()};
        QStatusTipEvent tip{QStringLiteral("Quits the program")};
        QApplication::sendEvent(w, &empty); // hovering an item without a tip
        QCOMPARE(w->statusBar()->currentMessage(), Shell::statusMessage());
        QApplication::sendEvent(w, &tip);
        QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Quits the program"));
        // An empty tip after a real one must bring the standing message back; a plain QMainWindow
        // would leave the status bar empty.
        QApplication::sendEvent(w, &empty);
        QCOMPARE(w->statusBar()->currentMessage(), Shell::statusMessage());
    }

    void namedObjects()
    {
        Zef::AbstractComponent* c = MainWindowComponent::instance();
        MainWindow* w = MainWindow::instance();
        auto* file = qobject_cast<QMenu*>(c->fetchObject(QStringLiteral("MainWindowComponent.fileMenu")));
        auto* view = c->fetchMenu(QStringLiteral("MainWindowComponent.viewMenu"));
        QVERIFY(file && view);
        QCOMPARE(file, w->fileMenu());
        QCOMPARE(file->title(), QStringLiteral("&File"));
        QCOMPARE(view->title(), QStringLiteral("&View"));
        // Only the first two are compared, because menus merged from component descriptions may
        // follow them.
        QCOMPARE(texts(w->menuBar()->actions()).mid(0, 2), QStringList({"&File", "&View"}));

        QAction* quit = c->fetchAction(QStringLiteral("MainWindowComponent.fileQuit"));
        QVERIFY(quit);
        QCOMPARE(c->fetchObject(QStringLiteral("MainWindowComponent.fileQuit")), quit);
        QCOMPARE(quit->text(), QStringLiteral("&Quit"));
        QCOMPARE(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        QVERIFY(file->actions().contains(quit));

        auto* dock = qobject_cast<QDockWidget*>(c->fetchWidget(QStringLiteral("MainWindowComponent.bottomDockArea")));
        QVERIFY(dock);
        // The bottom dock holds tabs, so several widgets can share it.
        QVERIFY(qobject_cast<QTabWidget*>(dock->widget()));
        QCOMPARE(c->fetchObject(QStringLiteral("MainWindowComponent.bottomDockArea")), dock);

        // Others reach them through the framework by name.
        QString complete;
        // A static lookup that starts from the name alone and also hands back the complete name.
        QCOMPARE(Zef::AbstractComponent::findObject(QStringLiteral("MainWindowComponent.bottomDockArea"), complete),
                 dock);
        QCOMPARE(complete, QStringLiteral("MainWindowComponent.bottomDockArea"));
        Zef::MainWindowHost* host = Zef::MainWindowHost::host();
        QVERIFY(host);
        // The last argument, false, asks only for an existing menu; nothing may be created by the
        // lookup.
        QCOMPARE(host->menu(QStringLiteral("fileMenu"), QString(), false), file);
        QCOMPARE(host->menu(QStringLiteral("viewMenu"), QString(), false), view);
    }

    // The probe's description went through the real loader, host and data tag.
    void descriptionPlacesIntoWindow()
    {
        auto* probe = qobject_cast<ShellProbe*>(Zef::ComponentFactory::instance()->findComponent(QStringLiteral("ShellProbe")));
        QVERIFY(probe);
        MainWindow* w = MainWindow::instance();
        // The text comes from a data element in the probe's description, stored under its key.
        QCOMPARE(probe->componentGui().value(QStringLiteral("TextBoxColors")).toString(),
                 QStringLiteral("red, green, blue"));

        const QStringList file = texts(w->fileMenu()->actions());
        // Hello must stand directly before Quit: its index plus one is the index of Quit.
        QCOMPARE(file.indexOf(QStringLiteral("Hello")) + 1, file.indexOf(QStringLiteral("&Quit")));
        QMenu* probeMenu = w->menu(QStringLiteral("probeMenu"));
        QVERIFY(probeMenu);
        QCOMPARE(probeMenu->title(), QStringLiteral("&Probe"));
        // A menu can be found by its object name or by its title without the mnemonic sign.
        QCOMPARE(w->menu(QStringLiteral("Probe")), probeMenu);

        QCOMPARE(w->currentWorkspaceWidget(), probe->page.data());
        QVERIFY(w->bottomTabs()->indexOf(probe->output) >= 0);
        // Asks whether the dock would show inside the window, whatever the state of the window
        // itself.
        QVERIFY(w->bottomDockArea()->isVisibleTo(w));
        // The panel and the output each have an entry in the View menu.
        const QStringList view = texts(w->viewMenu()->actions());
        QVERIFY2(view.contains(QStringLiteral("Probe Panel")), qPrintable(view.join(',')));
        QVERIFY(view.contains(QStringLiteral("Output")));
    }

    void workspaceSwitching()
    {
        MainWindow* w = MainWindow::instance();
        auto* tabs = w->findChild<QTabBar*>(QStringLiteral("workspaceTabs"));
        auto* switcher = w->findChild<QMenu*>(QStringLiteral("workspaceMenu"));
        QVERIFY(tabs && switcher);
        // The probe's page is already there, so all counts below are relative to this one.
        const int before = w->workspace()->count();
        auto* a = new QLabel(QStringLiteral("a"));
        auto* b = new QLabel(QStringLiteral("b"));
        w->addWorkspaceWidget(a, QStringLiteral("Alpha"));
        w->addWorkspaceWidget(b, QStringLiteral("Beta"));
        w->addWorkspaceWidget(b, QStringLiteral("Beta")); // once only
        QCOMPARE(w->workspace()->count(), before + 2);
        QCOMPARE(tabs->count(), before + 2);
        QVERIFY(tabs->isVisibleTo(w));

        // Created after the pages were added, so it holds only the switches made below.
        QSignalSpy spy(w, &MainWindow::workspaceWidgetActivated);
        w->setCurrentWorkspaceWidget(b);
        // The new pages are the last two tabs: count minus 2 is Alpha, count minus 1 is Beta.
        tabs->setCurrentIndex(tabs->count() - 2); // Alpha
        switcher->actions().last()->trigger();    // Beta
        // The window call, the tab bar and the menu each switch once. A switcher that signalled
        // again while being brought into line would raise the count.
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(0).at(0).value<QWidget*>(), b);
        QCOMPARE(spy.at(1).at(0).value<QWidget*>(), a);
        QCOMPARE(spy.at(2).at(0).value<QWidget*>(), b);
        QCOMPARE(tabs->currentIndex(), tabs->count() - 1);
        QVERIFY(switcher->actions().last()->isChecked());

        // A page deleted by its owner, and one taken out, leave the switchers.
        delete b;
        QCOMPARE(tabs->count(), before + 1);
        QCOMPARE(switcher->actions().size(), before + 1);
        // Beta was the current page, so deleting it makes another page current, and the last
        // signal must name that one.
        QCOMPARE(spy.last().at(0).value<QWidget*>(), w->currentWorkspaceWidget());
        w->removeWidget(a);
        QCOMPARE(tabs->count(), before);
        // A removed page has no parent any more; it belongs to the caller again, which is why the
        // test deletes it.
        QVERIFY(!a->parent());
        delete a;
        QCOMPARE(w->workspace()->count(), before);
    }

    void docks()
    {
        MainWindow* w = MainWindow::instance();
        auto* left = new QLabel(QStringLiteral("left"));
        auto* right = new QLabel(QStringLiteral("right"));
        auto* bottom = new QLabel(QStringLiteral("bottom"));
        QDockWidget* leftDock = w->addDockedWidget(left, QStringLiteral("Lefty"), QStringLiteral("left"));
        QDockWidget* rightDock = w->addDockedWidget(right, QStringLiteral("Righty"), QStringLiteral("right"));
        QVERIFY(leftDock && rightDock && leftDock != rightDock);
        QCOMPARE(w->dockWidgetArea(leftDock), Qt::LeftDockWidgetArea);
        QCOMPARE(w->dockWidgetArea(rightDock), Qt::RightDockWidgetArea);
        // Adding a widget a second time returns the dock it already has and does not make another.
        QCOMPARE(w->addDockedWidget(left, QStringLiteral("Lefty"), QStringLiteral("left")), leftDock);
        QVERIFY(w->viewMenu()->actions().contains(leftDock->toggleViewAction()));
        QVERIFY(w->viewMenu()->actions().contains(rightDock->toggleViewAction()));
        // The bottom area has one shared dock, so the widget becomes a tab in it and gets no dock
        // of its own.
        QCOMPARE(w->addDockedWidget(bottom, QStringLiteral("Bottom"), QStringLiteral("bottom")), w->bottomDockArea());
        QCOMPARE(w->bottomTabs()->tabText(w->bottomTabs()->indexOf(bottom)), QStringLiteral("Bottom"));

        // The test fails if this warning does not appear. The widget is still placed, on the left.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unknown dock area \"middle\"")));
        auto* odd = new QLabel;
        QDockWidget* oddDock = w->addDockedWidget(odd, QStringLiteral("Odd"), QStringLiteral("middle"));
        QCOMPARE(w->dockWidgetArea(oddDock), Qt::LeftDockWidgetArea);

        QPointer<QDockWidget> gone(rightDock);
        // Kept for comparison only; it goes with its dock and must not be used after that.
        QAction* toggle = rightDock->toggleViewAction();
        delete right;
        // The dock is removed by a deferred delete, which is not carried out until these events
        // are sent.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!gone);
        QVERIFY(!w->viewMenu()->actions().contains(toggle));

        w->removeWidget(left);
        w->removeWidget(bottom);
        w->removeWidget(odd);
        // All three are handed back without a parent, so the deletes below free each of them once.
        QVERIFY(!left->parent() && !bottom->parent() && !odd->parent());
        QCOMPARE(w->bottomTabs()->indexOf(bottom), -1);
        delete left;
        delete bottom;
        delete odd;
    }

    void menusByName()
    {
        MainWindow* w = MainWindow::instance();
        QCOMPARE(w->menu(QStringLiteral("MainWindowComponent.fileMenu")), w->fileMenu());
        QCOMPARE(w->menu(QStringLiteral("View")), w->viewMenu());
        // Giving a title is not enough; without the third argument a missing menu stays missing.
        QCOMPARE(w->menu(QStringLiteral("toolsMenu"), QStringLiteral("&Tools")), nullptr);
        QMenu* tools = w->menu(QStringLiteral("toolsMenu"), QStringLiteral("&Tools"), true);
        QVERIFY(tools);
        // With creation allowed, a second request still finds the first menu.
        QCOMPARE(w->menu(QStringLiteral("toolsMenu"), QStringLiteral("&Tools"), true), tools);
        QCOMPARE(texts(w->menuBar()->actions()).last(), QStringLiteral("&Tools"));
        QToolBar* bar = w->toolBar(QStringLiteral("probeBar"), QStringLiteral("Probe"));
        QVERIFY(bar);
        QCOMPARE(w->toolBar(QStringLiteral("probeBar")), bar);
    }

    // The map for input-driving programs: the middle of every entry lies on its thing.
    void widgetMapPointsAtEachThing()
    {
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Map probe"));
        QMenu* menu = window.menuBar()->addMenu(QStringLiteral("&Graph"));
        menu->addAction(QStringLiteral("Open &Graph..."));
        menu->addSeparator();
        // The double ampersand stands for a literal one, so the map must give Save & Close.
        menu->addAction(QStringLiteral("Save && Close"))->setEnabled(false);
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        auto* button = new QPushButton(QStringLiteral("New &Graph"));
        auto* edit = new QLineEdit(QStringLiteral("typed"));
        edit->setObjectName(QStringLiteral("fileNameEdit"));
        auto* list = new QListWidget;
        list->setObjectName(QStringLiteral("lstXValues"));
        list->addItems({QStringLiteral("time"), QStringLiteral("va")});
        auto* tree = new QTreeWidget;
        tree->setObjectName(QStringLiteral("lstOutputExp"));
        auto* file = new QTreeWidgetItem(tree, {QStringLiteral("out.dat")});
        // Its parent is still folded, so this item has no place on the screen yet.
        new QTreeWidgetItem(file, {QStringLiteral("column")});
        for (QWidget* w : {static_cast<QWidget*>(button), static_cast<QWidget*>(edit), static_cast<QWidget*>(list),
                           static_cast<QWidget*>(tree)})
            layout->addWidget(w);
        window.setCentralWidget(central);
        window.resize(400, 500);
        window.show();
        // Positions on the screen can be relied on only once the window is really shown.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        list->item(1)->setSelected(true);

        QMap<QString, QJsonObject> found; // kind/owner/text -> entry
        for (const QJsonValue& v : Shell::widgetMap()) {
            const QJsonObject e = v.toObject();
            // The map also covers the program's other windows, so entries are picked by window
            // title.
            if (e.value("window").toString() == QLatin1String("Map probe"))
                found.insert(e.value("kind").toString() + '/' + e.value("owner").toString() + '/'
                                 + e.value("text").toString(),
                             e);
        }
        // Entries hold global coordinates; with x 10 and w 25 the middle is 10 + 12 = 22.
        const auto centre = [](const QJsonObject& e) {
            return QPoint(e.value("x").toInt() + e.value("w").toInt() / 2, e.value("y").toInt() + e.value("h").toInt() / 2);
        };
        QVERIFY(found.contains("window//Map probe"));
        const QJsonObject graph = found.value("action/menubar/Graph");
        QCOMPARE(window.menuBar()->actionAt(window.menuBar()->mapFromGlobal(centre(graph))), menu->menuAction());
        QCOMPARE(found.value("widget//New Graph").value("class").toString(), QString("QPushButton"));
        QCOMPARE(QApplication::widgetAt(centre(found.value("widget//New Graph"))), button);
        QCOMPARE(QApplication::widgetAt(centre(found.value("widget//typed"))), edit);
        QCOMPARE(found.value("widget//typed").value("name").toString(), QString("fileNameEdit"));
        const QJsonObject va = found.value("item/lstXValues/va");
        // itemAt works in viewport coordinates, not in those of the list, so the global point is
        // mapped through the viewport.
        QCOMPARE(list->itemAt(list->viewport()->mapFromGlobal(centre(va))), list->item(1));
        QVERIFY(va.value("selected").toBool());
        QVERIFY(!found.value("item/lstXValues/time").value("selected").toBool());
        QVERIFY(!found.contains("item/lstOutputExp/column")); // folded away
        tree->expandAll();
        bool child = false;
        // The map is a snapshot, so it has to be fetched again after the tree is unfolded.
        for (const QJsonValue& v : Shell::widgetMap())
            child = child || v.toObject().value("text").toString() == QLatin1String("column");
        QVERIFY(child);

        // An open menu: its entries without mnemonics, separators left out.
        menu->popup(window.mapToGlobal(QPoint(20, 40)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QStringList entries;
        for (const QJsonValue& v : Shell::widgetMap()) {
            const QJsonObject e = v.toObject();
            if (e.value("kind").toString() == QLatin1String("action") && e.value("owner").toString() == QLatin1String("Graph")) {
                entries << e.value("text").toString() + (e.value("enabled").toBool() ? "" : " (off)");
                // The middle of each entry must hit an action in the open menu.
                QVERIFY(menu->actionAt(menu->mapFromGlobal(centre(e))));
            }
        }
        QCOMPARE(entries, QStringList({"Open Graph...", "Save & Close (off)"}));
        menu->hide();
    }

    // Canvas items with a tool tip: plain text, their parent's, and a point that reaches
    // each one, also a wire whose middle is empty and a terminal drawn over its element.
    void widgetMapPointsAtCanvasItems()
    {
        QGraphicsScene scene(0, 0, 300, 200);
        auto* element = scene.addRect(20, 20, 60, 40);
        element->setToolTip(QStringLiteral("<b>R1</b> (<i>resistor</i>)"));
        auto* terminal = new QGraphicsRectItem(-5, -5, 10, 10, element);
        // The position is in the element's coordinates, so the terminal covers x 15 to 25 and y 35
        // to 45, across the element's left edge at x 20.
        terminal->setPos(20, 40);
        terminal->setToolTip(QStringLiteral("(p)"));
        QPainterPath rails; // two strokes, nothing between them
        // The strokes run at y 20 and y 180, so the middle of the bounding box, about (200, 100),
        // hits nothing.
        rails.moveTo(150, 20);
        rails.lineTo(250, 20);
        rails.moveTo(150, 180);
        rails.lineTo(250, 180);
        auto* wire = scene.addPath(rails, QPen(Qt::black, 6));
        wire->setToolTip(QStringLiteral("out"));
        // Held by an item that draws nothing, as the canvas holds its items: no owner.
        auto* holder = new QGraphicsRectItem;
        holder->setFlag(QGraphicsItem::ItemHasNoContents);
        scene.addItem(holder);
        wire->setParentItem(holder);
        scene.addRect(100, 100, 20, 20); // no tool tip: not listed
        QWidget window;
        window.setWindowTitle(QStringLiteral("Canvas probe"));
        auto* view = new QGraphicsView(&scene, &window);
        view->setObjectName(QStringLiteral("circuitEditor"));
        view->resize(360, 260);
        window.resize(360, 260);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QMap<QString, QJsonObject> found;
        for (const QJsonValue& v : Shell::widgetMap()) {
            const QJsonObject e = v.toObject();
            if (e.value("kind").toString() == QLatin1String("graphic") && e.value("window").toString() == "Canvas probe")
                found.insert(e.value("text").toString(), e);
        }
        // QMap sorts its keys by character code: the bracket, then capitals, then small letters.
        // The items list below follows the same order.
        QCOMPARE(found.keys(), QStringList({"(p)", "R1 (resistor)", "out"}));
        QCOMPARE(found.value("(p)").value("owner").toString(), QString("R1 (resistor)"));
        // The holder draws nothing and is passed over, so the name of the view stands as the
        // owner.
        QCOMPARE(found.value("out").value("owner").toString(), QString("circuitEditor"));
        const QList<QGraphicsItem*> items{terminal, element, wire};
        for (int i = 0; i < items.size(); ++i) {
            const QJsonObject e = found.value(found.keys().at(i));
            // px and py give a point on the item itself, apart from the box in x, y, w and h.
            QVERIFY2(e.contains("px"), qPrintable(found.keys().at(i)));
            const QPoint at = view->viewport()->mapFromGlobal(QPoint(e.value("px").toInt(), e.value("py").toInt()));
            // itemAt returns the topmost item, so the element's point must also avoid the terminal
            // drawn over it.
            QCOMPARE(view->itemAt(at), items.at(i));
        }
    }

    // Last: Ctrl+Q ends the event loop (and the components with it).
    void quitEndsTheProgram()
    {
        MainWindow* w = MainWindow::instance();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The key is sent from inside the event loop, because a quit before exec has started would
        // have no loop to end.
        QTimer::singleShot(0, w, [w] { QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier); });
        // Ends the test if the key does nothing; code 7 tells this way out from a normal quit with
        // 0.
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(7); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    // Clears the root, which points into the temporary folder that goes with this object.
    void cleanupTestCase() { Zef::Application::setApplicationRoot(QString()); }
};

int main(int argc, char** argv)
{
    // Comes before the application object, since some application attributes take effect only if
    // set by then; configure needs the finished object and so follows it.
    Shell::prepare();
    Zef::Application app(argc, argv);
    Shell::configure(app);
    TestShell tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_shell.moc"
