/*
 * Fills a list with the subcircuit files of one folder and hands back the path of the one
 * accepted. Each row shows a shortened name but carries its full path, and accepting copies that
 * path into the result. The OK button follows the list's current row, so it has to be updated both
 * when that row changes and when the list is refilled.
 */
#include "CSubCircuitSelectionDialog.h"

#include "ui_CSubCircuitSelectionDialog.h"

#include <QDir>
#include <QPushButton>
#include <QStandardItemModel>

namespace
{
const QString Suffix = QStringLiteral(".subckt");
}

class CSubCircuitSelectionDialogData
{
public:
    Ui_CSubCircuitSelectionDialog ui;
    QString parentDirectory;
    QString fileName;
    QStandardItemModel model;
};

CSubCircuitSelectionDialog::CSubCircuitSelectionDialog(QWidget* parent)
    : QDialog(parent), d(new CSubCircuitSelectionDialogData)
{
    d->ui.setupUi(this);
    d->ui.filesList->setModel(&d->model);
    connect(d->ui.filesList, &QAbstractItemView::doubleClicked, this, &CSubCircuitSelectionDialog::accept);
    // The view gets a selection model with its model, so this connection has to come after
    // setModel.
    connect(d->ui.filesList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CSubCircuitSelectionDialog::updateOkButton);
    updateOkButton();
}

CSubCircuitSelectionDialog::~CSubCircuitSelectionDialog()
{
    // The view lets go of the model before the model goes.
    d->ui.filesList->setModel(nullptr);
    delete d;
}

QString CSubCircuitSelectionDialog::displayName(const QString& fileName)
{
    // The cut ignores case, so "Amp.SUBCKT" is shown as "Amp".
    return fileName.endsWith(Suffix, Qt::CaseInsensitive) ? fileName.left(fileName.size() - Suffix.size())
                                                          : fileName;
}

void CSubCircuitSelectionDialog::setParentDirectory(const QString& dir)
{
    d->parentDirectory = dir;
    const QDir folder(dir);
    const QStringList names = folder.entryList(QStringList() << QStringLiteral("*") + Suffix,
                                               QDir::Files, QDir::Name | QDir::IgnoreCase);
    d->model.clear();
    for (const QString& name : names) {
        auto* item = new QStandardItem(displayName(name));
        // The row knows its file: the shown name need not name it back.
        item->setData(folder.filePath(name), Qt::UserRole);
        d->model.appendRow(item);
    }
    // Clearing the model drops the current row without a currentChanged signal, so the button is
    // updated by hand.
    updateOkButton();
}

QString CSubCircuitSelectionDialog::parentDirectory() const
{
    return d->parentDirectory;
}

QString CSubCircuitSelectionDialog::fileName() const
{
    return d->fileName;
}

void CSubCircuitSelectionDialog::updateOkButton()
{
    if (QPushButton* ok = d->ui.buttonBox->button(QDialogButtonBox::Ok))
        ok->setEnabled(d->ui.filesList->currentIndex().isValid());
}

void CSubCircuitSelectionDialog::accept()
{
    const QModelIndex current = d->ui.filesList->currentIndex();
    // A double click arrives here without passing the OK button, so the current row is tested
    // again.
    if (!current.isValid())
        return;
    d->fileName = current.data(Qt::UserRole).toString();
    QDialog::accept();
}
