#pragma once
// The application server's component for the element library: its categories, the
// elements of each, an element's entry text, symbol picture and hotspot. The library
// is read once, when every component has been created; symbols are asked for lazily.
#include <IAboutData.h>
#include <Zef/AbstractComponent.h>

#include <QPixmap>
#include <QPointF>
#include <QStringList>

class ElementDescDictWSComponentData;

class ElementDescDictWSComponent : public Zef::AbstractComponent, virtual public IAboutData
{
    Q_OBJECT
    Q_INTERFACES(IAboutData)

public:
    static Zef::AbstractComponent* CreateInstance();
    static ElementDescDictWSComponent* instance();
    ~ElementDescDictWSComponent() override;

    Q_INVOKABLE QStringList elementDescCategories() const;
    Q_INVOKABLE QStringList elementDescList(const QString& category) const;
    Q_INVOKABLE QString elementDescInfo(const QString& elementName) const;
    Q_INVOKABLE QPixmap elementDescSymbol(const QString& elementName) const;
    Q_INVOKABLE QPointF elementHotspot(const QString& elementName) const;

    // Zef::AbstractComponent
    QObject* fetchObject(const QString& completeName) const override;
    QWidget* fetchWidget(const QString& completeName) const override;
    void creationAnnounced() override;
    void initializeComponent() override;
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

protected:
    ElementDescDictWSComponent();

private:
    void readLibrary();
    ElementDescDictWSComponentData* d;
};
