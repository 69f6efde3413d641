/*
 * Builds a five-page wizard that collects the publish settings and then starts a run from its last
 * page. Pages find the wizard by walking up their parents and read each other's choices through
 * it: the summary and publish pages ask the editable variables page for its model, and the summary
 * also asks the output page for name and folder. The run is queued until the publish page is on
 * screen. Before export, element rows are swapped into the live circuit as global variables, and a
 * recorded list lets the swap be undone. Closing or rejecting during a run cancels it instead of
 * closing at once.
 */
#include "PublishWizard.h"
#include "WritableFolder.h"
#include "EditableVariables.h"
#include "PublishPackage.h"
#include "ui_PW_OutputPage.h"

#include <ICircuit.h>
#include <ICircuitSolver.h>
#include <IEditableProperties.h>
#include <IProject.h>
#include <Zef/Application.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace
{
// One title per page, in the order the constructor adds the pages. The side panel matches a title
// to a page by position, so a page added, removed or moved needs the same change here.
const QStringList StepTitles {QStringLiteral("Welcome"), QStringLiteral("Editable Variables"),
                              QStringLiteral("Output Config."), QStringLiteral("Summary"), QStringLiteral("Publish")};

// The page becomes the pane's parent and gets a new layout, so call this once per page and on one
// that has no layout yet.
QPlainTextEdit* makePane(QWidget* page)
{
    auto* pane = new QPlainTextEdit(page);
    pane->setFrameStyle(QFrame::NoFrame);
    pane->setReadOnly(true);
    pane->setFont(QFont(QStringLiteral("Monospace"), 12));
    pane->setWordWrapMode(QTextOption::WordWrap);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(pane);
    return pane;
}

} // namespace

// The pages are created without a parent and addPage() hands them to the wizard. Inside a page's
// constructor PublishWizard::of() therefore finds nothing, which is why the pages that need the
// wizard look it up later.
PublishWizard::PublishWizard(QWidget* parent, const QString& publishServer)
    : QWizard(parent)
{
    setWindowTitle(tr("Publish Wizard"));
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // An invalid QSize stands for "no screen known" and ends at the minimum size in sizeFor().
    setFixedSize(sizeFor(screen ? screen->geometry().size() : QSize()));

    // addPage() numbers pages from 0 in the order of the calls. showCurrentStep() relies on these
    // ids being equal to the label positions.
    addPage(new PW_WelcomePage);
    m_editVariablesPage = new PW_EditableVariablesPage;
    addPage(m_editVariablesPage);
    m_outputPage = new PW_OutputPage(nullptr, publishServer);
    addPage(m_outputPage);
    addPage(new PW_SummaryPage);
    m_publishPage = new PW_PublishPage;
    addPage(m_publishPage);

    auto* side = new QWidget;
    side->setObjectName(QStringLiteral("sidePanel"));
    side->setFixedWidth(150);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    for (const QString& title : pages()) {
        auto* label = new QLabel(title, side);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        m_steps << label;
        column->addWidget(label);
    }
    // The stretch takes the spare height, so the labels stay together at the top.
    column->addStretch(1);
    setSideWidget(side);
    connect(this, &QWizard::currentIdChanged, this, &PublishWizard::showCurrentStep);
    // No page is current yet, so the id is -1 and no label turns bold; this call sets the font
    // size. The signal connected above marks the step once the wizard starts.
    showCurrentStep(currentId());
}

// Climbs the whole parent chain because the wizard need not be the page's direct parent. Callers
// must handle null, which is what a page not yet added gets.
PublishWizard* PublishWizard::of(const QWidget* page)
{
    for (QObject* o = page->parent(); o; o = o->parent())
        if (auto* wizard = qobject_cast<PublishWizard*>(o))
            return wizard;
    return nullptr;
}

// Looks the solver up on each call instead of keeping a pointer, and gives null when there is no
// solver.
ICircuit* PublishWizard::currentCircuit()
{
    auto* solver = ZEF_FIND_FIRST(ICircuitSolver);
    return solver ? solver->circuit() : nullptr;
}

// Takes 55% of the width and 65% of the height, each with its own minimum. A 1920x1080 screen
// gives 1056x702. On 1024x768 the width of 563.2 is raised to 600, while the height of 499.2 is
// cut to 499. An invalid size of -1x-1 gives 600x450.
QSize PublishWizard::sizeFor(QSize screen)
{
    const double w = 0.55 * screen.width(), h = 0.65 * screen.height();
    return QSize(w < 600.0 ? 600 : int(w), h < 450.0 ? 450 : int(h));
}

QStringList PublishWizard::pages() const { return StepTitles; }

void PublishWizard::showCurrentStep(int id)
{
    for (int i = 0; i < m_steps.size(); ++i) {
        QFont font = m_steps[i]->font();
        font.setPixelSize(14);
        font.setBold(i == id);
        m_steps[i]->setFont(font);
    }
}

// A run in progress still uses the wizard and its pages, so the close is refused and turned into a
// cancel request.
void PublishWizard::closeEvent(QCloseEvent* event)
{
    if (m_publishPage->isRunning()) {
        event->ignore();
        m_publishPage->cancel();
        return;
    }
    QWizard::closeEvent(event);
}

void PublishWizard::reject()
{
    if (m_publishPage->isRunning())
        m_publishPage->cancel();
    else
        QWizard::reject();
}

// An empty server means the result exists only on this computer, so its folder is opened for the
// user.
void PublishWizard::accept()
{
    if (m_outputPage->publishServer().isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_outputPage->projectPath()));
    QDialog::accept();
}

PW_WelcomePage::PW_WelcomePage(QWidget* parent)
    : QWizardPage(parent)
{
    setTitle(tr("Welcome"));
    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("PW_WelcomePage"));
    form->setWindowTitle(tr("Form"));
    form->resize(400, 300);
    auto* browser = new QTextBrowser(form);
    browser->setObjectName(QStringLiteral("textBrowser"));
    browser->setFrameStyle(QFrame::NoFrame);
    const QStringList paragraphs {
        tr("Publishing helps you serve a TarvelGUI project for viewing in a mobile phone using the Tarvel Mobile App."),
        tr("Currently the Tarvel Mobile App has limited functionality. While users of the mobile app can view the "
           "circuit and examine properties of every element in it, they can only edit a few select properties. As a "
           "publisher you will have to choose such properties in this wizard."),
        tr("Published projects will contain current simulation results. Users can run the simulation again, directly "
           "from the mobile app, if they alter one or more properties.")};
    QString html;
    for (int i = 0; i < paragraphs.size(); ++i) {
        if (i)
            html += QStringLiteral("<p style=\"font-size:14pt;\"><br/></p>");
        // The texts are escaped before they enter the markup, so a translation holding "<" or "&"
        // shows as typed. Three paragraphs get two spacers, as the first has none before it.
        html += QStringLiteral("<p style=\"font-size:14pt;\">%1</p>").arg(paragraphs[i].toHtmlEscaped());
    }
    browser->setHtml(html);
    auto* grid = new QGridLayout(form);
    grid->addWidget(browser, 0, 0);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(form);
}

PW_OutputPage::PW_OutputPage(QWidget* parent, const QString& publishServer)
    : QWizardPage(parent)
    , m_ui(new Ui::PW_OutputPage)
{
    setTitle(tr("Output file & directory"));
    auto* form = new QWidget(this);
    m_ui->setupUi(form);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(form);
    m_ui->txtPublishServer->setText(publishServer);
    m_ui->txtOutputPath->setText(defaultOutputPath());
    m_ui->lblNameProblem->hide();

    connect(m_ui->txtPublishedProjectName, &QLineEdit::textEdited, this, &PW_OutputPage::recheck);
    connect(m_ui->txtOutputPath, &QLineEdit::textEdited, this, &PW_OutputPage::recheck);

    // baseName() stops at the first dot: "amp.v2.xyz" suggests "amp".
    if (auto* project = ZEF_FIND_FIRST(IProjectExt))
        m_ui->txtPublishedProjectName->setText(QFileInfo(project->currentProjectFileName()).baseName());
    // setText() does not emit textEdited, so the name filled in above has to be checked by hand.
    recheck();

    const PublishPackage::Key key = PublishPackage::readKey(PublishPackage::keyFilePath());
    // The key decides whether uploading is offered. Without one the server box is disabled, which
    // makes publishServer() empty even though the box may hold text. The note is hidden in one
    // case: a key that exists and is not exposed.
    const bool mayUpload = !key.key.isEmpty();
    if (mayUpload && key.exposed)
        m_ui->lblPublishServerNote->setText(tr("Other users may read your publish key file %1. Make it readable "
                                               "by you only (chmod 600).")
                                                .arg(PublishPackage::keyFilePath()));
    else if (!mayUpload && !key.problem.isEmpty())
        m_ui->lblPublishServerNote->setText(tr("%1 (%2), so the project cannot be uploaded; it is published into "
                                               "the output path only.")
                                                .arg(key.problem, PublishPackage::keyFilePath()));
    m_ui->lblPublishServerNote->setVisible(!mayUpload || key.exposed);
    m_ui->txtPublishServer->setEnabled(mayUpload);
}

PW_OutputPage::~PW_OutputPage() { delete m_ui; }

QString PW_OutputPage::projectName() const { return m_ui->txtPublishedProjectName->text(); }
QString PW_OutputPage::projectPath() const { return m_ui->txtOutputPath->text(); }

// isEnabledTo(this) looks at the box and its parents below this page. Plain isEnabled() would also
// be false while the wizard is held during a run, and the server would then seem to be missing
// just when it is needed.
QString PW_OutputPage::publishServer() const
{
    // (the wizard is disabled while it publishes)
    return m_ui->txtPublishServer->isEnabledTo(this) ? m_ui->txtPublishServer->text() : QString();
}

bool PW_OutputPage::isComplete() const { return !projectPath().isEmpty() && nameProblem(projectName()).isEmpty(); }

// The name becomes a folder and file name, so anything that would lead to another folder is
// refused: "a/b", "a\b", "." and "..". Tabs and line breaks count as control characters. The first
// problem found is the one reported.
QString PW_OutputPage::nameProblem(const QString& name)
{
    if (name.isEmpty())
        return tr("Enter a project name.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return tr("\"%1\" cannot name a folder.").arg(name);
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return tr("The project name cannot hold \"/\", \"\\\" or control characters.");
    return QString();
}

QString PW_OutputPage::defaultOutputPath()
{
    // Made by the run, not by the page.
    return WritableFolder::choose(Zef::Application::applicationRoot() + QStringLiteral("/PublishedProjects"), nullptr,
                                  WritableFolder::Make::Later);
}

void PW_OutputPage::recheck()
{
    // An empty name shows no message, so a cleared box does not greet the user with an error. Next
    // stays disabled all the same, because isComplete() calls nameProblem() itself.
    const QString problem = projectName().isEmpty() ? QString() : nameProblem(projectName());
    m_ui->lblNameProblem->setText(problem);
    m_ui->lblNameProblem->setVisible(!problem.isEmpty());
    emit completeChanged();
}

void PW_OutputPage::on_cmdSelectOutputPath_clicked()
{
    // Cancelling the prompt gives an empty path, and the folder chosen before is kept.
    const QString path = Zef::Prompts::getExistingDirectory(this, tr("Select output path"), projectPath());
    if (path.isEmpty())
        return;
    m_ui->txtOutputPath->setText(path);
    // A path set by code does not reach recheck() through textEdited, so the wizard is told here
    // to ask isComplete() again.
    emit completeChanged();
}

PW_SummaryPage::PW_SummaryPage(QWidget* parent)
    : QWizardPage(parent)
    , m_summary(makePane(this))
{
    setTitle(tr("Summary"));
    setSubTitle(tr("Please review your publish settings and click 'Next' to confirm & publish."));
}

// QWizard calls this each time the page is entered with Next, so the text is rebuilt from the
// current settings after the user has gone back and changed them.
void PW_SummaryPage::initializePage()
{
    PublishWizard* w = PublishWizard::of(this);
    if (!w)
        return;
    const QString path = w->outputPage()->projectPath(), name = w->outputPage()->projectName();
    QString text = QStringLiteral("This project will be published into the following folder \"%1\"\n\n").arg(path);
    text += QStringLiteral("A file called \"%1.ctrvproj\" will be created in the folder above and exported files "
                           "will be packed into that file\n\n")
                .arg(name);
    text += QStringLiteral("The following variables and its default values will be (optionally created) exported "
                           "as editable properties in the published project.\n\n");
    const EditableVariablesModel* model = w->editVariablesPage()->editableVariablesModel();
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex index = model->index(r);
        // Name and value go in through one arg() call, so a "%3" inside a name is left alone
        // rather than replaced by the value. A first row R1 with value 10 reads "  1. R1 = 10".
        text += QStringLiteral("  %1. %2 = %3\n")
                    .arg(r + 1)
                    .arg(index.data(EditableVariablesModel::NameRole).toString(),
                         index.data(EditableVariablesModel::ValueRole).toString());
    }
    text += QLatin1Char('\n');
    m_summary->setPlainText(text);
}

PW_PublishPage::PW_PublishPage(QWidget* parent)
    : QWizardPage(parent)
    , m_log(makePane(this))
{
    // Beyond this limit the pane drops its oldest lines, so a long run cannot grow the log without
    // end.
    m_log->setMaximumBlockCount(MaximumLogLines);
    setTitle(tr("Publish"));
}

void PW_PublishPage::log(const QString& text)
{
    m_log->appendPlainText(text);
    // the latest line in view, wherever the pane was scrolled
    m_log->moveCursor(QTextCursor::End);
    m_log->ensureCursorVisible();
    // Lets the pane repaint and Cancel clicks arrive while a run holds the event loop. Other
    // handlers can therefore run before log() returns, and callers must expect a cancel to have
    // happened meanwhile.
    QCoreApplication::processEvents();
}

bool PW_PublishPage::isComplete() const { return m_completed; }

void PW_PublishPage::initializePage()
{
    setSubTitle(tr("Please wait while your project is being published..."));
    // On a second visit the page must become incomplete again, or Finish would be usable during
    // the new run.
    if (m_completed) {
        m_completed = false;
        emit completeChanged();
    }
    // The wizard shows the page and its buttons only after this returns: the run
    // starts then, so that its log is seen and Cancel is a working button.
    QMetaObject::invokeMethod(this, &PW_PublishPage::startPublish, Qt::QueuedConnection);
}

void PW_PublishPage::startPublish()
{
    QWizard* w = wizard();
    // The call was queued, so the user may have gone back or closed the wizard since. If two calls
    // were queued, the second one stops here because the first has completed the page.
    if (m_running || m_completed || !w || w->currentPage() != this || !w->isVisible())
        return; // gone before it started
    publish();
    // The page completes however the run ended, so a failed run does not leave the wizard without
    // a usable Finish.
    if (!m_completed) {
        m_completed = true;
        emit completeChanged();
    }
}

void PW_PublishPage::includeEditableVariables()
{
    // Undoes an earlier include first. Otherwise the values read below as old ones could be
    // variable names from that include, and the real ones would be lost.
    removeEditableVariables();
    m_editableVariables.clear();
    ICircuit* circuit = PublishWizard::currentCircuit();
    PublishWizard* w = PublishWizard::of(this);
    if (!circuit || !w)
        return;
    auto* strings = qobject_cast<ICircuitStringGlobalVariableSupport*>(circuit->containerObject());
    auto* project = ZEF_FIND_FIRST(IProjectExt);
    // Read before the circuit is touched, since the temporary changes below are not the user's and
    // must not decide whether the project counts as modified.
    m_wasModified = project && project->isProjectModified();
    m_included = true;

    const EditableVariablesModel* model = w->editVariablesPage()->editableVariablesModel();
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex index = model->index(r);
        const QString name = index.data(EditableVariablesModel::NameRole).toString();
        const QString value = index.data(EditableVariablesModel::ValueRole).toString();
        const QString source = index.data(EditableVariablesModel::SourceRole).toString();
        // These rows are already global variables of the circuit, so they are listed for export
        // and nothing is changed or recorded for undo.
        if (source == QLatin1String("circuit")) {
            m_editableVariables << QVariantMap {{"name", name}, {"value", value}, {"type", "circuit"}};
            continue;
        }
        const EditableVariablesModel::Source s = EditableVariablesModel::parseSource(source);
        ICircuitElement* element = s.element >= 0 && s.element < circuit->elementCount() ? circuit->element(s.element)
                                                                                          : nullptr;
        // The element index comes from parsed text and may not fit the circuit. A name that is
        // already a global variable is skipped too, because the undo removes variables by name and
        // would take the existing one away.
        if (!element || EditableVariablesModel::isGlobalVariable(circuit, name)) {
            log(tr("Skipped editable variable %1").arg(name));
            continue;
        }
        m_editableVariables << QVariantMap {{"name", name}, {"value", value}, {"type", s.section}};
        if (s.section == QLatin1String("iparams"))
            circuit->addGlobalVariable(name, value, false);
        else if (s.section == QLatin1String("rparams"))
            circuit->addGlobalVariable(name, value, true);
        else if (strings)
            strings->addStringGlobalVariable(name, value);
        else
            continue;
        Applied applied;
        applied.element = element->containerObject();
        applied.variable = name;
        applied.propertyIndex = s.property;
        auto* properties = qobject_cast<IEditableProperties*>(element->containerObject());
        // The old value has to be read before the property is pointed at the variable. If a
        // property holding 10 is exported as Gain, it holds "Gain" during the run and 10 again
        // after the undo.
        if (properties && s.property >= 0 && s.property < properties->propertyCount()) {
            applied.oldValue = properties->propertyValue(s.property);
            properties->setPropertyValue(s.property, name);
        } else {
            // -1 records that the variable was added but no property was changed, so the undo just
            // removes the variable.
            applied.propertyIndex = -1;
        }
        m_applied << applied;
    }
}

void PW_PublishPage::removeEditableVariables()
{
    // Makes repeated calls harmless: without an include to undo, neither the circuit nor the
    // modified flag is touched.
    if (!m_included)
        return;
    m_included = false;
    ICircuit* circuit = PublishWizard::currentCircuit();
    while (!m_applied.isEmpty()) {
        // Undoes the newest change first. If one property went from 10 to A and then to B, the
        // steps back are A and then 10; the other order would leave it at A. The element is a
        // guarded pointer, so one deleted meanwhile is passed over while its variable is still
        // removed.
        const Applied applied = m_applied.takeLast();
        auto* properties = qobject_cast<IEditableProperties*>(applied.element.data());
        // The property gets its value back before the variable goes, so it never names a variable
        // that no longer exists.
        if (properties && applied.propertyIndex >= 0 && applied.propertyIndex < properties->propertyCount())
            properties->setPropertyValue(applied.propertyIndex, applied.oldValue);
        if (circuit)
            circuit->removeGlobalVariable(applied.variable);
    }
    // Comes last because restoring the properties may itself mark the project as modified.
    if (auto* project = ZEF_FIND_FIRST(IProjectExt))
        project->setProjectModified(m_wasModified);
}

// Reads the file anew on each call and passes on just the key, without the problem text or the
// exposed flag.
QString PW_PublishPage::readPublishKey() { return PublishPackage::readKey(PublishPackage::keyFilePath()).key; }
