#pragma once
// The read-only pane showing what a solver run prints, local or remote.
#include <IContainer.h>

#include <QString>

class ISolverOutputPane : virtual public IContainer
{
public:
    // One entry (a paragraph; line feeds in it make more lines), shown soon.
    virtual void appendEntry(const QString& text) = 0;
    // Empties the pane and what is waiting.
    virtual void clearPane() = 0;
};

Q_DECLARE_INTERFACE(ISolverOutputPane, "com.halvorix.ISolverOutputPane/1.0")
