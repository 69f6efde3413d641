#pragma once
// The Publish Wizard: welcome, editable variables, output, summary and publish pages,
// with a side panel naming the steps.
#include <QList>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QVariant>
#include <QWizard>
#include <QWizardPage>

class QLabel;
class QPlainTextEdit;
class PW_EditableVariablesPage;
class PW_OutputPage;
namespace Ui { class PW_OutputPage; }

class PublishWizard : public QWizard
{
    Q_OBJECT
    Q_PROPERTY(QStringList pages READ pages CONSTANT)

public:
    PublishWizard(QWidget* parent, const QString& publishServer = QString());

    // The fixed size for a screen of that size.
    static QSize sizeFor(QSize screen);

    QStringList pages() const;
    PW_EditableVariablesPage* editVariablesPage() const { return m_editVariablesPage; }
    PW_OutputPage* outputPage() const { return m_outputPage; }

public slots:
    void accept() override;

private:
    void showCurrentStep(int id);

    PW_EditableVariablesPage* m_editVariablesPage = nullptr;
    PW_OutputPage* m_outputPage = nullptr;
    QList<QLabel*> m_steps;
};

class PW_WelcomePage : public QWizardPage
{
    Q_OBJECT

public:
    explicit PW_WelcomePage(QWidget* parent = nullptr);
};

class PW_OutputPage : public QWizardPage
{
    Q_OBJECT

public:
    explicit PW_OutputPage(QWidget* parent = nullptr, const QString& publishServer = QString());
    ~PW_OutputPage() override;

    QString projectName() const;
    QString projectPath() const;
    QString publishServer() const;
    bool isComplete() const override;

    // Why a project name cannot name the published folder; empty when it can.
    static QString nameProblem(const QString& name);
    // Where published projects go unless the user picks another folder.
    static QString defaultOutputPath();

private slots:
    void on_cmdSelectOutputPath_clicked();
    void recheck();

private:
    Ui::PW_OutputPage* m_ui;
};

class PW_SummaryPage : public QWizardPage
{
    Q_OBJECT

public:
    explicit PW_SummaryPage(QWidget* parent = nullptr);
    void initializePage() override;

private:
    QPlainTextEdit* m_summary;
};

class PW_PublishPage : public QWizardPage
{
    Q_OBJECT
    // One map per exported row ("name", "value", "type"), filled by the include.
    Q_PROPERTY(QVariantList editableVariables READ editableVariables)

public:
    explicit PW_PublishPage(QWidget* parent = nullptr);

    void log(const QString& text);
    bool isComplete() const override;
    void initializePage() override;
    void publish();

    QList<QVariant> editableVariables() const { return m_editableVariables; }

    // The trimmed publish key of the user's home folder; empty without one.
    static QString readPublishKey();

public slots:
    // Puts each element row into the circuit as a global variable that the element's
    // parameter names; removeEditableVariables() undoes exactly that.
    void includeEditableVariables();
    void removeEditableVariables();

private:
    struct Applied
    {
        QPointer<QObject> element;
        int propertyIndex = -1;
        QVariant oldValue;
        QString variable;
    };

    bool m_completed = false;
    QPlainTextEdit* m_log;
    QList<QVariant> m_editableVariables;
    QList<QVariant> m_outputFileNames;
    QList<Applied> m_applied;
    bool m_wasModified = false;
    bool m_included = false;
};
