// Random circuits of every shipped element type, with shared node names and random
// names and values (blanks, "=", line breaks, control characters, text outside
// Latin-1): a file is refused exactly when something written could not stand in it,
// and an accepted file holds one line per written element and nothing else.
#include "ShippedCircuit.h"

#include <ICircuitOutputVariable.h>
#include <IEditableProperties.h>
#include <IElementDesc.h>

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// These all pass clean(), the accented one too, since Latin-1 characters above 0xa0 are allowed.
const QStringList goodNames = {"out", "in", "vdd", "n1", "x_2", "net$5", QString::fromLatin1("\xe9t\xe9"), "A-b"};
// Each entry breaks a rule of clean(): a blank, an equals sign, a line break, a character above
// 0xff, a tab, a control character, a carriage return, and U+0085 from the refused range 0x7f to
// 0xa0.
const QStringList badNames = {"n 1", "a=b", "x\ny", QString::fromUtf8("\xce\xa9"), "t\tb", QString("\x01z"),
                              "p\r", QString::fromUtf8("q\xc2\x85")};
const QStringList goodValues = {"1k", "2.2u", "0", "-5", "1e-3", QString::fromLatin1("\xb5s")};
// Written raw, the third value would end its line and start another that reads as a reference
// line.
const QStringList badValues = {"1 k", "r=2", "1\nrefnode=x", QString::fromUtf8("4\xe2\x84\xa6"), QString("\x7f"), "",
                               " "};

// Tells whether a text can stand as one token in a Latin-1 line that is split at blanks and equals
// signs. Codes up to 0x20, from 0x7f to 0xa0 and above 0xff fail, so 0xb5 passes while 0x7f and
// U+2126 do not.
bool clean(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() <= 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0xa0) || c == '=' || c.unicode() > 0xff)
            return false;
    // Empty text fails too, as it would leave nothing on its side of the equals sign.
    return !text.isEmpty();
}

// True for elements that get a line of their own; checkLines() expects exactly one line for each
// of these.
bool written(ICircuitElement* e)
{
    const QString n = e->elementDesc()->name();
    return !n.startsWith("connector_") && n != "ground" && n != "e_ground" && n != "assign_power";
}

IEditableProperties* props(QObject* o) { return qobject_cast<IEditableProperties*>(o); }

// The "name=text" pairs an element line must carry: the properties that differ
// from the element's defaults.
QStringList expectedPairs(ICircuitElement* e, IDefaultPropertyManager* defaults)
{
    QStringList pairs;
    IEditableProperties* p = props(e->containerObject());
    // Without a record no property counts as default, so each one is expected in the line.
    IDefaultProperty* record = defaults->defaultProperty(e->containerObject());
    for (int i = 0; i < p->propertyCount(); ++i) {
        const QString name = p->propertyName(i);
        if (record && record->hasDefaultValue(name) && record->defaultValue(name) == p->propertyValue(i))
            continue;
        // Pairs stay in property order, because checkLines() compares whole token lists.
        pairs << name + "=" + p->propertyValueString(i);
    }
    return pairs;
}
} // namespace

// Each round builds a random circuit, may spoil up to three places in it, and then works out from
// the model alone whether the file must be refused. That verdict is compared with what the file
// writer did, in both directions, and an accepted text goes on to checkLines(). All random choices
// come from m_random, so one seed repeats a whole run; adding or moving a draw changes every
// circuit after it.
class TestCircuitFileRandom : public QObject
{
    Q_OBJECT

    QRandomGenerator m_random;
    // Gives 0 to n - 1, and 0 without a draw when n is not positive. A list passed to any() must
    // therefore not be empty, since index 0 would be out of range.
    int pick(int n) { return n <= 0 ? 0 : int(m_random.bounded(n)); }
    // pick(100) gives 0 to 99, so chance(25) holds for the 25 values 0 to 24.
    bool chance(int percent) { return pick(100) < percent; }
    // Returns a reference into the list. With a temporary list the result has to be used or copied
    // within the same statement.
    const QString& any(const QStringList& l) { return l.at(pick(l.size())); }

private slots:
    void randomCircuits()
    {
        // The seed is fixed unless the environment sets one, and it is printed so that a failing
        // run can be repeated. Text that is not an int counts as 0.
        const quint32 seed = qEnvironmentVariableIsSet("TARVEL_RANDOM_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("TARVEL_RANDOM_SEED"))
                                 : 20261215u;
        m_random.seed(seed);
        qInfo("seed %u", seed);
        ShippedCircuit model;
        // Guards against a type list that failed to load; the modulo and the index below also need
        // it not to be empty.
        QVERIFY(model.types.size() > 40);
        ICircuit* circuit = model.circuit();
        auto* titled = qobject_cast<ICircuitTitle*>(circuit->containerObject());
        auto* strings = qobject_cast<ICircuitStringGlobalVariableSupport*>(circuit->containerObject());
        QTemporaryDir dir;
        // Each round writes to the same path, so the check after a refusal also shows that text
        // from an earlier accepted round is gone.
        const QString runFile = dir.filePath("tmp.in");
        int accepted = 0, refused = 0, typeIndex = 0;
        QSet<QString> typesSeen;

        for (int round = 0; round < 160; ++round) {
            model.clear();
            // Counting down keeps the indices still to be visited valid while entries are removed.
            for (int i = circuit->globalVariableCount() - 1; i >= 0; --i)
                circuit->removeGlobalVariable(circuit->globalVariableName(i));
            // About half of the rounds stay unspoiled; the others get one to three spots, and the
            // same kind may be drawn twice.
            const bool dirty = chance(50);
            const int bad = dirty ? 1 + pick(3) : 0;
            // each dirty spot: 0 caption, 1 value, 2 node name, 3 output variable name, 4 title, 5 global
            QList<int> spots;
            for (int i = 0; i < bad; ++i)
                spots << pick(6);

            // The omega lies outside Latin-1 but is no reason to refuse: only line breaks are
            // barred from a title.
            QString title = chance(30) ? QString::fromUtf8("\xce\xa9 filter") : QString("Amp test %1").arg(round);
            if (spots.contains(4))
                title = any({"A\nb", "x\rrefnode=1", QString::fromUtf8("l\xe2\x80\xa8m")});
            titled->setTitle(title);

            const int count = 3 + pick(18);
            QList<ICircuitElement*> elements;
            for (int i = 0; i < count; ++i) {
                // The first element of each round walks through the type list in order, so that
                // 160 rounds reach each type as long as there are no more than 160; the other
                // elements are drawn freely.
                const QString type = model.types.at(i == 0 ? typeIndex++ % model.types.size() : pick(model.types.size()));
                ICircuitElement* e = model.add(type);
                QVERIFY2(e, qPrintable(type));
                typesSeen << type;
                elements << e;
                if (chance(20))
                    qobject_cast<ICircuitElementComment*>(e->containerObject())->setComment("note\n" + any(goodNames));
                IEditableProperties* p = props(e->containerObject());
                for (int k = 0; k < p->propertyCount(); ++k) {
                    const QString group = p->propertyGroup(k);
                    // Node names are set further down, through the circuit's nodes.
                    if (group == "Nodes")
                        continue;
                    // The control group is set every time, so the round does not depend on what
                    // its defaults hold.
                    if (group == "Control Nodes/Branches" || chance(25))
                        p->setPropertyValue(k, any(goodValues));
                }
            }
            // wires between terminals of one node type
            for (int i = 0; i < count * 2; ++i) {
                ICircuitElement* a = elements.at(pick(count));
                ICircuitElement* b = elements.at(pick(count));
                const QStringList an = a->elementNodeNames(), bn = b->elementNodeNames();
                if (an.isEmpty() || bn.isEmpty() || a == b)
                    continue;
                // The node types of the two terminals are not compared here; that is left to the
                // solver.
                model.solver->makeConnection(a->elementNode(any(an)), b->elementNode(any(bn)));
            }
            // Names are drawn independently, so several nodes can end up with the same one.
            for (int i = 0; i < circuit->nodeCount(); ++i)
                if (chance(40))
                    circuit->node(i)->setNodeName(any(goodNames));
            for (int i = 0; i < pick(3); ++i)
                circuit->addGlobalVariable(any(goodNames) + QString::number(i), any(goodValues), chance(50));
            // An empty string value is legal for a global, unlike for an element property.
            if (chance(30))
                strings->addStringGlobalVariable("S", chance(50) ? QString() : QString("text"));
            // output variables of every kind on watched node types
            for (int i = 0; i < pick(4); ++i) {
                ICircuitElement* e = elements.at(pick(count));
                ICircuitOutputVariable* v = nullptr;
                const QStringList terminals = e->elementNodeNames();
                // Kind 0 watches a circuit node, kind 1 a terminal of an element, and kind 2 the
                // quantity "i" of an element.
                const int kind = pick(3);
                if (kind == 0 && circuit->nodeCount() > 0)
                    v = circuit->addOutputVariable(circuit->node(pick(circuit->nodeCount())));
                else if (kind == 1 && !terminals.isEmpty())
                    v = circuit->addOutputVariable(e, e->elementNode(any(terminals)));
                else if (kind == 2)
                    v = circuit->addOutputVariable(e, QString("i"));
                // These types refer to a circuit node or, failing that, to an element terminal;
                // the variable is dropped again when that node's type is not in the list.
                if (v && v->outputVariableType() < 2) {
                    const QString letter = v->circuitNode() ? v->circuitNode()->nodeType() : v->circuitElementNode()->nodeType();
                    if (!QStringList{"e", "d", "t", "p", "g", "x"}.contains(letter))
                        circuit->removeOutputVariable(v);
                }
            }

            // the dirty spots, each on something that is written
            QList<ICircuitElement*> writtenElements;
            // Keeps the order of creation, which checkLines() expects of the element lines.
            for (ICircuitElement* e : qAsConst(elements))
                if (written(e))
                    writtenElements << e;
            for (int spot : qAsConst(spots)) {
                ICircuitElement* e = writtenElements.isEmpty() ? nullptr : writtenElements.at(pick(writtenElements.size()));
                if (spot == 0 && e)
                    e->setElementCaption(chance(20) ? QString() : any(badNames));
                if (spot == 1 && e) {
                    IEditableProperties* p = props(e->containerObject());
                    QList<int> params;
                    for (int k = 0; k < p->propertyCount(); ++k)
                        if (p->propertyGroup(k) != "Nodes")
                            params << k;
                    // A bad value need not spoil the file: one equal to the default is left out of
                    // the line. That is why the verdict below is taken from the model and not from
                    // the list of spots.
                    if (!params.isEmpty())
                        p->setPropertyValue(params.at(pick(params.size())), any(badValues));
                }
                if (spot == 2 && e && !e->elementNodeNames().isEmpty()) {
                    ICircuitElementNode* t = e->elementNode(any(e->elementNodeNames()));
                    // A terminal's name belongs to the circuit node it is attached to, so that
                    // node is looked up and renamed, for every terminal on it.
                    for (int i = 0; i < circuit->nodeCount(); ++i)
                        for (int k = 0; k < circuit->node(i)->elementNodeCount(); ++k)
                            if (circuit->node(i)->elementNode(k) == t)
                                circuit->node(i)->setNodeName(any(badNames));
                }
                if (spot == 3 && circuit->outputVariableCount() > 0)
                    circuit->outputVariable(pick(circuit->outputVariableCount()))->setOutputVariableName(any(badNames));
                if (spot == 5)
                    circuit->addGlobalVariable(any(badNames), "1", true);
            }

            // what the model holds now decides whether the file must be refused
            bool mustRefuse = hasLineBreakOfAnyKind(titled->title());
            for (ICircuitElement* e : qAsConst(writtenElements)) {
                mustRefuse |= !clean(e->elementCaption());
                // The value is all that follows the first equals sign: "r=1 k" gives "1 k" and
                // fails on the blank, while "r=r=2" holds two equals signs and fails on the count.
                for (const QString& pair : expectedPairs(e, &model.defaults))
                    mustRefuse |= !clean(pair.section('=', 1)) || pair.count('=') != 1;
            }
            for (int i = 0; i < circuit->outputVariableCount(); ++i)
                mustRefuse |= !clean(circuit->outputVariable(i)->outputVariableName());
            // A global's name must be clean, but its value may be empty.
            for (int i = 0; i < circuit->globalVariableCount(); ++i)
                mustRefuse |= !clean(circuit->globalVariableName(i)) ||
                              (!circuit->globalVariableValue(i).toString().isEmpty() &&
                               !clean(circuit->globalVariableValue(i).toString()));
            for (ICircuitElement* e : qAsConst(elements)) // reference lines and outvar targets
                if (!written(e) && !e->elementDesc()->name().startsWith("connector_"))
                    for (const QString& pair : expectedPairs(e, &model.defaults))
                        mustRefuse |= !clean(pair.section('=', 1));
            // A watched node's name appears in the outvar line even if no element line mentions
            // it.
            for (int i = 0; i < circuit->nodeCount(); ++i)
                for (int k = 0; k < circuit->outputVariableCount(); ++k)
                    if (circuit->outputVariable(k)->circuitNode() == circuit->node(i))
                        mustRefuse |= !clean(circuit->node(i)->nodeName());

            // The errors are fetched before writeCircuitFile() runs, so that they belong to this
            // call.
            const QString text = model.file.circuitFileContents();
            const QStringList errors = model.file.errors();
            model.file.writeCircuitFile(runFile);
            QFile run(runFile);
            // Opened without text mode, so the bytes are compared as they lie on disk.
            QVERIFY(run.open(QIODevice::ReadOnly));
            const QByteArray onDisk = run.readAll();
            // A null text stands for a refusal, which must come with an error, be expected by the
            // model and leave an empty file.
            if (text.isNull()) {
                ++refused;
                QVERIFY(!errors.isEmpty());
                QVERIFY2(mustRefuse, qPrintable(QString("round %1 refused: %2").arg(round).arg(errors.join(" | "))));
                QCOMPARE(onDisk, QByteArray());
                continue;
            }
            ++accepted;
            QVERIFY2(!mustRefuse, qPrintable(QString("round %1 accepted a file it must refuse:\n%2").arg(round).arg(text)));
            QCOMPARE(onDisk, text.toLatin1());
            checkLines(text, model, writtenElements, title);
            // A failed check inside checkLines() returns only from that method, so the loop has to
            // be ended here.
            if (QTest::currentTestFailed())
                return;
        }
        qInfo("%d files accepted, %d refused, %d element types", accepted, refused, int(typesSeen.size()));
        QCOMPARE(typesSeen.size(), model.types.size());
        // Both outcomes must occur often enough, or one half of the test would prove little.
        QVERIFY(accepted > 40 && refused > 40);
    }

private:
    static bool hasLineBreakOfAnyKind(const QString& t)
    {
        for (const QChar c : t)
            if (QString("\n\r\x0b\x0c").contains(c) || c.unicode() == 0x85 || c.unicode() == 0x2028 || c.unicode() == 0x2029)
                return true;
        return false;
    }

    // After joining "+" continuations: the sections in order, one line per written
    // element carrying exactly its caption and pairs, and nothing the circuit did not
    // ask for.
    void checkLines(const QString& text, ShippedCircuit& model, const QList<ICircuitElement*>& elements, const QString& title)
    {
        ICircuit* circuit = model.circuit();
        // A line feed followed by "+" is removed, so "a=1\n+ b=2" becomes "a=1 b=2".
        QStringList lines = QString(text).replace("\n+", QString()).split('\n');
        for (QString& l : lines)
            l = l.trimmed();
        int at = 0;
        // Past the end it yields a marker and does not advance, so a short text fails a comparison
        // and the skipping loops below still stop.
        const auto next = [&]() { return at < lines.size() ? lines.at(at++) : QString("<end>"); };
        QCOMPARE(next(), QString("# Header"));
        QCOMPARE(next(), QString("title: " + title).trimmed());
        // Only the number and form of these lines are checked, not their names against the model.
        for (int i = 0; i < circuit->globalVariableCount(); ++i)
            QVERIFY(QRegularExpression("^g(real|integer|string) [^ =]+=[^ =]*$").match(next()).hasMatch());
        QCOMPARE(next(), QString());
        QCOMPARE(next(), QString("# CircuitBlock"));
        QCOMPARE(next(), QString("begin_circuit"));
        // Indexed by element type plus one: type -1 gives "xelement" and type 0 "eelement". An
        // index outside the list gives an empty string, which fails the comparison.
        static const QStringList prefixes = {"xelement", "eelement", "delement", "gelement", "telement", "gmelement"};
        for (ICircuitElement* e : elements) {
            QString line = next();
            // Element comments may span several lines and stand before the element they belong to.
            while (line.startsWith("# "))
                line = next();
            // Splitting at blanks is exact only because an accepted file has no blank inside a
            // name or value.
            const QStringList tokens = line.split(' ', Qt::SkipEmptyParts);
            const QStringList expected = QStringList{prefixes.value(e->elementDesc()->type() + 1),
                                                     "type=" + e->elementDesc()->name(), "name=" + e->elementCaption()} +
                                         expectedPairs(e, &model.defaults);
            QCOMPARE(tokens, expected);
        }
        QString line = next();
        // At most one line of each kind is taken, and "refnode=" has to come first.
        for (const char* reference : {"refnode=", "x_refnode="})
            if (line.startsWith(reference)) {
                QVERIFY(clean(line.mid(qstrlen(reference))));
                line = next();
            }
        while (line.startsWith("assign_power "))
            line = next();
        for (int i = 0; i < circuit->outputVariableCount(); ++i) {
            QVERIFY2(line.startsWith("outvar: " + circuit->outputVariable(i)->outputVariableName() + "="), qPrintable(line));
            QVERIFY(QRegularExpression("^outvar: [^ =]+=[^ =]+_of_[^ =]+$").match(line).hasMatch());
            line = next();
        }
        // The line was already read by the steps above, so next() must not be called here.
        QCOMPARE(line, QString("end_circuit"));
        QCOMPARE(next(), QString());
        QCOMPARE(next(), QString("end_cf"));
        QCOMPARE(next(), QString()); // "end_cf", line feed, empty line, line feed
        QCOMPARE(next(), QString());
        // Nothing may follow the closing lines.
        QCOMPARE(at, lines.size());
    }
};

QTEST_MAIN(TestCircuitFileRandom)
#include "tst_circuitfilerandom.moc"
