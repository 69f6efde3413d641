#pragma once
// Stand-ins for the explorer's three services: one dictionary object that is also
// the snapshot reader (as the real one is), element descriptions, and a symbol
// loader that counts what it is asked and what is released.
#include "CElementExplorer.h"

#include <ICircuitElement.h>
#include <ICircuitSolver.h>
#include <IElementDesc.h>
#include <IElementDescDict.h>

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSvgRenderer>
#include <QTreeWidget>

namespace ExplorerFixtures
{
class FakeSymbol : public ICircuitElementSymbol
{
public:
    FakeSymbol(const QPixmap& picture, QSvgRenderer* renderer, int* live, bool owned = true)
        : m_picture(picture), m_renderer(renderer), m_live(live), m_owned(owned)
    {
        if (m_live)
            ++*m_live;
    }
    ~FakeSymbol() override
    {
        if (m_live)
            --*m_live;
    }
    QPixmap pixmap() override
    {
        ++pictureAsks;
        return m_picture;
    }
    void setPicture(const QPixmap& picture) { m_picture = picture; }
    int pictureAsks = 0;
    QPointF hotspot() override { return QPointF(); }
    QSvgRenderer* svgRenderer() override { return m_renderer; }
    bool queryInterface(const QString&, void** out) override
    {
        if (out)
            *out = nullptr;
        return false;
    }
    bool destroySelf() override
    {
        if (!m_owned)
            return false;
        delete this;
        return true;
    }

private:
    QPixmap m_picture;
    QSvgRenderer* m_renderer;
    int* m_live;
    bool m_owned;
};

class FakeDesc : public IElementDesc
{
public:
    // A complete name "name.type"; a subcircuit's name ends in ".subckt" and is its
    // complete name too.
    FakeDesc(const QString& complete, int type) : m_complete(complete), m_type(type)
    {
        if (type != 5)
            m_name = complete.section(QLatin1Char('.'), 0, -2);
        else
            m_name = complete;
    }
    ~FakeDesc() override { delete m_own; }
    // The description's own symbol (subcircuits): a picture, no drawing.
    void setOwnSymbol(const QPixmap& picture) { m_own = new FakeSymbol(picture, nullptr, nullptr, false); }
    FakeSymbol* ownSymbol() const { return m_own; }

    QString name() override { return m_name; }
    QString completeName() override { return m_complete; }
    int type() override { return m_type; }
    Zef::DataStore dataStore() override { return m_store; }
    Zef::DataStore m_store;
    bool queryInterface(const QString& name, void** out) override
    {
        if (!out)
            return false;
        *out = nullptr;
        if (name == QLatin1String("ICircuitElementSymbol") && m_own)
            *out = static_cast<ICircuitElementSymbol*>(m_own);
        else if (name == QLatin1String("IElementDesc"))
            *out = static_cast<IElementDesc*>(this);
        return *out != nullptr;
    }
    bool destroySelf() override { return false; }

private:
    QString m_complete;
    QString m_name;
    int m_type;
    FakeSymbol* m_own = nullptr;
};

// Dictionary and snapshot reader in one object. Library descriptions exist for
// every snapshot name (type from the name's suffix, or as set), are held once
// asked for, and registered ones are held at once.
class FakeDict : public QObject,
                 virtual public IElementDescDict,
                 virtual public IElementDescDictExt,
                 virtual public IElementDescSnapshotReader
{
    Q_OBJECT
    Q_INTERFACES(IElementDescDict IElementDescDictExt IElementDescSnapshotReader)

public:
    ~FakeDict() override { qDeleteAll(m_owned); }

    void addSnapshot(const QString& name, const QString& group)
    {
        SElementDescSnapshot s;
        s.name = name;
        s.group = group;
        m_snapshots << s;
    }
    void setType(const QString& name, int type) { m_types.insert(name, type); }
    void setMissing(const QString& name) { m_missing.insert(name); }
    // A subcircuit description "<name>.subckt" with its own symbol picture; owned here.
    FakeDesc* makeSubcircuit(const QString& name, const QPixmap& picture = QPixmap())
    {
        auto* desc = new FakeDesc(name + QStringLiteral(".subckt"), 5);
        if (!picture.isNull())
            desc->setOwnSymbol(picture);
        m_owned << desc;
        return desc;
    }
    int lookups = 0;

    QObject* containerObject() override { return this; }

    void registerDesc(IElementDesc* desc) override
    {
        if (!desc || m_held.contains(desc))
            return;
        m_held << desc;
        emit descRegistered(desc);
    }
    void unregisterDesc(IElementDesc* desc) override
    {
        m_held.removeAll(desc);
        emit descUnregistered(desc);
    }
    int descCount() override { return m_held.count(); }
    IElementDesc* desc(int index) override { return m_held.value(index); }
    IElementDesc* desc(const QString& completeName) override
    {
        ++lookups;
        if (m_missing.contains(completeName))
            return nullptr;
        for (IElementDesc* d : qAsConst(m_held))
            if (d->completeName() == completeName)
                return d;
        auto* d = new FakeDesc(completeName, m_types.value(completeName, 0));
        m_owned << d;
        m_held << d;
        return d;
    }

    void captureSnapshot(const QString&) override {}
    int snapshotCount() override { return m_snapshots.count(); }
    SElementDescSnapshot snapshot(int index) override { return m_snapshots.value(index); }

signals:
    void descRegistered(IElementDesc* desc);
    void descUnregistered(IElementDesc* desc);

private:
    QList<SElementDescSnapshot> m_snapshots;
    QHash<QString, int> m_types;
    QSet<QString> m_missing;
    QList<IElementDesc*> m_held;
    QList<IElementDesc*> m_owned;
};

// Symbols drawn from one SVG picture (or a plain picture for names listed), none for
// names listed as missing. Counts calls and symbols not yet released.
class FakeLoader : public QObject, virtual public ICircuitElementSymbolLoader
{
    Q_OBJECT
    Q_INTERFACES(ICircuitElementSymbolLoader)

public:
    FakeLoader()
        : m_renderer(QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                                "<rect x='10' y='5' width='20' height='10' fill='black'/></svg>"))
    {
    }
    QObject* containerObject() override { return this; }
    ICircuitElementSymbol* symbol(IElementDesc* desc) override
    {
        ++calls;
        if (!desc || missing.contains(desc->completeName()))
            return nullptr;
        if (plain.contains(desc->completeName())) {
            QPixmap picture(16, 8);
            picture.fill(Qt::red);
            return new FakeSymbol(picture, nullptr, &live);
        }
        return new FakeSymbol(QPixmap(), &m_renderer, &live);
    }
    int calls = 0;
    int live = 0;
    QSet<QString> missing;
    QSet<QString> plain;

private:
    QSvgRenderer m_renderer;
};

// The tree as text: "text[child,child]", a "+" after an expanded row's text, rows
// hidden by the explorer left out, top-level rows joined by " ".
inline QString dumpRow(QTreeWidgetItem* row)
{
    QString s = row->text(0);
    if (row->isExpanded())
        s += QLatin1Char('+');
    QStringList children;
    for (int i = 0; i < row->childCount(); ++i)
        if (!row->child(i)->isHidden())
            children << dumpRow(row->child(i));
    if (!children.isEmpty())
        s += QLatin1Char('[') + children.join(QLatin1Char(',')) + QLatin1Char(']');
    return s;
}

inline QString dumpTree(QTreeWidget* tree)
{
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (!tree->topLevelItem(i)->isHidden())
            rows << dumpRow(tree->topLevelItem(i));
    return rows.join(QLatin1Char(' '));
}

// The row showing the text, at any depth; null when none.
inline QTreeWidgetItem* findRow(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> rows = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return rows.isEmpty() ? nullptr : rows.first();
}
} // namespace ExplorerFixtures
