// The circuit diagram and image map of projects opened for server clients: picture
// symbols given by fixture symbol files, the shipped drawings of the demos, routed and
// stored wires, text boxes, and the size cap.
#include "CircuitDiagram.h"
#include "CircuitFile.h"
#include "CircuitFileWSComponent.h"
#include "TestSupport.h"
#include "../server/ServerProjectPlugins.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <Zef/Application.h>
#include <Zef/ApplicationServer.h>
#include <Zef/ObjectIterator.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QDomDocument>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <cmath>
#include <functional>

using Zef::ApplicationServer;

namespace
{
// Fixture projects are head, then parts or text boxes, then tail. The test adds the parts as raw
// XML with no escaping, so whatever goes between must already be well formed.
const QByteArray head = "<?xml version=\"1.0\"?>\n<!DOCTYPE TarvelGUIProject>\n<TarvelGUIProject>\n";
const QByteArray tail = "</TarvelGUIProject>\n";

// Twelve significant digits keep fixture coordinates exact and free of exponents: 81.5 gives
// "81.5" and 20000 gives "20000". The six digits QByteArray uses by default would turn 1234567
// into 1.23457e+06.
QByteArray num(double v) { return QByteArray::number(v, 'g', 12); }

// A fixture element; "inductor.ece" has the 30 x 20 picture symbol (left half red,
// right half green, a white block in the red half), "ammeter.ece" a symbol with no
// usable drawing.
QByteArray element(int id, const char* type, double x, double y, int rotation = 0, int flip = 0)
{
    // The rotation counts quarter turns, so 1 is ninety degrees and 3 is two seventy. The id also
    // goes into the caption, but the map's keys are built from the element's index. The two agree
    // in these tests because ids are given out from 0 in file order.
    return "<CircuitElement ElementType=\"" + QByteArray(type) + "\" ID=\"" + QByteArray::number(id) + "\" X=\"" +
           num(x) + "\" Y=\"" + num(y) + "\"><Property Name=\"Caption\" Value=\"E" + QByteArray::number(id) +
           "\"/><Property Name=\"Rotation\" Value=\"" + QByteArray::number(rotation) +
           "\"/><Property Name=\"Flip\" Value=\"" + QByteArray::number(flip) + "\"/></CircuitElement>\n";
}

// A node of two terminals, with a stored wire when points are given.
QByteArray node(const char* name, int e1, const char* t1, int e2, const char* t2, const QList<QPointF>& shape = {},
                const QByteArray& position = "X=\"0\" Y=\"0\"")
{
    QByteArray n = "<CircuitNode Name=\"" + QByteArray(name) + "\" " + position + ">";
    // Without points no Shape is written at all, which leaves the wire to be routed. With points,
    // the first gets type 0 and the later ones type 1, the values of MoveToElement and
    // LineToElement in QPainterPath.
    if (!shape.isEmpty()) {
        n += "<Shape>";
        for (int i = 0; i < shape.size(); ++i)
            n += "<ShapeElement Type=\"" + QByteArray(i ? "1" : "0") + "\" X=\"" + num(shape.at(i).x()) + "\" Y=\"" +
                 num(shape.at(i).y()) + "\"/>";
        n += "</Shape>";
    }
    return n + "<ElementNode ElementID=\"" + QByteArray::number(e1) + "\" Name=\"" + t1 + "\"/><ElementNode ElementID=\"" +
           QByteArray::number(e2) + "\" Name=\"" + t2 + "\"/></CircuitNode>\n";
}

QByteArray textBox(double x, double y, double w, double h, const QByteArray& text, const QByteArray& attributes = {})
{
    // The CDATA section lets the text hold line breaks and marks such as {|?|} unescaped, but it
    // must not contain the sequence that ends a CDATA section. The extra attributes are pasted in
    // as they are, so a test can leave the font size out or give an unusable one.
    return "<TextBox X=\"" + num(x) + "\" Y=\"" + num(y) + "\" Width=\"" + num(w) + "\" Height=\"" + num(h) +
           "\" FontFamily=\"DejaVu Sans\" " + attributes + "><![CDATA[" + text + "]]></TextBox>\n";
}

QByteArray pngBase64(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer writes straight into the byte array and has to be open before the image is saved
    // to it. The bytes are encoded as Base64 because the symbol file carries its picture as
    // element text.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

// qRgb sets alpha to 255, so comparing a pixel of an ARGB32 image with one of these also checks
// that the pixel is fully opaque.
const QRgb Red = qRgb(255, 0, 0), Green = qRgb(0, 255, 0), White = qRgb(255, 255, 255);

// The picture is lopsided on purpose of the tests: the two halves tell a turned or flipped symbol
// from an upright one. The white block covers columns 2 to 5 and rows 8 to 11, clear of the pixels
// 3 in from the corners that symbolAreas reads.
QImage fixturePicture()
{
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(Green);
    QPainter p(&image);
    p.fillRect(0, 0, 15, 20, Red);
    p.fillRect(2, 8, 4, 4, White);
    return image;
}

// A missing key gives an invalid variant, whose text is empty, and so an empty list instead of a
// list holding one 0. Callers rely on this to detect entries that are not there.
QList<int> numbers(const QVariant& value)
{
    QList<int> list;
    for (const QString& n : value.toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        list << n.toInt();
    return list;
}

// The element's area: left, top, right, bottom.
QRect area(const QVariantMap& map, int index)
{
    // An element's entry is a closed outline of five points: top left, bottom left, bottom right,
    // top right, top left again. From "24,20,24,39,53,39,53,20,24,20" the corners are (24, 20) and
    // (53, 39), both inside the area, so QRect reports 30 x 20. An entry of another length gives a
    // null rectangle.
    const QList<int> n = numbers(map.value(QStringLiteral("E%1").arg(index)));
    return n.size() == 10 ? QRect(QPoint(n.at(0), n.at(1)), QPoint(n.at(4), n.at(3))) : QRect();
}

// Picks out text strokes. The fixture colours and a pure blue terminal dot do not count, since
// each has a channel at 255, while softened grey edges count only below 90.
bool dark(QRgb c) { return qAlpha(c) == 255 && qRed(c) < 90 && qGreen(c) < 90 && qBlue(c) < 90; }

// The area is first cut to the image, so callers may pass one that sticks out. For a null image
// the cut area is empty, the loops do not run and the result is 0, which makes checks for "more
// than 0" fail as they should.
int count(const QImage& image, const QRect& within, const std::function<bool(QRgb)>& test)
{
    int n = 0;
    const QRect r = within & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += test(image.pixel(x, y));
    return n;
}
} // namespace

// Each test writes a small project into the server's projects folder, loads it through CircuitFile
// and compares the diagram's pixels with the numbers in its image map. initTestCase must run
// first: it loads the plugins, finds the projects folder and points the solver at the symbol
// directory that the later loads depend on. Expected positions follow from one rule: the drawing's
// bounds, pens included, get a margin of 20 on all sides, and scene positions are then rounded
// half up to pixels.
class TestServerDiagram : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QTemporaryDir m_symbols;
    QString m_projects;
    ApplicationServer* m_server = nullptr;
    // Numbers the project names, so two projects loaded in one test, such as the still and the
    // moved one, do not share a file or a name.
    int m_loads = 0;

    // The project's diagram as loaded for a client (a new project name each time).
    CircuitFile* load(const QByteArray& circuit, const QByteArray& more = QByteArray())
    {
        // The second argument is placed after the circuit part, as its sibling, which is how text
        // boxes outside the circuit are tested. The result is null when the project does not load,
        // and callers have to check for that.
        const QString name = QStringLiteral("d%1.trvproj").arg(++m_loads);
        ZefTest::writeFile(m_projects, name,
                           head + "<ProjectPart ID=\"TarvelCircuit\" Title=\"T\">\n" + circuit + "</ProjectPart>\n" + more +
                               tail);
        CircuitFile* file = CircuitFile::GetCircuitFile(name);
        if (!file)
            qWarning("%s not loaded", qPrintable(name));
        return file;
    }
    QImage picture(const QByteArray& circuit, const QByteArray& more = QByteArray())
    {
        CircuitFile* file = load(circuit, more);
        // Converting to ARGB32 gives one pixel format for comparisons, whatever format the
        // pixmap's image had. A project that failed to load gives a null image, in which count
        // finds nothing.
        return file ? file->circuitDiagram().toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
    }

private slots:
    void initTestCase()
    {
        QString missing;
        if (!loadServerProjectPlugins(m_root.path(), {}, &missing))
            QFAIL(qPrintable(missing + " is not built"));
        m_projects = CircuitFile::projectsFolder();
        QVERIFY(QDir().mkpath(m_projects));
        m_server = new ApplicationServer({QStringLiteral("CircuitFileWS")}, this);
        // The shipped symbols, two of them replaced by fixtures.
        const QDir shipped(QStringLiteral(TARVEL_STAGE_DIR "/data/symbols"));
        // The shipped symbols are linked instead of copied, so writing to one of these names would
        // write through the link into the shipped file.
        for (const QString& f : shipped.entryList({"*_symbol.xml"}))
            QVERIFY(QFile::link(shipped.filePath(f), m_symbols.filePath(f)));
        // Removing a link leaves its target alone, so the fixtures written below become separate
        // files in the temporary directory. The check also fails if the shipped set has no symbol
        // under these names.
        QVERIFY(QFile::remove(m_symbols.filePath("inductor.ece_symbol.xml")));
        QVERIFY(QFile::remove(m_symbols.filePath("ammeter.ece_symbol.xml")));
        ZefTest::writeFile(m_symbols.path(), "inductor.ece_symbol.xml",
                           "<ElementSymbol Element=\"inductor.ece\"><SymbolPixmap X=\"0\" Y=\"0\">" +
                               pngBase64(fixturePicture()) +
                               "</SymbolPixmap><ElementNode Name=\"p\" Color=\"#0000ff\" X=\"-15\" Y=\"0\"/>"
                               "<ElementNode Name=\"n\" Color=\"#0000ff\" X=\"15\" Y=\"0\"/></ElementSymbol>");
        ZefTest::writeFile(m_symbols.path(), "ammeter.ece_symbol.xml",
                           "<ElementSymbol Element=\"ammeter.ece\"><SymbolSVG X=\"0\" Y=\"0\">" +
                               QByteArray("no drawing").toBase64() +
                               "</SymbolSVG><ElementNode Name=\"p\" Color=\"#0000ff\" X=\"0\" Y=\"-30\"/>"
                               "<ElementNode Name=\"n\" Color=\"#0000ff\" X=\"0\" Y=\"30\"/></ElementSymbol>");
        Zef::ObjectIterator it;
        QObject* solver = nullptr;
        // The object is found by its interface identifier, which qt_metacast answers with null for
        // objects that do not implement it. The search stops at the first match.
        for (QObject* o = it.firstObject(); o && !solver; o = it.nextObject())
            if (o->qt_metacast("com.halvorix.ICircuitElementFactoryCollection/1.0"))
                solver = o;
        QVERIFY(solver);
        // setProperty returns false when the object's class does not declare the property and
        // merely adds a dynamic one, so this also checks that the name is a real property.
        QVERIFY(solver->setProperty("SymbolFilesPath", m_symbols.path()));
    }

    // Runs after each test function and each data row, so pointers returned by load must not be
    // kept beyond the row that made them.
    void cleanup() { CircuitFile::DeleteAllCircuitFiles(); }

    void anEmptyCircuitIsAFrameOfNothing()
    {
        ZefTest::writeFile(m_projects, "empty.trvproj", head + "<ProjectPart ID=\"TarvelCircuit\"/>" + tail);
        // The calls for client "A" belong together: the file loaded here is the one the following
        // calls draw and measure, until closeFile. This test goes through the server's call
        // interface, whereas the others use CircuitFile directly.
        QVERIFY(m_server->call("A", "CircuitFileWS", "loadFile", {"empty.trvproj"}).value.toBool());
        const QImage image = m_server->call("A", "CircuitFileWS", "circuitDiagram", {}).value.value<QPixmap>().toImage();
        // With nothing to draw only the margins remain, 20 + 20 in both directions, and they are
        // fully transparent.
        QCOMPARE(image.size(), QSize(40, 40));
        QCOMPARE(count(image.convertToFormat(QImage::Format_ARGB32), image.rect(), [](QRgb c) { return qAlpha(c) != 0; }), 0);
        QVERIFY(m_server->call("A", "CircuitFileWS", "circuitDiagramMap", {}).value.toMap().isEmpty());
        QCOMPARE(m_server->call("A", "CircuitFileWS", "circuitDiagramWidth", {}).value.toInt(), 40);
        QCOMPARE(m_server->call("A", "CircuitFileWS", "circuitDiagramHeight", {}).value.toInt(), 40);
        m_server->call("A", "CircuitFileWS", "closeFile", {});
    }

    // One fixture element alone at (100, 50). Its terminal dots reach 3.5 beyond the
    // picture's sides (with their pen), which puts its left edge on a half pixel.
    void symbolAreas_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("flip");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QRgb>("nearTopLeft");
        // The symbol spans x 85 to 115 and y 40 to 60. The dots widen that to 81.5, so the picture
        // starts at 81.5 - 20 = 61.5 and the left edge falls at 23.5, rounded to 24. The right
        // edge is 24 + 30 - 1 = 53. The top is 20 because the dots do not reach above the symbol,
        // and the bottom is 20 + 20 - 1 = 39.
        QTest::newRow("upright") << 0 << 0 << "24,20,24,39,53,39,53,20,24,20" << Red;
        QTest::newRow("flipped left to right") << 0 << 2 << "24,20,24,39,53,39,53,20,24,20" << Green;
        // A quarter turn takes (x, y) to (-y, x), so the left terminal and the red half go to the
        // top. The area becomes 20 wide and 30 high, and the half pixel moves from the left edge
        // to the top one.
        QTest::newRow("ninety") << 1 << 0 << "20,24,20,53,39,53,39,24,20,24" << Red;
        QTest::newRow("one eighty") << 2 << 0 << "24,20,24,39,53,39,53,20,24,20" << Green;
        QTest::newRow("two seventy") << 3 << 0 << "20,24,20,53,39,53,39,24,20,24" << Green;
        QTest::newRow("ninety, flipped") << 1 << 2 << "20,24,20,53,39,53,39,24,20,24" << Green;
    }
    void symbolAreas()
    {
        QFETCH(int, rotation);
        QFETCH(int, flip);
        QFETCH(QString, value);
        QFETCH(QRgb, nearTopLeft);
        CircuitFile* file = load(element(0, "inductor.ece", 100, 50, rotation, flip));
        QVERIFY(file);
        const QVariantMap map = file->circuitDiagramMap();
        QCOMPARE(map.keys(), QStringList{"E0"});
        QCOMPARE(map.value("E0").toString(), value);
        const QImage image = file->circuitDiagram().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect e = area(map, 0);
        // Three pixels in from the corner avoids both the half-pixel edge and the white block. The
        // opposite corner must show the other colour, so a symbol drawn in one colour throughout
        // would fail.
        QCOMPARE(image.pixel(e.topLeft() + QPoint(3, 3)), nearTopLeft);
        QCOMPARE(image.pixel(e.bottomRight() - QPoint(3, 3)), nearTopLeft == Red ? Green : Red);
    }

    void aSymbolWithoutADrawingShowsItsDotsOnly()
    {
        CircuitFile* file = load(element(0, "ammeter.ece", 100, 50));
        QVERIFY(file);
        // Dots at (100, 20) and (100, 80) give the picture's origin (76.5, -3.5).
        QCOMPARE(file->circuitDiagramMap().value("E0").toString(), QString("24,54,24,53,23,53,23,54,24,54"));
        const QImage image = file->circuitDiagram().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRgb dot = image.pixel(23, 23);
        QVERIFY(qAlpha(dot) == 255 && qBlue(dot) > 200 && qRed(dot) < 80);
        // White here means the background: nothing was drawn in place of the unusable picture.
        QCOMPARE(image.pixel(24, 54), White);
    }

    void keysSortAsText()
    {
        QByteArray circuit;
        for (int i = 0; i < 11; ++i)
            circuit += element(i, "inductor.ece", 100 * i, 0);
        circuit += node("a", 0, "n", 1, "p") + node("b", 2, "n", 3, "p");
        CircuitFile* file = load(circuit);
        QVERIFY(file);
        const QVariantMap map = file->circuitDiagramMap();
        // QVariantMap orders its string keys as text, so E10 comes before E2. Clients must take
        // the index from the key and not from its position in the map.
        QCOMPARE(map.keys(), QStringList({"E0", "E1", "E10", "E2", "E3", "E4", "E5", "E6", "E7", "E8", "E9", "N0", "N1"}));
        for (const QString& key : map.keys()) {
            const QList<int> n = numbers(map.value(key));
            // A wire's outline has at least four points, given as x and y pairs, and its length
            // varies with the route. An element's entry has a fixed length.
            QVERIFY2(key.startsWith('N') ? n.size() >= 8 && n.size() % 2 == 0 : n.size() == 10, qPrintable(key));
            if (key.startsWith('E')) {
                QCOMPARE(n.mid(8), n.mid(0, 2));
                QCOMPARE(n.at(4) - n.at(0) + 1, 30); // r = l + w - 1
                QCOMPARE(n.at(3) - n.at(1) + 1, 20); // b = t + h - 1
            }
        }
        // E10 stands at x 1000 and E2 at 200, which shows that a key names the element's index and
        // that the sorting did not shift the entries.
        QVERIFY(area(map, 10).left() > area(map, 2).left());
    }

    // Two fixture symbols on one place, the second flipped; a stored wire across them
    // and a text box over both.
    void drawingOrder()
    {
        const QByteArray circuit = element(0, "inductor.ece", 0, 0) + element(1, "inductor.ece", 0, 0, 0, 2) +
                                   node("a", 0, "p", 1, "p", {{-40, 5}, {40, 5}}) +
                                   textBox(-12, -5, 24, 8, "MM", "FontSize=\"7\"");
        CircuitFile* file = load(circuit);
        QVERIFY(file);
        const QImage image = file->circuitDiagram().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect e = area(file->circuitDiagramMap(), 0);
        QCOMPARE(area(file->circuitDiagramMap(), 1), e);
        // Takes scene coordinates measured from the symbols' common centre. The centre lies 15
        // right of and 10 below the area's corner, so at(-7, 7) reads column 8, row 17 of the
        // symbol.
        auto at = [&](double x, double y) { return image.pixel(e.left() + int(x + 15), e.top() + int(y + 10)); };
        QCOMPARE(at(-7, 7), Green); // the later symbol above the earlier
        // At column 8 the earlier symbol is red, and only the flipped one has green there.
        QCOMPARE(at(10, -1), Green); // its white block shows the earlier one
        QCOMPARE(at(-7, 5), file->circuit()->node(0)->elementNode(0)->nodeColor().rgb()); // the wire above both
        // The rows read are 6 to 11 of the symbol, while the wire runs at row 15, so dark pixels
        // found here can only come from the text.
        QVERIFY(count(image, QRect(e.left() + 9, e.top() + 6, 12, 6), dark) > 0); // the text above all
    }

    // Pairs of text boxes drawn alike or not: sizes that are not applied, and the text
    // form's marks, which are never drawn.
    void textBoxes_data()
    {
        QTest::addColumn<QByteArray>("text1");
        QTest::addColumn<QByteArray>("attributes1");
        QTest::addColumn<QByteArray>("text2");
        QTest::addColumn<QByteArray>("attributes2");
        QTest::addColumn<bool>("same");
        // Taken from the default font when the test runs, because that size differs between
        // platforms and a fixed number would make the rows fail on some of them.
        const QByteArray defaultSize = "FontSize=\"" + QByteArray::number(QFont().pointSize()) + "\"";
        QTest::newRow("no size") << QByteArray("Ab") << QByteArray() << QByteArray("Ab") << defaultSize << true;
        QTest::newRow("size 0") << QByteArray("Ab") << QByteArray("FontSize=\"0\"") << QByteArray("Ab") << defaultSize
                                << true;
        QTest::newRow("size -3") << QByteArray("Ab") << QByteArray("FontSize=\"-3\"") << QByteArray("Ab") << defaultSize
                                 << true;
        QTest::newRow("unreadable size") << QByteArray("Ab") << QByteArray("FontSize=\"big\"") << QByteArray("Ab")
                                         << defaultSize << true;
        // The one row that must differ. Without it the comparisons would also pass if font sizes
        // had no effect at all.
        QTest::newRow("another size") << QByteArray("Ab") << QByteArray("FontSize=\"30\"") << QByteArray("Ab")
                                      << defaultSize << false;
        QTest::newRow("a break") << QByteArray("x{|?|}y") << defaultSize << QByteArray("x\ny") << defaultSize << true;
        QTest::newRow("a symbol") << QByteArray("{|W|}z") << defaultSize << QByteArray("Wz") << defaultSize << true;
    }
    void textBoxes()
    {
        QFETCH(QByteArray, text1);
        QFETCH(QByteArray, attributes1);
        QFETCH(QByteArray, text2);
        QFETCH(QByteArray, attributes2);
        QFETCH(bool, same);
        const QImage a = picture(QByteArray(), textBox(0, 0, 100, 40, text1, attributes1));
        const QImage b = picture(QByteArray(), textBox(0, 0, 100, 40, text2, attributes2));
        // Guards the comparison below: two pictures without any text would be equal as well.
        QVERIFY(count(a, a.rect(), dark) > 0);
        // The box of 100 x 40 grows by 4 on each side to 108 x 48, by the pen to 109 x 49, and by
        // the margins to 149 x 89.
        QCOMPARE(a.size(), QSize(149, 89));
        QCOMPARE(a == b, same);
    }

    void textBoxPlacement()
    {
        // Nested in another part, centred, with neither frame nor fill.
        const QImage image = picture(QByteArray(), "<ProjectPart ID=\"Notes\"><a><b>" +
                                                       textBox(50, 30, 200, 60, "M", "FontSize=\"20\"") +
                                                       "</b></a></ProjectPart>\n");
        // The box widened by 4 and its pen: the scene's (45.5, 25.5) is the drawing's corner.
        QCOMPARE(image.size(), QSize(249, 109));
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (dark(image.pixel(x, y)))
                    ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        // The box's centre (150, 60) maps to 150 - 45.5 + 20 = 124.5 and 60 - 25.5 + 20 = 54.5.
        // The tolerance allows for the glyph's own shape, and is wider vertically because a
        // capital letter does not fill its line evenly.
        QVERIFY2(qAbs(ink.center().x() - 124) <= 3 && qAbs(ink.center().y() - 54) <= 5,
                 qPrintable(QString("ink centred at %1, %2").arg(ink.center().x()).arg(ink.center().y())));
        // Opaque in the drawing only, and white along the box's edges.
        const QRect drawing(20, 20, 209, 69);
        QCOMPARE(count(image, image.rect(), [](QRgb c) { return qAlpha(c) != 0; }), drawing.width() * drawing.height());
        QCOMPARE(count(image, drawing, [](QRgb c) { return qAlpha(c) == 255; }), drawing.width() * drawing.height());
        for (const QRect& edge : {QRect(20, 20, 209, 3), QRect(20, 86, 209, 3), QRect(20, 20, 3, 69), QRect(226, 20, 3, 69)})
            QCOMPARE(count(image, edge, [](QRgb c) { return c != White; }), 0);

        // Text wider than its box runs to the drawing's edge and no further.
        const QImage wide = picture(QByteArray(), textBox(0, 0, 20, 20, QByteArray(30, 'M'), "FontSize=\"20\""));
        const QRect inner = wide.rect().adjusted(20, 20, -20, -20);
        // The opaque pixels fill the picture less its margins exactly, so no text has spilled into
        // the margins. The two checks below show that the text does reach both sides.
        QCOMPARE(count(wide, wide.rect(), [](QRgb c) { return qAlpha(c) != 0; }), inner.width() * inner.height());
        QVERIFY(count(wide, QRect(inner.left(), inner.top(), 1, inner.height()), dark) > 0);
        QVERIFY(count(wide, QRect(inner.right(), inner.top(), 1, inner.height()), dark) > 0);
    }

    // A stored wire moves with its node's position; the outline with it.
    void storedWiresFollowTheirNode()
    {
        const QByteArray elements = element(0, "inductor.ece", 0, 100) + element(1, "inductor.ece", 200, 100);
        const QList<QPointF> shape = {{0, 0}, {60, 0}, {60, 30}};
        CircuitFile* still = load(elements + node("a", 0, "n", 1, "p", shape));
        CircuitFile* moved = load(elements + node("a", 0, "n", 1, "p", shape, "X=\"10\" Y=\"7\""));
        QVERIFY(still && moved);
        QList<int> a = numbers(still->circuitDiagramMap().value("N0"));
        QList<int> b = numbers(moved->circuitDiagramMap().value("N0"));
        QVERIFY(!a.isEmpty());
        QCOMPARE(a.size(), b.size());
        // Moving the wire can change the drawing's bounds and with them the picture's origin.
        // Measuring from the first element, which stands still, cancels that and leaves the node's
        // own shift of 10 and 7.
        const QPoint originA = area(still->circuitDiagramMap(), 0).topLeft();
        const QPoint originB = area(moved->circuitDiagramMap(), 0).topLeft();
        for (int i = 0; i < a.size(); i += 2) {
            QCOMPARE(b.at(i) - originB.x(), a.at(i) - originA.x() + 10);
            QCOMPARE(b.at(i + 1) - originB.y(), a.at(i + 1) - originA.y() + 7);
        }
    }

    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("rounded");
        QTest::newRow("2.5") << 2.5 << 3;
        // Ties go up, towards positive infinity, where rounding away from zero would give -3.
        // Halves therefore round the same way on both sides of the origin, and a symbol's size
        // does not depend on where it stands.
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("2.49") << 2.49 << 2;
        QTest::newRow("-2.51") << -2.51 << -3;
        // Converting such a value straight to int is undefined in C++, so the limits are expected
        // results: INT_MAX for a value too large and INT_MIN for one that is not a number.
        QTest::newRow("beyond int") << 1e300 << INT_MAX;
        QTest::newRow("not a number") << std::nan("") << INT_MIN;
    }
    void rounding()
    {
        QFETCH(double, value);
        QFETCH(int, rounded);
        QCOMPARE(CircuitDiagram::roundHalfUp(value), rounded);
    }

    // Far apart, the drawing is scaled into the largest picture, and its map alike.
    void largeDrawingsAreScaled()
    {
        CircuitFile* file = load(element(0, "inductor.ece", 0, 0) + element(1, "inductor.ece", 20000, 0));
        QVERIFY(file);
        const QImage image = file->circuitDiagram().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.width(), CircuitDiagram::MaxSide);
        QVERIFY(image.height() > 0 && image.height() < 100);
        // The dots reach from -18.5 to 20018.5, which is 20037, and the margins add 40. The scale
        // is about 0.408, so a symbol comes out near 12 x 8 pixels, with one pixel allowed for
        // rounding.
        const double scale = 8192.0 / (20037 + 40);
        for (int i : {0, 1}) {
            const QRect e = area(file->circuitDiagramMap(), i);
            QVERIFY(qAbs(e.width() - 30 * scale) <= 1 && qAbs(e.height() - 20 * scale) <= 1);
            QVERIFY(image.rect().contains(e));
            QVERIFY(count(image, e, [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60; }) > 0);
        }
        QVERIFY(area(file->circuitDiagramMap(), 1).right() > 8150);
    }

    // Far apart both ways, the picture is bounded by its pixels: the drawing and its map
    // are scaled alike, and the load stays short.
    void farApartDrawingsAreBoundedByArea()
    {
        QElapsedTimer timer;
        timer.start();
        CircuitFile* file = load(element(0, "inductor.ece", 0, 0) + element(1, "inductor.ece", 30000, 30000));
        // The time covers writing the project file and loading it, but not the image conversion or
        // the pixel checks below.
        const qint64 ms = timer.elapsed();
        QVERIFY(file);
        const QImage image = file->circuitDiagram().toImage().convertToFormat(QImage::Format_ARGB32);
        qInfo("far-apart project loaded in %lld ms, diagram %dx%d (at most %lld pixels)", ms, image.width(), image.height(),
              CircuitDiagram::MaxPixels);
        QVERIFY2(qint64(image.width()) * image.height() <= CircuitDiagram::MaxPixels,
                 qPrintable(QStringLiteral("%1x%2").arg(image.width()).arg(image.height())));
        // The drawing is 30037 wide and 30020 high, nearly square, so the scaled sides may differ
        // by a pixel at most. The lower limit keeps the picture from being shrunk far more than
        // needed.
        QVERIFY(qAbs(image.width() - image.height()) <= 1 && image.width() > 1500);
        const double scale = image.width() / (30037.0 + 40);
        for (int i : {0, 1}) {
            const QRect e = area(file->circuitDiagramMap(), i);
            QVERIFY(qAbs(e.width() - 30 * scale) <= 1 && qAbs(e.height() - 20 * scale) <= 1);
            QVERIFY(image.rect().contains(e));
            // At a width of 1500 a symbol would be only about 1.5 x 1 pixels, blended with its
            // surroundings. The area is therefore widened by a pixel and the colour limits are
            // looser than in the test above.
            QVERIFY(count(image, e.adjusted(-1, -1, 1, 1), [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 100; }) > 0);
        }
        QVERIFY(area(file->circuitDiagramMap(), 1).bottom() > image.height() - 12);
        QVERIFY2(ms < 20000, "ten times the target of 2 s");
    }

    // The shipped drawings of every demo show in their areas, and every node's routed
    // wire shows between its terminals.
    void theDemos_data()
    {
        QTest::addColumn<QString>("demo");
        for (const QString& demo : QDir(QStringLiteral(TARVEL_SOURCE_DIR "/data/examples")).entryList({"*.trvproj"}))
            QTest::newRow(qPrintable(demo)) << demo;
    }
    void theDemos()
    {
        QFETCH(QString, demo);
        // QFile::copy does not overwrite, so a copy left under this name would make the next line
        // fail.
        QFile::remove(m_projects + "/" + demo);
        QVERIFY(QFile::copy(QStringLiteral(TARVEL_SOURCE_DIR "/data/examples/") + demo, m_projects + "/" + demo));
        CircuitFile* file = CircuitFile::GetCircuitFile(demo);
        QVERIFY(file);
        ICircuit* c = file->circuit();
        const QVariantMap map = file->circuitDiagramMap();
        QCOMPARE(map.size(), c->elementCount() + c->nodeCount());
        QDomDocument doc;
        QFile f(m_projects + "/" + demo);
        QVERIFY(f.open(QIODevice::ReadOnly) && doc.setContent(&f));
        // Drawing a second time from the same circuit and XML must give the same map and pixels.
        // It also supplies sceneToPicture, which is needed below to find the terminals in the
        // picture.
        const CircuitDiagram::Diagram again = CircuitDiagram::draw(c, doc.documentElement());
        QCOMPARE(again.map, map);
        const QImage image = file->circuitDiagram().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(again.picture.toImage().convertToFormat(QImage::Format_ARGB32), image);

        QList<QRect> areas;
        for (int i = 0; i < c->elementCount(); ++i) {
            const QRect e = area(map, i);
            QVERIFY2(e.width() > 0 && e.height() > 0, qPrintable(QString("E%1").arg(i)));
            QVERIFY2(count(image, e, [](QRgb px) { return qAlpha(px) != 0 && px != White; }) > 0,
                     qPrintable(QString("E%1 is blank").arg(i)));
            areas << e;
        }
        for (int k = 0; k < c->nodeCount(); ++k) {
            ICircuitNode* n = c->node(k);
            const QList<int> outline = numbers(map.value(QStringLiteral("N%1").arg(k)));
            QVERIFY2(outline.size() >= 8, qPrintable(n->nodeName()));
            QRect box;
            for (int i = 0; i + 1 < outline.size(); i += 2)
                box |= QRect(outline.at(i), outline.at(i + 1), 1, 1);
            // Each terminal lies in the outline's box, and the wire runs at least half
            // the way from the first terminal to the farthest outside the symbols.
            int reach = 0;
            QPoint first;
            for (int i = 0; i < n->elementNodeCount(); ++i) {
                ICircuitElementNode* t = n->elementNode(i);
                QObject* eo = t->parentElement()->containerObject();
                const QPointF own = t->nodePoint();
                // The terminal's own point turned by 0, 1, 2 and 3 quarter turns, picked by the
                // element's rotation, which must be 0 to 3. For (-15, 0) these are (-15, 0), (0,
                // -15), (15, 0) and (0, 15). The element's position is added afterwards, since the
                // turn is about its own origin.
                const QPointF turned[] = {own, {-own.y(), own.x()}, {-own.x(), -own.y()}, {own.y(), -own.x()}};
                const QPointF scene = turned[t->parentElement()->rotation()] +
                                      QPointF(eo->property("X").toDouble(), eo->property("Y").toDouble());
                const QPoint p = again.sceneToPicture.map(scene).toPoint();
                // The point and the outline are rounded separately, so a terminal may lie one
                // pixel outside the box.
                QVERIFY2(box.adjusted(-1, -1, 1, 1).contains(p), qPrintable(n->nodeName()));
                if (i == 0)
                    first = p;
                reach = qMax(reach, (p - first).manhattanLength());
            }
            const QColor colour = n->elementNode(0)->nodeColor();
            int wire = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    const QRgb px = image.pixel(x, y);
                    bool inSymbol = false;
                    for (const QRect& e : qAsConst(areas))
                        inSymbol = inSymbol || e.contains(x, y);
                    // The channel differences are summed, so slightly blended wire pixels still
                    // count: for a blue wire, (20, 20, 245) differs by 50, while white differs by
                    // 510. Pixels inside a symbol are left out because its drawing or dots may
                    // have the wire's colour.
                    wire += !inSymbol && qAbs(qRed(px) - colour.red()) + qAbs(qGreen(px) - colour.green()) +
                                                 qAbs(qBlue(px) - colour.blue()) < 60;
                }
            // A direct route of 200 pixels between terminals needs at least 100 wire pixels. Half
            // is enough because parts of the wire can run within symbol areas, where they are not
            // counted.
            QVERIFY2(wire >= reach / 2, qPrintable(QString("%1: %2 pixels for %3").arg(n->nodeName()).arg(wire).arg(reach)));
        }
    }
};

ZEFTEST_MAIN(TestServerDiagram)
#include "tst_serverdiagram.moc"
