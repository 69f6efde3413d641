#pragma once
// The read-only pane showing what a solver run prints. Entries are collected and
// appended in batches as plain text, and only the latest lines are kept, so that an
// engine printing for minutes never stalls the event loop.
#include <ISolverOutputPane.h>

#include <QStringList>
#include <QTextEdit>
#include <QTimer>

class CSolverOutputPane : public QTextEdit, virtual public ISolverOutputPane
{
    Q_OBJECT
    Q_INTERFACES(ISolverOutputPane)

public:
    explicit CSolverOutputPane(QWidget* parent = nullptr);

    // Lines kept; earlier ones give way to a note saying how many were dropped. (Each
    // drop relays out the lines kept; at 50,000 that blocked the loop for ~100 ms.)
    static constexpr int MaximumLines = 10000;

    QObject* containerObject() override { return this; }
    // Appends an entry (one paragraph; line feeds in it make more lines) soon.
    void appendEntry(const QString& text) override;
    // Empties the pane and what is waiting.
    void clearPane() override;
    // The lines given so far stay at the top until the pane is cleared (a run's
    // folder and engine); later lines give way below them.
    void pinLines();
    // Shows what is waiting now.
    void flush();
    // The text shown once everything waiting is shown.
    QString paneText();
    int droppedLines() const { return m_dropped; }
    bool hasPending() const { return !m_pending.isEmpty(); }

private:
    void showBatch();
    void dropOldest(int lines);
    QStringList m_pending; // lines not shown yet
    int m_shown = 0;       // lines in the document, the note not counted
    int m_dropped = 0;     // lines given way so far; the note stands first while > 0
    int m_pinned = 0;      // lines at the top that never give way, before the note
    QString m_pinnedText;
    QTimer m_timer;
};
