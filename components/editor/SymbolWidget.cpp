/*
 * Shows a fixed set of letters in a table without headers or scroll bars and turns the table's
 * item signals into signals that carry the letter. The cells are refitted whenever the widget is
 * resized or shown and whenever the table's viewport changes size, so that together they fill the
 * viewport.
 */
#include "SymbolWidget.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
const int Rows = 2;
const int Columns = 13;

const QStringList& symbolLetters()
{
    // These 26 letters fill the 2 x 13 cells exactly; the loop in the constructor would leave out
    // any beyond that.
    static const QStringList letters = QStringLiteral("a b c d e f g h i j k l m n o p q r s t u W w x y z")
                                           .split(QLatin1Char(' '));
    return letters;
}

QChar letterOf(QTableWidgetItem* item)
{
    // No item is a normal case, as when the first cell becomes current and there is no previous
    // one; receivers then get a null character.
    if (!item || item->text().isEmpty())
        return QChar(0);
    return item->text().at(0);
}
} // namespace

SymbolWidget::SymbolWidget(QWidget* parent) : QWidget(parent)
{
    m_table = new QTableWidget(Rows, Columns, this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_table);

    const QStringList& letters = symbolLetters();
    for (int i = 0; i < letters.size() && i < Rows * Columns; ++i) {
        QTableWidgetItem* item = new QTableWidgetItem(letters.at(i));
        // Leaving out the editable flag keeps a double click from opening a cell editor.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setTextAlignment(Qt::AlignCenter);
        // Fills row by row: index 15, the letter p, lands in row 1, column 2.
        m_table->setItem(i / Columns, i % Columns, item);
    }
    QFont f(QStringLiteral("Symbol"), 20);
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    m_table->setFont(f);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    // The large font would otherwise set a minimum cell size above what fits.
    m_table->horizontalHeader()->setMinimumSectionSize(1);
    m_table->verticalHeader()->setMinimumSectionSize(1);
    m_table->setShowGrid(true);
    // With both bars off, none can appear and shrink the viewport while the cells are being fitted
    // to it.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The viewport is sized by the layout after this widget's own resize.
    m_table->viewport()->installEventFilter(this);
    connect(m_table, &QTableWidget::currentItemChanged, this, &SymbolWidget::slotCurrentItemChanged);
    connect(m_table, &QTableWidget::itemClicked, this, &SymbolWidget::slotItemClicked);
    connect(m_table, &QTableWidget::itemDoubleClicked, this, &SymbolWidget::slotItemDoubleClicked);
    resizeRowsAndColumns();
}

SymbolWidget::~SymbolWidget() = default;

void SymbolWidget::setShowGrid(bool show) { m_table->setShowGrid(show); }
bool SymbolWidget::isShowGrid() const { return m_table->showGrid(); }
void SymbolWidget::setCurrentSymbol(QChar) {}

void SymbolWidget::resizeRowsAndColumns()
{
    const int w = m_table->viewport()->width();
    const int h = m_table->viewport()->height();
    const int rows = m_table->rowCount();
    const int cols = m_table->columnCount();
    if (rows <= 0 || cols <= 0)
        return;
    for (int c = 0; c < cols - 1; ++c)
        m_table->setColumnWidth(c, w / cols);
    // The last column takes what the integer division leaves: at width 400, twelve columns get 30
    // each and the last gets 40. The rows do the same, so height 101 splits into 50 and 51.
    m_table->setColumnWidth(cols - 1, w - (cols - 1) * (w / cols));
    for (int r = 0; r < rows - 1; ++r)
        m_table->setRowHeight(r, h / rows);
    m_table->setRowHeight(rows - 1, h - (rows - 1) * (h / rows));
}

void SymbolWidget::slotCurrentItemChanged(QTableWidgetItem* current, QTableWidgetItem* previous)
{
    emit currentSymbolChanged(letterOf(current), letterOf(previous));
}

void SymbolWidget::slotItemClicked(QTableWidgetItem* item) { emit symbolClicked(letterOf(item)); }
void SymbolWidget::slotItemDoubleClicked(QTableWidgetItem* item) { emit symbolDoubleClicked(letterOf(item)); }

bool SymbolWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table->viewport() && event->type() == QEvent::Resize)
        resizeRowsAndColumns();
    // The resize is only observed here; passing it to the base class lets the viewport still
    // handle it.
    return QWidget::eventFilter(watched, event);
}

void SymbolWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    resizeRowsAndColumns();
}

void SymbolWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    resizeRowsAndColumns();
}
