#pragma once
// One solve block: its type, comment and ordered statements, and its panel in the
// editor's block container. The block owns its statements as Qt children.
#include <ISolveBlock.h>

#include <QWidget>

class CSolveBlockEditor;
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

protected slots:
    void updateMe();

private:
    void updateHeight();
    void announceModified();
    CSolveBlockWidgetData* d;
};
