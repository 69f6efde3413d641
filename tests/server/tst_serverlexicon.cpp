// The server's element queries over a small fixture library: a dictionary, its
// snapshot index over library files written here, and a counting symbol loader.
#include "ElementDescDictWSComponent.h"
#include "TestSupport.h"

#include <ICircuitElement.h>
#include <ICircuitSolver.h>
#include <IElementDescDict.h>
#include <Zef/AbstractComponent.h>
#include <Zef/ApplicationServer.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>

#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
// A description made of one string: what the tests ask of it is derived from the complete name, so
// "R.ece" has the name "R" and the type suffix stays with completeName.
class FakeDesc : public IElementDesc
{
public:
    explicit FakeDesc(const QString& completeName) : m_completeName(completeName) {}
    // Writes out in both cases, so a caller never keeps a stale pointer; the return value is that
    // pointer turned into a bool.
    bool queryInterface(const QString& name, void** out) override
    {
        *out = name == QLatin1String("IElementDesc") ? static_cast<IElementDesc*>(this) : nullptr;
        return *out;
    }
    // False because the library's descs map owns the descriptions through shared pointers; compare
    // FakeSymbol, which does delete itself.
    bool destroySelf() override { return false; }
    QString name() override { return m_completeName.section('.', 0, -2); }
    QString completeName() override { return m_completeName; }
    int type() override { return 0; }
    Zef::DataStore dataStore() override { return Zef::DataStore(); }

private:
    QString m_completeName;
};

// Raised by the FakeSymbol constructor and lowered by its destructor, so zero after a run of
// requests means that no symbol handed out was kept or lost.
int s_liveSymbols = 0;

class FakeSymbol : public ICircuitElementSymbol
{
public:
    FakeSymbol(const QPixmap& pixmap, const QPointF& hotspot, QSvgRenderer* svg)
        : m_pixmap(pixmap), m_hotspot(hotspot), m_svg(svg)
    {
        ++s_liveSymbols;
    }
    ~FakeSymbol() override { --s_liveSymbols; }
    bool queryInterface(const QString&, void** out) override { return (*out = nullptr); }
    // The symbol is gone after this call; it is how a receiver gives up the object that symbol()
    // made with new.
    bool destroySelf() override
    {
        delete this;
        return true;
    }
    QPixmap pixmap() override { return m_pixmap; }
    QPointF hotspot() override { return m_hotspot; }
    QSvgRenderer* svgRenderer() override { return m_svg; }

private:
    QPixmap m_pixmap;
    QPointF m_hotspot;
    // Not owned: it points at the library's svg member or is null, so deleting a symbol leaves the
    // renderer usable for the next one.
    QSvgRenderer* m_svg;
};

// The library: "R.ece" (a picture, hotspot (5, 6)), "C.ece" (SVG only), "D.dce" (no
// symbol), "X.ece" (the dictionary cannot read it), "R.ece" again in a second file.
class FakeLibrary : public Zef::AbstractComponent,
                    virtual public IElementDescDict,
                    virtual public IElementDescSnapshotReader,
                    virtual public ICircuitElementSymbolLoader
{
    Q_OBJECT
    Q_INTERFACES(IElementDescDict IElementDescSnapshotReader ICircuitElementSymbolLoader)
public:
    static Zef::AbstractComponent* CreateInstance() { return new FakeLibrary; }
    FakeLibrary() { addExposedObjectName(QStringLiteral("ICircuitElementSymbolLoader")); }
    QObject* fetchObject(const QString& name) const override
    {
        // Compares the part after the last dot, so the bare interface name and one with a
        // component prefix both match. The cast is needed because this const method hands out a
        // mutable object.
        if (name.section('.', -1) == QLatin1String("ICircuitElementSymbolLoader"))
            return const_cast<FakeLibrary*>(this);
        return Zef::AbstractComponent::fetchObject(name);
    }
    QObject* containerObject() override { return this; }

    // The index is made after every component's initializeComponent hook has run,
    // as the real dictionary makes it when its description is applied.
    void initializeComponent() override
    {
        // Static, so that the folder outlives this call: the snapshots hold paths into it, and a
        // local QTemporaryDir would delete the files on return.
        static QTemporaryDir folder;
        const QString dir = folder.path();
        first = ZefTest::writeFile(dir, "first.lib", firstBytes);
        second = ZefTest::writeFile(dir, "second.lib", secondBytes);
        // Records an entry as a byte range, the end being one past the last byte. "# library\n"
        // takes 10 bytes and rEntry 28, so the first "R.ece" is 10 to 38 and "D.dce", 21 bytes
        // long, is 38 to 59.
        auto add = [this](const QString& name, const QString& file, const QByteArray& bytes, const QByteArray& entry) {
            const int at = bytes.indexOf(entry);
            snapshots.append({name, "others.x", file, at, at + int(entry.size())});
        };
        add("R.ece", first, firstBytes, rEntry);
        add("D.dce", first, firstBytes, dEntry);
        // The search takes the first match, which works because no earlier line of firstBytes ends
        // in x.
        add("X.ece", first, firstBytes, "x\n");
        add("C.ece", first, firstBytes, cEntry);
        add("R.ece", second, secondBytes, rAgain);
        // "X.ece" is missing here on purpose: it has a snapshot but desc() gives null for it,
        // which makes it the unreadable entry.
        for (const char* n : {"R.ece", "D.dce", "C.ece"})
            descs.insert(n, std::make_shared<FakeDesc>(n));
    }

    void registerDesc(IElementDesc*) override {}
    void unregisterDesc(IElementDesc*) override {}
    int descCount() override { return descs.size(); }
    IElementDesc* desc(int) override { return nullptr; }
    // The pointer stays owned by descs; an unknown name yields an empty shared pointer and so
    // null.
    IElementDesc* desc(const QString& name) override { return descs.value(name).get(); }
    void captureSnapshot(const QString&) override {}
    int snapshotCount() override { return snapshots.size(); }
    SElementDescSnapshot snapshot(int i) override { return snapshots.value(i); }

    // Counts each request, including those answered with null, and gives the caller a new symbol
    // to destroy.
    ICircuitElementSymbol* symbol(IElementDesc* desc) override
    {
        ++asked;
        const QString name = desc ? desc->completeName() : QString();
        if (name == QLatin1String("R.ece")) {
            QPixmap picture(30, 20);
            picture.fill(Qt::red);
            return new FakeSymbol(picture, QPointF(5, 6), nullptr);
        }
        // A null pixmap beside a renderer leaves the drawing to the caller.
        if (name == QLatin1String("C.ece"))
            return new FakeSymbol(QPixmap(), QPointF(0, 0), &svg);
        return nullptr;
    }

    // The byte \xb5 is a Latin-1 character but no valid UTF-8 on its own, so the text survives
    // only if the bytes are read as Latin-1.
    static inline const QByteArray rEntry = "R.ece {\n  resistor \xb5 line\n}\n";
    // The length is given because the constructor would otherwise stop at the embedded NUL.
    static inline const QByteArray dEntry = QByteArray("D.dce {\n  cut\0here\n}\n", 21);
    static inline const QByteArray cEntry = "C.ece {\n}\n";
    static inline const QByteArray rAgain = "R.ece {\n  second \xb5\n}\n";
    const QByteArray firstBytes = "# library\n" + rEntry + dEntry + "x\n" + cEntry;
    const QByteArray secondBytes = "\n" + rAgain;
    QString first, second;
    QList<SElementDescSnapshot> snapshots;
    QHash<QString, std::shared_ptr<FakeDesc>> descs;
    // The rectangle leaves a margin of 2 inside the 40 by 24 view box, so a rendered picture is
    // transparent at (0, 0) and blue at (20, 12).
    QSvgRenderer svg{QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 40 24\" width=\"40\" "
                                "height=\"24\"><rect x=\"2\" y=\"2\" width=\"36\" height=\"20\" fill=\"#0000ff\"/></svg>")};
    int asked = 0;
};
} // namespace

// The slots run in the order written and share one library with its counter;
// repeatedRequestsAskOnce builds on the requests made by symbols().
class TestServerLexicon : public QObject
{
    Q_OBJECT

    Zef::ApplicationServer* m_server = nullptr;
    FakeLibrary* m_library = nullptr;

    // A call that is not Ok just prints a warning; the test then fails on the value it gets back.
    QVariant call(const QString& method, const QVariantList& args = {})
    {
        const auto r = m_server->call(QStringLiteral("A"), QStringLiteral("ElementDescDictWS"), method, args);
        if (r.status != Zef::ApplicationServer::Ok)
            qWarning("%s: %s", qPrintable(method), qPrintable(r.message));
        return r.value;
    }
    QImage symbol(const QString& name) { return call("elementDescSymbol", {name}).value<QPixmap>().toImage(); }
    QImage noSymbol() { return symbol("no such element"); }

private slots:
    void initTestCase()
    {
        Zef::ComponentFactory* f = Zef::ComponentFactory::instance();
        // The library comes after the component: its index is made after the
        // component's initializeComponent.
        f->registerComponentInfo(QStringLiteral("ElementDescDictWSComponent"), &ElementDescDictWSComponent::CreateInstance,
                                 &ElementDescDictWSComponent::staticMetaObject);
        f->registerComponentInfo(QStringLiteral("FakeLibrary"), &FakeLibrary::CreateInstance, &FakeLibrary::staticMetaObject);
        f->createAllComponents();
        m_library = qobject_cast<FakeLibrary*>(f->findComponent(QStringLiteral("FakeLibrary")));
        QVERIFY(m_library);
        m_server = new Zef::ApplicationServer({QStringLiteral("ElementDescDictWS")}, this);
        QVERIFY(m_server->core(QStringLiteral("ElementDescDictWS")));
        QCOMPARE(ElementDescDictWSComponent::instance()->componentName(), QStringLiteral("ElementDescDictWS"));
        QCOMPARE(ElementDescDictWSComponent::instance()->fetchObject("ElementDescDictWS.Core"),
                 ElementDescDictWSComponent::instance());
    }

    void categoriesAndLists()
    {
        // The categories are the name suffixes, and "dce" comes first although the index starts
        // with an "ece" entry.
        QCOMPARE(call("elementDescCategories").toStringList(), QStringList({"dce", "ece"}));
        // the unreadable entry is left out; the name read twice is listed twice
        QCOMPARE(call("elementDescList", {"ece"}).toStringList(), QStringList({"R.ece", "C.ece", "R.ece"}));
        QCOMPARE(call("elementDescList", {"dce"}).toStringList(), QStringList({"D.dce"}));
        // Categories match by exact case, and an element's name is not a category.
        QVERIFY(call("elementDescList", {"ECE"}).toStringList().isEmpty());
        QVERIFY(call("elementDescList", {"X"}).toStringList().isEmpty());
    }

    void entryTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("the later of two entries") << "R.ece" << QString::fromLatin1(FakeLibrary::rAgain);
        // The entry holds 21 bytes, of which the 13 before the NUL are returned.
        QTest::newRow("up to a NUL") << "D.dce" << "D.dce {\n  cut";
        QTest::newRow("byte for byte") << "C.ece" << QString::fromLatin1(FakeLibrary::cEntry);
        QTest::newRow("left out") << "X.ece" << QString();
        QTest::newRow("unknown") << "nothing" << QString();
    }
    void entryTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QCOMPARE(call("elementDescInfo", {name}).toString(), text);
    }

    void symbols()
    {
        const QImage none = noSymbol();
        QCOMPARE(none.size(), QSize(50, 50));
        QCOMPARE(QColor(none.pixel(49, 49)), QColor(Qt::lightGray));
        // Counts pixels that differ from the background, because the exact glyphs depend on the
        // font; more than 20 shows that something is written on the grey picture.
        int text = 0;
        for (int x = 0; x < 50; ++x)
            for (int y = 0; y < 50; ++y)
                text += QColor(none.pixel(x, y)) != QColor(Qt::lightGray);
        QVERIFY(text > 20);

        const QImage r = symbol("R.ece");
        QCOMPARE(r.size(), QSize(30, 20));
        QCOMPARE(QColor(r.pixel(10, 10)), QColor(Qt::red));
        QCOMPARE(call("elementHotspot", {"R.ece"}).toPointF(), QPointF(5, 6));

        // SVG only: drawn into a transparent picture of its view box
        const QImage c = symbol("C.ece");
        QCOMPARE(c.size(), QSize(40, 24));
        QCOMPARE(qAlpha(c.pixel(0, 0)), 0);
        QCOMPARE(QColor(c.pixel(20, 12)), QColor(Qt::blue));

        QCOMPARE(symbol("D.dce"), none);
        QCOMPARE(symbol("D.dce"), none);
        QCOMPARE(call("elementHotspot", {"D.dce"}).toPointF(), QPointF());
        QCOMPARE(call("elementHotspot", {"nothing"}).toPointF(), QPointF());
    }

    // Each record asked the loader once (above), and no symbol outlives a request.
    void repeatedRequestsAskOnce()
    {
        // The baseline is taken after symbols() has asked for R.ece, C.ece and D.dce. Run by
        // itself this test would see the count rise.
        const int asked = m_library->asked;
        for (int i = 0; i < 1000; ++i) {
            QVERIFY(!symbol("R.ece").isNull());
            call("elementHotspot", {"R.ece"});
            call("elementHotspot", {"C.ece"});
            symbol("D.dce");
        }
        QCOMPARE(s_liveSymbols, 0);
        QCOMPARE(m_library->asked, asked);
    }
};

ZEFTEST_MAIN(TestServerLexicon)
#include "tst_serverlexicon.moc"
