#include "CSolveBlockWidget.h"

#include "CSolveBlockEditor.h"

#include <IPropertyEditor.h>
#include <ISolveBlockStatement.h>

#include <QPointer>

class CSolveBlockWidgetData
{
public:
    QPointer<QObject> propertyEditorObject;
    IPropertyEditor* propertyEditor = nullptr;
    int type = ISolveBlock::DC;
    QList<ISolveBlockStatement*> statements;
    int activeStatement = -1;
    bool active = false;
    QString comment;
    bool followsMandatory = false;
    bool statementDropped = false;
    bool loading = false;
};

static bool isBlockType(int type) { return type >= ISolveBlock::DC && type <= ISolveBlock::SSW; }

CSolveBlockWidget::CSolveBlockWidget(QWidget* parent, bool populate) : QWidget(parent), d(new CSolveBlockWidgetData)
{
    d->followsMandatory = populate;
    setMinimumSize(100, 100);
    setFixedHeight(100);
    setAcceptDrops(true);
    setMouseTracking(true);
    setProperty("_ShowParentObjectProps_", false);
    if (populate)
        if (CSolveBlockEditor* editor = solveBlockEditor())
            editor->populateWithMandatoryStatements(this);
}

CSolveBlockWidget::~CSolveBlockWidget()
{
    announceModified();
    delete d;
    d = nullptr;
}

QObject* CSolveBlockWidget::containerObject() { return this; }
ISolveBlock::Type CSolveBlockWidget::type() const { return Type(d->type); }
int CSolveBlockWidget::statementCount() const { return d->statements.count(); }
ISolveBlockStatement* CSolveBlockWidget::statement(int index) const { return d->statements.value(index); }
QString CSolveBlockWidget::comment() const { return d->comment; }
CSolveBlockWidget::SolveBlockType CSolveBlockWidget::solveBlockType() const { return SolveBlockType(d->type); }
bool CSolveBlockWidget::followsMandatoryStatements() const { return d->followsMandatory && !d->statementDropped; }
void CSolveBlockWidget::setStatementDropped() { d->statementDropped = true; }
void CSolveBlockWidget::setLoading(bool loading) { d->loading = loading; }
int CSolveBlockWidget::activeStatementIndex() const { return d->activeStatement; }
void CSolveBlockWidget::setActiveStatementIndex(int index) { d->activeStatement = index; }
bool CSolveBlockWidget::isActive() const { return d->active; }

void CSolveBlockWidget::announceModified()
{
    if (CSolveBlockEditor* editor = solveBlockEditor())
        emit editor->projectPartModified();
}

void CSolveBlockWidget::setComment(const QString& comment)
{
    if (comment == d->comment)
        return;
    d->comment = comment;
    if (d->loading)
        return;
    if (CSolveBlockEditor* editor = solveBlockEditor())
        QMetaObject::invokeMethod(editor, "projectPartModified", Qt::QueuedConnection);
}

void CSolveBlockWidget::setSolveBlockType(SolveBlockType type)
{
    if (type == d->type || !isBlockType(type))
        return;
    d->type = type;
    if (followsMandatoryStatements()) {
        IPropertyEditor* pe = propertyEditor();
        while (ISolveBlockStatement* s = statement(0)) {
            QObject* o = s->containerObject();
            removeStatement(s);
            if (pe && pe->object() == o)
                pe->setObject(nullptr, false);
            // The statements taken out are not used again.
            o->deleteLater();
        }
        if (CSolveBlockEditor* editor = solveBlockEditor())
            editor->populateWithMandatoryStatements(this);
    }
    update();
}

int CSolveBlockWidget::heightHint(int width) const
{
    Q_UNUSED(width);
    const int rows = 30 + d->statements.count() * (fontMetrics().height() + 8);
    return qMax(100, rows);
}

void CSolveBlockWidget::updateHeight()
{
    setFixedHeight(heightHint(width() - 4));
    if (parent())
        QMetaObject::invokeMethod(parent(), "updateLayout", Qt::DirectConnection);
    update();
}

void CSolveBlockWidget::updateMe() { updateHeight(); }

void CSolveBlockWidget::addStatement(ISolveBlockStatement* statement)
{
    if (!statement || d->statements.contains(statement))
        return;
    QObject* o = statement->containerObject();
    o->setParent(this);
    o->setProperty("_StatementID_", statement->statementName());
    o->setProperty("_SolveBlockType_", d->type);
    d->statements.append(statement);
    updateHeight();
    connect(o, SIGNAL(modified()), this, SLOT(updateMe()), Qt::QueuedConnection);
    CSolveBlockEditor* editor = solveBlockEditor();
    if (editor)
        connect(o, SIGNAL(modified()), editor, SIGNAL(projectPartModified()));
    announceModified();
}

void CSolveBlockWidget::removeStatement(ISolveBlockStatement* statement)
{
    d->activeStatement = 0;
    d->statements.removeAll(statement);
    updateHeight();
    announceModified();
}

ISolveBlockStatement* CSolveBlockWidget::activeSolveBlockStatement() const { return statement(d->activeStatement); }

void CSolveBlockWidget::setActive(bool active)
{
    if (active == d->active)
        return;
    ISolveBlockStatement* was = activeSolveBlockStatement();
    d->active = active;
    if (!active)
        d->activeStatement = -1;
    update();
    IPropertyEditor* pe = was ? propertyEditor() : nullptr;
    if (pe && pe->object() == was->containerObject())
        pe->setObject(nullptr, false);
}

void CSolveBlockWidget::makeMeActive()
{
    if (CSolveBlockWidgetContainer* c = solveBlockWidgetContainer())
        c->setActiveSolveBlockWidget(this);
}

CSolveBlockWidgetContainer* CSolveBlockWidget::solveBlockWidgetContainer() const
{
    return qobject_cast<CSolveBlockWidgetContainer*>(parent());
}

CSolveBlockEditor* CSolveBlockWidget::solveBlockEditor() const
{
    CSolveBlockWidgetContainer* c = solveBlockWidgetContainer();
    return c ? c->solveBlockEditor() : nullptr;
}

IPropertyEditor* CSolveBlockWidget::propertyEditor()
{
    if (!d->propertyEditorObject)
        d->propertyEditor = nullptr;
    if (!d->propertyEditor)
        if (CSolveBlockEditor* editor = solveBlockEditor()) {
            d->propertyEditor = editor->propertyEditor();
            d->propertyEditorObject = d->propertyEditor ? d->propertyEditor->containerObject() : nullptr;
        }
    return d->propertyEditor;
}
