#pragma once
// Waits for one solver run of the circuit file component and writes the solver's
// output, line by line, into the publish page's log.
#include <QEventLoop>
#include <QStringList>

class CircuitSolverProcessListener : public QEventLoop
{
    Q_OBJECT

public:
    explicit CircuitSolverProcessListener(QObject* parent = nullptr) : QEventLoop(parent) {}

    // Runs the loop until the run ends; at once when it ended already (the page's log
    // lets events through, so the end may come before the wait).
    void waitForEnd();
    bool hasEnded() const { return m_ended; }
    bool hasError() const { return m_error; }
    QString message() const { return m_message; }

    // Each non-blank line of a chunk, trimmed and indented by four blanks.
    static QStringList logLines(const QString& chunk);
    void log(const QString& msg);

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
};

// Lists an object's own Qt properties (group "Basic") and then its editable
// properties; a value the JSON writer cannot hold goes as its text.
void dumpProperties(QObject* object, QList<QVariant>& list);
