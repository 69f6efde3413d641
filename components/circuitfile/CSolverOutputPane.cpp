/*
 * Takes solver output in at once and lays it out later in small batches. appendEntry queues lines
 * and starts a timer, showBatch moves up to 200 of them into the document, and dropOldest trims
 * the top when too many are shown. The document holds the pinned lines, then the note about
 * dropped lines, then the latest output. The three counters must match that order, because they
 * are used as block offsets.
 */
#include "CSolverOutputPane.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace
{
// Lines shown per turn of the event loop (a few ms of layout each), and the least
// dropped at once when the pane is full: a removal at the top relays out every line
// below it, so it happens rarely and in bulk.
constexpr int LinesPerBatch = 200;
constexpr int DropChunk = 2000;

QString droppedNote(int lines) { return QStringLiteral("[%1 earlier lines were dropped]").arg(lines); }
} // namespace

CSolverOutputPane::CSolverOutputPane(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    m_timer.setSingleShot(true);
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &CSolverOutputPane::showBatch);
}

void CSolverOutputPane::appendEntry(const QString& text)
{
    m_pending << text.split(QLatin1Char('\n'));
    const int over = m_pending.size() - MaximumLines;
    if (over > 0) {
        // what waits fills the pane alone: drop the rest before it is ever laid out
        m_pending.erase(m_pending.begin(), m_pending.begin() + over);
        // With 10,500 lines waiting and 300 shown, over is 500 and the count grows by 800: the
        // shown lines are older than the waiting ones, so they go too.
        m_dropped += over + m_shown;
        m_shown = 0;
        document()->setPlainText((m_pinned > 0 ? m_pinnedText + QLatin1Char('\n') : QString()) + droppedNote(m_dropped));
    }
    // A running timer is not restarted, so steady output cannot keep postponing the next batch.
    if (!m_timer.isActive())
        m_timer.start();
}

void CSolverOutputPane::showBatch()
{
    const int take = qMin(LinesPerBatch, m_pending.size());
    if (take == 0)
        return;
    const QStringList batch = m_pending.mid(0, take);
    m_pending.erase(m_pending.begin(), m_pending.begin() + take);
    QScrollBar* bar = verticalScrollBar();
    // Read before the insertion: only a view already at the bottom follows, and a reader who
    // scrolled up keeps the place.
    const bool follow = bar->value() == bar->maximum();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // Only an empty document takes text without a leading line feed; after pinned lines or a note
    // one is needed.
    const bool first = m_shown == 0 && m_dropped == 0 && m_pinned == 0;
    cursor.insertText((first ? QString() : QStringLiteral("\n")) + batch.join(QLatin1Char('\n')));
    m_shown += take;
    // With 10,100 lines shown, 2000 go and 8100 stay, which leaves room for several batches before
    // the next drop.
    if (m_shown > MaximumLines)
        dropOldest(qMax(m_shown - MaximumLines, DropChunk));
    if (follow)
        bar->setValue(bar->maximum());
    if (!m_pending.isEmpty())
        m_timer.start(0);
    else
        m_timer.setInterval(20);
}

void CSolverOutputPane::dropOldest(int lines)
{
    QTextCursor cursor(document());
    // One edit block makes the removal and the new note a single change for the layout.
    cursor.beginEditBlock();
    // Steps over the pinned lines and, once something was dropped, over the note.
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::MoveAnchor, m_pinned + (m_dropped > 0 ? 1 : 0));
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, lines);
    cursor.removeSelectedText();
    QTextCursor note(document());
    note.movePosition(QTextCursor::NextBlock, QTextCursor::MoveAnchor, m_pinned);
    if (m_dropped > 0) {
        note.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        // m_dropped is raised only at the end, so this drop is added here: a second drop of 2000
        // turns 2000 into 4000.
        note.insertText(droppedNote(m_dropped + lines));
    } else {
        note.insertText(droppedNote(lines) + QLatin1Char('\n'));
    }
    cursor.endEditBlock();
    m_dropped += lines;
    m_shown -= lines;
}

void CSolverOutputPane::clearPane()
{
    m_timer.stop();
    m_pending.clear();
    m_shown = 0;
    m_dropped = 0;
    m_pinned = 0;
    m_pinnedText.clear();
    clear();
}

void CSolverOutputPane::pinLines()
{
    flush();
    // Pinning works once per clearing and only while nothing has been dropped, so the whole
    // document is then the pinned text.
    if (m_dropped > 0 || m_pinned > 0 || m_shown == 0)
        return;
    m_pinned = m_shown;
    m_pinnedText = toPlainText();
    // Pinned lines no longer count towards MaximumLines; their saved text lets appendEntry rebuild
    // the top.
    m_shown = 0;
}

void CSolverOutputPane::flush()
{
    m_timer.stop();
    while (!m_pending.isEmpty())
        showBatch();
    // showBatch starts the timer again while lines remain, so it is stopped once more.
    m_timer.stop();
}

QString CSolverOutputPane::paneText()
{
    flush();
    return toPlainText();
}
