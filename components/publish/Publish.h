#pragma once
// The publishing component: File > Publish runs the Publish Wizard on the current circuit.
#include <Zef/AbstractComponent.h>

class Publish : public Zef::AbstractComponent
{
    Q_OBJECT
    // The publish server the output page offers first; set by the GUI description.
    Q_PROPERTY(QString WebServiceEndpoint READ webServiceEndpoint WRITE setWebServiceEndpoint)

public:
    static Zef::AbstractComponent* CreateInstance();
    static Publish* instance();

    QString webServiceEndpoint() const { return m_endpoint; }
    void setWebServiceEndpoint(const QString& endpoint) { m_endpoint = endpoint; }

    // Zef::AbstractComponent
    QObject* fetchObject(const QString& completeName) const override;
    QWidget* fetchWidget(const QString& completeName) const override;
    void initializeComponent() override;
    void creationAnnounced() override;

public slots:
    void publish();
    void viewPublishedProjects();

protected:
    Publish() = default;

private:
    QString m_endpoint;
};
