/*
 * Lists the projects published on a server and deletes the selected one. Fetch and delete each
 * build a web service call on the stack and give it to run(), which blocks until the call ends
 * while Cancel stays usable. The list is tied to the server it was fetched from: editing the
 * address empties it, and a successful fetch enables it again.
 */
#include "PublishedProjectsDialog.h"
#include "PublishPackage.h"
#include "WaitForCall.h"
#include "ui_PublishedProjectsDialog.h"

#include <Zef/Prompts.h>

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>


PublishedProjectsDialog::PublishedProjectsDialog(QWidget* parent, const QString& publishServer)
    : QDialog(parent)
    , m_ui(new Ui::PublishedProjectsDialog)
{
    m_ui->setupUi(this);
    m_ui->txtPublishServer->setText(publishServer);
    m_ui->lstProjects->setEnabled(false);
    m_ui->cmdDelete->setEnabled(false);
    // Context menu events of a list arrive at its viewport, so the filter sits there. Their
    // positions are then in the coordinates that itemAt() expects.
    m_ui->lstProjects->viewport()->installEventFilter(this);
    m_key = PublishPackage::readKey(PublishPackage::keyFilePath()).key;
}

PublishedProjectsDialog::~PublishedProjectsDialog() { delete m_ui; }

// Returns true when the call ended without an error. A cancelled call returns false without a
// message, as the user asked for it.
bool PublishedProjectsDialog::run(WebServiceCall& call)
{
    // The call is a local variable of the caller, so it must not delete itself when it finishes.
    call.setAutoDelete(false);
    call.setUrl(QUrl(m_ui->txtPublishServer->text()));
    const QList<QWidget*> controls {m_ui->txtPublishServer, m_ui->cmdFetch, m_ui->lstProjects, m_ui->cmdDelete,
                                    m_ui->cmdDone};
    QList<QWidget*> held;
    for (QWidget* control : controls) {
        // Only controls that were enabled are held and later released. After a failed first fetch
        // the list and the Delete button thus stay disabled, as they were before.
        if (control->isEnabled()) {
            control->setEnabled(false);
            held << control;
        }
    }
    m_ui->cmdCancel->setEnabled(true);
    m_ui->cmdCancel->setFocus();
    // m_call is handed over so that on_cmdCancel_clicked() can reach the call during the wait.
    waitForCall(call, &m_call);
    m_ui->cmdCancel->setEnabled(false);
    for (QWidget* control : held)
        control->setEnabled(true);
    if (!call.hasError())
        return true;
    if (!call.isCancelled())
        Zef::Prompts::information(this, tr("Error"), call.errorString());
    return false;
}

void PublishedProjectsDialog::on_cmdCancel_clicked()
{
    if (m_call)
        m_call->cancel();
}

// Stops a call in flight before closing, so that run() does not go on waiting for the server
// behind a closed dialog.
void PublishedProjectsDialog::reject()
{
    on_cmdCancel_clicked();
    QDialog::reject();
}

void PublishedProjectsDialog::on_cmdFetch_clicked()
{
    m_ui->lstProjects->clear();
    WebServiceCall call;
    call.setMethodName(QStringLiteral("projects"));
    if (!run(call))
        return;
    // only texts: an entry that is an object, a list or null names nothing to delete
    for (const QVariant& name : call.result().value(QStringLiteral("projects")).toList())
        if (name.type() == QVariant::String && !name.toString().isEmpty())
            m_ui->lstProjects->addItem(name.toString());
    m_ui->lstProjects->setEnabled(true);
    m_ui->cmdDelete->setEnabled(true);
}

// The names belong to the previous address. If they stayed, Delete would send one of them to a
// different server.
void PublishedProjectsDialog::on_txtPublishServer_textChanged(const QString&)
{
    m_ui->lstProjects->clear();
    m_ui->lstProjects->setEnabled(false);
    m_ui->cmdDelete->setEnabled(false);
}

void PublishedProjectsDialog::on_cmdDelete_clicked() { deleteSelectedProject(); }

void PublishedProjectsDialog::on_cmdDone_clicked() { accept(); }

void PublishedProjectsDialog::deleteSelectedProject()
{
    // There may be no current item, for instance when a fetch returned no projects.
    QListWidgetItem* item = m_ui->lstProjects->currentItem();
    if (!item)
        return;
    WebServiceCall call;
    call.setMethodName(QStringLiteral("removeProject"));
    call.setType(WebServiceCall::POST);
    call.addParameter(QStringLiteral("projectName"), item->text());
    call.addParameter(QStringLiteral("key"), m_key);
    // the list is disabled during the call, so the item is still the one asked for
    if (run(call))
        delete item;
}

void PublishedProjectsDialog::lstProjectsContextMenuEvent(QContextMenuEvent* event)
{
    QListWidgetItem* item = m_ui->lstProjects->itemAt(event->pos());
    if (!item)
        return;
    // Deleting works on the current item, so the item under the pointer has to become current
    // first.
    m_ui->lstProjects->setCurrentItem(item);
    QMenu menu(this);
    QAction* remove = menu.addAction(tr("Delete"));
    if (Zef::Prompts::execMenu(&menu, QCursor::pos()) == remove)
        deleteSelectedProject();
}

bool PublishedProjectsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_ui->lstProjects || watched == m_ui->lstProjects->viewport())
        && event->type() == QEvent::ContextMenu) {
        lstProjectsContextMenuEvent(static_cast<QContextMenuEvent*>(event));
        // The event has been handled, so the list must not process it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
