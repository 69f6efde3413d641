#pragma once
// The solve block editor: the workspace page holding the solve blocks of the current
// circuit. It writes them as the part "Solve Blocks" of the solver input file and
// keeps them in the project as the part "SolveBlockSet".
#include <ICircuitFile.h>
#include <IProjectPart.h>
#include <ISolveBlock.h>

#include <QScrollArea>

class CSolveBlockEditorData;
class CSolveBlockWidget;
class CSolveBlockWidgetContainerData;
class IPropertyEditor;
class IQObjectLoadSave;
class ISolveBlockStatementFactoryExplorer;
class IXmlUtils;

class CSolveBlockEditor : public QScrollArea,
                          virtual public ICircuitFilePartWriter,
                          virtual public IProjectPart,
                          virtual public ICircuitSolveBlocks
{
    Q_OBJECT
    Q_INTERFACES(ICircuitFilePartWriter IProjectPart ICircuitSolveBlocks)
    Q_PROPERTY(QString MandatoryStatementsXml READ mandatoryStatementsXml WRITE setMandatoryStatementsXml)

public:
    explicit CSolveBlockEditor(QWidget* parent = nullptr);
    ~CSolveBlockEditor() override;

    // Services; none is owned. Each getter answers null once the service's object is gone.
    void setPropertyEditor(IPropertyEditor* propertyEditor);
    IPropertyEditor* propertyEditor() const;
    void setXmlUtils(IXmlUtils* xmlUtils);
    IXmlUtils* xmlUtils() const;
    void setStatementFactoryExplorer(ISolveBlockStatementFactoryExplorer* explorer);
    ISolveBlockStatementFactoryExplorer* statementFactoryExporer() const;
    void setQObjectLoadSave(IQObjectLoadSave* loadSave);
    IQObjectLoadSave* qobjectLoadSave() const;

    // Adds the statements prescribed for the block's type; none until a mandatory
    // statements file has been read.
    void populateWithMandatoryStatements(ISolveBlock* block);
    // The mandatory statements file last read successfully; setting a path reads it.
    QString mandatoryStatementsXml() const;
    void setMandatoryStatementsXml(const QString& path);

    // The blocks in list order.
    QList<CSolveBlockWidget*> blocks() const;
    // Gives a new output block statement a file name that no other output block of
    // the blocks uses ("dc.dat", then "dc_2.dat", ...); other statements stay.
    void giveOwnOutputFileName(ISolveBlockStatement* statement) const;

    QObject* containerObject() override;

    // ICircuitFilePartWriter
    void setCircuitFile(ICircuitFile* file) override;
    int priority() override;
    QString partName() override;
    void writePart(QTextStream& out) override;

    // IProjectPart
    QString projectPartID() override;
    bool newProjectPart() override;
    bool loadProjectPart(QDomDocument doc, QDomElement partElement) override;
    bool initializeProjectPart() override;
    bool saveProjectPart(QDomDocument doc, QDomElement partElement) override;
    bool closeProjectPart() override;
    QVector<Zef::RecordLimit> projectRecordLimits() override;

    // ICircuitSolveBlocks
    QList<ISolveBlock*> solveBlocks() override;

    // paste() would add something: the clipboard holds a block, or a statement while
    // a block is active.
    bool canPaste() const;

signals:
    void projectPartModified() override;

public slots:
    // The active statement, or the active block when it has none.
    void cut();
    void copy();
    // A block text pastes a new block; any other text goes to the active block.
    void paste();
    void undo();
    void redo();

protected slots:
    void on_cmdAddSolveBlock_clicked();
    void on_cmdRemoveSolveBlock_clicked();
    void on_propertyValueChanged(QObject* obj, QString propName, QVariant oldVal, QVariant newVal);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void removeAllBlocks();
    CSolveBlockEditorData* d;
};

// Stacks the blocks one under another; the active block is the one the user works on.
class CSolveBlockWidgetContainer : public QWidget
{
    Q_OBJECT

public:
    CSolveBlockWidgetContainer(QWidget* parent, CSolveBlockEditor* editor);
    ~CSolveBlockWidgetContainer() override;

    CSolveBlockEditor* solveBlockEditor() const;
    // The editor is going: blocks destroyed from now on tell nobody.
    void forgetEditor();
    CSolveBlockWidget* activeSolveBlockWidget() const;
    void setActiveSolveBlockWidget(CSolveBlockWidget* block);
    // Objects added as children and not yet laid out (tests).
    int waitingCount() const;
    // Block text of the clipboard, pasted as a new last block; null when refused.
    CSolveBlockWidget* pasteSolveBlockText(const QString& text);
    // The text a copy of the active block puts on the clipboard; empty when none.
    QString solveBlockText() const;

public slots:
    void cutSolveBlock();
    void copySolveBlock();
    void pasteSolveBlock();

protected:
    bool event(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

protected slots:
    void addChildWidgetsToLayout();
    void updateLayout();

private:
    CSolveBlockWidgetContainerData* d;
};
