/*
 * Holds the solve blocks of a project as child widgets in a scrolling column, and saves, loads and
 * writes them as solver input. The container's child list is the list of blocks: blocks() reads
 * it, and writing and saving follow its order. A block gets there through the Add button or
 * through loadProjectPart(), which needs the XML service and the statement factory explorer to be
 * set first. On writing, each statement is checked before it writes its own lines, and a problem
 * goes to the circuit file as an error. New children enter the visible layout on a later turn of
 * the event loop.
 */
#include "CSolveBlockEditor.h"

#include "CMandatoryStatements.h"
#include "CSolveBlockWidget.h"

#include <CUndoRedoStack.h>
#include <IPropertyEditor.h>
#include <IQObjectLoadSave.h>
#include <ISolveBlockStatement.h>
#include <ISolveBlockStatementFactoryExplorer.h>
#include <ISolveBlockStatementKinds.h>
#include <IXmlUtils.h>
#include <ICircuitElement.h>
#include <IEditableProperties.h>
#include <ProjectRecordLimits.h>

#include <QChildEvent>
#include <QCoreApplication>
#include <QDomDocument>
#include <QHash>
#include <QHBoxLayout>
#include <QMetaProperty>
#include <QPointer>
#include <QSet>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

// The pointers are not deleted here: the layout and buttons belong to the tools widget, and the
// spacer belongs to the layout.
class Ui_CSolveBlockEditorTools
{
public:
    QHBoxLayout* hboxLayout = nullptr;
    QPushButton* cmdAddSolveBlock = nullptr;
    QPushButton* cmdRemoveSolveBlock = nullptr;
    QSpacerItem* spacerItem = nullptr;

    void setupUi(QWidget* tools)
    {
        if (tools->objectName().isEmpty())
            tools->setObjectName(QStringLiteral("CSolveBlockEditorTools"));
        // A starting size; the editor's resizeEvent() stretches the strip to the full width and a
        // height of 40.
        tools->resize(526, 26);
        hboxLayout = new QHBoxLayout(tools);
        hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
        hboxLayout->setContentsMargins(5, 0, 2, 0);
        cmdAddSolveBlock = new QPushButton(tools);
        cmdAddSolveBlock->setObjectName(QStringLiteral("cmdAddSolveBlock"));
        hboxLayout->addWidget(cmdAddSolveBlock);
        cmdRemoveSolveBlock = new QPushButton(tools);
        cmdRemoveSolveBlock->setObjectName(QStringLiteral("cmdRemoveSolveBlock"));
        hboxLayout->addWidget(cmdRemoveSolveBlock);
        spacerItem = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        hboxLayout->addItem(spacerItem);
        tools->setWindowTitle(QString());
        cmdAddSolveBlock->setText(QCoreApplication::translate("CSolveBlockEditorTools", "Add Solve Block"));
        cmdRemoveSolveBlock->setText(QCoreApplication::translate("CSolveBlockEditorTools", "Remove Solve Block"));
        // Looks for matching slots on the tools widget itself. The editor's click slots are not
        // found this way, so its constructor connects them.
        QMetaObject::connectSlotsByName(tools);
    }
};

// A service pointer with the object behind it, so that it reads null once that object is gone.
template <class T> class ServiceRef
{
public:
    void set(T* service)
    {
        m_service = service;
        // The guard follows the QObject, since QPointer cannot watch a plain interface. A null
        // service clears both members.
        m_object = service ? service->containerObject() : nullptr;
    }
    T* get() const { return m_object ? m_service : nullptr; }
    QObject* object() const { return m_object; }

private:
    // Keeps its old address after the object is gone, so it must be handed out through get(),
    // which checks the guard.
    T* m_service = nullptr;
    QPointer<QObject> m_object;
};

class CSolveBlockEditorData
{
public:
    ServiceRef<IPropertyEditor> propertyEditor;
    QWidget* tools = nullptr;
    CSolveBlockWidgetContainer* container = nullptr;
    Ui_CSolveBlockEditorTools ui;
    // A plain pointer without the guard the services have: writePart() tests it for null, so it
    // has to be reset before the file is deleted.
    ICircuitFile* circuitFile = nullptr;
    ServiceRef<IXmlUtils> xmlUtils;
    ServiceRef<ISolveBlockStatementFactoryExplorer> statementFactoryExplorer;
    ServiceRef<IQObjectLoadSave> qobjectLoadSave;
    CUndoRedoStack* undoStack = nullptr;
    CMandatoryStatements mandatoryStatements;
};

CSolveBlockEditor::CSolveBlockEditor(QWidget* parent) : QScrollArea(parent), d(new CSolveBlockEditorData)
{
    // Leaves 40 pixels free at the top for the tool strip; resizeEvent() gives the strip the same
    // height, so change both together.
    setViewportMargins(0, 40, 0, 0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    d->container = new CSolveBlockWidgetContainer(this, this);
    setWidget(d->container);
    d->undoStack = new CUndoRedoStack(this);
    // A child of the scroll area and not of the scrolled container, so the buttons stay in place
    // while the blocks move.
    d->tools = new QWidget(this);
    d->ui.setupUi(d->tools);
    d->ui.cmdRemoveSolveBlock->hide();
    connect(d->ui.cmdAddSolveBlock, SIGNAL(clicked()), this, SLOT(on_cmdAddSolveBlock_clicked()));
    connect(d->ui.cmdRemoveSolveBlock, SIGNAL(clicked()), this, SLOT(on_cmdRemoveSolveBlock_clicked()));
}

CSolveBlockEditor::~CSolveBlockEditor()
{
    // The blocks go while the editor is still whole, and tell nobody.
    d->container->forgetEditor();
    // takeWidget() hands the container back, so it and its blocks are deleted here. Left in place,
    // it would go with the base class, after d has been freed.
    delete takeWidget();
    delete d;
}

void CSolveBlockEditor::setPropertyEditor(IPropertyEditor* propertyEditor)
{
    // Cuts the old editor's signals before the new one is connected; setting the same editor twice
    // therefore leaves one connection, not two.
    if (QObject* old = d->propertyEditor.object())
        disconnect(old, nullptr, this, nullptr);
    d->propertyEditor.set(propertyEditor);
    if (QObject* o = d->propertyEditor.object())
        connect(o, SIGNAL(propertyValueChanged(QObject*, QString, QVariant, QVariant)), this,
                SLOT(on_propertyValueChanged(QObject*, QString, QVariant, QVariant)));
}

IPropertyEditor* CSolveBlockEditor::propertyEditor() const { return d->propertyEditor.get(); }
void CSolveBlockEditor::setXmlUtils(IXmlUtils* xmlUtils) { d->xmlUtils.set(xmlUtils); }
IXmlUtils* CSolveBlockEditor::xmlUtils() const { return d->xmlUtils.get(); }
void CSolveBlockEditor::setStatementFactoryExplorer(ISolveBlockStatementFactoryExplorer* explorer)
{
    d->statementFactoryExplorer.set(explorer);
}
ISolveBlockStatementFactoryExplorer* CSolveBlockEditor::statementFactoryExporer() const
{
    return d->statementFactoryExplorer.get();
}
void CSolveBlockEditor::setQObjectLoadSave(IQObjectLoadSave* loadSave) { d->qobjectLoadSave.set(loadSave); }
IQObjectLoadSave* CSolveBlockEditor::qobjectLoadSave() const { return d->qobjectLoadSave.get(); }

void CSolveBlockEditor::populateWithMandatoryStatements(ISolveBlock* block)
{
    // A null block, or one that is not a CSolveBlockWidget, ends the call without adding anything.
    auto* widget = block ? qobject_cast<CSolveBlockWidget*>(block->containerObject()) : nullptr;
    if (!widget)
        return;
    for (ISolveBlockStatement* s : d->mandatoryStatements.createStatements(widget->type(), statementFactoryExporer())) {
        // Named before the next statement's turn: if a block type brings two output blocks, the
        // first is already in the block when the second looks for a free name.
        giveOwnOutputFileName(s);
        widget->addStatement(s);
    }
}

static IOutputBlock* outputBlockOf(ISolveBlockStatement* statement)
{
    QObject* o = statement ? statement->containerObject() : nullptr;
    return o ? qobject_cast<IOutputBlock*>(o) : nullptr;
}

// The file an output block writes: an empty name is written as "output.dat".
static QString writtenFileName(IOutputBlock* output)
{
    const QString name = output->fileName();
    return name.isEmpty() ? QStringLiteral("output.dat") : name;
}

// Renames an output block whose file another block already writes, by counting up from 2. If
// "output.dat" is taken, the dot is at 6, the stem is "output" and the suffix ".dat", so
// "output_2.dat" is tried, then "output_3.dat".
void CSolveBlockEditor::giveOwnOutputFileName(ISolveBlockStatement* statement) const
{
    IOutputBlock* output = outputBlockOf(statement);
    if (!output)
        return;
    // Holds the names as written, so an empty name and an explicit "output.dat" count as the same
    // file. The statement itself is left out, or it would clash with its own name.
    QSet<QString> used;
    for (CSolveBlockWidget* block : blocks())
        for (int i = 0; i < block->statementCount(); ++i) {
            ISolveBlockStatement* other = block->statement(i);
            if (IOutputBlock* o = other != statement ? outputBlockOf(other) : nullptr)
                used.insert(writtenFileName(o));
        }
    const QString name = writtenFileName(output);
    if (!used.contains(name))
        return;
    // The last dot starts the suffix: "run.a.dat" becomes "run.a_2.dat". A leading dot does not
    // count, so ".dat" becomes ".dat_2".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    QString free;
    // The empty start value forces the first pass; used is finite, so the search ends.
    for (int k = 2; free.isEmpty() || used.contains(free); ++k)
        free = QStringLiteral("%1_%2%3").arg(stem).arg(k).arg(suffix);
    // Goes through the Qt property by name, which calls setFileName() on a COutputBlockStatement.
    statement->containerObject()->setProperty("FileName", free);
}

QString CSolveBlockEditor::mandatoryStatementsXml() const { return d->mandatoryStatements.path(); }
void CSolveBlockEditor::setMandatoryStatementsXml(const QString& path) { d->mandatoryStatements.read(path); }

// Follows the order of the container's children and skips others, such as its layout. Raising or
// lowering a block widget would move it in that order and so change the order of the run.
QList<CSolveBlockWidget*> CSolveBlockEditor::blocks() const
{
    QList<CSolveBlockWidget*> result;
    for (QObject* child : d->container->children())
        if (auto* block = qobject_cast<CSolveBlockWidget*>(child))
            result.append(block);
    return result;
}

QObject* CSolveBlockEditor::containerObject() { return this; }

void CSolveBlockEditor::setCircuitFile(ICircuitFile* file) { d->circuitFile = file; }
int CSolveBlockEditor::priority() { return 3; }
QString CSolveBlockEditor::partName() { return QStringLiteral("Solve Blocks"); }

static QString typeKeyword(int type)
{
    // The position in this array is the block type: 3 gives "trns". A type outside 0 to 4 gives an
    // empty keyword, which writePart() reports.
    static const char* const keywords[] = {"dc", "ac", "startup", "trns", "ssw"};
    return type >= 0 && type < 5 ? QLatin1String(keywords[type]) : QString();
}

// Besides the characters below 0x20, tab included, this takes in 0x7f to 0x9f and the Unicode line
// and paragraph separators, so text that passes cannot hold a line break of those kinds.
static bool isControl(QChar c)
{
    const ushort u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
}

static bool hasControl(const QString& text)
{
    for (QChar c : text)
        if (isControl(c))
            return true;
    return false;
}

// Refuses directories and white space: "a/b.dat", "my file.dat" and ".." fail, while "run..2.dat"
// passes. An empty name has no character to refuse and passes.
static bool isBareFileName(const QString& name)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isSpace() || isControl(c))
            return false;
    return true;
}

// Why the statement cannot be written into the solver input file; empty when it can.
static QString statementProblem(ISolveBlockStatement* statement)
{
    QObject* o = statement->containerObject();
    // Messages use the statement's own name if it has one, otherwise its description.
    const QString name = statement->statementName().isEmpty() ? statement->description() : statement->statementName();
    if (auto* output = qobject_cast<IOutputBlock*>(o)) {
        const QString file = output->fileName();
        if (!file.isEmpty() && !isBareFileName(file))
            return QStringLiteral("the output file name \"%1\" of \"%2\" is not a bare file name").arg(file, name);
    }
    // The solution file is read beside the solver input, like an output file is written there.
    if (auto* initial = qobject_cast<IInitialSolve*>(o))
        if (initial->type() == 0 && !isBareFileName(initial->fileName()))
            return QStringLiteral("the solution file name \"%1\" of \"%2\" is not a bare file name")
                .arg(initial->fileName(), name);
    // A sweep without its parameter would run the block once, as if it swept nothing.
    const QString kind = statement->description();
    // The element is tested first, because the message about a missing parameter reads the
    // element's name.
    if (auto* sweep = qobject_cast<IVaryParamStatement*>(o)) {
        if (!sweep->element())
            return QStringLiteral("\"%1\" names no element: choose the element and its parameter to sweep").arg(kind);
        if (sweep->parameterName().isEmpty())
            return QStringLiteral("\"%1\" names no parameter of %2: choose one in its Parameter list")
                .arg(kind, sweep->element()->elementName());
    }
    if (auto* sweep = qobject_cast<IVaryParamGlobalStatement*>(o))
        if (sweep->parameterName().isEmpty())
            return QStringLiteral("\"%1\" names no global variable: choose one in its Parameter list").arg(kind);
    // Starts behind the properties of QObject itself, so objectName is not checked; inherited
    // properties come first in the index order.
    const QMetaObject* meta = o->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (p.userType() == QMetaType::QString && hasControl(p.read(o).toString()))
            return QStringLiteral("\"%1\" of \"%2\" holds a line break or control character")
                .arg(QLatin1String(p.name()), name);
    }
    // Catches values that are no Qt property, such as the Value that CSetParameterGlobalStatement
    // lists. Values go into the file as they are: "5", a line break and "end_solve" would close
    // the block early.
    if (auto* e = qobject_cast<IEditableProperties*>(o))
        for (int i = 0; i < e->propertyCount(); ++i)
            if (hasControl(e->propertyValueString(i)))
                return QStringLiteral("\"%1\" of \"%2\" holds a line break or control character")
                    .arg(e->propertyName(i), name);
    return QString();
}

// Writes the blocks in list order, numbered from 1. A statement with a problem is reported and
// left out, and the rest of its block is still written.
void CSolveBlockEditor::writePart(QTextStream& out)
{
    auto report = [this](const QString& error) {
        if (d->circuitFile)
            d->circuitFile->notifyError(error);
    };
    const QList<CSolveBlockWidget*> list = blocks();
    // The output files of the run so far and the first block writing each: a later block
    // that would write one anew (not append to it) would lose the earlier results.
    QHash<QString, QString> writers;
    for (int n = 1; n <= list.size(); ++n) {
        CSolveBlockWidget* block = list.at(n - 1);
        const QString keyword = typeKeyword(block->type());
        // The skipped block keeps its number, so the numbers in the file and in the messages match
        // the positions in the editor.
        if (keyword.isEmpty()) {
            report(QStringLiteral("Solve Block %1 has the unknown type %2.").arg(n).arg(int(block->type())));
            continue;
        }
        out << "\n# Solve Block " << n << "\n";
        // "\r\n" stands first in the pattern, so it splits once and does not yield an extra empty
        // line.
        const QStringList lines = block->comment().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        // Whatever control characters remain after the split turn into spaces, so that comment
        // text stays on its "# " line.
        for (QString line : lines) {
            for (QChar& c : line)
                if (isControl(c))
                    c = QLatin1Char(' ');
            out << "# " << line << "\n";
        }
        out << "begin_solve\n";
        out << "solve_type=" << keyword << "\n";
        // Counted ahead of the loop, because the wording of a clash depends on whether the block
        // has more than one output block.
        int outputs = 0, output = 0;
        for (int i = 0; i < block->statementCount(); ++i)
            outputs += outputBlockOf(block->statement(i)) ? 1 : 0;
        for (int i = 0; i < block->statementCount(); ++i) {
            ISolveBlockStatement* s = block->statement(i);
            const QString problem = statementProblem(s);
            IOutputBlock* o = outputBlockOf(s);
            // Counts a refused output block too, so "output block 2" means the second one in the
            // block.
            output += o ? 1 : 0;
            if (o && problem.isEmpty()) {
                const QString who = outputs > 1 ? QStringLiteral("output block %1 of Solve Block %2").arg(output).arg(n)
                                                 : QStringLiteral("the output block of Solve Block %1").arg(n);
                const QString file = writtenFileName(o);
                const auto earlier = writers.constFind(file);
                // The first writer stays recorded. If Solve Blocks 1 and 2 both leave the name
                // empty and do not append, block 2 is reported for "output.dat"; with Append set
                // on block 2, both are written.
                if (earlier == writers.constEnd()) {
                    writers.insert(file, who);
                } else if (!o->isAppend()) {
                    QString text = QStringLiteral("%1 would overwrite \"%2\", which %3 writes earlier in the run: "
                                                  "give one of them another file name, or set Append on the later one.")
                                       .arg(who, file, earlier.value());
                    // The sentence starts with who, which is lower case because it may also appear
                    // in mid-sentence as the earlier writer.
                    text[0] = text.at(0).toUpper();
                    report(text);
                    continue;
                }
            }
            if (problem.isEmpty())
                s->write(out);
            else
                report(QStringLiteral("Solve Block %1, line %2: %3.").arg(n).arg(i + 1).arg(problem));
        }
        // Written for each block that was begun, even if its statements were refused, so
        // begin_solve and end_solve stay paired.
        out << "end_solve\n";
    }
}

QString CSolveBlockEditor::projectPartID() { return QStringLiteral("SolveBlockSet"); }

QVector<Zef::RecordLimit> CSolveBlockEditor::projectRecordLimits() { return ProjectRecordLimits::partLimits("SolveBlockSet"); }

// Empties the property editor first if it shows a block or statement, since that object is about
// to be deleted. Other objects stay shown.
void CSolveBlockEditor::removeAllBlocks()
{
    if (IPropertyEditor* pe = propertyEditor())
        if (QObject* shown = pe->object())
            if (qobject_cast<CSolveBlockWidget*>(shown) || qobject_cast<ISolveBlockStatement*>(shown))
                pe->setObject(nullptr, false);
    // Works on the list that blocks() has built, so children leaving the container do not disturb
    // the loop.
    qDeleteAll(blocks());
}

bool CSolveBlockEditor::newProjectPart()
{
    removeAllBlocks();
    return true;
}

bool CSolveBlockEditor::closeProjectPart()
{
    removeAllBlocks();
    return true;
}

bool CSolveBlockEditor::initializeProjectPart() { return true; }

// Stores a SolveBlock element per block with its Statement elements inside, both in list order,
// which loadProjectPart() restores.
bool CSolveBlockEditor::saveProjectPart(QDomDocument doc, QDomElement partElement)
{
    IQObjectLoadSave* loadSave = qobjectLoadSave();
    for (CSolveBlockWidget* block : blocks()) {
        QDomElement blockElement = doc.createElement(QStringLiteral("SolveBlock"));
        // QDomElement is a handle to a shared node, so what is added to it after this call still
        // lands in the document.
        partElement.appendChild(blockElement);
        if (loadSave)
            loadSave->saveProperties(block, doc, blockElement);
        for (int i = 0; i < block->statementCount(); ++i) {
            QObject* o = block->statement(i)->containerObject();
            QDomElement statementElement = doc.createElement(QStringLiteral("Statement"));
            // The ID is a property set by name on the statement's object; loading passes it to the
            // factory explorer to make the same kind again.
            statementElement.setAttribute(QStringLiteral("ID"), o->property("_StatementID_").toString());
            blockElement.appendChild(statementElement);
            if (loadSave)
                loadSave->saveProperties(o, doc, statementElement);
        }
    }
    return true;
}

// Adds the stored blocks behind those already present; emptying the editor is left to
// newProjectPart() and closeProjectPart().
bool CSolveBlockEditor::loadProjectPart(QDomDocument doc, QDomElement partElement)
{
    IXmlUtils* xml = xmlUtils();
    ISolveBlockStatementFactoryExplorer* palette = statementFactoryExporer();
    // Tested before a block is made, so a false result leaves the editor as it was.
    if (!xml || !palette)
        return false;
    IQObjectLoadSave* loadSave = qobjectLoadSave();
    const QList<QDomElement> blockElements = xml->childElements(partElement, QStringLiteral("SolveBlock"));
    for (const QDomElement& blockElement : blockElements) {
        auto* block = new CSolveBlockWidget(d->container, false);
        // The loading state covers the block's own properties and ends before its statements are
        // added.
        block->setLoading(true);
        if (loadSave)
            loadSave->loadProperties(block, doc, blockElement);
        block->setLoading(false);
        block->show();
        const QList<QDomElement> statementElements = xml->childElements(blockElement, QStringLiteral("Statement"));
        for (const QDomElement& statementElement : statementElements) {
            const QString id = statementElement.attribute(QStringLiteral("ID"));
            ISolveBlockStatement* s = palette->createStatement(id);
            // An ID that the explorer makes no statement for is skipped together with its
            // properties, and loading goes on.
            if (!s)
                continue;
            // The statement joins its block before its properties are loaded, so the block that
            // holds it is already known when its setters run.
            block->addStatement(s);
            // Put back so that the next save can write the ID again.
            s->containerObject()->setProperty("_StatementID_", id);
            if (loadSave)
                loadSave->loadProperties(s->containerObject(), doc, statementElement);
        }
    }
    return true;
}

QList<ISolveBlock*> CSolveBlockEditor::solveBlocks()
{
    QList<ISolveBlock*> result;
    for (CSolveBlockWidget* block : blocks())
        result.append(qobject_cast<ISolveBlock*>(block));
    return result;
}

void CSolveBlockEditor::undo() { d->undoStack->undo(); }
void CSolveBlockEditor::redo() { d->undoStack->redo(); }

void CSolveBlockEditor::on_cmdAddSolveBlock_clicked()
{
    auto* block = new CSolveBlockWidget(d->container, true);
    block->show();
    emit projectPartModified();
    // The block joins the end of the list once the container has laid it out: scroll
    // to it then, or a click on the button seems to do nothing in a long list.
    QPointer<CSolveBlockWidget> added(block);
    // Passing this as context drops the call if the editor is deleted first; the QPointer covers a
    // block deleted in the meantime.
    QTimer::singleShot(0, this, [this, added] {
        if (!added || !d->container)
            return;
        // Activating the layout brings the size hint up to date with the new block. With a
        // viewport 600 high, a hint of 900 makes the container 900 high, while a hint of 400
        // leaves it at 600.
        if (QLayout* layout = d->container->layout())
            layout->activate();
        // The scroll area would follow the new height only on its own later turn.
        d->container->resize(viewport()->width(), qMax(viewport()->height(), d->container->sizeHint().height()));
        ensureWidgetVisible(added, 0, 0);
    });
}

void CSolveBlockEditor::on_cmdRemoveSolveBlock_clicked() {}

// Marks the project as modified when the change concerns the active block or its active statement.
// The property editor may report on other objects, which are ignored here.
void CSolveBlockEditor::on_propertyValueChanged(QObject* obj, QString, QVariant, QVariant)
{
    CSolveBlockWidget* active = d->container->activeSolveBlockWidget();
    if (!active || !obj)
        return;
    ISolveBlockStatement* s = active->activeSolveBlockStatement();
    if (obj == active || (s && obj == s->containerObject()))
        emit projectPartModified();
}

void CSolveBlockEditor::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Needed on each resize, because the strip lies outside the scrolled area and in no layout.
    d->tools->setGeometry(0, 0, width(), 40);
}

class CSolveBlockWidgetContainerData
{
public:
    // Null once forgetEditor() has run, so a block that asks for the editor during teardown gets
    // null.
    CSolveBlockEditor* editor = nullptr;
    QVBoxLayout* layout = nullptr;
    // Guarded: a child may be gone before its turn comes.
    QList<QPointer<QObject>> waiting;
    // Turns null by itself when the active block is deleted, so setActiveSolveBlockWidget() does
    // not call setActive() on a dead block.
    QPointer<CSolveBlockWidget> active;
};

CSolveBlockWidgetContainer::CSolveBlockWidgetContainer(QWidget* parent, CSolveBlockEditor* editor)
    : QWidget(parent), d(new CSolveBlockWidgetContainerData)
{
    d->editor = editor;
    d->layout = new QVBoxLayout(this);
    d->layout->setContentsMargins(4, 4, 4, 4);
    d->layout->setSpacing(8);
    // Stays the last item and takes the spare height, which keeps the blocks packed at the top.
    d->layout->addItem(new QSpacerItem(10, 100, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

CSolveBlockWidgetContainer::~CSolveBlockWidgetContainer()
{
    // Blocks are deleted while the container is still one.
    const QList<CSolveBlockWidget*> blocks = findChildren<CSolveBlockWidget*>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(blocks);
    delete d;
    // solveBlockEditor() and activeSolveBlockWidget() test d and answer null from here on.
    d = nullptr;
}

CSolveBlockEditor* CSolveBlockWidgetContainer::solveBlockEditor() const { return d ? d->editor : nullptr; }
void CSolveBlockWidgetContainer::forgetEditor() { d->editor = nullptr; }
CSolveBlockWidget* CSolveBlockWidgetContainer::activeSolveBlockWidget() const { return d ? d->active.data() : nullptr; }
int CSolveBlockWidgetContainer::waitingCount() const { return d->waiting.count(); }

// Switches the old block off before the new one on; a null block just clears the choice.
void CSolveBlockWidgetContainer::setActiveSolveBlockWidget(CSolveBlockWidget* block)
{
    if (block == d->active)
        return;
    if (d->active)
        d->active->setActive(false);
    // Set before setActive(true), so a nested call for the same block returns at once.
    d->active = block;
    if (block)
        block->setActive(true);
}

bool CSolveBlockWidgetContainer::event(QEvent* e)
{
    const bool result = QWidget::event(e);
    if (d && e->type() == QEvent::ChildAdded) {
        // The child may still be under construction here, and a cast to its widget class could
        // fail. It is therefore just noted, and the layout work is queued.
        d->waiting.append(static_cast<QChildEvent*>(e)->child());
        QMetaObject::invokeMethod(this, &CSolveBlockWidgetContainer::addChildWidgetsToLayout, Qt::QueuedConnection);
    }
    return result;
}

void CSolveBlockWidgetContainer::addChildWidgetsToLayout()
{
    // Copied and cleared first, so children added during the loop wait for their own queued call.
    // If several children came at once, the first call takes them together and later ones find
    // nothing.
    const QList<QPointer<QObject>> waiting = d->waiting;
    d->waiting.clear();
    // Passes over children that are gone, are no widgets or have moved to another parent. Index
    // count() - 1 lies just before the spacer: the first block goes to 0, the second to 1, which
    // keeps the order of arrival.
    for (const QPointer<QObject>& o : waiting)
        if (auto* w = qobject_cast<QWidget*>(o.data()))
            if (w->parent() == this)
                d->layout->insertWidget(d->layout->count() - 1, w, 0);
}

void CSolveBlockWidgetContainer::updateLayout() { setGeometry(geometry()); }
