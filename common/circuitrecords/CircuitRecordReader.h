#pragma once
// The element and node records of a saved circuit, read into a circuit alike by every
// loader: the schematic editor and the server's projects. A record that cannot be used
// is skipped and logged; a loader that takes a circuit whole or not at all refuses it
// instead, with the reason the other logs.
#include "CircuitRecord.h"

#include <QDomElement>
#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>

class ICircuit;
class ICircuitElement;
class ICircuitElementFactory;
class ICircuitElementFactoryCollection;
class ICircuitNode;
class ICircuitSolver;

class CircuitRecordReader
{
public:
    // Places and sizes: a value that is no finite number reads as 0, one beyond
    // MaxCoordinate as that bound (the grid arithmetic rounds to int).
    static constexpr double MaxCoordinate = 1e8;
    static double realAttr(const QDomElement& e, const QString& name) { return realValue(e.attribute(name)); }
    static double realAttr(const CircuitRecord& e, const QString& name) { return realValue(e.attribute(name)); }
    // A value that is no number reads as 0.
    static int intAttr(const QDomElement& e, const QString& name) { return e.attribute(name).toInt(); }
    static int intAttr(const CircuitRecord& e, const QString& name) { return e.attribute(name).toInt(); }
    // "X" and "Y".
    template <class Record> static QPointF position(const Record& rec)
    {
        return QPointF(realAttr(rec, QStringLiteral("X")), realAttr(rec, QStringLiteral("Y")));
    }
    // Direct children of a tag, in file order.
    static QList<QDomElement> childRecords(const QDomElement& parent, const QString& tag);
    // Elements of a tag at any depth below parent, in file order.
    static QList<QDomElement> descendantRecords(const QDomElement& parent, const QString& tag);
    // The circuit parts of a project ("ProjectPart" of ID "TarvelCircuit"), in file order.
    static QList<QDomElement> circuitParts(const QDomElement& project);

    struct Options
    {
        // The first record that cannot be used refuses the whole circuit.
        bool refuseUnusable = false;
        // An element ID given twice names the later element (else the first).
        bool laterIdReplaces = false;
        // A node's terminals are all "ElementNode" elements below it (else its children).
        bool nestedTerminals = false;
        // A "ShapeElement" of a type other than 0 and 1 draws a line (else it is passed over).
        bool anyShapeTypeDraws = false;
    };

    explicit CircuitRecordReader(const Options& options);
    virtual ~CircuitRecordReader();

    // What records are read into. Without a factory, the type's factory of the circuit
    // model's collection makes each element (the first collection found, without one).
    void setCircuit(ICircuit* circuit, ICircuitSolver* solver, ICircuitElementFactory* factory,
                    ICircuitElementFactoryCollection* factories = nullptr);
    // The line of the record read next, for records read from a stream (which lack
    // their own); -1 when records carry theirs.
    void setLine(int line) { m_line = line; }

    // The element of a "CircuitElement" record, added to the circuit; null when the
    // record is dropped. A type no factory makes gets a stand-in where its factory
    // makes one.
    ICircuitElement* readElement(const CircuitRecord& rec);
    // The node of a "CircuitNode" record, joining the terminals it names that are
    // there; null when it is not made.
    ICircuitNode* readNode(const CircuitRecord& rec);
    // True when every element a node record names is read already.
    bool joinsReadElements(const CircuitRecord& node) const;
    // The path of a node record's "Shape".
    static QPainterPath shape(const CircuitRecord& node, const Options& options);
    const Options& options() const { return m_options; }
    // The element read for an ID.
    ICircuitElement* readElementOfId(int id) const { return m_byId.value(id); }

    // The element of a type from the factory (else from the type's factory of the
    // collection: the first found, without one), else a stand-in that factory makes of
    // the record ("ElementType" and its properties); null when neither. Every path that
    // makes an element again from what was saved of it (records, snapshots, clipboard
    // entries) makes it here, so that an element of a file that cannot be used now is
    // kept as a stand-in.
    static ICircuitElement* createElement(const QString& type, const QDomElement& record,
                                          ICircuitElementFactory* factory,
                                          ICircuitElementFactoryCollection* factories = nullptr);
    // The same for a light record, made a document element only for a stand-in.
    static ICircuitElement* createElement(const QString& type, const CircuitRecord& record,
                                          ICircuitElementFactory* factory,
                                          ICircuitElementFactoryCollection* factories = nullptr);

    // Control node and branch names become references, once every node is there.
    static void resolveControls(ICircuit* circuit);
    // The variable of a "GlobalVar" record, added to the circuit. The value stays text,
    // as the desktop keeps it: "5m" is a number to the solver.
    static void readGlobalVariable(ICircuit* circuit, const QDomElement& rec);

    bool refused() const { return !m_refusal.isEmpty(); }
    // The first reason, with the record's line, when records refuse the circuit.
    QString refusal() const { return m_refusal; }
    // Tells how many records were skipped past those logged, and starts counting anew.
    void reportSkipped();
    // Skips a record for a reason (counted by reason; the first few logged with why).
    void skip(const QDomElement& rec, const char* reason, const QString& why, int line = -1)
    {
        skip(rec.tagName(), rec.lineNumber(), reason, why, line);
    }
    void skip(const CircuitRecord& rec, const char* reason, const QString& why, int line = -1)
    {
        skip(rec.tag, rec.line, reason, why, line);
    }

protected:
    // A new element in the circuit: its place, model and properties.
    virtual void elementRead(ICircuitElement* element, const CircuitRecord& rec) = 0;
    // A new node, joined and named.
    virtual void nodeRead(ICircuitNode* node, const CircuitRecord& rec) = 0;
    // A terminal a node record names that is not there (element: the one of its ID);
    // terminal is one of node's records.
    virtual void terminalMissing(const CircuitRecord& node, const CircuitRecord& terminal, ICircuitElement* element);
    // The element a record's "ElementID" names.
    virtual ICircuitElement* elementOfId(int id) const;

private:
    static double realValue(const QString& text);
    // tag and recordLine: the record's (its line -1 when it has none of its own).
    void skip(const QString& tag, int recordLine, const char* reason, const QString& why, int line);

    Options m_options;
    ICircuit* m_circuit = nullptr;
    ICircuitSolver* m_solver = nullptr;
    ICircuitElementFactory* m_factory = nullptr;
    mutable ICircuitElementFactoryCollection* m_factories = nullptr;
    QHash<int, ICircuitElement*> m_byId;
    QHash<const char*, qint64> m_skipped; // by reason
    QString m_refusal;
    int m_line = -1;
};
