#pragma once
// Lists the projects published on a publish server and removes them.
#include <QDialog>
#include <QPointer>

class QContextMenuEvent;
class WebServiceCall;
namespace Ui { class PublishedProjectsDialog; }

class PublishedProjectsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PublishedProjectsDialog(QWidget* parent = nullptr, const QString& publishServer = QString());
    ~PublishedProjectsDialog() override;

    void deleteSelectedProject();
    void lstProjectsContextMenuEvent(QContextMenuEvent* event);
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // Escape and a close request also cancel the call waited for.
    void reject() override;

private slots:
    void on_cmdFetch_clicked();
    void on_txtPublishServer_textChanged(const QString&);
    void on_cmdDelete_clicked();
    void on_cmdDone_clicked();
    void on_cmdCancel_clicked();

private:
    // Runs the call to its end with the controls but Cancel disabled; false when it
    // failed (with the box) or was cancelled.
    bool run(WebServiceCall& call);

    Ui::PublishedProjectsDialog* m_ui;
    QString m_key;
    QPointer<WebServiceCall> m_call; // the call waited for
};
