// Cut, copy and paste of solve blocks and single statements as XML text on the
// system clipboard. Clipboard text comes from anywhere: it is read only when it is
// small, declares no entities and has the root element it claims.
#include "CSolveBlockEditor.h"
#include "CSolveBlockWidget.h"

#include <IPropertyEditor.h>
#include <IQObjectLoadSave.h>
#include <ISolveBlockStatement.h>
#include <ISolveBlockStatementFactoryExplorer.h>
#include <Zef/Prompts.h>
#include <Zef/XmlScan.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDomDocument>
#include <QMenu>
#include <QPointer>

namespace
{
// The closing > matters: without it the block prefix would also match the start of a statement's
// document type, and paste() could not tell the two apart.
const QString BlockDoctype = QStringLiteral("<!DOCTYPE SolveBlock>");
const QString StatementDoctype = QStringLiteral("<!DOCTYPE SolveBlockStatement>");
// Far above what a real block holds.
const int MaxTextLength = 1 << 20;
const int MaxStatements = 1000;

// With empty public and system identifiers, toString() starts with just "<!DOCTYPE type>", which
// is the prefix that parseClipboard() and paste() compare against.
QDomDocument newDocument(const QString& type)
{
    return QDomDocument(QDomImplementation().createDocumentType(type, QString(), QString()));
}

QString clipboardText() { return QApplication::clipboard()->text(QClipboard::Clipboard); }
void setClipboardText(const QString& text) { QApplication::clipboard()->setText(text, QClipboard::Clipboard); }

// Parses clipboard text whose root must be the given element. Refused: oversized
// text, a document type other than the one we write, entity declarations, bad XML.
bool parseClipboard(const QString& text, const QString& root, const QString& doctype, QDomDocument* doc)
{
    // size() counts UTF-16 units, so the limit is 1,048,576 of them, and it is tested before the
    // text is searched or parsed.
    if (text.size() > MaxTextLength)
        return false;
    // Just the expected document type at the very start is set aside, so a second one, or one
    // after leading blanks, is still found below and refused. Text without a document type passes
    // this step.
    const QString body = text.startsWith(doctype) ? text.mid(doctype.size()) : text;
    if (body.contains(QLatin1String("<!DOCTYPE")) || body.contains(QLatin1String("<!ENTITY")))
        return false;
    if (!Zef::parseXml(text, MaxTextLength, doc))
        return false;
    return doc->documentElement().tagName() == root;
}

// Puts the name and properties under the given element, so a statement is stored the same way as
// the root of a statement text and as a Statement child of a block text. The paste functions read
// Name back to create the statement before they load its properties.
void savedInto(IQObjectLoadSave* loadSave, ISolveBlockStatement* s, QDomDocument& doc, QDomElement& element)
{
    element.setAttribute(QStringLiteral("Name"), s->statementName());
    loadSave->saveProperties(s->containerObject(), doc, element);
}
} // namespace

QString CSolveBlockWidget::statementText() const
{
    CSolveBlockEditor* editor = solveBlockEditor();
    IQObjectLoadSave* loadSave = editor ? editor->qobjectLoadSave() : nullptr;
    ISolveBlockStatement* s = activeSolveBlockStatement();
    if (!loadSave || !s)
        return QString();
    QDomDocument doc = newDocument(QStringLiteral("SolveBlockStatement"));
    QDomElement root = doc.createElement(QStringLiteral("SolveBlockStatement"));
    doc.appendChild(root);
    savedInto(loadSave, s, doc, root);
    return doc.toString(2);
}

void CSolveBlockWidget::copyStatement()
{
    const QString text = statementText();
    if (!text.isEmpty())
        setClipboardText(text);
}

void CSolveBlockWidget::cutStatement()
{
    // Nothing goes that could not be copied.
    const QString text = statementText();
    if (text.isEmpty())
        return;
    setClipboardText(text);
    ISolveBlockStatement* s = activeSolveBlockStatement();
    // The property editor lets go of the statement before it is taken out and deleted, so it does
    // not keep pointing at a dying object. deleteLater() postpones the deletion to the event loop,
    // so code still running in the statement can return first.
    QObject* o = s->containerObject();
    if (IPropertyEditor* pe = propertyEditor())
        if (pe->object() == o)
            pe->setObject(nullptr, false);
    removeStatement(s);
    o->deleteLater();
}

bool CSolveBlockWidget::pasteStatementText(const QString& text)
{
    CSolveBlockEditor* editor = solveBlockEditor();
    IQObjectLoadSave* loadSave = editor ? editor->qobjectLoadSave() : nullptr;
    ISolveBlockStatementFactoryExplorer* palette = editor ? editor->statementFactoryExporer() : nullptr;
    QDomDocument doc;
    // Except for a name the palette cannot create, refusals are settled before a statement is
    // made. The block is touched only in addStatement(), so a refused paste leaves it as it was.
    if (!loadSave || !palette
        || !parseClipboard(text, QStringLiteral("SolveBlockStatement"), StatementDoctype, &doc))
        return false;
    const QDomElement root = doc.documentElement();
    ISolveBlockStatement* s = palette->createStatement(root.attribute(QStringLiteral("Name")));
    if (!s)
        return false;
    loadSave->loadProperties(s->containerObject(), doc, root);
    addStatement(s);
    return true;
}

void CSolveBlockWidget::pasteStatement() { pasteStatementText(clipboardText()); }

QString CSolveBlockWidgetContainer::solveBlockText() const
{
    CSolveBlockEditor* editor = solveBlockEditor();
    IQObjectLoadSave* loadSave = editor ? editor->qobjectLoadSave() : nullptr;
    CSolveBlockWidget* block = activeSolveBlockWidget();
    if (!loadSave || !block)
        return QString();
    QDomDocument doc = newDocument(QStringLiteral("SolveBlock"));
    QDomElement root = doc.createElement(QStringLiteral("SolveBlock"));
    doc.appendChild(root);
    // Stored as the enum's number, which pasteSolveBlockText() reads back with toInt();
    // renumbering SolveBlockType would change the meaning of text copied earlier.
    root.setAttribute(QStringLiteral("Type"), int(block->solveBlockType()));
    for (int i = 0; i < block->statementCount(); ++i) {
        QDomElement element = doc.createElement(QStringLiteral("Statement"));
        savedInto(loadSave, block->statement(i), doc, element);
        root.appendChild(element);
    }
    return doc.toString(2);
}

void CSolveBlockWidgetContainer::copySolveBlock()
{
    const QString text = solveBlockText();
    if (!text.isEmpty())
        setClipboardText(text);
}

void CSolveBlockWidgetContainer::cutSolveBlock()
{
    // Nothing goes that could not be copied.
    const QString text = solveBlockText();
    if (text.isEmpty())
        return;
    setClipboardText(text);
    // Non-null here, since solveBlockText() returns text only when there is an active block.
    CSolveBlockWidget* block = activeSolveBlockWidget();
    if (IPropertyEditor* pe = block->propertyEditor())
        if (pe->object() == block)
            pe->setObject(nullptr, false);
    block->hide();
    block->deleteLater();
}

CSolveBlockWidget* CSolveBlockWidgetContainer::pasteSolveBlockText(const QString& text)
{
    CSolveBlockEditor* editor = solveBlockEditor();
    IQObjectLoadSave* loadSave = editor ? editor->qobjectLoadSave() : nullptr;
    QDomDocument doc;
    if (!loadSave || !parseClipboard(text, QStringLiteral("SolveBlock"), BlockDoctype, &doc))
        return nullptr;
    const QDomElement root = doc.documentElement();
    QList<QDomElement> elements;
    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isElement() && n.toElement().tagName() == QLatin1String("Statement"))
            elements.append(n.toElement());
    // Counted before the block is created, so a refusal leaves nothing to undo: 1000 statements
    // pass, 1001 do not.
    if (elements.size() > MaxStatements)
        return nullptr;
    // The editor needs no test here: loadSave is non-null only when editor is.
    ISolveBlockStatementFactoryExplorer* palette = editor->statementFactoryExporer();
    // populate is false so that the block does not start with the mandatory statements, which
    // would then stand beside the pasted ones.
    auto* block = new CSolveBlockWidget(this, false);
    block->setSolveBlockType(CSolveBlockWidget::SolveBlockType(root.attribute(QStringLiteral("Type")).toInt()));
    for (const QDomElement& element : qAsConst(elements)) {
        // A statement whose name the palette cannot create is skipped and the rest are still
        // pasted; without a palette the block comes out with no statements.
        ISolveBlockStatement* s = palette ? palette->createStatement(element.attribute(QStringLiteral("Name"))) : nullptr;
        if (!s)
            continue;
        loadSave->loadProperties(s->containerObject(), doc, element);
        block->addStatement(s);
    }
    block->show();
    setActiveSolveBlockWidget(block);
    return block;
}

void CSolveBlockWidgetContainer::pasteSolveBlock() { pasteSolveBlockText(clipboardText()); }

void CSolveBlockWidgetContainer::contextMenuEvent(QContextMenuEvent*)
{
    QMenu menu;
    QAction* paste = menu.addAction(QStringLiteral("Paste"));
    paste->setEnabled(solveBlockEditor() && solveBlockEditor()->canPaste());
    // Events are handled while the menu is open, and the container may be deleted by one of them,
    // so self is tested before a member is called again.
    QPointer<CSolveBlockWidgetContainer> self(this);
    if (Zef::Prompts::execMenu(&menu, QCursor::pos()) == paste && self && solveBlockEditor())
        solveBlockEditor()->paste();
}

void CSolveBlockEditor::copy()
{
    CSolveBlockWidgetContainer* container = qobject_cast<CSolveBlockWidgetContainer*>(widget());
    CSolveBlockWidget* block = container ? container->activeSolveBlockWidget() : nullptr;
    if (!block)
        return;
    if (block->activeSolveBlockStatement())
        block->copyStatement();
    else
        container->copySolveBlock();
}

void CSolveBlockEditor::cut()
{
    CSolveBlockWidgetContainer* container = qobject_cast<CSolveBlockWidgetContainer*>(widget());
    CSolveBlockWidget* block = container ? container->activeSolveBlockWidget() : nullptr;
    if (!block)
        return;
    if (block->activeSolveBlockStatement())
        block->cutStatement();
    else
        container->cutSolveBlock();
}

bool CSolveBlockEditor::canPaste() const
{
    auto* container = qobject_cast<CSolveBlockWidgetContainer*>(widget());
    if (!container)
        return false;
    const QString text = clipboardText();
    QDomDocument doc;
    // A block can be pasted without an active block, but a statement needs one to go into. Text
    // with no document type counts as a statement, so a bare SolveBlock element fails the root
    // check.
    if (text.startsWith(BlockDoctype))
        return parseClipboard(text, QStringLiteral("SolveBlock"), BlockDoctype, &doc);
    return container->activeSolveBlockWidget()
        && parseClipboard(text, QStringLiteral("SolveBlockStatement"), StatementDoctype, &doc);
}

void CSolveBlockEditor::paste()
{
    CSolveBlockWidgetContainer* container = qobject_cast<CSolveBlockWidgetContainer*>(widget());
    if (!container)
        return;
    // Must branch on the same prefix as canPaste(), or the menu would offer a paste that does
    // nothing. The text is read and parsed anew, as the clipboard may have changed since.
    if (clipboardText().startsWith(BlockDoctype))
        container->pasteSolveBlock();
    else if (CSolveBlockWidget* block = container->activeSolveBlockWidget())
        block->pasteStatement();
}
