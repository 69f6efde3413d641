#pragma once
// Lists the projects published on a publish server and removes them.
#include <QDialog>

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

private slots:
    void on_cmdFetch_clicked();
    void on_txtPublishServer_textChanged(const QString&);
    void on_cmdDelete_clicked();
    void on_cmdDone_clicked();

private:
    // Runs the call to its end holding back user input; false (with the box) when it failed.
    bool run(WebServiceCall& call);

    Ui::PublishedProjectsDialog* m_ui;
    QString m_key;
};
