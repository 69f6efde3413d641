/*
 * Declares an output statement that gives out its settings in three ways: as interface getters for
 * code that holds an IOutputBlock, as Qt properties reached by name, and as an indexed list for a
 * property editor. CSolveBlockEditor uses the first two: it reads fileName() and isAppend() to
 * keep blocks from overwriting one file, and sets a free name through the FileName property. The
 * chosen variables are not among the Qt properties declared here, so access by property name does
 * not reach them through this class.
 */
#pragma once
// The output block statement: one output file of a run, its settings and the output
// variables written into it. Follows the circuit's output variables once chosen.
#include <IEditableProperties.h>
#include <ISolveBlockStatement.h>
#include <ISolveBlockStatementKinds.h>

#include <QObject>
#include <QPushButton>

class ICircuitOutputVariable;
class COutputBlockStatementData;
class QDialog;
class QDialogButtonBox;
class QListWidget;
class QVBoxLayout;

class Ui_COutputVariableSelectionDialog
{
public:
    QVBoxLayout* vboxLayout = nullptr;
    QListWidget* listWidget = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
};

// The editor of "Output Variables": tells its receiver after the dialog's OK, when
// the new list is in place.
class COutputVariablesButton : public QPushButton
{
    Q_OBJECT

public:
    explicit COutputVariablesButton(QWidget* parent = nullptr);

signals:
    // Carries no argument, so the receiver has to fetch the new list itself.
    void variablesChosen();
};

// The interfaces are virtual bases, so static_cast cannot go from one of them down to this class.
// Callers take containerObject() and use qobject_cast, which finds the interfaces named in
// Q_INTERFACES; one dropped from that list would still compile here but cast to null.
class COutputBlockStatement : public QObject,
                              virtual public ISolveBlockStatement,
                              virtual public IOutputBlock,
                              virtual public IEditableProperties
{
    Q_OBJECT
    Q_INTERFACES(ISolveBlockStatement IOutputBlock IEditableProperties)
    Q_CLASSINFO("SectionName", "Output Block")
    Q_PROPERTY(QString FileName READ fileName WRITE setFileName)
    Q_PROPERTY(int LimitLines READ limitLines WRITE setLimitLines)
    Q_PROPERTY(bool Append READ isAppend WRITE setAppend)
    Q_PROPERTY(bool Fourier READ isFourier WRITE setFourier)
    Q_PROPERTY(bool FreqHz READ isFreqHz WRITE setFreqHz)
    Q_PROPERTY(bool Nyquist READ isNyquist WRITE setNyquist)
    Q_PROPERTY(QString FixedInterval READ fixedInterval WRITE setFixedInterval)
    Q_PROPERTY(QString OutTStart READ outTStart WRITE setOutTStart)
    Q_PROPERTY(QString OutTEnd READ outTEnd WRITE setOutTEnd)
    Q_PROPERTY(QString NFourier READ nFourier WRITE setNFourier)
    Q_PROPERTY(QString DeltaPhase READ deltaPhase WRITE setDeltaPhase)
    Q_PROPERTY(QString MinPhase READ minPhase WRITE setMinPhase)
    Q_PROPERTY(QString MaxPhase READ maxPhase WRITE setMaxPhase)

public:
    COutputBlockStatement();
    ~COutputBlockStatement() override;
    // Static and without arguments, so its address fits a plain function pointer.
    static ISolveBlockStatement* CreateStatement();

    // ISolveBlockStatement
    QObject* containerObject() override;
    // May be empty: the editor's messages then name the statement by description().
    QString statementName() override;
    void write(QTextStream& out) override;
    QString toHtml() override;
    QString description() override;

    // IOutputBlock
    QString fileName() const override;
    int limitLines() const override;
    // When an earlier block writes the same file, the editor accepts this one if the flag is set;
    // otherwise it reports the clash and leaves the statement out of the solver input.
    bool isAppend() const override;
    QStringList outputVariables() const override;
    QString fixedInterval() const override;
    QString outTStart() const override;
    QString outTEnd() const override;

    // The seven getters from here to maxPhase() are not marked override. Code that has no pointer
    // to this class can read them by Qt property name, such as "NFourier".
    bool isFourier() const;
    bool isFreqHz() const;
    bool isNyquist() const;
    QString nFourier() const;
    QString deltaPhase() const;
    QString minPhase() const;
    QString maxPhase() const;

    // Also reached by setProperty("FileName", ...) in CSolveBlockEditor, where a renamed property
    // would show up at run time and not at compile time. The editor treats an empty name as
    // "output.dat".
    void setFileName(const QString& value);
    void setLimitLines(int value);
    void setAppend(bool value);
    void setFourier(bool value);
    void setFreqHz(bool value);
    void setNyquist(bool value);
    void setFixedInterval(const QString& value);
    void setOutTStart(const QString& value);
    void setOutTEnd(const QString& value);
    void setNFourier(const QString& value);
    void setDeltaPhase(const QString& value);
    void setMinPhase(const QString& value);
    void setMaxPhase(const QString& value);

    // The chosen variables, one per entry of outputVariables() (null for "solution").
    QList<ICircuitOutputVariable*> outputVariableObjects() const;

    // IEditableProperties
    int propertyCount() override;
    // Indexes run from 0 to propertyCount() - 1 in this group of methods.
    QString propertyName(int index) override;
    QString propertyGroup(int index) override;
    QVariant propertyValue(int index) override;
    void setPropertyValue(int index, const QVariant& value) override;
    bool hasEditor(int index) override;
    QWidget* createEditor(int index) override;
    void setEditorValue(int index, QWidget* editor, const QVariant& value) override;
    QVariant editorValue(int index, QWidget* editor) override;
    void connectEditor(int index, QWidget* editor, QObject* receiver, const char* member) override;
    // Before writing, the editor searches this text for line breaks and control characters and
    // refuses the statement if it finds one.
    QString propertyValueString(int index) override;
    QVariant propertyValueFromString(int index, const QString& text) override;

signals:
    // A signal that implements a virtual of the interface: moc generates the body, so none may be
    // written by hand.
    void modified() override;
    void propertyConfigurationChanged() override;

protected slots:
    void on_outVarsButton_clicked();
    void on_outputVariableRemoved(ICircuitOutputVariable* variable);
    void on_outputVariableAdded(ICircuitOutputVariable* variable);
    void on_outputVariableEdited(ICircuitOutputVariable* variable);

private:
    // The type of the block that holds the statement now.
    int blockType() const;
    // Puts back the entries a variable of the same referents and name had when it went.
    bool takeBack(ICircuitOutputVariable* variable);
    // The class is just declared in this header, so code that creates or deletes d has to see its
    // full definition.
    COutputBlockStatementData* d;
};
