#pragma once
// The one way to start an engine or a post-processor (the engine below). The process
// started is a keeper of our own, the leader of the run's process group and a
// subreaper, which runs the engine as its child and reports the engine's end as its
// own. When the engine ends, when the keeper is told to (end(), killGroup()) and when
// the program that started it dies, the keeper ends every process of the run: the
// group's and every descendant, those that left the group or the session (setsid)
// included. The death that counts is that of the thread that called start(): runs are
// started from a thread that outlives them.
#include <QProcess>

#include <sys/types.h>

class SolverProcess : public QProcess
{
public:
    explicit SolverProcess(QObject* parent = nullptr);
    // Ends the run and waits for it (killGroup).
    ~SolverProcess() override;

    // Starts the keeper, which starts the program (QProcess::start).
    void start(const QString& program, const QStringList& arguments, OpenMode mode = ReadWrite);
    // Tells the keeper to end the run; finished() follows, as a crash.
    void end();
    // Ends the run and waits at most waitMs for it; what still lives then, the group's
    // processes, is killed. Nothing is signalled once the keeper has ended normally.
    void killGroup(int waitMs = 5000);

    // The parent and the group of a process from the text of its /proc/<pid>/stat; false
    // when the text is not of that form. Only plain memory access: the keeper uses it.
    static bool parentAndGroup(const char* text, long size, pid_t* parent, pid_t* group);

protected:
    void setupChildProcess() override;

private:
    pid_t m_parent;
    qint64 m_group = 0;
};
