#pragma once
// Chooses the symbol's picture from a PNG file and its placement in the symbol box.
#include <QDialog>
#include <QPixmap>

class Ui_CSubCircuitPixmapDialog;

class CSubCircuitPixmapDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CSubCircuitPixmapDialog(QWidget* parent = nullptr);
    ~CSubCircuitPixmapDialog() override;

    // Shows the picture in the preview; the file field stays.
    void setPixmap(const QPixmap& pixmap);
    // The picture of the file named in the field; null when empty or unreadable.
    QPixmap pixmap() const;
    QString fileName() const;

    void setAlignCenter(bool on);
    bool isAlignCenter() const;
    void setAlignZoomFit(bool on);
    bool isAlignZoomFit() const;

public slots:
    void on_cmdSelectImageFile_clicked();

private:
    Ui_CSubCircuitPixmapDialog* ui;
};
