#pragma once
// One solve block: its type, comment and ordered statements, and its panel in the
// editor's block container. The block owns its statements as Qt children.
#include <ISolveBlock.h>

#include <QWidget>

class CSolveBlockEditor;
class ISolveBlockStatementFactoryExplorer;
class CSolveBlockWidgetContainer;
class CSolveBlockWidgetData;
class IPropertyEditor;

class CSolveBlockWidget : public QWidget, virtual public ISolveBlock, virtual public ISolveBlockComment
{
    Q_OBJECT
    Q_INTERFACES(ISolveBlock ISolveBlockComment)
    Q_CLASSINFO("SectionName", "Solve Block")
    Q_CLASSINFO("SkipClassProperties", "QWidget")
    Q_PROPERTY(SolveBlockType SolveBlockType READ solveBlockType WRITE setSolveBlockType)
    Q_PROPERTY(QString Comment READ comment WRITE setComment)

public:
    enum SolveBlockType
    {
        DC = ISolveBlock::DC,
        AC = ISolveBlock::AC,
        Start_Up = ISolveBlock::Start_Up,
        Transient = ISolveBlock::Transient,
        SSW = ISolveBlock::SSW
    };
    Q_ENUM(SolveBlockType)

    // populate: start with the mandatory statements and follow them on type changes.
    CSolveBlockWidget(QWidget* parent, bool populate);
    ~CSolveBlockWidget() override;

    // ISolveBlock, ISolveBlockComment
    QObject* containerObject() override;
    Type type() const override;
    int statementCount() const override;
    ISolveBlockStatement* statement(int index) const override;
    void setComment(const QString& comment) override;
    QString comment() const override;

    SolveBlockType solveBlockType() const;
    // Types outside the five are ignored.
    void setSolveBlockType(SolveBlockType type);

    void addStatement(ISolveBlockStatement* statement);
    void removeStatement(ISolveBlockStatement* statement);
    ISolveBlockStatement* activeSolveBlockStatement() const;
    int activeStatementIndex() const;
    void setActiveStatementIndex(int index);

    void setActive(bool active);
    bool isActive() const;
    void makeMeActive();

    // Whether the block still replaces its statements on type changes.
    bool followsMandatoryStatements() const;
    // Set by a drop from the palette: the block stops following.
    void setStatementDropped();

    // While loading, a new comment does not mark the project modified.
    void setLoading(bool loading);

    CSolveBlockWidgetContainer* solveBlockWidgetContainer() const;
    CSolveBlockEditor* solveBlockEditor() const;
    IPropertyEditor* propertyEditor();

    // The height the block needs at the given width.
    int heightHint(int width) const;

    // The panel's measures: the header band and the close icon's box.
    QRect headerRect() const;
    QRect closeBoxRect() const;
    // The statement whose row (as last painted) holds the point; null for none.
    ISolveBlockStatement* statementAt(const QPoint& p) const;
    // The palette behind a drag source; null when the source is none.
    static ISolveBlockStatementFactoryExplorer* paletteOf(QObject* source);
    // Appends the palette's current statement, as a drop from that source does; false
    // when the source is no palette or names no statement.
    bool dropStatementFrom(QObject* source);
    // Answers a drag entering, moving or dropped as coming from the source.
    void answerDrag(QDropEvent* event, QObject* source);
    // Statement text of the clipboard, pasted at the end; false when refused.
    bool pasteStatementText(const QString& text);
    // The text a copy of the active statement puts on the clipboard; empty when none.
    QString statementText() const;

public slots:
    void cutStatement();
    void copyStatement();
    void pasteStatement();

protected slots:
    void updateMe();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void finishMove();
    void forgetShown(QObject* object);
    void updateHeight();
    void announceModified();
    CSolveBlockWidgetData* d;
};
