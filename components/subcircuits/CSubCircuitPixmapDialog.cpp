/*
 * Lets the user pick a PNG file and a placement for the symbol's picture. The file field is the
 * state that counts: a chosen file is read once to check it and fill the preview, and pixmap()
 * reads it from disk again when asked.
 */
#include "CSubCircuitPixmapDialog.h"

#include "ui_CSubCircuitPixmapDialog.h"

#include <Zef/Prompts.h>
#include <Zef/RegularFile.h>

#include <QDir>
#include <QFileInfo>

CSubCircuitPixmapDialog::CSubCircuitPixmapDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui_CSubCircuitPixmapDialog)
{
    ui->setupUi(this);
}

CSubCircuitPixmapDialog::~CSubCircuitPixmapDialog()
{
    // The form object just holds pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

void CSubCircuitPixmapDialog::setPixmap(const QPixmap& pixmap)
{
    // scaled() without an aspect mode stretches to exactly 100 by 100, so a 200 by 50 picture
    // looks square in the preview.
    if (pixmap.isNull())
        ui->lblPreview->clear();
    else
        ui->lblPreview->setPixmap(pixmap.scaled(100, 100));
}

QPixmap CSubCircuitPixmapDialog::pixmap() const
{
    const QString path = fileName();
    QString problem;
    // The reader's reason is dropped here; a caller sees no more than a null pixmap.
    return path.isEmpty() ? QPixmap() : QPixmap::fromImage(Zef::RegularFile::readPicture(path, &problem));
}

QString CSubCircuitPixmapDialog::fileName() const
{
    return ui->txtFileName->text();
}

void CSubCircuitPixmapDialog::setAlignCenter(bool on)
{
    ui->rbAlignCenter->setChecked(on);
}

bool CSubCircuitPixmapDialog::isAlignCenter() const
{
    return ui->rbAlignCenter->isChecked();
}

void CSubCircuitPixmapDialog::setAlignZoomFit(bool on)
{
    ui->rbZoomFit->setChecked(on);
}

bool CSubCircuitPixmapDialog::isAlignZoomFit() const
{
    return ui->rbZoomFit->isChecked();
}

void CSubCircuitPixmapDialog::on_cmdSelectImageFile_clicked()
{
    const QString path = Zef::Prompts::getOpenFileName(this, tr("Select Image for Sub-Circuit"), QDir::homePath(),
                                                       tr("Images (*.png)"));
    if (path.isEmpty())
        return;
    // Through the opener: a pipe or a device named like a picture is refused unread.
    QString problem;
    const QImage picture = Zef::RegularFile::readPicture(path, &problem);
    if (picture.isNull()) {
        Zef::Prompts::warning(this, tr("Picture Not Read"), tr("Cannot read the picture \"%1\": %2.").arg(path, problem));
        return;
    }
    // Reached after a successful read, so a failed choice leaves the former path and preview
    // together.
    ui->txtFileName->setText(path);
    setPixmap(QPixmap::fromImage(picture));
}
