#pragma once
// The element explorer's component: owns the one explorer, hands it the dictionary,
// the symbol loader and the snapshot reader once every component exists, and
// exposes it as the widget "elementExplorer".
#include <IAboutData.h>
#include <Zef/AbstractComponent.h>

class CElementExplorer;
class CElementExplorerComponentData;

class CElementExplorerComponent : public Zef::AbstractComponent, virtual public IAboutData
{
    Q_OBJECT
    Q_INTERFACES(IAboutData)

public:
    static Zef::AbstractComponent* CreateInstance();
    static CElementExplorerComponent* instance();
    ~CElementExplorerComponent() override;

    CElementExplorer* explorer() const;

    // Zef::AbstractComponent
    QObject* fetchObject(const QString& completeName) const override;
    QWidget* fetchWidget(const QString& completeName) const override;
    void creationAnnounced() override;
    void initializeComponent() override;
    void finalizeComponent() override;

    // IContainer
    QObject* containerObject() override;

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

protected:
    CElementExplorerComponent();

private:
    CElementExplorerComponentData* d;
};
