#pragma once
// A saved circuit record (an element or a node with what is below it) held lightly:
// read straight from a stream reader, or taken from a document element. Its form is
// what the circuit's readers need: tags, attributes, children in order and text.
#include <Zef/PropertyRecords.h>

#include <QDomDocument>
#include <QDomElement>
#include <QPair>
#include <QString>
#include <QVector>
#include <QXmlStreamReader>

class CircuitRecord
{
public:
    QString tag;
    // The record's own line; -1 for records read from a stream, whose reader gives the
    // line of the record read (children never carry theirs).
    int line = -1;
    QVector<QPair<QString, QString>> attributes; // in file order
    QVector<CircuitRecord> children;            // elements, in file order
    QString text; // the record's own text and CDATA (not its children's), joined

    // The record the reader stands on (its start element) with everything below it;
    // the reader is left on its end. White space only is no text, as documents read it.
    static CircuitRecord read(QXmlStreamReader& xml);
    static CircuitRecord fromDom(const QDomElement& e);
    // The record as a document element made in doc, its text after its children
    // (comments and the CDATA form are not kept).
    QDomElement toDom(QDomDocument& doc) const;

    bool isNull() const { return tag.isNull(); }
    bool hasAttribute(const QString& name) const { return find(name) != nullptr; }
    // Empty text when there is none.
    QString attribute(const QString& name) const
    {
        const QString* v = find(name);
        return v ? *v : QString();
    }
    // The first child of a tag, else null.
    const CircuitRecord* firstChild(const QString& tag) const;
    // Direct children of a tag, in file order.
    QVector<const CircuitRecord*> childrenOf(const QString& tag) const;
    // Records of a tag at any depth below this one, in file order.
    QVector<const CircuitRecord*> descendantsOf(const QString& tag) const;
    // The "Property" children, as the object loader reads them.
    Zef::PropertyRecords properties() const;

private:
    const QString* find(const QString& name) const
    {
        for (const auto& a : attributes)
            if (a.first == name)
                return &a.second;
        return nullptr;
    }
};
