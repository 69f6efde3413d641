#pragma once
// The benchmarks' large circuit: 100 columns x 50 rows of resistors, each row a chain,
// the rows joined end to start, and loose pairs until there are 5,000 wires.
#include "EditorFixture.h"

#include <QVector>

namespace EditorFixture
{
struct BenchScene
{
    static const int Columns = 100;
    static const int Rows = 50;
    QVector<ICircuitElement*> grid; // row by row
    int wires = 0;

    explicit BenchScene(Bench& b) : grid(Columns * Rows)
    {
        for (int row = 0; row < Rows; ++row)
            for (int col = 0; col < Columns; ++col)
                grid[row * Columns + col] = b.place("resistor.ece", QPointF(col * 150 - 7000, row * 120 - 3000));
        for (int row = 0; row < Rows; ++row)
            for (int col = 0; col + 1 < Columns; ++col)
                if (b.solver->makeConnection(b.terminal(grid[row * Columns + col], "n"),
                                             b.terminal(grid[row * Columns + col + 1], "p")))
                    ++wires;
        // Close the rest with wires from the last column of one row to the first of the next.
        for (int row = 0; row + 1 < Rows && wires < 5000; ++row) {
            ICircuitElementNode* a = b.terminal(grid[row * Columns + Columns - 1], "n");
            ICircuitElementNode* z = b.terminal(grid[(row + 1) * Columns], "p");
            if (b.solver->makeConnection(a, z))
                ++wires;
        }
        while (wires < 5000) { // a few extra loose pairs
            ICircuitElement* x = b.place("resistor.ece", QPointF(wires * 10, 4000));
            ICircuitElement* y = b.place("resistor.ece", QPointF(wires * 10, 4200));
            if (b.solver->makeConnection(b.terminal(x, "n"), b.terminal(y, "p")))
                ++wires;
        }
    }
};
} // namespace EditorFixture
