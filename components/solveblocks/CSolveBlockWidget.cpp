/*
 * Shows one simulation block as a header above a column of HTML previews, one per statement, and
 * lets the user select, reorder, remove and drop statements. Painting records where each statement
 * was drawn, and the mouse and menu handlers look statements up in those rectangles, so hit
 * testing follows the latest paint. The editor is reached through the parent container; it
 * receives change notices and supplies the property editor and the clipboard commands, and the
 * block copes with having none. Adding or removing a statement measures the previews again, fixes
 * the block's height and asks the parent for a new layout.
 */
#include "CSolveBlockWidget.h"

#include "CSolveBlockEditor.h"

#include <IPropertyEditor.h>
#include <ISolveBlockStatement.h>

#include <ISolveBlockStatementFactoryExplorer.h>
#include <IConfigurable.h>
#include <Zef/Prompts.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLinearGradient>
#include <QMap>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTextDocument>

// State shared by painting, mouse handling and the statement list. The statement pointers are not
// owned through this class; addStatement makes the block their QObject parent instead.
class CSolveBlockWidgetData
{
public:
    // Measures and draws the statements' previews.
    QTextDocument document;
    // Widget coordinates as of the last paint. A statement not painted yet has no entry and so
    // cannot be hit.
    QMap<ISolveBlockStatement*, QRect> rowRects;
    QRect closeBox;
    QRect header;
    bool closeBoxHovered = false;
    // Remembers that a press began on the close box, so that a release elsewhere does not close
    // the block.
    bool closeBoxPressed = false;
    // The left button is held since a press on the block.
    bool buttonDown = false;
    QPoint pressPos;
    // Set only while a statement is being dragged to a new place within the block.
    ISolveBlockStatement* movingStatement = nullptr;
    // Compared with the final order by finishMove, to tell a real reordering from one that ended
    // where it began.
    QList<ISolveBlockStatement*> orderBeforeMove;

    QSize statementSize(ISolveBlockStatement* s, int width);
    void paintStatement(ISolveBlockStatement* s, QPainter& painter, const QRect& rect);

    // Watches the lifetime of the object behind propertyEditor, because the plain interface
    // pointer would not notice its destruction.
    QPointer<QObject> propertyEditorObject;
    IPropertyEditor* propertyEditor = nullptr;
    int type = ISolveBlock::DC;
    QList<ISolveBlockStatement*> statements;
    // Index into statements; -1 means that none is selected.
    int activeStatement = -1;
    bool active = false;
    QString comment;
    // Together with statementDropped this decides whether a change of type replaces the
    // statements.
    bool followsMandatory = false;
    bool statementDropped = false;
    // While set, setComment stores the text without reporting a modification.
    bool loading = false;
};

QSize CSolveBlockWidgetData::statementSize(ISolveBlockStatement* s, int width)
{
    document.setHtml(s->toHtml());
    document.setTextWidth(width);
    const QSizeF size = document.size();
    return QSize(qRound(size.width()), qRound(size.height()));
}

// Draws at the painter's origin and uses only the rectangle's width, so the caller has to
// translate the painter first. The document is shared by all statements and is therefore filled
// again before each use.
void CSolveBlockWidgetData::paintStatement(ISolveBlockStatement* s, QPainter& painter, const QRect& rect)
{
    document.setHtml(s->toHtml());
    document.setTextWidth(rect.width());
    document.drawContents(&painter);
}

// Relies on the enumeration's order: values from DC up to SSW are accepted.
static bool isBlockType(int type) { return type >= ISolveBlock::DC && type <= ISolveBlock::SSW; }

CSolveBlockWidget::CSolveBlockWidget(QWidget* parent, bool populate) : QWidget(parent), d(new CSolveBlockWidgetData)
{
    d->followsMandatory = populate;
    setMinimumSize(100, 100);
    setFixedHeight(100);
    setAcceptDrops(true);
    // Without tracking, moves arrive only while a button is held and the close box could not react
    // to hovering.
    setMouseTracking(true);
    setProperty("_ShowParentObjectProps_", false);
    if (populate)
        if (CSolveBlockEditor* editor = solveBlockEditor())
            editor->populateWithMandatoryStatements(this);
    QFont f = font();
    f.setPointSize(12);
    f.setWeight(75);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 4.0);
    setFont(f);
    d->document.setDefaultFont(QFont(QStringLiteral("Courier"), 10));
}

CSolveBlockWidget::~CSolveBlockWidget()
{
    // Sent while the block still has its parent, since that is the way to the editor.
    announceModified();
    delete d;
    d = nullptr;
}

QObject* CSolveBlockWidget::containerObject() { return this; }
ISolveBlock::Type CSolveBlockWidget::type() const { return Type(d->type); }
int CSolveBlockWidget::statementCount() const { return d->statements.count(); }
// Gives null for an index out of range. activeSolveBlockStatement depends on this when the index
// is -1.
ISolveBlockStatement* CSolveBlockWidget::statement(int index) const { return d->statements.value(index); }
QString CSolveBlockWidget::comment() const { return d->comment; }
CSolveBlockWidget::SolveBlockType CSolveBlockWidget::solveBlockType() const { return SolveBlockType(d->type); }
// Stays true only until the user drops a statement; from then on a change of type leaves the
// statements alone.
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
    // Queued, so the editor's signal goes out once control is back in the event loop, whereas
    // announceModified sends it at once.
    if (CSolveBlockEditor* editor = solveBlockEditor())
        QMetaObject::invokeMethod(editor, "projectPartModified", Qt::QueuedConnection);
}

void CSolveBlockWidget::setSolveBlockType(SolveBlockType type)
{
    if (type == d->type || !isBlockType(type))
        return;
    // Stored before the block is filled again, because addStatement stamps the current type on
    // each statement it takes in.
    d->type = type;
    if (followsMandatoryStatements()) {
        IPropertyEditor* pe = propertyEditor();
        // removeStatement shortens the list on each pass, so the first entry is taken until
        // statement(0) gives null.
        while (ISolveBlockStatement* s = statement(0)) {
            QObject* o = s->containerObject();
            removeStatement(s);
            // The property editor must let go of the object before its deferred deletion takes
            // place.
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

// The header's height plus 2: the font's height and ascent.
static int headerSpan(const QWidget* w) { return w->fontMetrics().height() + w->fontMetrics().ascent(); }

// Adds 4 pixels of spacing to each preview and never goes below 100. With a header span of 30 and
// previews of 40 and 50 the result is 30 + 44 + 54 = 128; with the 40 alone it would be 74, so 100
// is returned.
int CSolveBlockWidget::heightHint(int width) const
{
    int height = headerSpan(this);
    for (ISolveBlockStatement* s : qAsConst(d->statements))
        height += d->statementSize(s, width).height() + 4;
    return qMax(100, height);
}

void CSolveBlockWidget::updateHeight()
{
    // The previews are drawn with a margin of 2 pixels on either side, so they are measured 4
    // narrower than the block.
    setFixedHeight(heightHint(width() - 4));
    // Called by name, so the parent needs an invokable updateLayout but no particular class.
    if (parent())
        QMetaObject::invokeMethod(parent(), "updateLayout", Qt::DirectConnection);
    update();
}

void CSolveBlockWidget::updateMe() { updateHeight(); }

void CSolveBlockWidget::addStatement(ISolveBlockStatement* statement)
{
    // A null statement or one already in the block is ignored, which also avoids connecting its
    // signals twice.
    if (!statement || d->statements.contains(statement))
        return;
    QObject* o = statement->containerObject();
    // From here on the block owns the statement's object and deletes it along with itself.
    o->setParent(this);
    o->setProperty("_StatementID_", statement->statementName());
    o->setProperty("_SolveBlockType_", d->type);
    d->statements.append(statement);
    updateHeight();
    // Queued, so the previews are measured after the code that emitted the signal has finished its
    // work.
    connect(o, SIGNAL(modified()), this, SLOT(updateMe()), Qt::QueuedConnection);
    CSolveBlockEditor* editor = solveBlockEditor();
    if (editor)
        connect(o, SIGNAL(modified()), editor, SIGNAL(projectPartModified()));
    announceModified();
}

// Takes the statement out of the list without deleting it. Its object remains a child of the
// block, so a caller that is done with it must delete it, as setSolveBlockType and the context
// menu do.
void CSolveBlockWidget::removeStatement(ISolveBlockStatement* statement)
{
    d->activeStatement = 0;
    d->statements.removeAll(statement);
    d->rowRects.remove(statement);
    if (d->movingStatement == statement)
        d->movingStatement = nullptr;
    updateHeight();
    announceModified();
}

ISolveBlockStatement* CSolveBlockWidget::activeSolveBlockStatement() const { return statement(d->activeStatement); }

void CSolveBlockWidget::setActive(bool active)
{
    if (active == d->active)
        return;
    // Fetched before the index is reset; otherwise the statement could not be compared with what
    // the property editor shows.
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
    // Only a direct parent counts. Under any other parent there is no container, hence no editor,
    // and change notices are simply not sent.
    return qobject_cast<CSolveBlockWidgetContainer*>(parent());
}

CSolveBlockEditor* CSolveBlockWidget::solveBlockEditor() const
{
    CSolveBlockWidgetContainer* c = solveBlockWidgetContainer();
    return c ? c->solveBlockEditor() : nullptr;
}

IPropertyEditor* CSolveBlockWidget::propertyEditor()
{
    // The guard turns null once the property editor's object is destroyed. The stale interface
    // pointer is then dropped and the editor is asked again.
    if (!d->propertyEditorObject)
        d->propertyEditor = nullptr;
    if (!d->propertyEditor)
        if (CSolveBlockEditor* editor = solveBlockEditor()) {
            d->propertyEditor = editor->propertyEditor();
            d->propertyEditorObject = d->propertyEditor ? d->propertyEditor->containerObject() : nullptr;
        }
    return d->propertyEditor;
}

QRect CSolveBlockWidget::headerRect() const { return d->header; }
QRect CSolveBlockWidget::closeBoxRect() const { return d->closeBox; }

ISolveBlockStatement* CSolveBlockWidget::statementAt(const QPoint& p) const
{
    for (ISolveBlockStatement* s : qAsConst(d->statements))
        if (d->rowRects.value(s).contains(p))
            return s;
    return nullptr;
}

void CSolveBlockWidget::forgetShown(QObject* object)
{
    IPropertyEditor* pe = propertyEditor();
    // Clears the property editor only if it shows this very object, so an unrelated selection is
    // left as it is.
    if (pe && object && pe->object() == object)
        pe->setObject(nullptr, false);
}

static QString blockTitle(int type)
{
    switch (type) {
    case ISolveBlock::DC:
        return QStringLiteral("DC Simulation");
    case ISolveBlock::AC:
        return QStringLiteral("AC Simulation");
    case ISolveBlock::Start_Up:
        return QStringLiteral("Startup Simulation");
    case ISolveBlock::Transient:
        return QStringLiteral("Transient Simulation");
    case ISolveBlock::SSW:
        return QStringLiteral("SSW Analysis");
    default:
        return QString();
    }
}

static QColor meanColor(const QColor& a, const QColor& b)
{
    // Integer mean of each channel, so 240 and 101 give 170. Alpha is not carried over and the
    // result is opaque.
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

void CSolveBlockWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    const QColor button = pal.color(QPalette::Button);
    const QColor shade1 = meanColor(button, pal.color(QPalette::Dark));
    const QColor shade2 = meanColor(pal.color(QPalette::Window), shade1);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), pal.brush(QPalette::Button));

    painter.fillRect(d->header, pal.brush(d->active ? QPalette::Highlight : QPalette::Dark));
    painter.setPen(pal.color(d->active ? QPalette::HighlightedText : QPalette::Text));
    painter.setFont(font());
    painter.drawText(d->header, Qt::AlignCenter, blockTitle(d->type));

    if (d->closeBoxPressed) {
        painter.fillRect(d->closeBox, button);
    } else if (d->closeBoxHovered) {
        QColor faint = button;
        faint.setAlphaF(0.6);
        painter.fillRect(d->closeBox, faint);
    }
    // The box has no area until resizeEvent has given it one, and an empty size would give no
    // usable icon.
    if (!d->closeBox.isEmpty()) {
        const QPixmap icon = style()->standardIcon(QStyle::SP_DialogCloseButton).pixmap(d->closeBox.size());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(d->closeBox, icon);
    }

    const int span = headerSpan(this);
    int y = span;
    int total = span;
    for (int i = 0; i < d->statements.count(); ++i) {
        ISolveBlockStatement* s = d->statements.at(i);
        const int sh = d->statementSize(s, w - 4).height();
        total += sh;
        const QRect row(2, y, w - 4, sh);
        if (!row.intersects(rect()))
            continue;
        // The document draws at the origin, so the origin is moved to the row and moved back once
        // the row is finished.
        painter.translate(2, y);
        if (i == d->activeStatement) {
            // Runs down the row's height: for a row of 40 pixels the colour stops lie at 0, 6, 8
            // and 40.
            QLinearGradient gradient(0, 0, 0, sh);
            gradient.setColorAt(0.0, shade2);
            gradient.setColorAt(0.15, button);
            gradient.setColorAt(0.2, shade2);
            gradient.setColorAt(1.0, shade1);
            painter.fillRect(QRect(0, 0, w - 4, sh), gradient);
        }
        painter.setPen(pal.color(QPalette::Text));
        d->paintStatement(s, painter, QRect(0, 0, w - 4, sh));
        painter.setPen(pal.color(QPalette::Mid));
        // An outline drawn with a one pixel pen covers one pixel more than the given size, so w -
        // 5 by sh - 1 exactly frames the row.
        painter.drawRect(QRect(0, 0, w - 5, sh - 1));
        painter.translate(-2, -y);
        // Stored in widget coordinates, as mouse positions are, and not in the translated ones
        // used for drawing.
        d->rowRects.insert(s, row);
        y += sh + 2;
    }
    painter.setPen(Qt::black);
    painter.drawRect(QRect(0, 0, w - 1, h - 1));

    // Catches previews that have outgrown the block since it was last measured. The new height
    // exceeds the total, so the next paint of the same previews does not resize again.
    if (h < total) {
        // Only the height is fixed, so the block still follows the editor's width.
        setFixedHeight(total + 5);
        if (parent())
            QMetaObject::invokeMethod(parent(), "updateLayout", Qt::DirectConnection);
    }
}

void CSolveBlockWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int span = headerSpan(this);
    const int w = width();
    d->header = QRect(0, 0, w, span - 2);
    // Built from two inclusive corners, which makes it square. For a width of 200 and a span of 30
    // it runs from (170, 2) to (195, 27), 26 pixels each way.
    d->closeBox = QRect(QPoint(w - span, 2), QPoint(w - 5, span - 3));
}

void CSolveBlockWidget::mousePressEvent(QMouseEvent* event)
{
    makeMeActive();
    IPropertyEditor* pe = propertyEditor();
    // A press on the header deselects the statements and shows the block itself in the property
    // editor; a press below it selects the statement that was hit.
    if (event->pos().y() < headerSpan(this)) {
        d->activeStatement = -1;
        d->closeBoxPressed = d->closeBox.contains(event->pos());
        update();
        if (pe)
            pe->setObject(this, false);
    } else {
        // A press between two rows hits no statement and leaves the selection as it was.
        if (ISolveBlockStatement* s = statementAt(event->pos())) {
            d->activeStatement = d->statements.indexOf(s);
            update();
            if (pe)
                pe->setObject(s->containerObject(), false);
        }
        d->closeBoxPressed = false;
    }
    // Only the left button moves statements.
    d->buttonDown = event->button() == Qt::LeftButton;
    d->pressPos = event->pos();
}

void CSolveBlockWidget::mouseMoveEvent(QMouseEvent* event)
{
    const bool hovered = d->closeBox.contains(event->pos());
    if (hovered != d->closeBoxHovered) {
        d->closeBoxHovered = hovered;
        update();
    }
    // buttonDown says that the press began on this block and its move has not been ended; the
    // event's own state says that the button is still held.
    if (!d->buttonDown || !(event->buttons() & Qt::LeftButton))
        return;
    if (!d->movingStatement) {
        ISolveBlockStatement* active = activeSolveBlockStatement();
        // Movement within the platform's drag distance still counts as a click, and a single
        // statement has nowhere to go.
        if (!active || d->statements.count() < 2
            || (event->pos() - d->pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        d->movingStatement = active;
        d->orderBeforeMove = d->statements;
        setCursor(Qt::PointingHandCursor);
    }
    ISolveBlockStatement* t = statementAt(event->pos());
    if (t == d->movingStatement)
        return;
    ISolveBlockStatement* last = d->statements.last();
    const int bottom = d->rowRects.contains(last) ? d->rowRects.value(last).bottom() : -1;
    QList<ISolveBlockStatement*> others = d->statements;
    // The target position is counted without the moved statement. Moving A in A B C onto C leaves
    // B C, where C has index 1, giving B A C; moving it below the last row inserts at 2, giving B
    // C A.
    others.removeOne(d->movingStatement);
    int position;
    if (event->pos().y() < headerSpan(this))
        position = 0;
    else if (event->pos().y() > bottom)
        position = others.count();
    else if (t)
        position = others.indexOf(t);
    else
        return; // a gap or a margin: the order stays
    others.insert(position, d->movingStatement);
    d->statements = others;
    // The selection stays with the moved statement, which also keeps it highlighted on the next
    // paint.
    d->activeStatement = position;
    update();
}

// Ends a move in whatever order it has reached. It does no harm when nothing is being moved, so
// release, leave and context menu call it without checking.
void CSolveBlockWidget::finishMove()
{
    d->buttonDown = false;
    if (!d->movingStatement)
        return;
    d->movingStatement = nullptr;
    unsetCursor();
    // Dragging a statement away and back again is not reported as a change.
    const bool changed = d->statements != d->orderBeforeMove;
    d->orderBeforeMove.clear();
    if (changed)
        announceModified();
}

void CSolveBlockWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Closing needs both the press and the release inside the box, so sliding off it before
    // letting go cancels.
    const bool close = d->closeBoxPressed && d->closeBox.contains(event->pos());
    finishMove();
    if (close) {
        forgetShown(this);
        hide();
        // Deletion is deferred because the block is still inside its own event handler.
        deleteLater();
    }
}

void CSolveBlockWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    finishMove();
    if (d->closeBoxHovered) {
        d->closeBoxHovered = false;
        update();
    }
}

void CSolveBlockWidget::keyPressEvent(QKeyEvent* event)
{
    makeMeActive();
    QWidget::keyPressEvent(event);
}

void CSolveBlockWidget::contextMenuEvent(QContextMenuEvent* event)
{
    makeMeActive();
    // The menu takes the release of the press that opened it.
    finishMove();
    ISolveBlockStatement* t = statementAt(event->pos());
    // The menu runs its own event loop, in which the statement may be deleted; the guarded pointer
    // then turns null.
    QPointer<QObject> target = t ? t->containerObject() : nullptr;
    QMenu menu;
    IConfigurable* configurable =
        target ? qobject_cast<IConfigurable*>(target) : nullptr;
    QAction* configure = nullptr;
    QList<QAction*> configurations;
    if (configurable) {
        const QStringList names = configurable->configurationNames();
        // An object that names no configurations gets a single "Configure" entry; otherwise each
        // name becomes an entry of its own.
        if (names.isEmpty())
            configure = menu.addAction(QStringLiteral("Configure"));
        for (const QString& name : names)
            configurations.append(menu.addAction(name));
        menu.addSeparator();
    }
    QAction* cut = menu.addAction(QStringLiteral("Cut"));
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    QAction* paste = menu.addAction(QStringLiteral("Paste"));
    if (CSolveBlockEditor* editor = solveBlockEditor())
        paste->setEnabled(editor->canPaste());
    QAction* remove = nullptr;
    if (t) {
        menu.addSeparator();
        remove = menu.addAction(QStringLiteral("Delete Statement"));
    }
    // The block itself may also be deleted while the menu is open, so no member may be touched
    // before this guard has been tested.
    QPointer<CSolveBlockWidget> self(this);
    QAction* chosen = Zef::Prompts::execMenu(&menu, QCursor::pos());
    if (!self || !chosen)
        return;
    CSolveBlockEditor* editor = solveBlockEditor();
    if (chosen == cut) {
        if (editor)
            editor->cut();
    } else if (chosen == copy) {
        if (editor)
            editor->copy();
    } else if (chosen == paste) {
        if (editor)
            editor->paste();
    } else if (!target) {
        return; // the statement went while the menu was open
    } else if (chosen == configure) {
        configurable->configure();
    } else if (configurations.contains(chosen)) {
        // The entry's text is the configuration name it was created from.
        configurable->setConfiguration(chosen->text());
    } else if (chosen == remove && d->statements.contains(t)) {
        // The statement may have left this block while the menu was open, even if its object still
        // lives, so membership is checked again before removal.
        removeStatement(t);
        forgetShown(target);
        target->deleteLater();
    }
}

ISolveBlockStatementFactoryExplorer* CSolveBlockWidget::paletteOf(QObject* source)
{
    // The tree a drag starts from implements the palette interface, so the cast succeeds on it. A
    // drag from another application has a null source.
    return source ? qobject_cast<ISolveBlockStatementFactoryExplorer*>(source)
                  : nullptr;
}

bool CSolveBlockWidget::dropStatementFrom(QObject* source)
{
    ISolveBlockStatementFactoryExplorer* palette = paletteOf(source);
    if (!palette)
        return false;
    // The statement is identified by the palette's current row and not by the data carried in the
    // drag.
    const QString name = palette->currentStatement();
    ISolveBlockStatement* s = palette->createStatement(name);
    if (!s)
        return false;
    // Comes before addStatement, which measures the preview, so that the height fits the statement
    // as it then stands.
    if (CSolveBlockEditor* editor = solveBlockEditor())
        editor->giveOwnOutputFileName(s);
    addStatement(s);
    // Overrides the statement's own name, set by addStatement, with the name it was registered
    // under in the palette.
    s->containerObject()->setProperty("_StatementID_", name);
    announceModified();
    // Marks the block as edited by hand, which stops later type changes from replacing its
    // statements.
    setStatementDropped();
    return true;
}

void CSolveBlockWidget::answerDrag(QDropEvent* event, QObject* source)
{
    makeMeActive();
    // Enter, move and drop events share this method. Only a drop creates a statement; the other
    // two merely test whether the source is a palette, since they can arrive many times during one
    // drag.
    const bool acceptable = event->type() == QEvent::Drop ? dropStatementFrom(source) : paletteOf(source) != nullptr;
    // Always a copy, so the palette never loses a row.
    if (acceptable) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CSolveBlockWidget::dragEnterEvent(QDragEnterEvent* event) { answerDrag(event, event->source()); }
void CSolveBlockWidget::dragMoveEvent(QDragMoveEvent* event) { answerDrag(event, event->source()); }
void CSolveBlockWidget::dropEvent(QDropEvent* event) { answerDrag(event, event->source()); }
