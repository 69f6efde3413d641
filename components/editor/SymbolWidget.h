#pragma once
// A 2 x 13 table of symbol letters drawn in the "Symbol" family; a double click
// hands the letter on.
#include <QChar>
#include <QWidget>

class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;

class SymbolWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SymbolWidget(QWidget* parent = nullptr);
    ~SymbolWidget() override;

    void setShowGrid(bool show);
    bool isShowGrid() const;
    // Fits the cells to the table's viewport exactly.
    void resizeRowsAndColumns();
    QTableWidget* table() const { return m_table; }

signals:
    void symbolClicked(QChar symbol);
    void symbolDoubleClicked(QChar symbol);
    void currentSymbolChanged(QChar symbol, QChar previous);

public slots:
    void setCurrentSymbol(QChar symbol);
    void slotCurrentItemChanged(QTableWidgetItem* current, QTableWidgetItem* previous);
    void slotItemClicked(QTableWidgetItem* item);
    void slotItemDoubleClicked(QTableWidgetItem* item);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableWidget* m_table;
    QVBoxLayout* m_layout;
};
