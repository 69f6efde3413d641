#pragma once
// The graph system's face towards the framework: owns the graph system widget,
// hands out the widget, the graph workspace and the recent graphs menu by name,
// and opens circuit files by hand (file dialog, recent graphs menu).
#include <IAboutData.h>
#include <Zef/AbstractComponent.h>

class CGraphSystemComponentData;
class CGraphSystemWidget;
class QMenu;

class CGraphSystemComponent : public Zef::AbstractComponent, virtual public IAboutData
{
    Q_OBJECT
    Q_INTERFACES(IAboutData)

public:
    static Zef::AbstractComponent* CreateInstance();
    static CGraphSystemComponent* instance();
    ~CGraphSystemComponent() override;

    CGraphSystemWidget* graphSystemWidget() const;
    QMenu* recentGraphsMenu() const;
    // Where the recent graphs menu looks for circuit files: the run directory of
    // the loaded solver runner (its "CircuitFilePath"), else the installation's
    // folder Output.
    static QString runDirectory();
    // A new graph system widget for "graphSystemWidget", owned by the caller.
    QWidget* fetchNewWidget(const QString& completeName) const;

    // Zef::AbstractComponent
    QObject* fetchObject(const QString& completeName) const override;
    QWidget* fetchWidget(const QString& completeName) const override;
    QAction* fetchAction(const QString& completeName) const override;
    void addChildWidget(QWidget* parent, QWidget* child, const QString& hint) override;
    void initializeComponent() override;
    void creationAnnounced() override;
    void finalizeComponent() override;

    // IContainer
    QObject* containerObject() override { return this; }
    // IAboutData
    QString productName() const override;
    QString organization() const override;
    QImage programLogo() const override;
    QString version() const override;
    QString shortDescription() const override;
    QString homepage() const override;
    QString bugAddress() const override;
    QList<Zef::AboutPerson> authors() const override;
    QList<Zef::AboutPerson> credits() const override;
    QString license() const override;
    QString copyrightStatement() const override;

public slots:
    void openGraph();
    void recentGraphsMenuAboutToShow();
    void recentGraphActionTriggered();
    void on_workspaceWidgetActivated(QWidget* widget);
    // Enables the Graph menu's entries that can work now: the captures while there is
    // a graph to capture, the arranging while there are graph windows.
    void updateGraphActions();

protected:
    CGraphSystemComponent();

private:
    // At the first showing of the graphs page, narrows the docks around it to a fair share.
    void makeRoomForGraphs();
    CGraphSystemComponentData* d;
};
