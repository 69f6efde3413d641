#include "AxisRuns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
enum Kind : char { Horizontal, Vertical, Point, Inert };

// A run on its line: the line's kind and place, and the run's ends along it.
struct Run
{
    Kind kind;
    double at;
    double lo;
    double hi;
};

// One end of a run, for the lists of runs per line sorted by that end (ties keep the
// runs' order).
struct End
{
    Kind kind;
    double at;
    double end;
    int id;
    bool operator<(const End& o) const
    {
        return kind != o.kind ? kind < o.kind : at != o.at ? at < o.at : end != o.end ? end < o.end : id < o.id;
    }
    bool sameGroup(const End& o) const { return kind == o.kind && at == o.at && end == o.end; }
};

// Each position's group: the first position with the same line and end.
std::vector<int> groupStarts(const std::vector<End>& sorted)
{
    std::vector<int> start(sorted.size());
    for (size_t k = 0; k < sorted.size(); ++k)
        start[k] = k > 0 && sorted[k].sameGroup(sorted[k - 1]) ? start[k - 1] : int(k);
    return start;
}

// Per entry of `from`, the group of `into` on the same line at the same place, found by
// walking both sorted lists together.
void matchGroups(const std::vector<End>& from, const std::vector<End>& into, std::vector<int>& found)
{
    size_t q = 0;
    for (const End& e : from) {
        const End key{e.kind, e.at, e.end, -1};
        while (q < into.size() && into[q] < key)
            ++q;
        if (q < into.size() && into[q].sameGroup(key))
            found[e.id] = int(q);
    }
}

// Positions into a sorted list that skip the entries taken away, each step amortized constant.
class LiveCursor
{
public:
    LiveCursor(const std::vector<int>& ids, const std::vector<char>& removed)
        : m_ids(ids), m_removed(removed), m_next(ids.size())
    {
        for (size_t k = 0; k < m_next.size(); ++k)
            m_next[k] = int(k) + 1;
    }
    // The first position from k on whose run is still there.
    int liveFrom(int k)
    {
        const int n = int(m_ids.size());
        int r = k;
        while (r < n && m_removed[m_ids[r]])
            r = m_next[r];
        while (k < r) {
            const int t = m_next[k];
            m_next[k] = r;
            k = t;
        }
        return r;
    }

private:
    const std::vector<int>& m_ids;
    const std::vector<char>& m_removed;
    std::vector<int> m_next;
};
} // namespace

QVector<QLineF> AxisRuns::joinMeeting(const QVector<QLineF>& runs)
{
    const int n = runs.size();
    std::vector<Run> run(n);
    std::vector<End> byLo, byHi;
    std::vector<int> pointsH, pointsV;
    byLo.reserve(n);
    byHi.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QLineF& s = runs.at(i);
        Run& r = run[i];
        const bool finite = std::isfinite(s.x1()) && std::isfinite(s.y1()) && std::isfinite(s.x2()) &&
                            std::isfinite(s.y2());
        if (!finite) {
            r = {Inert, 0, 0, 0};
            continue;
        }
        if (s.x1() == s.x2() && s.y1() == s.y2()) {
            r = {Point, s.y1(), s.x1(), s.x1()};
            pointsH.push_back(i);
            pointsV.push_back(i);
            continue;
        }
        if (s.y1() == s.y2())
            r = {Horizontal, s.y1(), std::min(s.x1(), s.x2()), std::max(s.x1(), s.x2())};
        else if (s.x1() == s.x2())
            r = {Vertical, s.x1(), std::min(s.y1(), s.y2()), std::max(s.y1(), s.y2())};
        else
            r = {Inert, 0, 0, 0};
        if (r.kind != Inert) {
            byLo.push_back({r.kind, r.at, r.lo, i});
            byHi.push_back({r.kind, r.at, r.hi, i});
        }
    }
    std::sort(byLo.begin(), byLo.end());
    std::sort(byHi.begin(), byHi.end());
    const std::vector<int> groupLo = groupStarts(byLo), groupHi = groupStarts(byHi);
    // Per run, the runs that end where it starts (a group in byHi) and the runs that
    // start where it ends (a group in byLo).
    std::vector<int> endingAtLo(n, -1), startingAtHi(n, -1);
    matchGroups(byLo, byHi, endingAtLo);
    matchGroups(byHi, byLo, startingAtHi);
    // A point (x, y) lies on the horizontal line y at x and on the vertical line x at y.
    auto pointOn = [&](int id, Kind kind) {
        const Run& r = run[id];
        return kind == Horizontal ? std::make_pair(r.at, r.lo) : std::make_pair(r.lo, r.at);
    };
    std::sort(pointsH.begin(), pointsH.end(), [&](int a, int b) {
        const auto p = pointOn(a, Horizontal), q = pointOn(b, Horizontal);
        return p != q ? p < q : a < b;
    });
    std::sort(pointsV.begin(), pointsV.end(), [&](int a, int b) {
        const auto p = pointOn(a, Vertical), q = pointOn(b, Vertical);
        return p != q ? p < q : a < b;
    });

    std::vector<char> removed(n, 0), grown(n, 0);
    std::vector<Run> result(run);
    // Per group, the first position that may still be taken: the runs before it are
    // gone or come before the run now growing.
    std::vector<int> cursorLo(groupLo), cursorHi(groupHi);
    LiveCursor liveH(pointsH, removed), liveV(pointsV, removed);

    // The first run after `after` in the group g (or -1).
    auto firstIn = [&](const std::vector<End>& sorted, const std::vector<int>& group, std::vector<int>& cursor, int g,
                       int after) {
        if (g < 0)
            return -1;
        const int size = int(sorted.size());
        int k = cursor[g];
        while (k < size && group[k] == g && (sorted[k].id <= after || removed[sorted[k].id]))
            ++k;
        cursor[g] = k;
        return k < size && group[k] == g ? sorted[k].id : -1;
    };
    // Takes away the points after `after` on the line between lo and hi; true when any was.
    auto takePoints = [&](Kind kind, double at, double lo, double hi, int after) {
        std::vector<int>& points = kind == Horizontal ? pointsH : pointsV;
        if (points.empty())
            return false;
        LiveCursor& live = kind == Horizontal ? liveH : liveV;
        const auto it = std::partition_point(points.begin(), points.end(), [&](int id) {
            const auto p = pointOn(id, kind);
            return p.first != at ? p.first < at : p.second < lo;
        });
        bool took = false;
        for (int k = live.liveFrom(int(it - points.begin())); k < int(points.size()); k = live.liveFrom(k + 1)) {
            const auto p = pointOn(points[k], kind);
            if (p.first != at || p.second > hi)
                break;
            if (points[k] > after) {
                removed[points[k]] = 1;
                took = true;
            }
        }
        return took;
    };
    // The first run after `after` on the line that holds the place.
    auto firstHolding = [&](Kind kind, double at, double place, int after) {
        const End key{kind, at, -std::numeric_limits<double>::infinity(), -1};
        int first = -1;
        for (auto k = std::lower_bound(byLo.begin(), byLo.end(), key); k != byLo.end(); ++k) {
            if (k->kind != kind || k->at != at || k->end > place)
                break;
            if (run[k->id].hi >= place && k->id > after && !removed[k->id] && (first < 0 || k->id < first))
                first = k->id;
        }
        return first;
    };

    for (int i = 0; i < n; ++i) {
        if (removed[i] || run[i].kind == Inert)
            continue;
        Run a = run[i];
        int as = i; // the run whose ends a has
        if (a.kind == Point) {
            // A point takes in the points on it and the first run through it, and grows on as that run.
            const double x = a.lo, y = a.at;
            const int h = firstHolding(Horizontal, y, x, i), v = firstHolding(Vertical, x, y, i);
            const int j = h < 0 ? v : v < 0 ? h : std::min(h, v);
            if (j < 0) {
                grown[i] = takePoints(Horizontal, y, x, x, i);
                continue;
            }
            removed[j] = 1;
            grown[i] = 1;
            a = run[j];
            as = j;
        }
        // Its low end takes the runs that end there, one after another; its high end the
        // runs that start there; then it holds the points along it.
        for (int j, g = endingAtLo[as]; (j = firstIn(byHi, groupHi, cursorHi, g, i)) >= 0; g = endingAtLo[j]) {
            removed[j] = 1;
            a.lo = run[j].lo;
            grown[i] = 1;
        }
        for (int j, g = startingAtHi[as]; (j = firstIn(byLo, groupLo, cursorLo, g, i)) >= 0; g = startingAtHi[j]) {
            removed[j] = 1;
            a.hi = run[j].hi;
            grown[i] = 1;
        }
        if (takePoints(a.kind, a.at, a.lo, a.hi, i))
            grown[i] = 1;
        result[i] = a;
    }

    QVector<QLineF> joined;
    joined.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (removed[i])
            continue;
        if (!grown[i]) {
            joined.append(runs.at(i));
            continue;
        }
        const Run& r = result[i];
        if (r.kind == Vertical)
            joined.append(QLineF(r.at, r.lo, r.at, r.hi));
        else // horizontal, or a point
            joined.append(QLineF(r.lo, r.at, r.hi, r.at));
    }
    return joined;
}
