/*
 * Shows the assembled solver input, or the errors that came up instead, and saves it to a chosen
 * file. Both buttons work through one circuit file object: they set its model folders, let it
 * assemble or save, and showResult then reads the errors left in it. setCircuitFile must come
 * first, since the buttons do nothing without a file; the project and its extension may stay null.
 * The viewer owns none of these objects.
 */
#include "CCircuitFileViewer.h"
#include "CCircuitFile.h"
#include "CCircuitFileIOComponent.h"
#include "CCircuitFileSyntaxHighlighter.h"
#include "CCircuitFileViewerForm.h"
#include "CircuitRunSupport.h"

#include <IProject.h>
#include <Zef/Prompts.h>

CCircuitFileViewer::CCircuitFileViewer(QWidget* parent) : QWidget(parent), ui(new Ui_CCircuitFileViewer)
{
    ui->setupUi(this);
    // The highlighter's parent is the document, which deletes it, so no pointer is kept here.
    new CCircuitFileSyntaxHighlighter(ui->textEdit->document());
}

// The fixed-pitch font is set when the text is first shown or used: setting it lays
// the document out and loads the font's face, which start-up does not need (the page
// is not the first one shown).
void CCircuitFileViewer::ensureFont() const
{
    if (m_fontSet)
        return;
    m_fontSet = true;
    QFont font(QStringLiteral("Courier"), 10);
    font.setStyleHint(QFont::TypeWriter);
    ui->textEdit->setFont(font);
}

void CCircuitFileViewer::showEvent(QShowEvent* event)
{
    ensureFont();
    QWidget::showEvent(event);
}

// The widgets are children of this page and go with it; only the struct holding their pointers is
// deleted here.
CCircuitFileViewer::~CCircuitFileViewer() { delete ui; }

void CCircuitFileViewer::setCircuitFile(CCircuitFile* file) { m_file = file; }
CCircuitFile* CCircuitFileViewer::circuitFile() const { return m_file; }
void CCircuitFileViewer::setProjectExt(IProjectExt* projectExt) { m_projectExt = projectExt; }
IProjectExt* CCircuitFileViewer::projectExt() const { return m_projectExt; }
void CCircuitFileViewer::setProject(IProject* project) { m_project = project; }
IProject* CCircuitFileViewer::project() const { return m_project; }
QTextEdit* CCircuitFileViewer::textEdit() const
{
    ensureFont();
    return ui->textEdit;
}

QString CCircuitFileViewer::projectBaseName(const QString& projectFile)
{
    return CircuitRunSupport::projectBaseName(projectFile);
}

// Going through textEdit() sets the base font first; otherwise the first show would put an already
// zoomed text back to size 10.
void CCircuitFileViewer::zoomIn() { textEdit()->zoomIn(1); }

void CCircuitFileViewer::zoomOut() { textEdit()->zoomOut(1); }

void CCircuitFileViewer::on_cmdGenerateCF_clicked()
{
    if (!m_file || !m_file->circuit())
        return;
    const QString groundError = CircuitRunSupport::groundError(m_file->circuit());
    if (!groundError.isEmpty()) {
        Zef::Prompts::critical(this, QStringLiteral("Invalid circuit"), groundError);
        return;
    }
    // Set on every click, because the list depends on the project file current at that moment.
    m_file->setModelFolders(CircuitRunSupport::modelFolders(m_projectExt));
    const QString text = m_file->circuitFileContents();
    showResult(text);
}

void CCircuitFileViewer::showResult(const QString& text)
{
    ensureFont();
    // Errors win over the text, so this must run after the assembly or save whose errors it
    // reports.
    const QStringList errors = m_file->errors();
    if (errors.isEmpty()) {
        ui->textEdit->setPlainText(text);
        return;
    }
    // one paragraph per error, as plain text
    ui->textEdit->setPlainText(errors.join(QLatin1Char('\n')));
}

void CCircuitFileViewer::on_cmdSaveCF_clicked()
{
    if (!m_file)
        return;
    if ((m_project && m_project->isModified()) || ui->textEdit->document()->isEmpty())
        on_cmdGenerateCF_clicked();

    QString proposed = QStringLiteral("circuit.in");
    if (m_projectExt) {
        // A project file "amp.v2.prj" proposes "amp.in"; without a project file name "circuit.in"
        // stays.
        const QString base = projectBaseName(m_projectExt->currentProjectFileName());
        if (!base.isEmpty())
            proposed = base + QStringLiteral(".in");
    }
    CCircuitFileIOComponent* component = CCircuitFileIOComponent::instance();
    const QString dir = (component ? component->circuitFilePath() : QStringLiteral(".")) + QLatin1Char('/') + proposed;
    QString fileName = Zef::Prompts::getSaveFileName(this, QStringLiteral("Save Tarvel Circuit File"), dir,
                                                     QStringLiteral("*.in"));
    if (fileName.isEmpty())
        return;
    // The test is case-sensitive: "out.IN" becomes "out.IN.in".
    if (!fileName.endsWith(QLatin1String(".in")))
        fileName += QStringLiteral(".in");
    // The generation above may have been skipped, so the folders are set here as well.
    m_file->setModelFolders(CircuitRunSupport::modelFolders(m_projectExt));
    // a refused assembly or a failed write leaves the chosen file as it was and
    // shows why in place of the text
    if (!m_file->saveCircuitFile(fileName))
        showResult(QString());
}
