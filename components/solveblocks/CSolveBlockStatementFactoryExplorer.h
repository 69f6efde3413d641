#pragma once
// The statement palette: a filtered tree of the statements of the factories added to
// it, grouped by their paths. Creates statements by name through those factories;
// solve blocks accept drags from its tree.
#include <ISolveBlockStatementFactoryExplorer.h>

#include <QItemDelegate>
#include <QTreeWidget>
#include <QWidget>

class CSolveBlockStatementFactoryExplorerData;
class QLineEdit;
class QToolButton;

class CSolveBlockStatementFactoryExplorer : public QWidget, virtual public ISolveBlockStatementFactoryExplorer
{
    Q_OBJECT
    Q_INTERFACES(ISolveBlockStatementFactoryExplorer)

public:
    explicit CSolveBlockStatementFactoryExplorer(QWidget* parent = nullptr);
    ~CSolveBlockStatementFactoryExplorer() override;

    QObject* containerObject() override;
    void addFactory(ISolveBlockStatementFactory* factory) override;
    void removeFactory(ISolveBlockStatementFactory* factory) override;
    int factoryCount() override;
    ISolveBlockStatementFactory* factory(int index) override;
    QStringList statementNames() override;
    QString currentStatement() override;
    ISolveBlockStatement* createStatement(QString name) override;

    QTreeWidget* tree() const;
    QLineEdit* filterLine() const;
    QToolButton* clearButton() const;
    // Where help documents are looked for: "Documentation/SolveBlocks" beside the program.
    static QString helpDirectory();
    // The help document of the statement row at the tree's viewport position; empty when
    // there is none or it cannot be read.
    QString helpFileAt(const QPoint& viewportPos) const;
    // The text a registered name shows in the tree.
    static QString shownText(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void filter(QString txt);
    void clearFilter();

private:
    CSolveBlockStatementFactoryExplorerData* d;
};

// The palette's tree; it answers the palette's interface, so that a block reading a
// drag's source reaches the palette.
class CSolveBlockStatementList : public QTreeWidget, virtual public ISolveBlockStatementFactoryExplorer
{
    Q_OBJECT
    Q_INTERFACES(ISolveBlockStatementFactoryExplorer)

public:
    explicit CSolveBlockStatementList(CSolveBlockStatementFactoryExplorer* palette);

    QObject* containerObject() override;
    void addFactory(ISolveBlockStatementFactory* factory) override;
    void removeFactory(ISolveBlockStatementFactory* factory) override;
    int factoryCount() override;
    ISolveBlockStatementFactory* factory(int index) override;
    QStringList statementNames() override;
    QString currentStatement() override;
    ISolveBlockStatement* createStatement(QString name) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    CSolveBlockStatementFactoryExplorer* palette;
};

// Draws group rows as raised buttons with their own indicator.
class CSolveBlockStatementListDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    CSolveBlockStatementListDelegate(QAbstractItemDelegate* previous, QTreeWidget* tree, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QAbstractItemDelegate* previousDelegate;
    QTreeWidget* treeWidget;
};
