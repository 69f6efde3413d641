#include "CSubCircuitPixmapDialog.h"

#include "ui_CSubCircuitPixmapDialog.h"

#include <Zef/Prompts.h>

#include <QDir>
#include <QFileInfo>

CSubCircuitPixmapDialog::CSubCircuitPixmapDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui_CSubCircuitPixmapDialog)
{
    ui->setupUi(this);
}

CSubCircuitPixmapDialog::~CSubCircuitPixmapDialog()
{
    delete ui;
}

void CSubCircuitPixmapDialog::setPixmap(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        ui->lblPreview->clear();
    else
        ui->lblPreview->setPixmap(pixmap.scaled(100, 100));
}

QPixmap CSubCircuitPixmapDialog::pixmap() const
{
    const QString path = fileName();
    return path.isEmpty() ? QPixmap() : QPixmap(path);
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
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    ui->txtFileName->setText(path);
    setPixmap(QPixmap(path));
}
