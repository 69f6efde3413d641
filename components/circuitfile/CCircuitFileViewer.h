#pragma once
// The workspace page showing the solver input file of the current circuit:
// "Generate CF" assembles and shows it (or its errors), "Save CF" writes it where
// the user chooses.
#include <QWidget>

class CCircuitFile;
class IProject;
class IProjectExt;
class QTextEdit;
class Ui_CCircuitFileViewer;

class CCircuitFileViewer : public QWidget
{
    Q_OBJECT

public:
    explicit CCircuitFileViewer(QWidget* parent = nullptr);
    ~CCircuitFileViewer() override;

    void setCircuitFile(CCircuitFile* file);
    CCircuitFile* circuitFile() const;
    void setProjectExt(IProjectExt* projectExt);
    IProjectExt* projectExt() const;
    void setProject(IProject* project);
    IProject* project() const;

    QTextEdit* textEdit() const;
    // Base name of a project file: no folder, nothing from its first dot on.
    static QString projectBaseName(const QString& projectFile);

public slots:
    void zoomIn();
    void zoomOut();

protected:
    void showEvent(QShowEvent* event) override;

protected slots:
    void on_cmdGenerateCF_clicked();
    void on_cmdSaveCF_clicked();

private:
    void showResult(const QString& text);
    void ensureFont() const;
    Ui_CCircuitFileViewer* ui;
    mutable bool m_fontSet = false;
    CCircuitFile* m_file = nullptr;
    IProjectExt* m_projectExt = nullptr;
    IProject* m_project = nullptr;
};
