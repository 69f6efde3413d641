#pragma once
// Fixture files of the graph tests: circuit files with output blocks and solver
// output files.
#include <TestSupport.h>

#include <IGraphWindow.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace GraphFixtures
{
inline AxisInfo column(int c, const QString& name = QString(), double a = 1.0, double b = 0.0)
{
    AxisInfo info;
    info.column = c;
    info.name = name;
    info.a = a;
    info.b = b;
    return info;
}

// A transient circuit file naming out.dat (columns time, va, vb) and, in an
// ac block, ac.dat (frequency, vm).
inline QByteArray twoBlockCircuit()
{
    return "begin_solve\n"
           "solve_type=trns\n"
           "begin_output\n"
           "  filename=out.dat limit_lines=100000 fourier=no\n"
           "  variables: va vb\n"
           "  control\n"
           "end_output\n"
           "end_solve\n"
           "begin_solve\n"
           "solve_type=ac\n"
           "begin_output\n"
           "  filename=ac.dat fourier=no\n"
           "  variables: vm\n"
           "end_output\n"
           "end_solve\n";
}
// A circuit file of one solve block of the given type whose output block names
// out.dat with the given variables.
inline QByteArray oneBlockCircuit(const QByteArray& variables, const QByteArray& type = "trns",
                                  const QByteArray& statements = QByteArray())
{
    return "begin_solve\n"
           "solve_type=" + type + "\n" + statements +
           "begin_output\n"
           "  filename=out.dat fourier=no\n"
           "  variables: " + variables + "\n"
           "end_output\n"
           "end_solve\n";
}
} // namespace GraphFixtures
