#pragma once
// A min/max summary of a curve's values at levels of detail: blocks of a few points
// and a tree of blocks above them give, for any range of points, its first lowest and
// first highest point without reading every point of the range. Built once per curve.
#include <QVarLengthArray>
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

    // A node keeps its values beside their points, so a query reads the tree only.
    using Node = LowHigh;

    CurveSummary() = default;
    CurveSummary(const QVector<double>& values, Counted counted);

    bool isBuilt() const { return m_built; }

    // The first point of lowest and the first point of highest value in from..to,
    // with their values.
    LowHigh lowHigh(int from, int to) const;
    // The first and the last point of from..to that takes part, or -1.
    int firstCounted(int from, int to) const;
    int lastCounted(int from, int to) const;

    // The first (last) point of from..to that takes part and whose value `same` does
    // not accept, or -1. `same` accepts an interval of values: a part of the tree whose
    // lowest and highest it accepts is passed over.
    template <class Same>
    int firstDiffering(int from, int to, const Same& same) const
    {
        return differing(from, to, same, true);
    }
    template <class Same>
    int lastDiffering(int from, int to, const Same& same) const
    {
        return differing(from, to, same, false);
    }

private:
    static constexpr int BlockSize = 16;
    template <class Same>
    bool accepted(int node, const Same& same) const
    {
        const Node& n = m_tree.at(node);
        return n.low < 0 || (same(n.lowValue) && same(n.highValue));
    }
    template <class Same>
    int scannedDiffering(int from, int to, const Same& same, bool forward) const
    {
        const double* v = m_values.constData();
        const bool all = m_counted == AllValues;
        if (forward) {
            for (int i = from; i <= to; ++i)
                if ((all || v[i] > 0) && !same(v[i]))
                    return i;
        } else {
            for (int i = to; i >= from; --i)
                if ((all || v[i] > 0) && !same(v[i]))
                    return i;
        }
        return -1;
    }
    template <class Same>
    int differing(int from, int to, const Same& same, bool forward) const
    {
        if (from > to)
            return -1;
        // The point looked for is most often near the end the search starts from.
        const int near = forward ? qMin(to, from + BlockSize - 1) : qMax(from, to - BlockSize + 1);
        const int nearest = forward ? scannedDiffering(from, near, same, true) : scannedDiffering(near, to, same, false);
        if (nearest >= 0 || near == (forward ? to : from))
            return nearest;
        if (forward)
            from = near + 1;
        else
            to = near - 1;
        int first = from / BlockSize, last = to / BlockSize;
        if (last - first < 2)
            return scannedDiffering(from, to, same, forward);
        // Partly covered blocks at the ends are read point by point, the whole
        // blocks between through the nodes that cover them, in order.
        const int head = from % BlockSize != 0 ? first++ : -1;
        const int tail = to % BlockSize != BlockSize - 1 && to != m_values.size() - 1 ? last-- : -1;
        if (forward && head >= 0) {
            const int i = scannedDiffering(from, (head + 1) * BlockSize - 1, same, true);
            if (i >= 0)
                return i;
        }
        if (!forward && tail >= 0) {
            const int i = scannedDiffering(tail * BlockSize, to, same, false);
            if (i >= 0)
                return i;
        }
        QVarLengthArray<int, 64> left, right; // the covering nodes from the left, and from the right
        for (int l = first + m_blocks, r = last + m_blocks + 1; l < r; l /= 2, r /= 2) {
            if (l & 1)
                left.append(l++);
            if (r & 1)
                right.append(--r);
        }
        const int count = left.size() + right.size();
        for (int k = 0; k < count; ++k) {
            const int q = forward ? k : count - 1 - k; // in the order of the points
            int node = q < left.size() ? left.at(q) : right.at(count - 1 - q);
            if (accepted(node, same))
                continue;
            while (node < m_blocks) { // down to the block that holds the point
                const int near = forward ? 2 * node : 2 * node + 1, far = forward ? 2 * node + 1 : 2 * node;
                node = accepted(near, same) ? far : near;
            }
            const int block = node - m_blocks;
            const int i = scannedDiffering(block * BlockSize, qMin(int(m_values.size()), (block + 1) * BlockSize) - 1,
                                           same, forward);
            if (i >= 0)
                return i;
        }
        if (forward && tail >= 0)
            return scannedDiffering(tail * BlockSize, to, same, true);
        if (!forward && head >= 0)
            return scannedDiffering(from, (head + 1) * BlockSize - 1, same, false);
        return -1;
    }
    bool counts(int i) const { return m_counted == AllValues || m_values.at(i) > 0; }
    static Node merged(const Node& a, const Node& b);
    Node scanned(int from, int to) const;
    bool blockCounts(int block) const { return m_tree.at(m_blocks + block).low >= 0; }

    QVector<double> m_values;
    Counted m_counted = AllValues;
    bool m_built = false;
    int m_blocks = 0;
    QVector<Node> m_tree; // node k has children 2k and 2k+1; the blocks are m_blocks..2*m_blocks-1
};
