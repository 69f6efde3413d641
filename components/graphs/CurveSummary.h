#pragma once
// A min/max summary of a curve's values at levels of detail: blocks of a few points
// and a tree of blocks above them give, for any range of points, its first lowest and
// first highest point without reading every point of the range. Built once per curve.
#include <QVector>

class CurveSummary
{
public:
    // Which values take part: all, or only those above zero (what a log axis shows).
    enum Counted
    {
        AllValues,
        PositiveValues
    };

    struct LowHigh
    {
        int low = -1, high = -1; // -1: no value of the range takes part
        double lowValue = 0, highValue = 0;
    };

    CurveSummary() = default;
    CurveSummary(const QVector<double>& values, Counted counted);

    bool isBuilt() const { return m_built; }

    // The first point of lowest and the first point of highest value in from..to,
    // with their values.
    LowHigh lowHigh(int from, int to) const;
    // The first and the last point of from..to that takes part, or -1.
    int firstCounted(int from, int to) const;
    int lastCounted(int from, int to) const;

private:
    bool counts(int i) const;
    // A node keeps its values beside their points, so a query reads the tree only.
    using Node = LowHigh;
    static Node merged(const Node& a, const Node& b);
    Node scanned(int from, int to) const;
    bool blockCounts(int block) const { return m_tree.at(m_blocks + block).low >= 0; }

    QVector<double> m_values;
    Counted m_counted = AllValues;
    bool m_built = false;
    int m_blocks = 0;
    QVector<Node> m_tree; // node k has children 2k and 2k+1; the blocks are m_blocks..2*m_blocks-1
};
