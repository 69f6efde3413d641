// The element factory: symbol files, terminals, registries, symbol loading,
// deletion and the default-property manager.
#include "CCircuitElementNode.h"
#include "CCircuitElementSymbol.h"
#include "FactoryFixture.h"

#include <ICircuitSymbolFileChecks.h>
#include <IDefaultPropertyManager.h>
#include <IElementDesc.h>

#include <QPointer>
#include <QSet>
#include <QSvgRenderer>

using namespace FactoryFixture;

namespace
{
// An element description made from nothing but a complete name and a type number, so a test can
// give the solver names and types without a dictionary entry.
class FakeDesc : virtual public IElementDesc
{
public:
    FakeDesc(const QString& complete, int type) : m_complete(complete), m_type(type) {}
    // When out is given it is always written, with null for an unknown name, so a caller never
    // reads a stale pointer after a failed query.
    bool queryInterface(const QString& name, void** out) override
    {
        if (!out)
            return false;
        *out = name == QLatin1String("IElementDesc") ? static_cast<IElementDesc*>(this) : nullptr;
        return *out != nullptr;
    }
    // Deletes the object itself, so it may be called only on an instance made with new. Several
    // tests keep theirs on the stack.
    bool destroySelf() override
    {
        delete this;
        return true;
    }
    // The part before the first dot: "Amp.subckt" gives "Amp", and a name without a dot is
    // returned whole.
    QString name() override { return m_complete.section(QLatin1Char('.'), 0, 0); }
    QString completeName() override { return m_complete; }
    int type() override { return m_type; }
    Zef::DataStore dataStore() override { return m_store; }

private:
    QString m_complete;
    int m_type;
    Zef::DataStore m_store;
};

// Stands in for a registered plug-in in both roles, factory and symbol loader. It does no work and
// only records what it was asked for, so a test can see whether the solver passed a request on.
class FakeFactory : public QObject, virtual public ICircuitElementFactory, virtual public ICircuitElementSymbolLoader
{
public:
    QObject* containerObject() override { return this; }
    ICircuitElement* createElement(QString name) override
    {
        created.append(name);
        return answer;
    }
    // Reports success without deleting anything. The element stays with the test, which has to
    // free it.
    bool deleteElement(ICircuitElement* e) override
    {
        deleted.append(e);
        return true;
    }
    ICircuitElementSymbol* symbol(IElementDesc* desc) override
    {
        symbolFor.append(desc);
        return nullptr;
    }
    QStringList created;
    QList<ICircuitElement*> deleted;
    QList<IElementDesc*> symbolFor;
    // Returned by createElement as it is and not owned here. It is null until a test sets it.
    ICircuitElement* answer = nullptr;
};

// Records each call in order as a pair of object and defaults. A null second value is what a
// deletion is expected to send.
class FakeDefaults : public QObject, virtual public IDefaultPropertyManager
{
public:
    QObject* containerObject() override { return this; }
    void setDefaultProperty(QObject* object, IDefaultProperty* defaults) override
    {
        calls.append(qMakePair(object, defaults));
    }
    IDefaultProperty* defaultProperty(QObject*) const override { return nullptr; }
    QList<QPair<QObject*, IDefaultProperty*>> calls;
};

// Lists the names in the element's own index order, which is the reverse of the order in the
// symbol file.
QStringList terminalNames(CCircuitElement* e)
{
    QStringList out;
    for (int i = 0; i < e->elementNodeCount(); ++i)
        out.append(e->elementNode(i)->nodeName());
    return out;
}
} // namespace

// Each test works on its own Fixture, whose symbol files it can rewrite before asking the solver
// for an element or a symbol. Many check a result together with its side effects: the warnings
// collected by a WarningLog, the solver's child objects, and QPointers that show when a shared
// renderer or a deleted element is really gone.
class TestFactory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CCircuitSolverComponent::CreateInstance(); }

    // Terminal order, types, colours, points and the "Nodes" properties.
    void createsElementFromSymbolFile()
    {
        Fixture f;
        f.writeSvgSymbol(QStringLiteral("AND.dce"), {{"a", -20, -10}, {"b", -20, 10}, {"y", 20, 0}});
        ICircuitElement* ie = f.solver->createElement(QStringLiteral("AND.dce"));
        QVERIFY(ie);
        // The factory returns an interface, which is not a QObject. The cast to the concrete class
        // therefore starts from its container object.
        auto* e = qobject_cast<CCircuitElement*>(ie->containerObject());
        QVERIFY(e);
        QVERIFY(e->parent());
        QCOMPARE(e->parent()->parent(), f.solver.get());
        // Creating an element does not place it in the circuit; that is a separate step for the
        // caller.
        QVERIFY(!e->parentCircuit());
        QCOMPARE(e->elementFactory(), static_cast<ICircuitElementFactory*>(f.solver.get()));
        // The file lists a, b, y and the terminals come out reversed as y, b, a. The properties
        // keep the order of the file, so property 0 is a and property 2 is y.
        QCOMPARE(terminalNames(e), QStringList({"y", "b", "a"}));
        QCOMPARE(e->elementNodeNames(), QStringList({"y", "b", "a"}));
        QCOMPARE(e->propertyName(0), QStringLiteral("a"));
        QCOMPARE(e->propertyGroup(0), QStringLiteral("Nodes"));
        QCOMPARE(e->propertyName(2), QStringLiteral("y"));

        ICircuitElementNode* a = e->elementNode(QStringLiteral("a"));
        QCOMPARE(a->nodeType(), QStringLiteral("d"));
        QCOMPARE(a->nodeColor(), CElementNodeColors::DigNodeColor); // the file's #123456 is replaced
        QCOMPARE(a->nodePoint(), QPointF(-20, -10));
        QCOMPARE(a->parentElement(), ie);
        QVERIFY(e->svgRenderer());
        QVERIFY(e->pixmap().isNull());
        QCOMPARE(e->hotspot(), QPointF(0, 0));
    }

    // A symbol file is read once per version: the elements and symbols of a type share
    // its renderer, which stays as long as one of them uses it; a file changed on disk
    // is read again for what is made after, and what was made before keeps its drawing.
    void symbolFileSharedUntilChanged_data()
    {
        QTest::addColumn<bool>("replaced"); // by another file, else rewritten in place
        QTest::newRow("same size, new time") << false;
        QTest::newRow("same size, replaced") << true;
    }
    void symbolFileSharedUntilChanged()
    {
        QFETCH(bool, replaced);
        Fixture f;
        auto* first = f.add(QStringLiteral("R.ece"));
        auto* second = f.add(QStringLiteral("R.ece"));
        QVERIFY(first && second);
        QPointer<QSvgRenderer> renderer = first->svgRenderer();
        // The renderer has no parent because several elements and symbols share it. A parent would
        // tie its life to just one of them.
        QVERIFY(renderer && !renderer->parent());
        QCOMPARE(second->svgRenderer(), renderer.data());
        ICircuitElementSymbol* symbol = f.solver->symbol(f.dict->desc(QStringLiteral("R.ece")));
        QVERIFY(symbol);
        QCOMPARE(symbol->svgRenderer(), renderer.data());
        symbol->destroySelf();
        // The element leaves the circuit before it is deleted, so the circuit is not left with a
        // pointer to it.
        f.solver->circuit()->removeElement(second);
        delete second;
        // The symbol and the second element are gone, but the first element still uses the
        // renderer, so it must live on.
        QVERIFY(renderer);
        QVERIFY(renderer->isValid());

        const QString path = f.symbolPath(QStringLiteral("R.ece"));
        const qint64 size = QFileInfo(path).size();
        const QDateTime time = QFileInfo(path).lastModified();
        // The new content has as many bytes as the old: the terminal p becomes q and the width 40
        // becomes 60. A comparison of sizes alone would miss the change.
        f.writeSvgSymbol(replaced ? QStringLiteral("R2.ece") : QStringLiteral("R.ece"), {{"q", -20, 0}, {"n", 20, 0}},
                         svgBytes(60, 20));
        // QFile::rename does not overwrite an existing file, so the old one has to be removed
        // first.
        if (replaced)
            QVERIFY(QFile::remove(path) && QFile::rename(f.symbolPath(QStringLiteral("R2.ece")), path));
        QCOMPARE(QFileInfo(path).size(), size);
        // A rewrite right after the first reading could end up with the same time stamp, so the
        // time is moved on by 10 seconds. In the replaced row the time is left alone, and the
        // change must be noticed without that help.
        if (!replaced) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(time.addSecs(10), QFileDevice::FileModificationTime));
        }
        auto* third = f.add(QStringLiteral("R.ece"));
        QVERIFY(third);
        QCOMPARE(terminalNames(third), QStringList({"n", "q"}));
        QVERIFY(third->svgRenderer() != renderer.data());
        QCOMPARE(third->svgRenderer()->viewBoxF().width(), 60.0);
        // The older element keeps its terminals and its 40 wide drawing, although the file of its
        // type now says something else.
        QCOMPARE(terminalNames(first), QStringList({"n", "p"}));
        QCOMPARE(first->svgRenderer(), renderer.data());
        QCOMPARE(renderer->viewBoxF().width(), 40.0);
        f.solver->circuit()->removeElement(first);
        delete first;
        // Once the first element is gone nothing uses the old version any more. The solver must
        // not hold on to it either.
        QVERIFY(!renderer);
    }

    void readsEveryCreateAnew()
    {
        Fixture f;
        QVERIFY(f.solver->createElement(QStringLiteral("R.ece")));
        // One terminal instead of two, so the next element shows clearly which version of the file
        // it was made from.
        f.writeSvgSymbol(QStringLiteral("R.ece"), {{"x", 0, 0}});
        auto* e = qobject_cast<CCircuitElement*>(f.solver->createElement(QStringLiteral("R.ece"))->containerObject());
        QCOMPARE(terminalNames(e), QStringList({"x"}));
    }

    // While the canvas holds the checks (a paste, a load), a file is looked at once: what
    // is made meanwhile has the version first seen; the next one after the hold is read anew.
    void heldChecksSeeOneVersion()
    {
        Fixture f;
        // Through the interface the canvas holds them by.
        auto* checks = qobject_cast<ICircuitSymbolFileChecks*>(f.solver.get());
        QVERIFY(checks);
        checks->holdSymbolFileChecks(true);
        // This is the first look at the file during the hold, and it fixes the version that is
        // used until the release.
        auto* before = f.add(QStringLiteral("R.ece"));
        f.writeSvgSymbol(QStringLiteral("R.ece"), {{"x", 0, 0}});
        auto* during = f.add(QStringLiteral("R.ece"));
        QVERIFY(before && during);
        // The file on disk already has the single terminal x, but the held version still gives n
        // and p.
        QCOMPARE(terminalNames(during), QStringList({"n", "p"}));
        QCOMPARE(during->svgRenderer(), before->svgRenderer());
        // Each hold has to be released, or later elements would go on using the version seen
        // first.
        checks->holdSymbolFileChecks(false);
        auto* after = f.add(QStringLiteral("R.ece"));
        QVERIFY(after);
        QCOMPARE(terminalNames(after), QStringList({"x"}));
    }

    void svgWinsOverPixmap()
    {
        Fixture f;
        // The body carries an SVG and a pixmap at once. The hotspot stands in the attributes of
        // the SVG entry, so it also shows which of the two was used.
        f.writeSymbolBody(QStringLiteral("R.ece"), Fixture::svgXml(svgBytes(), QStringLiteral("X=\"1.5\" Y=\"-2\"")) +
                                                       Fixture::pixmapXml() + Fixture::terminalsXml({{"p", -20, 0}}));
        ICircuitElement* e = f.solver->createElement(QStringLiteral("R.ece"));
        QVERIFY(e);
        QVERIFY(e->symbol()->pixmap().isNull());
        QVERIFY(e->symbol()->svgRenderer());
        QCOMPARE(e->symbol()->hotspot(), QPointF(1.5, -2));
    }

    void pixmapSymbol_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QPointF>("hotspot");
        QTest::newRow("hotspot") << QStringLiteral("X=\"3\" Y=\"4\"") << QPointF(3, 4);
        QTest::newRow("no hotspot") << QString() << QPointF(0, 0);
        // The letter and the empty text both count as 0, and the element is still made.
        QTest::newRow("unreadable numbers") << QStringLiteral("X=\"a\" Y=\"\"") << QPointF(0, 0);
    }
    void pixmapSymbol()
    {
        QFETCH(QString, attributes);
        QFETCH(QPointF, hotspot);
        Fixture f;
        // Without an SVG entry the pixmap is used, and the element then has no renderer.
        f.writeSymbolBody(QStringLiteral("R.ece"), Fixture::pixmapXml(attributes) + Fixture::terminalsXml({{"p", 1, 2}}));
        ICircuitElement* e = f.solver->createElement(QStringLiteral("R.ece"));
        QVERIFY(e);
        QCOMPARE(e->symbol()->pixmap().size(), QSize(8, 6));
        QVERIFY(!e->symbol()->svgRenderer());
        QCOMPARE(e->symbol()->hotspot(), hotspot);
    }

    // Bad symbol files: the warning, no element, no stray renderer.
    void badSymbolFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // "-" = no file
        QTest::addColumn<QString>("warning");
        // The %1 stays open here because the symbol folder is known only once the test has made
        // its Fixture. The test fills it in.
        const QString path = QStringLiteral("%1/R.ece_symbol.xml");
        // This name passes the lookup of the description, so the missing symbol file is what gets
        // reported.
        QTest::newRow("missing") << "NOSYM.ece" << QByteArray("-")
                                 << "Symbol file for element 'NOSYM.ece' not found";
        QTest::newRow("empty") << "R.ece" << QByteArray() << "Symbol file '" + path + "' for 'R.ece' contained no information";
        QTest::newRow("malformed") << "R.ece" << QByteArray("<ElementSymbol><SymbolSVG>")
                                   << "Symbol file '" + path + "' for 'R.ece' contained no information";
        // Nesting this deep has to be turned down with the same warning as malformed text.
        QTest::newRow("100000 levels") << "R.ece" << ZefTest::deepXml(100000, "ElementSymbol", "", "ElementNode")
                                       << "Symbol file '" + path + "' for 'R.ece' contained no information";
        // The length is given because the content begins with a NUL, and a QByteArray made from a
        // plain string would end there. One NUL and 16 characters make 17.
        QTest::newRow("only a NUL") << "R.ece" << QByteArray("\0<ElementSymbol/>", 17)
                                    << "Symbol file '" + path + "' for 'R.ece' contained no information";
        // An SVG entry that is present but empty ends the attempt. The pixmap beside it is not
        // used as a fallback.
        QTest::newRow("empty svg, good pixmap")
            << "R.ece" << ("<S><SymbolSVG X=\"0\" Y=\"0\"></SymbolSVG>" + Fixture::pixmapXml().toLatin1() + "</S>")
            << "Symbol for 'R.ece' is a null SVG";
        QTest::newRow("svg not in byte form") << "R.ece" << QByteArray("<S><SymbolSVG>%%%</SymbolSVG></S>")
                                              << "Symbol for 'R.ece' is a null SVG";
        QTest::newRow("no picture") << "R.ece" << QByteArray("<S><ElementNode Name=\"p\"/></S>")
                                    << "Symbol for 'R.ece' is a null image";
        QTest::newRow("unreadable picture") << "R.ece" << QByteArray("<S><SymbolPixmap>AAAA</SymbolPixmap></S>")
                                            << "Symbol for 'R.ece' is a null image";
    }
    void badSymbolFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, warning);
        Fixture f;
        if (content != "-")
            f.write(QStringLiteral("symbols/") + name + "_symbol.xml", content);
        // Counted before the attempt, so that anything left under the solver by a failed creation
        // shows up as a higher number.
        const int children = f.solver->children().count();
        WarningLog log;
        QVERIFY(!f.solver->createElement(name));
        QCOMPARE(log.factoryWarnings(), QStringList(warning.arg(f.symbolDir())));
        QCOMPARE(f.solver->children().count(), children);
    }

    // Entries a symbol file gets wrong: a repeated terminal is refused, a number that
    // cannot be read counts as 0; both are told with the file's name. A missing number
    // is 0 without a word.
    void symbolFileFaults_data()
    {
        QTest::addColumn<QString>("terminals");
        QTest::addColumn<QString>("svgAttributes");
        QTest::addColumn<QStringList>("names"); // terminals made, in order
        QTest::addColumn<QPointF>("nPoint");
        QTest::addColumn<QPointF>("hotspot");
        QTest::addColumn<QString>("warning"); // part of the one warning, empty: none
        // Terminal p is fixed at (-20, 0). The two open places are the X and Y of terminal n, so
        // each row can spoil a single number.
        const QString pn = "<ElementNode Name=\"p\" X=\"-20\" Y=\"0\"/><ElementNode Name=\"n\" X=\"%1\" Y=\"%2\"/>";
        // The second p at (5, 5) is refused and the element still gets made, with each terminal
        // once.
        QTest::newRow("repeated terminal")
            << pn.arg(20).arg(0) + "<ElementNode Name=\"p\" X=\"5\" Y=\"5\"/>" << "X=\"1\" Y=\"2\""
            << QStringList({"n", "p"}) << QPointF(20, 0) << QPointF(1, 2) << "repeats the terminal 'p'";
        QTest::newRow("missing numbers") << "<ElementNode Name=\"p\"/><ElementNode Name=\"n\"/>" << QString()
                                         << QStringList({"n", "p"}) << QPointF(0, 0) << QPointF(0, 0) << QString();
        // Reading "nan" or "inf" as a number can succeed, so being readable is not enough: the
        // value must also be finite. Only the bad X becomes 0, while the Y of 7 is kept, giving
        // the point (0, 7).
        for (const char* bad : {"nan", "inf", "-inf", "1e400", "x", ""})
            QTest::newRow(qPrintable(QStringLiteral("terminal %1").arg(bad)))
                << pn.arg(bad).arg(7) << "X=\"1\" Y=\"2\"" << QStringList({"n", "p"}) << QPointF(0, 7) << QPointF(1, 2)
                << QStringLiteral("X=\"%1\"").arg(bad);
        QTest::newRow("hotspot nan") << pn.arg(20).arg(0) << "X=\"nan\" Y=\"3\"" << QStringList({"n", "p"})
                                     << QPointF(20, 0) << QPointF(0, 3) << "X=\"nan\"";
    }
    void symbolFileFaults()
    {
        QFETCH(QString, terminals);
        QFETCH(QString, svgAttributes);
        QFETCH(QStringList, names);
        QFETCH(QPointF, nPoint);
        QFETCH(QPointF, hotspot);
        QFETCH(QString, warning);
        Fixture f;
        f.writeSymbolBody(QStringLiteral("R.ece"), Fixture::svgXml(svgBytes(), svgAttributes) + terminals);
        WarningLog log;
        auto* e = qobject_cast<CCircuitElement*>(f.solver->createElement(QStringLiteral("R.ece"))->containerObject());
        QVERIFY(e);
        QCOMPARE(terminalNames(e), names);
        QCOMPARE(e->elementNode(QStringLiteral("n"))->nodePoint(), nPoint);
        QCOMPARE(e->hotspot(), hotspot);
        // Adding the comparison counts the properties of the group "Nodes". A refused terminal
        // must not leave a property behind, so the count has to match the terminals made.
        int nodeProperties = 0;
        for (const SCircuitElementProperty& p : e->properties())
            nodeProperties += p.group == QLatin1String("Nodes");
        QCOMPARE(nodeProperties, names.count());
        if (warning.isEmpty()) {
            QVERIFY(log.warnings.isEmpty());
        } else {
            QCOMPARE(log.warnings.count(), 1);
            QVERIFY2(log.warnings.first().contains(warning), qPrintable(log.warnings.first()));
            QVERIFY(log.warnings.first().contains(f.symbolPath(QStringLiteral("R.ece"))));
        }
        f.solver->deleteElement(e);
    }

    // An SVG entry with unusable data is not the same as an empty one. Here there is a warning,
    // but the element is made and has a renderer, even though that renderer loaded nothing.
    void unloadableSvgStillMakesElement()
    {
        Fixture f;
        f.writeSymbolBody(QStringLiteral("R.ece"),
                          Fixture::svgXml("this is not svg") + Fixture::terminalsXml({{"p", -20, 0}}));
        WarningLog log;
        ICircuitElement* e = f.solver->createElement(QStringLiteral("R.ece"));
        QVERIFY(e);
        QVERIFY(log.contains(QStringLiteral("Could not load SVG data into renderer")));
        QVERIFY(e->symbol()->svgRenderer());
    }

    void unknownOrUnwired()
    {
        Fixture f;
        {
            WarningLog log;
            QVERIFY(!f.solver->createElement(QStringLiteral("nothing.ece")));
            QCOMPARE(log.factoryWarnings(), QStringList("Element Description for 'nothing.ece' not found"));
        }
        // This solver is given its parts one at a time: first it has no dictionary, then a
        // dictionary but neither XML utilities nor a symbol folder.
        CCircuitSolver bare; // as made through ICircuitSolverCreator
        WarningLog log;
        QVERIFY(!bare.createElement(QStringLiteral("R.ece")));
        bare.setElementDescDict(f.dict.get());
        QVERIFY(!bare.createElement(QStringLiteral("R.ece")));
        FakeDesc desc(QStringLiteral("R.ece"), 0);
        QVERIFY(!bare.symbol(&desc));
        // A solver that is not fully set up answers null silently. Only a name missing from a
        // dictionary that is present earns a warning.
        QVERIFY(log.factoryWarnings().isEmpty());
    }

    void subcircuitsGoToTheirFactory()
    {
        Fixture f;
        auto* desc = new FakeDesc(QStringLiteral("Amp.subckt"), 5);
        f.dict->registerDesc(desc);
        WarningLog log;
        // The dictionary knows the name, but no factory is registered for "subckt". The request
        // fails and must not fall through to the symbol files.
        QVERIFY(!f.solver->createElement(QStringLiteral("Amp.subckt")));
        QVERIFY(!f.solver->symbol(desc));

        FakeFactory sub;
        QVERIFY(f.solver->addFactory(QStringLiteral("subckt"), &sub));
        QVERIFY(f.solver->addSymbolLoader(QStringLiteral("subckt"), &sub));
        // An ordinary element serves as the answer of the fake factory. The solver must hand back
        // this very pointer.
        auto* made = f.solver->createElement(QStringLiteral("R.ece"));
        sub.answer = made;
        QCOMPARE(f.solver->createElement(QStringLiteral("Amp.subckt")), made);
        QCOMPARE(sub.created, QStringList("Amp.subckt"));
        QVERIFY(!f.solver->symbol(desc));
        // The subcircuit plug-in supplies those symbols its own way (they belong to the
        // description): none is asked for here, so no caller releases one.
        FakeDesc six(QStringLiteral("X.subckt"), 6);
        QVERIFY(!f.solver->symbol(&six));
        QVERIFY(sub.symbolFor.isEmpty());
        // no false "Symbol file ... not found" for a subcircuit
        QVERIFY(log.factoryWarnings().isEmpty());
    }

    void registries()
    {
        Fixture f;
        FakeFactory a, b;
        ICircuitElementFactory* self = f.solver.get();
        // An extension nobody registered for is answered with the solver itself. Symbol loaders
        // have no such fallback, so the next line expects null.
        QCOMPARE(f.solver->factory(QStringLiteral("ece")), self);
        QVERIFY(!f.solver->symbolLoader(QStringLiteral("ece")));
        QVERIFY(!f.solver->addFactory(QStringLiteral("x"), nullptr));
        // The same factory is registered under two keys, to see how listing and removal treat it.
        QVERIFY(f.solver->addFactory(QStringLiteral("zz"), &a));
        QVERIFY(f.solver->addFactory(QStringLiteral("subckt"), &a));
        QVERIFY(f.solver->addFactory(QStringLiteral("m"), &b));
        // A key that is taken cannot be claimed again; the first registration stays in force.
        QVERIFY(!f.solver->addFactory(QStringLiteral("subckt"), &b));
        QCOMPARE(f.solver->factory(QStringLiteral("subckt")), static_cast<ICircuitElementFactory*>(&a));
        QCOMPARE(f.solver->factory(QStringLiteral("Subckt")), self); // case-sensitive
        // The list follows the sorted keys, not the order of registration, and a factory with two
        // keys appears twice.
        QCOMPARE(f.solver->factories(),
                 QList<ICircuitElementFactory*>({&b, &a, &a})); // m, subckt, zz
        // One call removes the factory under all its keys, after which "subckt" falls back to the
        // solver again.
        f.solver->removeFactory(&a);
        QCOMPARE(f.solver->factories(), QList<ICircuitElementFactory*>({&b}));
        QCOMPARE(f.solver->factory(QStringLiteral("subckt")), self);

        QVERIFY(f.solver->addSymbolLoader(QStringLiteral("subckt"), &a));
        QVERIFY(!f.solver->addSymbolLoader(QStringLiteral("subckt"), &b));
        QVERIFY(f.solver->addSymbolLoader(QStringLiteral("k"), &a));
        QCOMPARE(f.solver->symbolLoaders(), QList<ICircuitElementSymbolLoader*>({&a, &a}));
        f.solver->removeSymbolLoader(&a);
        QVERIFY(f.solver->symbolLoaders().isEmpty());
        QVERIFY(!f.solver->symbolLoader(QStringLiteral("subckt")));
    }

    void identifiersAnswered()
    {
        Fixture f;
        // A qobject_cast to an interface finds it through these strings. They have to match
        // exactly, or the cast yields null at run time with no compile error.
        for (const char* iid : {"com.halvorix.ICircuitSolver/1.0", "com.halvorix.ICircuitElementFactory/1.0",
                                "com.halvorix.ICircuitElementValidatorFactory/1.0",
                                "com.halvorix.ICircuitElementSymbol/1.0",
                                "com.halvorix.ICircuitElementFactoryCollection/1.0",
                                "com.halvorix.ICircuitElementSymbolLoaderCollection/1.0",
                                "com.halvorix.ICircuitSolverEx/1.0"})
            QVERIFY2(f.solver->qt_metacast(iid), iid);
        // Reads the folder through the Qt property system, so the property name is also part of
        // what callers rely on.
        QCOMPARE(f.solver->property("SymbolFilesPath").toString(), f.symbolDir());
        QVERIFY(!f.solver->createValidator(nullptr));
        QVERIFY(!f.solver->deleteValidator(nullptr));
    }

    void symbolsFromTheLoader()
    {
        Fixture f;
        IElementDesc* desc = f.dict->desc(QStringLiteral("R.ece"));
        QVERIFY(desc);
        QVERIFY(!f.solver->symbol(nullptr));
        ICircuitElementSymbol* s1 = f.solver->symbol(desc);
        ICircuitElementSymbol* s2 = f.solver->symbol(desc);
        // Each request gives a separate symbol object, which the caller releases with destroySelf.
        // Only the renderer is shared between them.
        QVERIFY(s1 && s2 && s1 != s2);
        QVERIFY(s1->svgRenderer() && s1->svgRenderer() == s2->svgRenderer()); // one reading serves both
        QVERIFY(!s1->svgRenderer()->parent());
        QVERIFY(s1->pixmap().isNull());
        // Starts as a non-null value that is never dereferenced, so the check below proves that a
        // failed query writes null.
        void* out = reinterpret_cast<void*>(1);
        QVERIFY(!s1->queryInterface(QStringLiteral("IElementDesc"), &out));
        QVERIFY(!out);
        QVERIFY(s1->queryInterface(QStringLiteral("ICircuitElementSymbol"), &out) && out);
        // With no place for the result the query has to answer false instead of writing through
        // the null pointer.
        QVERIFY(!s1->queryInterface(QStringLiteral("CCircuitElementSymbol"), nullptr));
        QPointer<QSvgRenderer> renderer = s1->svgRenderer();
        QVERIFY(s1->destroySelf());
        QCOMPARE(s2->svgRenderer(), renderer.data()); // still shared with the other symbol
        QVERIFY(renderer->isValid());
        s2->destroySelf();
        QVERIFY(renderer); // and kept by the solver for the next element of the type
    }

    // Paths built from names refuse names that could leave the symbol folder.
    void unsafeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "R.ece" << true;
        QTest::newRow("subfolder") << "a/R.ece" << false;
        QTest::newRow("parent") << "../R.ece" << false;
        // Two dots in a row are refused anywhere in the name, not only as a path part of their
        // own.
        QTest::newRow("dots inside") << "R..ece" << false;
        QTest::newRow("backslash") << "a\\R.ece" << false;
        // The NUL is added as a QChar because a string literal is easily cut short at that point.
        QTest::newRow("NUL") << QStringLiteral("R") + QChar(0) + QStringLiteral(".ece") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void unsafeNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        // A refused name gives an empty path, so no caller can open a file with it by mistake.
        QCOMPARE(CircuitSymbolFiles::symbolFilePath(QStringLiteral("/lib/sym"), name),
                 accepted ? QStringLiteral("/lib/sym/R.ece_symbol.xml") : QString());
        Fixture f;
        // With "../R.ece" a path built without the check would lead to this file, so there is
        // something to find outside the folder.
        f.write(QStringLiteral("R.ece_symbol.xml"), QByteArray()); // one folder above the symbols
        FakeDesc desc(name, 0);
        WarningLog log;
        // The same names go through the solver as well. A refused one must give null and exactly
        // one warning; an accepted one gives a symbol that has to be released here.
        ICircuitElementSymbol* s = f.solver->symbol(&desc);
        QCOMPARE(s != nullptr, accepted);
        if (s)
            s->destroySelf();
        else
            QCOMPARE(log.factoryWarnings().count(), 1);
    }

    void deletionAndDefaults()
    {
        Fixture f;
        FakeDefaults defaults;
        f.solver->setDefaultPropertyManager(&defaults);
        ICircuitElement* e = f.solver->createElement(QStringLiteral("R.ece"));
        QVERIFY(e);
        // Creation passes the new element to the manager together with its defaults, and those
        // defaults refer back to the same element.
        QCOMPARE(defaults.calls.count(), 1);
        QCOMPARE(defaults.calls.at(0).first, e->containerObject());
        QVERIFY(defaults.calls.at(0).second);
        QCOMPARE(defaults.calls.at(0).second->object(), e->containerObject());

        QVERIFY(!f.solver->deleteElement(nullptr));
        QPointer<QObject> object = e->containerObject();
        QVERIFY(f.solver->deleteElement(e));
        QCOMPARE(defaults.calls.count(), 2);
        QCOMPARE(defaults.calls.at(1).first, object.data());
        // Deletion tells the manager once more, this time with null defaults, while the element
        // object still exists.
        QVERIFY(!defaults.calls.at(1).second);
        QVERIFY(object); // deferred
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!object);
        // The manager is a local declared after f and so is destroyed before it. Clearing it here
        // keeps the solver from holding a pointer to a dead object.
        f.solver->setDefaultPropertyManager(nullptr);
    }

    // Elements are parented in holders of a few hundred: deleted one by one, in any
    // order, they leave only the holder that takes new ones; the rest go with the solver.
    void elementsOwnedThroughHolders()
    {
        Fixture f;
        QList<QPointer<QObject>> made;
        for (int i = 0; i < 1000; ++i) {
            ICircuitElement* e = f.solver->createElement(QStringLiteral("R.ece"));
            QVERIFY(e);
            made << e->containerObject();
        }
        QSet<QObject*> holders;
        for (const QPointer<QObject>& o : made)
            holders.insert(o->parent());
        // With 1000 elements, at least 2 holders means that one holder does not take everything,
        // and at most 10 means an average of 100 or more in each.
        QVERIFY(holders.size() >= 2 && holders.size() <= 10);
        for (QObject* h : holders)
            QCOMPARE(h->parent(), static_cast<QObject*>(f.solver.get()));
        const int before = f.solver->children().size();
        // First the odd positions from 999 down to 1, then the even ones from 0 up to 998, so
        // holders empty neither in the order of creation nor in its exact reverse.
        for (int i = made.size() - 1; i >= 0; i -= 2)
            delete made.at(i).data();
        for (int i = 0; i < made.size(); i += 2)
            delete made.at(i).data();
        // Emptied holders may be waiting for deferred deletion, so those events are delivered
        // before the children are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // All holders but one are gone. With 4 holders, for example, the solver has 3 children
        // fewer than before.
        QCOMPARE(f.solver->children().size(), before - holders.size() + 1);
        QPointer<QObject> kept = f.solver->createElement(QStringLiteral("R.ece"))->containerObject();
        // The new solver is not set up and creates nothing. It only takes the old one's place, so
        // that the old one is destroyed while kept is watching.
        f.solver.reset(new CCircuitSolver); // the old one goes with what it made
        QVERIFY(!kept);
    }

    void typeSixGoesToRegisteredFactory()
    {
        Fixture f;
        FakeDesc six(QStringLiteral("X.subckt"), 6);
        // Made directly and not through createElement, since no factory for "subckt" exists yet.
        // Its description lives on the stack and has to outlast it.
        auto* e = new CCircuitElement(f.solver.get());
        e->setElementDesc(&six);
        // Without a factory for its type the solver refuses and leaves the element alive, so it
        // can be tried again below.
        QVERIFY(!f.solver->deleteElement(e)); // nobody registered for "subckt"
        FakeFactory sub;
        f.solver->addFactory(QStringLiteral("subckt"), &sub);
        QVERIFY(f.solver->deleteElement(e));
        QCOMPARE(sub.deleted, QList<ICircuitElement*>({e}));
        // The fake factory only recorded the request, so the element is still alive and is freed
        // here.
        delete e;
    }
};

// Supplies main and the application object, which the pixmaps in these tests need. The moc include
// after it belongs to the Q_OBJECT class defined in this source file.
QTEST_MAIN(TestFactory)
#include "tst_factory.moc"
