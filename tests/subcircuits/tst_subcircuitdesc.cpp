// The description of a subcircuit file: names, composed symbol picture, ports,
// exposed parameters and output variables, reload and the queryable faces.
#include "SubcircuitFixtures.h"

#include "SubCircuitItemColor.h"

using namespace SubcircuitFixtures;

namespace
{
// 200 x 100: left half red, right half green.
QImage halves(int w = 200, int h = 100)
{
    // The fill covers the whole image with green, then the loop overpaints columns 0 to w / 2 - 1.
    // At the default width of 200, columns 0..99 are red and column 100 is the first green one,
    // which the centred picture rows rely on.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::green);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

// Converts the pixmap to an image on each call. The coordinates are canvas pixels and must lie
// inside the pixmap.
QRgb pixel(const QPixmap& p, int x, int y) { return p.toImage().pixel(x, y); }

const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);
const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 255, 0);
} // namespace

// The alias is needed because Q_DECLARE_METATYPE is a macro: the comma in QPair<QPoint, QRgb>
// would split its argument in two. Both lines stand outside the unnamed namespace, since the macro
// specialises a global template.
typedef QList<QPair<QPoint, QRgb>> Pixels;
Q_DECLARE_METATYPE(Pixels)

class TestSubCircuitDesc : public QObject
{
    Q_OBJECT

private slots:
    // Names come from the path alone, so they are there even when nothing can be read. A path
    // without a file and no path at all are told apart by problem().
    void names()
    {
        CSubCircuitDesc desc(QStringLiteral("/home/u/SubCircuits/filter.subckt"));
        QCOMPARE(desc.name(), QStringLiteral("filter.subckt"));
        QCOMPARE(desc.completeName(), QStringLiteral("filter.subckt"));
        QCOMPARE(desc.type(), 5);
        QCOMPARE(desc.xmlFileName(), QStringLiteral("/home/u/SubCircuits/filter.subckt"));
        // The file does not exist: names only.
        QVERIFY(desc.xmlDocument().documentElement().isNull());
        QVERIFY(desc.pixmap().isNull());
        QVERIFY(desc.requiredNodeNames().isEmpty());
        QCOMPARE(desc.problem(), QStringLiteral("the file is missing"));
        QCOMPARE(desc.dataStore().value(QStringLiteral("ToolTip")).toString(),
                 QStringLiteral("filter.subckt cannot be used: the file is missing"));

        // With no path given there is no problem to report, unlike the missing file above. The
        // file name is a null string here, not just an empty one.
        CSubCircuitDesc empty;
        QVERIFY(empty.problem().isEmpty());
        QVERIFY(empty.name().isEmpty() && empty.completeName().isEmpty());
        QVERIFY(empty.xmlFileName().isNull());
    }

    // Ports, lists and stores are read without the XML utilities; the picture is not.
    void withoutXmlUtilities()
    {
        // No Session is created and save() gets a null pointer, so this description works without
        // the XML utilities. Port type "e" lands in the analog list and "d" in the digital one.
        QTemporaryDir dir;
        Document doc;
        doc.ports = {{"in", "e"}, {"clk", "d"}};
        const QString path = doc.save(dir.path(), QStringLiteral("a.subckt"), nullptr);
        CSubCircuitDesc desc(path);
        QVERIFY(desc.pixmap().isNull());
        QCOMPARE(desc.mainNodesAnalog(), QStringList{"in"});
        QCOMPARE(desc.mainNodesDigital(), QStringList{"clk"});
    }

    void picture_data()
    {
        // Canvas size follows from the grid: 10 pixels per grid step plus a 5 pixel margin on each
        // side. For 8 x 4 that is 8 * 10 + 10 = 90 by 4 * 10 + 10 = 50.
        QTest::addColumn<QString>("width"); // "Dimensions"; "-" for no such element
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("alignment");
        QTest::addColumn<QImage>("image"); // null: no "Pixmap"
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Pixels>("pixels");
        // The box colour is asked for, not written down, so the expected pixels follow a change of
        // that colour.
        const QRgb cyan = subCircuitItemColor().rgb();
        // The samples walk inwards: (4, 4) is still margin, (5, 5) is the one pixel frame, (6, 6)
        // is the fill. On the far side of a 60 pixel canvas the frame is at 54 and the margin
        // starts at 55.
        QTest::newRow("default size, no picture")
            << "-" << "-" << "" << QImage() << QSize(60, 60)
            << Pixels{{{0, 0}, White}, {{4, 4}, White}, {{5, 5}, Black}, {{5, 30}, Black}, {{54, 54}, Black},
                      {{55, 55}, White}, {{6, 6}, cyan}, {{30, 30}, cyan}, {{53, 53}, cyan}};
        QTest::newRow("8 x 4")
            << "8" << "4" << "" << QImage() << QSize(90, 50)
            << Pixels{{{4, 4}, White}, {{5, 5}, Black}, {{84, 44}, Black}, {{85, 45}, White}, {{6, 6}, cyan},
                      {{83, 43}, cyan}};
        QTest::newRow("missing sides are 5") << "" << "" << "" << QImage() << QSize(60, 60) << Pixels{};
        // Zero and negative sides both become 1, giving 1 * 10 + 10 = 20. The two frame samples at
        // 5 and 14 show a 10 pixel box.
        QTest::newRow("sides clamped to 1") << "0" << "-3" << "" << QImage() << QSize(20, 20)
                                            << Pixels{{{5, 5}, Black}, {{14, 14}, Black}};
        QTest::newRow("sides clamped to 100") << "100000" << "2" << "" << QImage() << QSize(1010, 30) << Pixels{};
        // The 200 x 100 picture is squeezed into the 80 x 40 box, so its colour change falls near
        // canvas column 45. The margin stays white and the frame stays black over the picture.
        QTest::newRow("zoom fit stretches")
            << "8" << "4" << "ZoomFit" << halves() << QSize(90, 50)
            << Pixels{{{2, 2}, White}, {{5, 5}, Black}, {{10, 25}, Red}, {{80, 25}, Green}, {{6, 6}, Red}};
        QTest::newRow("no alignment is zoom fit")
            << "8" << "4" << "" << halves() << QSize(90, 50) << Pixels{{{10, 25}, Red}, {{80, 25}, Green}};
        // Unscaled, centred at (44, 24): image column 100 lands on canvas column 44.
        const Pixels centred{{{1, 1}, Red},   {{43, 25}, Red}, {{44, 25}, Green},
                             {{88, 48}, Green}, {{5, 5}, Black}, {{84, 44}, Black}};
        // The picture is larger than the canvas and is not cut to the box: (1, 1) is red although
        // it is margin. Its left edge is at 44 - 100 = -56, and the frame is still drawn on top of
        // it.
        QTest::newRow("center") << "8" << "4" << "Center" << halves() << QSize(90, 50) << centred;
        // The alignment is matched by case. A value that is not recognised centres the picture,
        // while an empty one stretches it as "ZoomFit" does.
        QTest::newRow("zoomfit in lower case") << "8" << "4" << "zoomfit" << halves() << QSize(90, 50) << centred;
        // Such a file cannot be used at all.
        QTest::newRow("a picture side above 2048 gives none")
            << "-" << "-" << "" << halves(2050, 2) << QSize(0, 0) << Pixels{};
    }

    // Builds a file from the row, reads it back through a description and samples the composed
    // pixmap. Rows with an empty pixel list check the size alone.
    void picture()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QString, alignment);
        QFETCH(QImage, image);
        QFETCH(QSize, size);
        QFETCH(Pixels, pixels);
        Session s;
        Document doc;
        // The width column alone decides whether "Dimensions" is written, so a row without the
        // element must have "-" there. An empty width still writes the element.
        doc.dimensions = width != QLatin1String("-");
        doc.gridWidth = width;
        doc.gridHeight = height;
        doc.alignment = alignment;
        if (!image.isNull())
            doc.setPicture(image);
        CSubCircuitDesc desc(s.save(doc, QStringLiteral("p.subckt")));
        const QPixmap p = desc.pixmap();
        QCOMPARE(p.size(), size);
        // Comparing colour names leaves alpha out and makes a failure print as #rrggbb.
        for (const auto& px : pixels)
            QCOMPARE(QColor(pixel(p, px.first.x(), px.first.y())).name(), QColor(px.second).name());
        QCOMPARE(desc.hotspot(), QPointF(0, 0));
        QVERIFY(!desc.svgRenderer());
    }

    // Stored bytes shorter or longer than the picture: only what both hold is used.
    void pictureBytes_data()
    {
        // A 10 x 10 picture at 4 bytes a pixel needs 400 bytes, 40 for a row. The rows give one
        // full row, nothing, ten times too much, and one row plus a quarter of a pixel.
        QTest::addColumn<int>("bytes");
        QTest::newRow("one row of ten") << 40;
        QTest::newRow("none") << 0;
        QTest::newRow("more than the picture") << 4000;
        QTest::newRow("not a whole pixel") << 41;
    }

    void pictureBytes()
    {
        QFETCH(int, bytes);
        Session s;
        Document doc;
        // Size and bytes are set by hand, because the test needs a declared size that disagrees
        // with the stored data.
        doc.pixmap = true;
        doc.pixmapWidth = 10;
        doc.pixmapHeight = 10;
        // The source is 1000 rows high, 40000 bytes, so the longest row of 4000 bytes still reads
        // inside the image.
        QImage red(10, 1000, QImage::Format_ARGB32);
        red.fill(Qt::red);
        doc.pixmapBytes = QByteArray(reinterpret_cast<const char*>(red.constBits()), bytes);
        doc.dimensions = true;
        doc.alignment = QStringLiteral("Center");
        CSubCircuitDesc desc(s.save(doc, QStringLiteral("short.subckt")));
        const QImage p = desc.pixmap().toImage();
        QCOMPARE(p.size(), QSize(60, 60));
        // The picture sits at (24, 24)..(33, 33); its first row is red when stored.
        QCOMPARE(QColor(p.pixel(28, 24)).name(), QColor(bytes >= 40 ? Red : subCircuitItemColor().rgb()).name());
        // Canvas row 30 is picture row 30 - 24 = 6, held in bytes 240..279. With 40 or 41 bytes it
        // is not stored and the box colour shows through.
        QCOMPARE(QColor(p.pixel(28, 30)).name(), QColor(bytes >= 400 ? Red : subCircuitItemColor().rgb()).name());
    }

    void ports()
    {
        Session s;
        Document doc;
        // One port for each type letter, plus "x", which belongs to no list. Both "e" and "a"
        // count as analog, so "in" and "b" share that list.
        doc.ports = {{"in", "e"}, {"clk", "d"}, {"T1", "t"}, {"P1", "p"}, {"v", "g"}, {"q", "x"}, {"b", "a"}};
        doc.ports[0].color = QStringLiteral("#123456");
        CSubCircuitDesc desc(s.save(doc, QStringLiteral("ports.subckt")));
        QCOMPARE(desc.mainNodesAnalog(), (QStringList{"in", "b"}));
        QCOMPARE(desc.mainNodesDigital(), QStringList{"clk"});
        QCOMPARE(desc.mainTemperatureNodes(), QStringList{"T1"});
        QCOMPARE(desc.mainPowerNodes(), QStringList{"P1"});
        QCOMPARE(desc.mainVariables(), QStringList{"v"});
        // The required names keep file order across all types, and include "q" although none of
        // the typed lists holds it.
        QCOMPARE(desc.requiredNodeNames(), (QStringList{"in", "clk", "T1", "P1", "v", "q", "b"}));
        QCOMPARE(desc.nodeType(QStringLiteral("clk")), QStringLiteral("d"));
        QCOMPARE(desc.nodeType(QStringLiteral("q")), QStringLiteral("x"));
        QVERIFY(desc.nodeType(QStringLiteral("nothing")).isEmpty());
        QCOMPARE(desc.nodeColor(QStringLiteral("in")), QColor("#123456"));
        QVERIFY(!desc.nodeColor(QStringLiteral("nothing")).isValid());
        // The document is handed out, sharing the one tree.
        QCOMPARE(desc.xmlDocument().documentElement().tagName(), QStringLiteral("SubCircuit"));
    }

    void storesAndOutputVariables()
    {
        Session s;
        Document doc;
        // An empty type and "OutVar" go to the ordinary store, "OutVarAC" to the other. The second
        // "vout" adds no second key.
        doc.outputVariables = {{0, "vout", "", "v"}, {0, "iac", "OutVarAC", "i"}, {0, "vx", "OutVar", "v"},
                               {0, "vout", "", "i"}};
        // The kind picks the store. "r1" comes twice and the later value, 7, wins; "n" has an
        // empty value and must still be a key; the kind "params" fits none of the stores, so "x"
        // must turn up nowhere.
        doc.parameters = {{0, "rparams", "r1", "r", "5"},  {0, "params", "x", "r", "1"},
                          {0, "iparams", "n", "order", ""}, {0, "rparams", "r1", "r", "7"},
                          {0, "sparams", "m", "model", "q"}, {0, "stparams", "v0", "v0", "0"},
                          {0, "igparams", "g", "g", "2"}};
        CSubCircuitDesc desc(s.save(doc, QStringLiteral("stores.subckt")));
        QCOMPARE(desc.outputVariables().keys(), (QStringList{"vout", "vx"}));
        QCOMPARE(desc.outputVariables().value(QStringLiteral("vout")), QVariant(QString()));
        QCOMPARE(desc.outputVariables_AC().keys(), QStringList{"iac"});
        QCOMPARE(desc.rparams().keys(), QStringList{"r1"});
        QCOMPARE(desc.rparams().value(QStringLiteral("r1")).toString(), QStringLiteral("7"));
        QCOMPARE(desc.iparams().value(QStringLiteral("n")).toString(), QString());
        QCOMPARE(desc.sparams().keys(), QStringList{"m"});
        QCOMPARE(desc.stparams().keys(), QStringList{"v0"});
        QCOMPARE(desc.igparams().keys(), QStringList{"g"});
        for (const Zef::DataStore& store : {desc.stparams(), desc.iparams(), desc.rparams(), desc.igparams(), desc.sparams()})
            QVERIFY(!store.hasKey(QStringLiteral("x")));
        // The stores are shared with the description.
        QVERIFY(desc.rparams().sharesWith(desc.rparams()));
    }

    void reloadAfterDeletion()
    {
        Session s;
        Document doc;
        doc.ports = {{"in"}};
        doc.parameters = {{0, "rparams", "r1", "r", "5"}};
        const QString path = s.save(doc, QStringLiteral("gone.subckt"));
        CSubCircuitDesc desc(path);
        QCOMPARE(desc.mainNodesAnalog(), QStringList{"in"});
        // The picture is checked before the file goes, so that the null pixmap after reload()
        // proves something was dropped.
        QVERIFY(!desc.pixmap().isNull());
        QVERIFY(QFile::remove(path));
        desc.reload();
        // What comes from the path survives the reload; what came from the file's content must be
        // gone, not left over from the first read.
        QCOMPARE(desc.name(), QStringLiteral("gone.subckt"));
        QCOMPARE(desc.completeName(), QStringLiteral("gone.subckt"));
        QCOMPARE(desc.xmlFileName(), path);
        QVERIFY(desc.mainNodesAnalog().isEmpty() && desc.requiredNodeNames().isEmpty());
        QVERIFY(desc.rparams().isEmpty());
        QVERIFY(desc.pixmap().isNull());
        QVERIFY(desc.xmlDocument().documentElement().isNull());

        // Written again: reload reads it as it is now.
        doc.ports = {{"a"}, {"b"}};
        s.save(doc, QStringLiteral("gone.subckt"));
        desc.reload();
        // The new ports replace the old list. An "in" left here would mean that reload() adds to
        // earlier state.
        QCOMPARE(desc.mainNodesAnalog(), (QStringList{"a", "b"}));
    }

    void brokenFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The text breaks off inside a Node that already names a port "a". That port must not
        // appear in requiredNodeNames().
        QTest::newRow("not well-formed") << QByteArray("<SubCircuit><SubCircuitInfo><Nodes><Node ElementNodeName=\"a\"");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("too deep") << ZefTest::deepXml(100000, "SubCircuit");
    }

    void brokenFile()
    {
        QFETCH(QByteArray, bytes);
        Session s;
        // The file exists, so this is the path of a failed read and not of a missing file. The
        // outcome is the same: a name and no content.
        CSubCircuitDesc desc(ZefTest::writeFile(s.dir.path(), QStringLiteral("bad.subckt"), bytes));
        QCOMPARE(desc.name(), QStringLiteral("bad.subckt"));
        QVERIFY(desc.pixmap().isNull());
        QVERIFY(desc.requiredNodeNames().isEmpty());
        QVERIFY(desc.xmlDocument().documentElement().isNull());
    }

    void queryInterface_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("answers");
        for (const char* n : {"CSubCircuitDesc", "IElementDesc", "IElementBasicParametersDesc", "IElementDescNodeInfo",
                              "ISubCircuitElementDesc", "ICircuitElementSymbol"})
            QTest::newRow(n) << n << true;
        QTest::newRow("IQueryable") << "IQueryable" << false;
        QTest::newRow("ICircuitElement") << "ICircuitElement" << false;
    }

    void queryInterface()
    {
        QFETCH(QString, name);
        QFETCH(bool, answers);
        // On the heap, because the test ends by asking the object to destroy itself.
        auto* desc = new CSubCircuitDesc(QStringLiteral("/x/a.subckt"));
        // Without a place for the answer the call fails, even for a name that is otherwise
        // answered.
        QVERIFY(!desc->queryInterface(name, nullptr));
        // Starts as a non-null pointer, so a refused name must be seen to clear it.
        void* out = desc;
        QCOMPARE(desc->queryInterface(name, &out), answers);
        QCOMPARE(out != nullptr, answers);
        // With several base classes the same object can have a different address for each one. The
        // caller casts the void pointer straight to the interface, so it must already point at
        // that base.
        if (name == QLatin1String("ISubCircuitElementDesc"))
            QCOMPARE(out, static_cast<void*>(static_cast<ISubCircuitElementDesc*>(desc)));
        if (name == QLatin1String("ICircuitElementSymbol"))
            QCOMPARE(out, static_cast<void*>(static_cast<ICircuitElementSymbol*>(desc)));
        QVERIFY(desc->destroySelf());
    }
};

ZEFTEST_MAIN(TestSubCircuitDesc)
#include "tst_subcircuitdesc.moc"
