#pragma once
// The records of a project text counted as its elements open and close: the limits'
// tag paths as a tree of tags per part, walked with no text made per element. Fed by
// the stream reader's tokens and by the linear pass over the bytes alike; a tag is
// anything with is(tag) (its local name equals tag) and id() (its "ID" attribute).
#include <Zef/RecordLimits.h>

#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

namespace Zef
{
// The records below one part element.
class PartCounter
{
public:
    PartCounter(const QString& part, const QVector<RecordLimit>& limits);
    bool bounded() const { return m_nodes.size() > 1; }

    template <typename Tag> void start(const Tag& tag, QVector<qint64>& counts)
    {
        const int parent = m_open.isEmpty() ? 0 : m_open.last();
        int at = -1;
        if (parent >= 0)
            for (const auto& child : qAsConst(m_nodes.at(parent).children))
                if (tag.is(child.first))
                    at = child.second;
        m_open.append(at);
        if (at >= 0 && m_nodes.at(at).kind >= 0)
            ++counts[m_nodes.at(at).kind];
        else if (at < 0 && m_other >= 0)
            ++counts[m_other];
    }
    // False at the part's own end.
    bool end()
    {
        if (m_open.isEmpty())
            return false;
        m_open.removeLast();
        return true;
    }

private:
    struct Node
    {
        QVector<QPair<QString, int>> children;
        int kind = -1;
    };
    QVector<Node> m_nodes;
    int m_other = -1;
    QVector<int> m_open; // the tree node of each open element below the part, -1 off the tree
};

// The records of a whole project: "ProjectPart" elements under the root, by their ID.
class ProjectCounter
{
public:
    explicit ProjectCounter(const QVector<RecordLimit>& limits) : m_limits(limits) { m_counts.fill(0, limits.size()); }

    template <typename Tag> void start(const Tag& tag)
    {
        if (m_depth == 2) {
            m_part->start(tag, m_counts);
            return;
        }
        if (m_depth++ == 0)
            return; // the root
        const QString id = tag.is(QStringLiteral("ProjectPart")) ? tag.id() : QString();
        m_part.reset(new PartCounter(id, m_limits));
        if (!m_part->bounded())
            m_part.reset(new PartCounter(QStringLiteral("*"), m_limits)); // the parts no limit names
    }
    void end()
    {
        if (m_depth == 2) {
            if (!m_part->end())
                m_depth = 1;
        } else {
            --m_depth;
        }
    }
    RecordExcess excess() const;

private:
    QVector<RecordLimit> m_limits;
    QVector<qint64> m_counts;
    int m_depth = 0; // 1 under the root, 2 inside a part
    std::unique_ptr<PartCounter> m_part;
};
} // namespace Zef
