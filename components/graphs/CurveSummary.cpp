/*
 * Answers range queries on a curve from a binary tree of each block's lowest and highest values.
 * The constructor scans the blocks and merges them upward. lowHigh() reads single points only in
 * partly covered blocks or when the range touches fewer than three blocks; the other two queries
 * skip blocks in which no value counts. Indices must lie within the values, as nothing here clamps
 * them.
 */
#include "CurveSummary.h"

CurveSummary::CurveSummary(const QVector<double>& values, Counted counted)
    : m_values(values)
    , m_counted(counted)
    , m_built(true)
    , m_blocks((values.size() + BlockSize - 1) / BlockSize)
{
    m_tree.resize(2 * m_blocks);
    const int n = m_values.size();
    for (int b = 0; b < m_blocks; ++b)
        m_tree[m_blocks + b] = scanned(b * BlockSize, qMin(n, (b + 1) * BlockSize) - 1);
    // Children have higher numbers than their parent, so counting down finds them ready. With 3
    // blocks, node 2 covers blocks 1 and 2 and node 1 adds block 0: a node's blocks need not be in
    // order.
    for (int k = m_blocks - 1; k >= 1; --k)
        m_tree[k] = merged(m_tree.at(2 * k), m_tree.at(2 * k + 1));
}

CurveSummary::Node CurveSummary::merged(const Node& a, const Node& b)
{
    // Ties go to the earlier point, so the order of merging does not matter.
    if (a.low < 0)
        return b;
    if (b.low < 0)
        return a;
    Node out = a;
    if (b.lowValue < a.lowValue || (b.lowValue == a.lowValue && b.low < a.low)) {
        out.lowValue = b.lowValue;
        out.low = b.low;
    }
    if (b.highValue > a.highValue || (b.highValue == a.highValue && b.high < a.high)) {
        out.highValue = b.highValue;
        out.high = b.high;
    }
    return out;
}

CurveSummary::Node CurveSummary::scanned(int from, int to) const
{
    const double* v = m_values.constData();
    Node out;
    for (int i = from; i <= to; ++i) {
        if (!counts(i))
            continue;
        if (out.low < 0) {
            out.low = out.high = i;
            out.lowValue = out.highValue = v[i];
            continue;
        }
        // Strict comparisons keep the first of equal values.
        if (v[i] < out.lowValue) {
            out.lowValue = v[i];
            out.low = i;
        }
        if (v[i] > out.highValue) {
            out.highValue = v[i];
            out.high = i;
        }
    }
    return out;
}

CurveSummary::LowHigh CurveSummary::lowHigh(int from, int to) const
{
    if (from > to)
        return {};
    int first = from / BlockSize, last = to / BlockSize;
    if (last - first < 2)
        return scanned(from, to);
    // Partly covered blocks at both ends are read point by point.
    Node out;
    if (from % BlockSize != 0)
        out = scanned(from, (++first) * BlockSize - 1);
    // The last block may be short, so a range ending at the last point covers it whole.
    if (to % BlockSize != BlockSize - 1 && to != m_values.size() - 1)
        out = merged(out, scanned((last--) * BlockSize, to));
    // r is one past the end. With 200 values, 10..100 leaves blocks 1 to 5, so l = 14 and r = 19,
    // and nodes 18, 7 and 8 cover them.
    for (int l = first + m_blocks, r = last + m_blocks + 1; l < r; l /= 2, r /= 2) {
        if (l & 1)
            out = merged(out, m_tree.at(l++));
        if (r & 1)
            out = merged(out, m_tree.at(--r));
    }
    return out;
}

int CurveSummary::firstCounted(int from, int to) const
{
    for (int i = from; i <= to;) {
        if (!blockCounts(i / BlockSize)) {
            i = (i / BlockSize + 1) * BlockSize;
            continue;
        }
        if (counts(i))
            return i;
        ++i;
    }
    return -1;
}

int CurveSummary::lastCounted(int from, int to) const
{
    for (int i = to; i >= from;) {
        if (!blockCounts(i / BlockSize)) {
            // From point 40 the search goes on at 31; from block 0 it goes to -1, which ends the
            // loop.
            i = (i / BlockSize) * BlockSize - 1;
            continue;
        }
        if (counts(i))
            return i;
        --i;
    }
    return -1;
}
