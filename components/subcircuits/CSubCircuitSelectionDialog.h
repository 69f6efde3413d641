#pragma once
// Picks one subcircuit file of a folder from a list of names.
#include <QDialog>

class CSubCircuitSelectionDialogData;

class CSubCircuitSelectionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CSubCircuitSelectionDialog(QWidget* parent = nullptr);
    ~CSubCircuitSelectionDialog() override;

    // Lists the folder's *.subckt files (any case), sorted by name.
    void setParentDirectory(const QString& dir);
    QString parentDirectory() const;
    // The path of the file chosen by the last acceptance; empty before.
    QString fileName() const;

    // A file's name less a final ".subckt" of any case.
    static QString displayName(const QString& fileName);

protected slots:
    void accept() override;

private:
    void updateOkButton();
    CSubCircuitSelectionDialogData* d;
};
