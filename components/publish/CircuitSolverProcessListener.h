#pragma once
// Waits for one solver run of the circuit file component and writes the solver's
// output, line by line, into the publish page's log: in batches, so that an engine
// printing a million lines costs a few appends.
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

class CircuitSolverProcessListener : public QEventLoop
{
    Q_OBJECT

public:
    explicit CircuitSolverProcessListener(QObject* parent = nullptr);

    // How long lines wait before they are logged together, and the most that wait
    // (the latest; the log keeps no more).
    static constexpr int BatchMs = 100;
    static constexpr int MaximumPendingLines = 10000;

    // Runs the loop until the run ends; at once when it ended already (the page's log
    // lets events through, so the end may come before the wait).
    void waitForEnd();
    bool hasEnded() const { return m_ended; }
    bool hasError() const { return m_error; }
    QString message() const { return m_message; }

    // Each non-blank line of a chunk, trimmed and indented by four blanks.
    static QStringList logLines(const QString& chunk);
    void log(const QString& msg);
    // Logs what waits now.
    void flush();

public slots:
    void onSolverStarted();
    void onSolverAborted();
    void onSolverFinished(bool success, const QString& msg);
    void onSolverStandardOutput(const QString& msg);
    void onSolverErrorOutput(const QString& msg);

private:
    void end();

    bool m_error = false;
    bool m_ended = false;
    QString m_message;
    QStringList m_pending;
    QTimer m_batch;
};

// Lists an object's own Qt properties (group "Basic") and then its editable
// properties; a value the JSON writer cannot hold goes as its text.
void dumpProperties(QObject* object, QList<QVariant>& list);
