#pragma once
// The remote solver's component: offers File > Use Remote Solver, whose dialog runs
// the current circuit's solver input file on the web service's solver.
#include <Zef/AbstractComponent.h>

class RemoteSolver : public Zef::AbstractComponent
{
    Q_OBJECT
    // The web service the dialog offers first; set by the GUI description.
    Q_PROPERTY(QString WebServiceEndpoint READ webServiceEndpoint WRITE setWebServiceEndpoint)

public:
    static Zef::AbstractComponent* CreateInstance();
    static RemoteSolver* instance();

    QString webServiceEndpoint() const { return m_endpoint; }
    void setWebServiceEndpoint(const QString& endpoint) { m_endpoint = endpoint; }

    // Zef::AbstractComponent
    QObject* fetchObject(const QString& completeName) const override;
    QWidget* fetchWidget(const QString& completeName) const override;
    void initializeComponent() override;
    void creationAnnounced() override;

private slots:
    void useRemoteSolver();

protected:
    RemoteSolver() = default;

private:
    QString m_endpoint;
};
