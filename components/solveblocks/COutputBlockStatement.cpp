/*
 * Writes the output block of a solve block and keeps its list of output variables in step with the
 * circuit. The list can be set as text through the editable property or chosen in a dialog opened
 * by the editor button; both rebuild it from the circuit's variables. Signals of the circuit then
 * remove, bring back or rename entries, so the names written always come from the stored list. The
 * rest is plain settings, whose setters store and emit modified().
 */
#include "COutputBlockStatement.h"

#include "CSolveBlockEditorComponent.h"
#include "StatementSupport.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitOutputVariable.h>
#include <IGraphSystem.h>
#include <ISolveBlock.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>

#include <QCoreApplication>
#include <QDialog>
#include <QMainWindow>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPointer>
#include <QTextStream>
#include <QVBoxLayout>

// Stands in the list with a null variable. Code that looks for it tests only the last name, so it
// has to be the last entry.
static const QString solutionEntry = QStringLiteral("solution");
// The item data role under which a dialog entry carries its variable pointer; null for the
// solution entry.
static const int variableRole = Qt::UserRole;

// The entries a variable can stand under: phase and magnitude with the AC flag, else its name.
static QStringList entriesOf(ICircuitOutputVariable* v)
{
    const QString name = v->outputVariableName();
    if (!v->isACType())
        return {name};
    // An AC variable v1 gives "phase_of_v1" and "mag_of_v1", which can be chosen separately, so
    // one variable may hold two entries.
    return {QStringLiteral("phase_of_") + name, QStringLiteral("mag_of_") + name};
}

// What a variable reads and its name: the same for a variable made again on an element
// or node that came back under its name.
static QString keyOf(ICircuitOutputVariable* v)
{
    // An owner or terminal that is not there leaves its part empty. The line breaks keep the parts
    // from running together: owner "ab" with part "c" differs from owner "a" with part "bc".
    QString owner, part;
    if (v->outputVariableType() == ICircuitOutputVariable::NodeVariable) {
        if (ICircuitNode* n = v->circuitNode())
            owner = n->nodeName();
    } else {
        if (ICircuitElement* e = v->circuitElement())
            owner = e->elementName();
        if (v->outputVariableType() == ICircuitOutputVariable::TerminalVariable) {
            if (ICircuitElementNode* t = v->circuitElementNode())
                part = t->nodeName();
        } else {
            part = v->elementOutputVariableName();
        }
    }
    return QString::number(v->outputVariableType()) + QLatin1Char('\n') + owner + QLatin1Char('\n') + part +
           QLatin1Char('\n') + v->outputVariableName();
}

static void registerVariableType()
{
    // An unregistered name yields the unknown type, so the registration runs the first time only.
    // The name must be spelled as in the signal signatures that carry the pointer.
    if (!QMetaType::isRegistered(QMetaType::type("ICircuitOutputVariable*")))
        qRegisterMetaType<ICircuitOutputVariable*>("ICircuitOutputVariable*");
}

// Builds the dialog's widgets as its children, so they are deleted with it. Object names are set
// before connectSlotsByName, which finds widgets by them.
void Ui_COutputVariableSelectionDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("COutputVariableSelectionDialog"));
    dialog->resize(400, 300);
    vboxLayout = new QVBoxLayout(dialog);
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    listWidget = new QListWidget(dialog);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    vboxLayout->addWidget(listWidget);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    vboxLayout->addWidget(buttonBox);
    dialog->setWindowTitle(QCoreApplication::translate("COutputVariableSelectionDialog", "Select output variables"));
    // Ok and Cancel end the dialog as accepted or rejected, the result on_outVarsButton_clicked
    // tests before it changes anything.
    QObject::connect(buttonBox, SIGNAL(accepted()), dialog, SLOT(accept()));
    QObject::connect(buttonBox, SIGNAL(rejected()), dialog, SLOT(reject()));
    QMetaObject::connectSlotsByName(dialog);
}

COutputVariablesButton::COutputVariablesButton(QWidget* parent) : QPushButton(parent) {}

// The statement's settings and its variable list. variables and names run in parallel: the same
// index in both is one entry, so each insertion or removal must be made in both.
class COutputBlockStatementData
{
public:
    QString fileName = QStringLiteral("output.dat");
    int limitLines = 100000;
    bool append = false;
    bool fourier = false;
    bool freqHz = true;
    bool nyquist = false;
    // Kept as text; an empty one is left out of the control line.
    QString fixedInterval, outTStart, outTEnd, nFourier, deltaPhase, minPhase, maxPhase;
    QList<ICircuitOutputVariable*> variables;
    QStringList names;

    // An entry whose variable went (with its element or node), kept so that the same
    // variable made again (an undo) takes its entry back at its place.
    struct Dropped
    {
        // Taken by keyOf at the removal, since the pointer is of no use for recognising a variable
        // made again.
        QString key;
        QString entry;
        // The place in the list before any entry of that removal was taken out.
        int index = 0;
    };
    QList<Dropped> dropped;
    static const int droppedLimit = 1000;

    // Forgets the dropped entries too: after a new choice, an undo must not bring back an entry
    // from the old list.
    void clear()
    {
        variables.clear();
        names.clear();
        dropped.clear();
    }
    // Appends to both lists at once, which keeps them the same length.
    void append_(ICircuitOutputVariable* v, const QString& name)
    {
        variables.append(v);
        names.append(name);
    }
};

COutputBlockStatement::COutputBlockStatement() : d(new COutputBlockStatementData)
{
    // The type is registered before the connections whose arguments use it. They are made only
    // here, so the statement follows the circuit that is current when it is created.
    registerVariableType();
    if (ICircuit* circuit = StatementSupport::currentCircuit()) {
        QObject* c = circuit->containerObject();
        connect(c, SIGNAL(outputVariableRemoved(ICircuitOutputVariable*)), this,
                SLOT(on_outputVariableRemoved(ICircuitOutputVariable*)));
        connect(c, SIGNAL(outputVariableAdded(ICircuitOutputVariable*)), this,
                SLOT(on_outputVariableAdded(ICircuitOutputVariable*)));
        connect(c, SIGNAL(outputVariableEdited(ICircuitOutputVariable*)), this,
                SLOT(on_outputVariableEdited(ICircuitOutputVariable*)));
    }
}

COutputBlockStatement::~COutputBlockStatement() { delete d; }

ISolveBlockStatement* COutputBlockStatement::CreateStatement()
{
    auto* s = new COutputBlockStatement;
    return qobject_cast<ISolveBlockStatement*>(s);
}

QObject* COutputBlockStatement::containerObject() { return this; }
QString COutputBlockStatement::statementName() { return StatementSupport::statementName(this); }
QString COutputBlockStatement::description() { return QStringLiteral("Output Block Statement"); }
QString COutputBlockStatement::toHtml() { return StatementSupport::preview(this); }

static const char* yesNo(bool b) { return b ? "yes" : "no"; }

void COutputBlockStatement::write(QTextStream& out)
{
    // An empty file name is replaced by the default, so writing can change the statement. The name
    // is set before the signal, so a listener that writes again does not come through here a
    // second time.
    if (d->fileName.isEmpty()) {
        d->fileName = QStringLiteral("output.dat");
        emit modified();
    }
    out << "begin_output\n";
    out << "  filename=" << d->fileName << " limit_lines=" << d->limitLines << " append=" << yesNo(d->append)
        << " fourier=" << yesNo(d->fourier) << " output_hz=" << yesNo(d->freqHz) << " nyquist=" << yesNo(d->nyquist)
        << '\n';
    out << "  variables: " << d->names.join(QLatin1Char(' ')) << '\n';
    // Each key starts with its own space. With an interval of "1e-6" and a minimum phase of "0"
    // the line reads "  control: fixed_interval=1e-6 min_phase=0"; with all seven empty there is
    // no such line.
    const QPair<const char*, QString> controls[] = {
        {" fixed_interval=", d->fixedInterval}, {" out_tstart=", d->outTStart}, {" out_tend=", d->outTEnd},
        {" n_fourier=", d->nFourier},           {" delta_phase=", d->deltaPhase}, {" min_phase=", d->minPhase},
        {" max_phase=", d->maxPhase}};
    QString control;
    for (const auto& c : controls)
        if (!c.second.isEmpty())
            control += QLatin1String(c.first) + c.second;
    if (!control.isEmpty())
        out << "  control:" << control << '\n';
    out << "end_output\n";
}

QString COutputBlockStatement::fileName() const { return d->fileName; }
int COutputBlockStatement::limitLines() const { return d->limitLines; }
bool COutputBlockStatement::isAppend() const { return d->append; }
QStringList COutputBlockStatement::outputVariables() const { return d->names; }
QString COutputBlockStatement::fixedInterval() const { return d->fixedInterval; }
QString COutputBlockStatement::outTStart() const { return d->outTStart; }
QString COutputBlockStatement::outTEnd() const { return d->outTEnd; }
bool COutputBlockStatement::isFourier() const { return d->fourier; }
bool COutputBlockStatement::isFreqHz() const { return d->freqHz; }
bool COutputBlockStatement::isNyquist() const { return d->nyquist; }
QString COutputBlockStatement::nFourier() const { return d->nFourier; }
QString COutputBlockStatement::deltaPhase() const { return d->deltaPhase; }
QString COutputBlockStatement::minPhase() const { return d->minPhase; }
QString COutputBlockStatement::maxPhase() const { return d->maxPhase; }
QList<ICircuitOutputVariable*> COutputBlockStatement::outputVariableObjects() const { return d->variables; }

// One setter for each simple setting. It signals also when the value is the same as before.
#define TARVEL_OUTPUT_SETTER(Name, Type, field)                                                    \
    void COutputBlockStatement::Name(Type value)                                                   \
    {                                                                                              \
        d->field = value;                                                                          \
        emit modified();                                                                           \
    }
TARVEL_OUTPUT_SETTER(setFileName, const QString&, fileName)
TARVEL_OUTPUT_SETTER(setLimitLines, int, limitLines)
TARVEL_OUTPUT_SETTER(setAppend, bool, append)
TARVEL_OUTPUT_SETTER(setFourier, bool, fourier)
TARVEL_OUTPUT_SETTER(setFreqHz, bool, freqHz)
TARVEL_OUTPUT_SETTER(setNyquist, bool, nyquist)
TARVEL_OUTPUT_SETTER(setFixedInterval, const QString&, fixedInterval)
TARVEL_OUTPUT_SETTER(setOutTStart, const QString&, outTStart)
TARVEL_OUTPUT_SETTER(setOutTEnd, const QString&, outTEnd)
TARVEL_OUTPUT_SETTER(setNFourier, const QString&, nFourier)
TARVEL_OUTPUT_SETTER(setDeltaPhase, const QString&, deltaPhase)
TARVEL_OUTPUT_SETTER(setMinPhase, const QString&, minPhase)
TARVEL_OUTPUT_SETTER(setMaxPhase, const QString&, maxPhase)
#undef TARVEL_OUTPUT_SETTER

int COutputBlockStatement::blockType() const
{
    // A parent solve block decides. Otherwise the dynamic property is used, and an unset one gives
    // 0.
    if (QObject* p = parent())
        if (auto* block = qobject_cast<ISolveBlock*>(p))
            return block->type();
    return property("_SolveBlockType_").toInt();
}

int COutputBlockStatement::propertyCount() { return 1; }
QString COutputBlockStatement::propertyName(int index) { return index == 0 ? QStringLiteral("Output Variables") : QString(); }
QString COutputBlockStatement::propertyGroup(int index) { return propertyName(index); }
QVariant COutputBlockStatement::propertyValue(int index) { return index == 0 ? QVariant(d->names) : QVariant(); }

// Rebuilds the list by going through the circuit, so the order is the circuit's and a name it does
// not offer is dropped: given "b", "x", "a" with variables a and b, the result is "a", "b".
// Changes to an index other than 0 are ignored.
void COutputBlockStatement::setPropertyValue(int index, const QVariant& value)
{
    if (index != 0)
        return;
    const QStringList given = value.toStringList();
    // The given names are copied before this, as the value may have been read from the same list.
    d->clear();
    // A list ending in the solution entry is reduced to it: "v1", "solution" leaves just
    // "solution". No circuit is needed for this.
    if (!given.isEmpty() && given.last() == solutionEntry) {
        d->append_(nullptr, solutionEntry);
        // A solution file closes no graph window, but the block shows the new line.
        emit modified();
        return;
    }
    // A parent that is a circuit goes before the current one. With neither, the count is 0 and the
    // list ends up empty.
    ICircuit* circuit = nullptr;
    if (QObject* p = parent())
        circuit = qobject_cast<ICircuit*>(p);
    if (!circuit)
        circuit = StatementSupport::currentCircuit();
    const int count = circuit ? circuit->outputVariableCount() : 0;
    for (int i = 0; i < count; ++i) {
        ICircuitOutputVariable* v = circuit->outputVariable(i);
        if (!v)
            continue;
        // Each entry of an AC variable is tested by itself, so "mag_of_v1" alone brings in the
        // magnitude and not the phase.
        for (const QString& entry : entriesOf(v))
            if (given.contains(entry))
                d->append_(v, entry);
    }
    if (auto* graphs = ZEF_FIND_FIRST(IGraphSystem))
        graphs->closeAllOpenGraphWindows();
    emit modified();
}

bool COutputBlockStatement::hasEditor(int index) { return index == 0; }

QWidget* COutputBlockStatement::createEditor(int index)
{
    if (index != 0)
        return nullptr;
    // Returned without a parent, so the caller has to place or delete it. The button shows no
    // value; pressing it opens the dialog that changes the statement directly.
    auto* button = new COutputVariablesButton;
    button->setText(QStringLiteral("Output Vars"));
    connect(button, SIGNAL(pressed()), this, SLOT(on_outVarsButton_clicked()));
    return button;
}

void COutputBlockStatement::setEditorValue(int, QWidget*, const QVariant&) {}

// The dialog has already stored the choice in the statement, so the editor's value is simply the
// property's current one.
QVariant COutputBlockStatement::editorValue(int index, QWidget*) { return propertyValue(index); }

void COutputBlockStatement::connectEditor(int index, QWidget* editor, QObject* receiver, const char* member)
{
    // The button's released() comes while the dialog opens, before the list is chosen;
    // the receiver hears of the editor only once the dialog has been closed with OK.
    auto* button = qobject_cast<COutputVariablesButton*>(editor);
    if (index == 0 && button)
        connect(button, SIGNAL(variablesChosen()), receiver, member);
}

QString COutputBlockStatement::propertyValueString(int index)
{
    return index == 0 ? d->names.join(QStringLiteral(", ")) : QString();
}

QVariant COutputBlockStatement::propertyValueFromString(int index, const QString& text)
{
    if (index != 0)
        return QVariant();
    // The reverse of propertyValueString, so the separator must be the same comma and space. "a,
    // b" gives two names, "a,b" stays one, and an empty text gives an empty list instead of one
    // empty name.
    return text.split(QStringLiteral(", "), Qt::SkipEmptyParts, Qt::CaseSensitive);
}

void COutputBlockStatement::on_outVarsButton_clicked()
{
    // sender() holds only during the slot call, so it is read first. The guarded pointer turns
    // null if the button is deleted while the dialog is open.
    QPointer<COutputVariablesButton> button = qobject_cast<COutputVariablesButton*>(sender());
    registerVariableType();
    QDialog dialog(CSolveBlockEditorComponent::mainWindow());
    Ui_COutputVariableSelectionDialog ui;
    ui.setupUi(&dialog);
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    auto addEntry = [&](const QString& text, ICircuitOutputVariable* v, bool checked) {
        // The list widget is the item's parent: the item is added by its construction and deleted
        // with the list.
        auto* item = new QListWidgetItem(text, ui.listWidget);
        item->setData(variableRole, QVariant::fromValue(v));
        item->setFlags(flags);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        return item;
    };
    if (ICircuit* circuit = StatementSupport::currentCircuit()) {
        const int count = circuit->outputVariableCount();
        for (int i = 0; i < count; ++i) {
            ICircuitOutputVariable* v = circuit->outputVariable(i);
            if (!v)
                continue;
            // A plain entry is checked by the variable, an AC entry by its text.
            for (const QString& entry : entriesOf(v)) {
                QListWidgetItem* item =
                    addEntry(entry, v, v->isACType() ? d->names.contains(entry) : d->variables.contains(v));
                // The kind told, and AC entries set apart outside AC blocks.
                if (!v->isACType()) {
                    item->setToolTip(QStringLiteral("%1: the variable's value").arg(v->outputVariableName()));
                    continue;
                }
                const bool phase = entry.startsWith(QLatin1String("phase_of_"));
                QString tip = QStringLiteral("AC variable %1: its %2 in an AC block")
                                  .arg(v->outputVariableName(), phase ? QStringLiteral("phase in degrees")
                                                                      : QStringLiteral("magnitude"));
                // Only the colour and the tip change; the flags stay, so the entry can still be
                // checked.
                if (blockType() != ISolveBlock::AC) {
                    tip += QStringLiteral(" (this block is no AC block)");
                    item->setForeground(dialog.palette().brush(QPalette::Disabled, QPalette::Text));
                }
                item->setToolTip(tip);
            }
        }
    }
    // Stays null for an AC block, where the entry is not offered. The comparison and the test
    // after the loop then both come out false.
    QListWidgetItem* solution = nullptr;
    if (blockType() != ISolveBlock::AC)
        solution = addEntry(solutionEntry, nullptr, !d->names.isEmpty() && d->names.last() == solutionEntry);
    // Cancel leaves before the list is cleared, so the earlier choice and the dropped entries
    // survive.
    if (Zef::Prompts::execDialog(&dialog) != QDialog::Accepted)
        return;
    // Kept for comparison, so that pressing OK on an unchanged list does not mark the statement as
    // modified.
    const QStringList before = d->names;
    d->clear();
    for (int i = 0; i < ui.listWidget->count(); ++i) {
        QListWidgetItem* item = ui.listWidget->item(i);
        // The solution entry is passed over here and added after the loop, which puts it last
        // whatever order the list widget has.
        if (item == solution || item->checkState() != Qt::Checked)
            continue;
        auto* v = item->data(variableRole).value<ICircuitOutputVariable*>();
        // One entry per plain name, whatever the list shows twice.
        if (!d->names.contains(item->text()))
            d->append_(v, item->text());
    }
    if (solution && solution->checkState() == Qt::Checked)
        d->append_(nullptr, solutionEntry);
    // The block's preview shows the new list now, whoever else hears of the editor.
    if (d->names != before)
        emit modified();
    // Sent after every OK, also for an unchanged list, to the receivers that connectEditor
    // attached.
    if (button)
        emit button->variablesChosen();
}

// Takes out all entries of the variable and remembers them for takeBack. The variable is still
// read here for its key, so the circuit must signal while the object exists.
void COutputBlockStatement::on_outputVariableRemoved(ICircuitOutputVariable* variable)
{
    if (!d->variables.contains(variable))
        return;
    const QString key = keyOf(variable);
    // Remembered by their places before any goes, taken out from the last.
    for (int i = 0; i < d->variables.size(); ++i)
        if (d->variables.at(i) == variable)
            d->dropped.append({key, d->names.at(i), i});
    // For v1 at places 1 and 2, the remembered places are 1 and 2. Going down from the end removes
    // 2 first, so place 1 is still right when its turn comes; both lists lose the same index.
    for (int i = d->variables.size() - 1; i >= 0; --i)
        if (d->variables.at(i) == variable) {
            d->variables.removeAt(i);
            d->names.removeAt(i);
        }
    // The oldest entries go first, so the latest removals are the ones that can still be undone.
    while (d->dropped.size() > COutputBlockStatementData::droppedLimit)
        d->dropped.removeFirst();
    emit modified();
}

void COutputBlockStatement::on_outputVariableAdded(ICircuitOutputVariable* variable) { takeBack(variable); }

// Restores the dropped entries of a variable made again and returns whether it found any. It is
// called when a variable is added and again when it is edited, as the key may match only once the
// name is set.
bool COutputBlockStatement::takeBack(ICircuitOutputVariable* variable)
{
    // A variable already in the list is left alone, so the second of those calls cannot enter it
    // twice.
    if (!variable || d->dropped.isEmpty() || d->variables.contains(variable))
        return false;
    const QString key = keyOf(variable);
    // The entries of the latest removal of that variable, in their order.
    QList<COutputBlockStatementData::Dropped> back;
    // One removal stores rising places, so going backwards they must fall; a place that does not
    // fall belongs to an older removal. With places 3, 4, 1, 2 for the same key, 2 and 1 are taken
    // and 4 stops the loop, leaving "1, 2" in order.
    for (int i = d->dropped.size() - 1; i >= 0; --i) {
        if (d->dropped.at(i).key != key)
            continue;
        if (!back.isEmpty() && d->dropped.at(i).index >= back.first().index)
            break;
        back.prepend(d->dropped.takeAt(i));
    }
    if (back.isEmpty())
        return false;
    for (const COutputBlockStatementData::Dropped& b : qAsConst(back)) {
        // The entry may have come back by another way meanwhile; it is not entered twice.
        if (d->names.contains(b.entry))
            continue;
        // The list may have become shorter: place 5 in a list of two names becomes 2, the end.
        // Inserting in rising order puts each entry back at its old place.
        const int at = qMin(b.index, d->names.size());
        d->variables.insert(at, variable);
        d->names.insert(at, b.entry);
    }
    emit modified();
    // Tells on_outputVariableEdited that the variable is dealt with and its change already
    // signalled.
    return true;
}

void COutputBlockStatement::on_outputVariableEdited(ICircuitOutputVariable* variable)
{
    // A variable made again gets its name after it was added.
    if (takeBack(variable) || !d->variables.contains(variable))
        return;
    // Flag and name are read after the edit, while the entries still hold the old texts.
    const bool ac = variable->isACType();
    const QString name = variable->outputVariableName();
    for (int i = 0; i < d->variables.size(); ++i) {
        if (d->variables.at(i) != variable)
            continue;
        // A reference, so the assignments below change the stored list. The old prefix tells which
        // of the two AC entries this is: after a rename to v2, "mag_of_v1" becomes "mag_of_v2".
        QString& entry = d->names[i];
        if (!ac)
            entry = name;
        else if (entry.startsWith(QLatin1String("phase_of")))
            entry = QStringLiteral("phase_of_") + name;
        else if (entry.startsWith(QLatin1String("mag_of")))
            entry = QStringLiteral("mag_of_") + name;
    }
    // A variable that lost its AC flag stands once under its plain name.
    for (int i = d->variables.size() - 1; i > 0; --i)
        if (d->variables.at(i) == variable && d->names.indexOf(d->names.at(i)) < i) {
            // If v1 had both AC entries, the loop above has made both "v1"; the later one goes and
            // the first keeps its place. Running down keeps the remaining indexes valid, and place
            // 0 has nothing before it to repeat.
            d->variables.removeAt(i);
            d->names.removeAt(i);
        }
    emit modified();
}
