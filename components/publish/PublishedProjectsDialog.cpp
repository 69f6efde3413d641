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
    m_ui->lstProjects->viewport()->installEventFilter(this);
    m_key = PublishPackage::readKey(PublishPackage::keyFilePath()).key;
}

PublishedProjectsDialog::~PublishedProjectsDialog() { delete m_ui; }

bool PublishedProjectsDialog::run(WebServiceCall& call)
{
    call.setAutoDelete(false);
    call.setUrl(QUrl(m_ui->txtPublishServer->text()));
    waitForCall(call);
    if (!call.hasError())
        return true;
    Zef::Prompts::information(this, tr("Error"), call.errorString());
    return false;
}

void PublishedProjectsDialog::on_cmdFetch_clicked()
{
    m_ui->lstProjects->clear();
    WebServiceCall call;
    call.setMethodName(QStringLiteral("projects"));
    if (!run(call))
        return;
    for (const QVariant& name : call.result().value(QStringLiteral("projects")).toList())
        m_ui->lstProjects->addItem(name.toString());
    m_ui->lstProjects->setEnabled(true);
    m_ui->cmdDelete->setEnabled(true);
}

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
    QListWidgetItem* item = m_ui->lstProjects->currentItem();
    if (!item)
        return;
    WebServiceCall call;
    call.setMethodName(QStringLiteral("removeProject"));
    call.setType(WebServiceCall::POST);
    call.addParameter(QStringLiteral("projectName"), item->text());
    call.addParameter(QStringLiteral("key"), m_key);
    // input is held back during the call, so the item is still the one asked for
    if (run(call))
        delete item;
}

void PublishedProjectsDialog::lstProjectsContextMenuEvent(QContextMenuEvent* event)
{
    QListWidgetItem* item = m_ui->lstProjects->itemAt(event->pos());
    if (!item)
        return;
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
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
