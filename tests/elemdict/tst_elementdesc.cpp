// Element descriptions and their parsers: the entry line rules, the key tables of
// the six kinds, node colours and letters, required and control node names.
#include "CElementDesc.h"
#include "CElementDescParser.h"

#include <TestSupport.h>

#include <memory>

namespace
{
// Lets DescPtr end a description through its own destroySelf() instead of delete. A failed check
// returns early from a test function, and the description is released on that path too.
struct DescDeleter
{
    void operator()(IElementDesc* d) const
    {
        if (d)
            d->destroySelf();
    }
};
using DescPtr = std::unique_ptr<IElementDesc, DescDeleter>;

// Picks the parser whose parserType() equals the type and hands the new description to the caller,
// who owns it. The parsers are static, so one object of each kind serves all calls in the run, and
// a parser must not carry anything over from one text to the next. An unlisted type gives null.
DescPtr parseAs(const QString& type, const QString& text)
{
    static CElementDescParser_ECE ece;
    static CElementDescParser_DCE dce;
    static CElementDescParser_TCE tce;
    static CElementDescParser_GCE gce;
    static CElementDescParser_GME gme;
    static CElementDescParser_XCE xce;
    IElementDescParser* parsers[] = {&ece, &dce, &tce, &gce, &gme, &xce};
    for (IElementDescParser* p : parsers) {
        if (p->parserType() == type)
            return DescPtr(p->parse(text));
    }
    return nullptr;
}

// The pointer travels as void*, so the compiler cannot check that the name fits I: a caller must
// pass the name of exactly that interface. A refused query gives null, which the tests use to tell
// whether a description has the face at all.
template <class I> I* face(IElementDesc* d, const char* name)
{
    void* out = nullptr;
    return d->queryInterface(QLatin1String(name), &out) ? static_cast<I*>(out) : nullptr;
}

// Writes a store as "key=value" parts joined by semicolons, in the order keys() gives. The
// expected texts depend on that order: "r=1k;c=2;d=3" follows the entry line and is not sorted. An
// empty store gives an empty text.
QString storeText(const Zef::DataStore& s)
{
    QStringList parts;
    for (const QString& k : s.keys())
        parts << k + QLatin1Char('=') + s.value(k).toString();
    return parts.join(QLatin1Char(';'));
}

// A text form of one member, picked by name ("free:<key>" reads the free store).
QString probe(IElementDesc* d, const QString& what)
{
    if (what == QLatin1String("name"))
        return d->name();
    if (what.startsWith(QLatin1String("free:"))) {
        const QString key = what.mid(5);
        return d->dataStore().hasKey(key) ? d->dataStore().value(key).toString() : QStringLiteral("<none>");
    }
    auto* basic = face<IElementBasicParametersDesc>(d, "IElementBasicParametersDesc");
    if (what == QLatin1String("stparams"))
        return storeText(basic->stparams());
    if (what == QLatin1String("rparams"))
        return storeText(basic->rparams());
    if (what == QLatin1String("igparams"))
        return storeText(basic->igparams());
    if (what == QLatin1String("outputVariables"))
        return storeText(basic->outputVariables());
    if (what == QLatin1String("outputVariables_AC"))
        return storeText(basic->outputVariables_AC());
    // These members exist only on some kinds, so they are reached through the face the description
    // offers. A kind without the face falls through to the last return.
    if (auto* e = face<IElectricalCompoundElement>(d, "IElectricalCompoundElement")) {
        if (what == QLatin1String("mainNodes"))
            return e->mainNodes().join(QLatin1Char(','));
        if (what == QLatin1String("independentNodes"))
            return e->independentNodes().join(QLatin1Char(','));
        if (what == QLatin1String("independentBranches"))
            return e->independentBranches().join(QLatin1Char(','));
        if (what == QLatin1String("bias"))
            return storeText(e->bias());
    }
    if (auto* g = face<IGeneralMixedElementDesc>(d, "IGeneralMixedElementDesc")) {
        if (what == QLatin1String("outputVariablesAC"))
            return storeText(g->outputVariablesAC());
        if (what == QLatin1String("mainNodesAnalog"))
            return g->mainNodesAnalog().join(QLatin1Char(','));
    }
    // A misspelled member, or one the kind does not offer, ends up here and fails the comparison
    // instead of passing as an empty text.
    return QStringLiteral("<unknown probe>");
}
} // namespace

// Most cases are table rows: a _data function lists entry texts with the expected result, and its
// partner parses each text and checks it. The colour table is global state, so init() and
// cleanup() frame every row to keep one test from altering the next.
class TestElementDesc : public QObject
{
    Q_OBJECT

private:
    // The colour table, saved and put back around every test.
    static QList<QColor*> colourTable()
    {
        using C = CElementNodeColors;
        // Pointers, so that the same list serves for reading the colours and for writing them
        // back. Saving and restoring match entries by position, so both must go through this one
        // list. A colour added to the table and left out here would leak between tests.
        return {&C::TemNodeColor, &C::EleNodeColor, &C::AnaNodeColor, &C::DigNodeColor, &C::GenNodeColor,
            &C::PwrNodeColor, &C::ExpNodeColor, &C::DefNodeColor};
    }
    // Holds copies of the colours, not pointers, in the order of colourTable().
    QList<QColor> m_saved;

private slots:
    // QtTest calls this before each test function and before each row of a data-driven one. The
    // list is cleared first because the same test object is used for the whole run.
    void init()
    {
        m_saved.clear();
        for (QColor* c : colourTable())
            m_saved << *c;
    }
    // Runs after each test or row, also after a failed one. nodeTypes_data() reads the colours
    // before init() is called for its rows, so the restore has to happen here and cannot wait for
    // the next init().
    void cleanup()
    {
        const QList<QColor*> table = colourTable();
        for (int i = 0; i < table.size(); ++i)
            *table[i] = m_saved.value(i);
    }

    // Pins the starting colours, which only holds while earlier tests put the table back.
    void initialColours()
    {
        QCOMPARE(CElementNodeColors::TemNodeColor.name(), QStringLiteral("#ff0000"));
        QCOMPARE(CElementNodeColors::EleNodeColor.name(), QStringLiteral("#0000ff"));
        // Analog and electrical start out equal. Letters are derived from colours, so an analog
        // terminal reports "e", as the dce rows of nodeTypes show.
        QCOMPARE(CElementNodeColors::AnaNodeColor, CElementNodeColors::EleNodeColor);
        QCOMPARE(CElementNodeColors::DigNodeColor, QColor(12, 180, 152));
        QCOMPARE(CElementNodeColors::GenNodeColor.name(), QStringLiteral("#808000"));
        QCOMPARE(CElementNodeColors::PwrNodeColor.name(), QStringLiteral("#800000"));
        QCOMPARE(CElementNodeColors::ExpNodeColor.name(), QStringLiteral("#a0a0a4"));
        QCOMPARE(CElementNodeColors::DefNodeColor.name(), QStringLiteral("#000000"));
        // White is none of the colours in the table, and the letter for such a colour is "a". The
        // default colour, black, gives the same letter.
        QCOMPARE(GetNodeType(QColor(Qt::white)), QStringLiteral("a"));
        QCOMPARE(GetNodeType(CElementNodeColors::DefNodeColor), QStringLiteral("a"));
    }

    // In each row, type selects the parser, text is the entry, what names the member for probe()
    // and expected is its text form. The first line of an entry is the header that holds the name;
    // the closing line may be left out, as many rows do.
    void parseRules_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");

        // The second mainnodes line discards a and b; the result is not "a,b,c".
        QTest::newRow("list replaces") << "ece"
                                       << "ece name=R\nmainnodes: a b\nmainnodes: c\nendece"
                                       << "mainNodes"
                                       << "c";
        // Unlike mainnodes, the control node keys add up, and both spellings feed one list in line
        // order.
        QTest::newRow("list-append, both keys") << "ece"
                                                << "ece name=R\nind_nodes: a\nind_nodes_ac: b\nind_nodes: c"
                                                << "independentNodes"
                                                << "a,b,c";
        // The header starts with "x" although the ece parser reads it: the first word is not
        // compared with the type.
        QTest::newRow("branches append") << "ece"
                                         << "x name=R\nind_branches: a\nind_branches_ac: b"
                                         << "independentBranches"
                                         << "a,b";
        // A second line empties the store before filling it, so a and b are gone and not merged
        // with c.
        QTest::newRow("parameters replace") << "ece"
                                            << "n name=R\nstparms: a=1 b=2\nstparms: c=3"
                                            << "stparams"
                                            << "c=3";
        // Blanks next to an equals sign do not split a pair, while blanks elsewhere do. "r = 1k",
        // "c= 2" and "d =3" therefore give three pairs.
        QTest::newRow("blanks around equals") << "ece"
                                              << "name=R\nrparms: r = 1k   c= 2 d =3"
                                              << "rparams"
                                              << "r=1k;c=2;d=3";
        // The value ends at the second equals sign: a gets 1, the "=2" is dropped, and reading
        // goes on with b.
        QTest::newRow("two equals signs") << "ece"
                                          << "name=R\nrparms: a=1=2 b=3"
                                          << "rparams"
                                          << "a=1;b=3";
        // A bare word is kept as a key with an empty value, and does not swallow the pair after
        // it.
        QTest::newRow("token without equals") << "ece"
                                              << "name=R\nrparms: a b=2"
                                              << "rparams"
                                              << "a=;b=2";
        QTest::newRow("later token wins") << "ece"
                                          << "name=R\nrparms: a=1 a=2"
                                          << "rparams"
                                          << "a=2";
        // With two colons on the line, the key is the text before the first and the value the text
        // after the second, so "a=1" is lost.
        QTest::newRow("colon in value") << "ece"
                                        << "name=R\nstparms: a=1:b=2"
                                        << "stparams"
                                        << "b=2";
        // Only the plus sign and the line break are removed. "a=1" and "2 b=3" meet without a
        // blank, so a becomes 12.
        QTest::newRow("continuation joins") << "ece"
                                            << "name=R\nrparms: a=1\n+2 b=3"
                                            << "rparams"
                                            << "a=12;b=3";
        // Here the blank after the plus survives the join and separates the two pairs, so a stays
        // 1.
        QTest::newRow("continuation with blank") << "ece"
                                                 << "name=R\nrparms: a=1\n+ b=3"
                                                 << "rparams"
                                                 << "a=1;b=3";
        // A carriage return left on the line would show up as part of the last node, n.
        QTest::newRow("CR line ends") << "ece"
                                      << "ece name=R\r\nmainnodes: p n\r\nendece\r\n"
                                      << "mainNodes"
                                      << "p,n";
        // The name is the last thing on its line, so it too must end before the carriage return.
        QTest::newRow("CR name") << "ece"
                                 << "ece name=R\r\nendece\r\n"
                                 << "name"
                                 << "R";
        // Keys are matched with their case. This row shows that the list stays empty, the next
        // that the line is not lost but lands in the free store under its own spelling.
        QTest::newRow("key case: not a list") << "ece"
                                              << "name=R\nMainNodes: a"
                                              << "mainNodes"
                                              << "";
        QTest::newRow("key case: free") << "ece"
                                        << "name=R\nMainNodes: a"
                                        << "free:MainNodes"
                                        << "a";
        // The closing line gets no special treatment: it has no colon, so it is stored as a free
        // line with its text as both key and value.
        QTest::newRow("closing line is free") << "ece"
                                              << "ece name=R\nendece"
                                              << "free:endece"
                                              << "endece";
        // Runs of blanks shrink to one before the line is stored, so a lookup needs the
        // single-blank form.
        QTest::newRow("line without colon") << "ece"
                                            << "name=R\nhello   world"
                                            << "free:hello world"
                                            << "hello world";
        QTest::newRow("free key replaced") << "ece"
                                           << "name=R\n#display: a\n#display: b"
                                           << "free:#display"
                                           << "b";
        QTest::newRow("empty free value") << "ece"
                                          << "name=R\n#display:"
                                          << "free:#display"
                                          << "";
        QTest::newRow("igparms") << "tce"
                                 << "name=T\nigparms: g=1"
                                 << "igparams"
                                 << "g=1";
        QTest::newRow("ece bias") << "ece"
                                  << "name=D\nbias: vd=0.6"
                                  << "bias"
                                  << "vd=0.6";
        // The same outvar_ac line is a known key for ece and a free one for dce in the following
        // rows. For dce and tce the AC store stays empty.
        QTest::newRow("ece outvar_ac") << "ece"
                                       << "name=D\noutvar_ac: i=A"
                                       << "outputVariables_AC"
                                       << "i=A";
        QTest::newRow("dce outvar_ac is free") << "dce"
                                               << "name=G\noutvar_ac: o=1"
                                               << "free:outvar_ac"
                                               << "o=1";
        QTest::newRow("dce AC store empty") << "dce"
                                            << "name=G\noutvar_ac: o=1"
                                            << "outputVariables_AC"
                                            << "";
        QTest::newRow("tce AC store empty") << "tce"
                                            << "name=T\noutvar_ac: o=1"
                                            << "outputVariables_AC"
                                            << "";
        // gme has two output keys and shows them as one store. v comes from the analog line; x is
        // in both, keeps its place after v and takes the digital value d.
        QTest::newRow("gme merge, digital wins") << "gme"
                                                 << "name=M\noutvar_anlg: v=V x=a\noutvar_dgtl: x=d"
                                                 << "outputVariables"
                                                 << "v=V;x=d";
        // The gme key is spelled with a blank, "outvar ac". The value is visible through the gme
        // face and through the basic parameters alike, as the next row checks.
        QTest::newRow("gme outvar ac") << "gme"
                                       << "name=M\noutvar ac: i=A"
                                       << "outputVariablesAC"
                                       << "i=A";
        QTest::newRow("gme AC view same") << "gme"
                                          << "name=M\noutvar ac: i=A"
                                          << "outputVariables_AC"
                                          << "i=A";
        // With an underscore the key is unknown to gme: the line is kept as a free one, and the AC
        // store stays empty.
        QTest::newRow("gme outvar_ac is free") << "gme"
                                               << "name=M\noutvar_ac: i=A"
                                               << "free:outvar_ac"
                                               << "i=A";
        QTest::newRow("gme outvar_ac not AC") << "gme"
                                              << "name=M\noutvar_ac: i=A"
                                              << "outputVariablesAC"
                                              << "";
        // The plain outvar key is free as well, since gme reads outvar_anlg and outvar_dgtl.
        QTest::newRow("gme outvar is free") << "gme"
                                            << "name=M\noutvar: q=1"
                                            << "free:outvar"
                                            << "q=1";
        // The name ends at the next blank, so "group=x" is not part of it, and blanks around the
        // equals sign are skipped.
        QTest::newRow("name, blanks around equals") << "ece"
                                                    << "ece name = R7 group=x"
                                                    << "name"
                                                    << "R7";
        // A header without a name is no error: parsing goes on and the name is empty.
        QTest::newRow("no name on header") << "ece"
                                           << "ece foo\nmainnodes: a"
                                           << "name"
                                           << "";
        // There is no earlier line to continue, so the first line is read as the header in spite
        // of its plus sign.
        QTest::newRow("plus line as header") << "ece"
                                             << "+ name=P\nmainnodes: a"
                                             << "name"
                                             << "P";
        // The word "name" occurs again inside the value. Only the first one, before the equals
        // sign, may mark where the value starts; otherwise "rename_me" would be cut. The xce row
        // repeats the check for that parser.
        QTest::newRow("name holding 'name'") << "ece"
                                             << "ece name=rename_me group=x"
                                             << "name"
                                             << "rename_me";
        QTest::newRow("name holding 'name', xce") << "xce"
                                                  << "xce name=my_name"
                                                  << "name"
                                                  << "my_name";
        // An empty text still gives a description, not null; parseRules() checks the pointer
        // before it probes the name.
        QTest::newRow("empty text") << "ece"
                                    << ""
                                    << "name"
                                    << "";
    }
    void parseRules()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QString, what);
        QFETCH(QString, expected);
        DescPtr d = parseAs(type, text);
        QVERIFY(d);
        QCOMPARE(probe(d.get(), what), expected);
    }

    // The code column is what type() returns. gce is 2 and tce is 3, not the order of the parser
    // list, and xce is -1, outside the run from 0 to 4.
    void kindsAndNames_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("kindInterface");
        QTest::newRow("ece") << "ece" << 0 << "CElectricalCompoundElementDesc"
                             << "IElectricalCompoundElement";
        QTest::newRow("dce") << "dce" << 1 << "CDigitalCompoundElementDesc"
                             << "IDigitalCompoundElementDesc";
        QTest::newRow("gce") << "gce" << 2 << "CGeneralCompoundElementDesc"
                             << "IGeneralCompoundElementDesc";
        QTest::newRow("tce") << "tce" << 3 << "CThermalCompoundElementDesc"
                             << "IThermalCompoundElementDesc";
        QTest::newRow("gme") << "gme" << 4 << "CGeneralMixedElementDesc"
                             << "IGeneralMixedElementDesc";
        QTest::newRow("xce") << "xce" << -1 << "CExplicitElementDesc"
                             << "IExplicitElementDesc";
    }
    void kindsAndNames()
    {
        QFETCH(QString, type);
        QFETCH(int, code);
        QFETCH(QString, className);
        QFETCH(QString, kindInterface);
        // For ece the text is "ece name=Q", a line break and "endece", and the complete name
        // becomes "Q.ece".
        DescPtr d = parseAs(type, type + QStringLiteral(" name=Q\nend") + type);
        QCOMPARE(d->type(), code);
        QCOMPARE(d->completeName(), QStringLiteral("Q.") + type);
        // With no name the dot and the type remain, so the complete name of an empty ece is
        // ".ece".
        DescPtr empty = parseAs(type, QString());
        QCOMPARE(empty->completeName(), QStringLiteral(".") + type);

        // Starts as a non-null dummy, so the comparison below fails if the query reports success
        // without writing the pointer.
        void* out = reinterpret_cast<void*>(1);
        // Without a place for the result the query must answer false, even for a name it knows.
        QVERIFY(!d->queryInterface(QStringLiteral("IElementDesc"), nullptr));
        QVERIFY(d->queryInterface(QStringLiteral("IElementDesc"), &out));
        QCOMPARE(out, static_cast<void*>(d.get()));
        QVERIFY(d->queryInterface(className, &out));
        QVERIFY(out);
        QVERIFY(d->queryInterface(kindInterface, &out));
        QVERIFY(d->queryInterface(QStringLiteral("IElementBasicParametersDesc"), &out));
        auto* info = face<IElementDescNodeInfo>(d.get(), "IElementDescNodeInfo");
        QVERIFY(info);
        // One object behind every face.
        QCOMPARE(static_cast<IQueryable*>(info), static_cast<IQueryable*>(d.get()));
        // xce alone has no control node face. The pointer is non-null from the queries above, so a
        // refused query must also set it to null.
        const bool hasControl = type != QLatin1String("xce");
        QCOMPARE(d->queryInterface(QStringLiteral("IElementControlNodes"), &out), hasControl);
        QCOMPARE(out != nullptr, hasControl);
        // The common base is not available by name, although every face converts to it.
        QVERIFY(!d->queryInterface(QStringLiteral("IQueryable"), &out));
        QVERIFY(!out);
        // Interface names are matched with their case, as the entry keys are.
        QVERIFY(!d->queryInterface(kindInterface.toLower(), &out));
    }

    // Each text fills the node lists of one kind, and its rows ask for one name per list plus
    // "zz", which is in none. The "zz" row shows the fallback of the kind, against which the other
    // rows can be read.
    void nodeTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QColor>("colour");
        // The expected colours are read from the table rather than written out, so only
        // initialColours() depends on the actual values.
        const QColor ele = CElementNodeColors::EleNodeColor, dig = CElementNodeColors::DigNodeColor,
                     gen = CElementNodeColors::GenNodeColor, tem = CElementNodeColors::TemNodeColor,
                     pwr = CElementNodeColors::PwrNodeColor, exp = CElementNodeColors::ExpNodeColor;
        // p stands in both mainnodes and digital_nodes. The main list is asked first, so p is
        // electrical, while d, found only in the digital list, is digital.
        const QString ece = QStringLiteral(
            "name=E\nmainnodes: p n\nauxnodes: a\ndigital_nodes: d p\nmain_var: g\nxvar: x\nind_nodes: c");
        QTest::newRow("ece main") << "ece" << ece << "p"
                                  << "e" << ele;
        QTest::newRow("ece digital") << "ece" << ece << "d"
                                     << "d" << dig;
        QTest::newRow("ece main_var") << "ece" << ece << "g"
                                      << "g" << gen;
        QTest::newRow("ece xvar") << "ece" << ece << "x"
                                  << "x" << exp;
        // An auxiliary ece node has no class of its own and gets the fallback "g". The control
        // node c is treated the same way.
        QTest::newRow("ece aux") << "ece" << ece << "a"
                                 << "g" << gen;
        QTest::newRow("ece control node") << "ece" << ece << "c"
                                          << "g" << gen;
        QTest::newRow("ece unknown") << "ece" << ece << "zz"
                                     << "g" << gen;
        const QString dce = QStringLiteral("name=D\nmainnodes: i o\nauxnodes: r\nanalog_nodes: a");
        QTest::newRow("dce main") << "dce" << dce << "o"
                                  << "d" << dig;
        // Unlike ece, a dce counts its auxiliary nodes with the main ones, so r is digital.
        QTest::newRow("dce aux") << "dce" << dce << "r"
                                 << "d" << dig;
        // The letter is "e", not one for analog, because the analog and electrical colours are
        // equal here.
        QTest::newRow("dce analog") << "dce" << dce << "a"
                                    << "e" << ele;
        QTest::newRow("dce unknown") << "dce" << dce << "zz"
                                     << "g" << gen;
        const QString tce = QStringLiteral("name=T\nmain_tmpr: t\naux_tmpr: u\nmain_pwr: p\naux_pwr: q");
        QTest::newRow("tce main temperature") << "tce" << tce << "t"
                                              << "t" << tem;
        QTest::newRow("tce aux temperature") << "tce" << tce << "u"
                                             << "t" << tem;
        QTest::newRow("tce power") << "tce" << tce << "p"
                                   << "p" << pwr;
        QTest::newRow("tce aux power") << "tce" << tce << "q"
                                       << "p" << pwr;
        QTest::newRow("tce unknown") << "tce" << tce << "zz"
                                     << "g" << gen;
        const QString gce = QStringLiteral("name=G\nmainvars: i o\nauxvars: a\nxvars: x");
        QTest::newRow("gce xvars") << "gce" << gce << "x"
                                   << "x" << exp;
        // Main variables get the same answer as an unknown name; only xvars stand out in a gce.
        QTest::newRow("gce mainvars") << "gce" << gce << "i"
                                      << "g" << gen;
        QTest::newRow("gce unknown") << "gce" << gce << "zz"
                                     << "g" << gen;
        const QString gme = QStringLiteral(
            "name=M\nmainnodes_anlg: a\nauxnodes_anlg: b\nmainnodes_dgtl: d\nauxnodes_dgtl: e\nmain_var: v\n"
            "main_tmpr: t\nmain_pwr: p");
        QTest::newRow("gme analog") << "gme" << gme << "a"
                                    << "e" << ele;
        QTest::newRow("gme aux analog") << "gme" << gme << "b"
                                        << "e" << ele;
        QTest::newRow("gme digital") << "gme" << gme << "d"
                                     << "d" << dig;
        QTest::newRow("gme aux digital") << "gme" << gme << "e"
                                         << "d" << dig;
        QTest::newRow("gme main_var") << "gme" << gme << "v"
                                      << "g" << gen;
        // The text does hold main_tmpr and main_pwr, but gme does not consult them for the colour,
        // so t and p get the fallback.
        QTest::newRow("gme never temperature") << "gme" << gme << "t"
                                               << "g" << gen;
        QTest::newRow("gme never power") << "gme" << gme << "p"
                                         << "g" << gen;
        const QString xce = QStringLiteral("name=X\nmain_vars: m\naux_vars: a\ngvars: g");
        // The fallback is reversed for xce: a name in gvars is general, and all others, main_vars
        // and unknown names included, are "x".
        QTest::newRow("xce gvars") << "xce" << xce << "g"
                                   << "g" << gen;
        QTest::newRow("xce main_vars") << "xce" << xce << "m"
                                       << "x" << exp;
        QTest::newRow("xce unknown") << "xce" << xce << "zz"
                                     << "x" << exp;
    }
    void nodeTypes()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QString, node);
        QFETCH(QString, letter);
        QFETCH(QColor, colour);
        DescPtr d = parseAs(type, text);
        auto* info = face<IElementDescNodeInfo>(d.get(), "IElementDescNodeInfo");
        // Colour and letter are checked apart, since two lists may share a colour and hence a
        // letter.
        QCOMPARE(info->nodeColor(node), colour);
        QCOMPARE(info->nodeType(node), letter);
    }

    // Shows that nothing is stored at parse time: the same description answers differently once
    // the table changes. cleanup() puts the colours back.
    void colourChangesFollowTable()
    {
        DescPtr d = parseAs(QStringLiteral("dce"), QStringLiteral("name=D\nmainnodes: i\nanalog_nodes: a"));
        auto* info = face<IElementDescNodeInfo>(d.get(), "IElementDescNodeInfo");
        // A digital colour equal to the electrical one: digital terminals report "e".
        CElementNodeColors::setColor(QStringLiteral("d"), CElementNodeColors::EleNodeColor);
        QCOMPARE(info->nodeColor(QStringLiteral("i")), CElementNodeColors::EleNodeColor);
        // The letter is found from the colour, not from the list the node is in. With both colours
        // equal the electrical one is matched first, so a digital terminal reads "e".
        QCOMPARE(info->nodeType(QStringLiteral("i")), QStringLiteral("e"));
        // "e" sets electrical and analog together.
        CElementNodeColors::setColor(QStringLiteral("e"), QColor(Qt::cyan));
        QCOMPARE(CElementNodeColors::AnaNodeColor, QColor(Qt::cyan));
        QCOMPARE(info->nodeColor(QStringLiteral("a")), QColor(Qt::cyan));
        // Any other type text is the default colour only; "T" is not "t".
        const QColor tem = CElementNodeColors::TemNodeColor;
        // The capital letter matches no type, so the call goes to the default colour and leaves
        // temperature alone.
        CElementNodeColors::setColor(QStringLiteral("T"), QColor(Qt::magenta));
        QCOMPARE(CElementNodeColors::TemNodeColor, tem);
        QCOMPARE(CElementNodeColors::DefNodeColor, QColor(Qt::magenta));
        // An unknown dce node takes the general colour, not the default one, so the change to
        // magenta does not reach it.
        QCOMPARE(info->nodeType(QStringLiteral("zz")), QStringLiteral("g"));
    }

    // The lines of most texts are deliberately not in the order of the result: required names come
    // list by list in an order fixed by the kind, not in file order.
    void requiredAndControlNodes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("required");
        QTest::addColumn<QString>("control");
        // Required are main nodes, then main_var, digital nodes and xvar; the auxiliary a is left
        // out. Control names list the branches before the nodes, hence "b1,c1" although ind_nodes
        // comes first.
        QTest::newRow("ece")
            << "ece"
            << "name=E\nxvar: x\ndigital_nodes: d\nmain_var: g\nmainnodes: p n\nauxnodes: a\n"
               "ind_nodes: c1\nind_branches: b1"
            << "p,n,g,d,x"
            << "b1,c1";
        // A node in two lists is reported twice, so the result must not be used as a set of
        // distinct names.
        QTest::newRow("ece duplicates kept") << "ece"
                                             << "name=E\nmainnodes: p\ndigital_nodes: p"
                                             << "p,p"
                                             << "";
        QTest::newRow("dce") << "dce"
                             << "name=D\nanalog_nodes: a\nmainnodes: i\nauxnodes: r"
                             << "i,a"
                             << "";
        // tce does include its auxiliary lists, each straight after its main list: t,u and then
        // p,q.
        QTest::newRow("tce") << "tce"
                             << "name=T\naux_pwr: q\nmain_pwr: p\naux_tmpr: u\nmain_tmpr: t"
                             << "t,u,p,q"
                             << "";
        QTest::newRow("gce") << "gce"
                             << "name=G\nxvars: x\nauxvars: a\nmainvars: i"
                             << "i,x"
                             << "";
        // Main analog, main digital, then main_var; the auxiliary analog node b is not required.
        QTest::newRow("gme") << "gme"
                             << "name=M\nmain_var: v\nmainnodes_dgtl: d\nauxnodes_anlg: b\nmainnodes_anlg: a"
                             << "a,d,v"
                             << "";
        // The "-" means that the control node face is missing, as opposed to the empty text of a
        // kind that has the face but no names.
        QTest::newRow("xce") << "xce"
                             << "name=X\ngvars: g\naux_vars: a\nmain_vars: m"
                             << "m,g"
                             << "-";
    }
    void requiredAndControlNodes()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QString, required);
        QFETCH(QString, control);
        DescPtr d = parseAs(type, text);
        auto* info = face<IElementDescNodeInfo>(d.get(), "IElementDescNodeInfo");
        QCOMPARE(info->requiredNodeNames().join(QLatin1Char(',')), required);
        auto* ctl = face<IElementControlNodes>(d.get(), "IElementControlNodes");
        QCOMPARE(ctl ? ctl->controlNodeNames().join(QLatin1Char(',')) : QStringLiteral("-"), control);
    }

    void storesAreShared()
    {
        // Accessors hand out the member store itself; the AC store of dce is fresh each call.
        DescPtr d = parseAs(QStringLiteral("dce"), QStringLiteral("name=D\nrparms: td=1n"));
        auto* basic = face<IElementBasicParametersDesc>(d.get(), "IElementBasicParametersDesc");
        // Two calls must give handles to one store, so a change made through one is seen through
        // the other.
        QVERIFY(basic->rparams().sharesWith(basic->rparams()));
        // The write goes into a store that belongs to this call alone, so the next call must come
        // back empty.
        basic->outputVariables_AC().setValue(QStringLiteral("x"), QStringLiteral("1"));
        QVERIFY(basic->outputVariables_AC().isEmpty());
    }

    void parserFaces()
    {
        // Created with new because destroySelf() ends its life at the bottom of the test; it must
        // not be used after that, nor be a local object.
        CElementDescParser_GME* p = new CElementDescParser_GME;
        void* out = nullptr;
        QVERIFY(!p->queryInterface(QStringLiteral("IElementDescParser"), nullptr));
        QVERIFY(p->queryInterface(QStringLiteral("CElementDescParser_GME"), &out));
        QCOMPARE(out, static_cast<void*>(p));
        QVERIFY(p->queryInterface(QStringLiteral("IElementDescParser"), &out));
        // The cast to the interface comes before the one to void*, since a base part may lie at
        // another address than the whole object. The query must return the address of that part.
        QCOMPARE(out, static_cast<void*>(static_cast<IElementDescParser*>(p)));
        // A parser answers to its own class name only, and a refusal clears the pointer left by
        // the query before.
        QVERIFY(!p->queryInterface(QStringLiteral("CElementDescParser_ECE"), &out));
        QVERIFY(!out);
        QVERIFY(p->destroySelf());
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class is complete.
ZEFTEST_MAIN(TestElementDesc)
#include "tst_elementdesc.moc"
