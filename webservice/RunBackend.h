#pragma once
// Where the runs of the web service go: a run folder holding the solver input "tmp.in"
// is submitted and gets an id; the engine writes its standard output and error into
// the folder as StdoutName and StderrName. The backend reports the state of an id and
// cancels one; the folder itself belongs to the caller.
#include <QObject>
#include <QString>

#include <functional>

class RunBackend : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* StdoutName = ".stdout";
    static constexpr const char* StderrName = ".stderr";

    struct State
    {
        enum Phase { Unknown, Queued, Running, Finished };
        Phase phase = Unknown;
        int exitCode = -1;  // once finished; -1 when the engine did not end by itself
        QString folder;
    };

    // Why a run was not taken: the reply's error code and a sentence.
    struct Refusal
    {
        QString code;
        QString message;
    };

    // The id of the run, or an empty one and why not.
    using Submitted = std::function<void(const QString& id, const Refusal& refusal)>;

    using QObject::QObject;
    // Takes the folder; `done` is called once, at once or later (never after the backend
    // is gone), and nothing waits meanwhile.
    virtual void submit(const QString& folder, const Submitted& done) = 0;
    virtual State state(const QString& id) = 0;
    // Ends the run (queued or running, with everything it started) and forgets it.
    virtual void cancel(const QString& id) = 0;

signals:
    // A run left the queue and the engine (when the backend sees it at once).
    void finished(const QString& id);
};
