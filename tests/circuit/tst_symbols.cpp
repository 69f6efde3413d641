// The shipped symbol files: every element of the shipped library is made through
// the factory from them, its terminals match its description, the files are what
// the generator makes from the drawings, and a sheet of all symbols is drawn.
//
// TARVEL_SYMBOL_SHEET=<file.png> names the picture of the sheet (default: beside
// the test program); tools/symbolgen/symbol-sheet.sh takes it under Xvfb.
#include "CCircuitElementSymbol.h"
#include "FactoryFixture.h"

#include <IElementDesc.h>

#include <QDirIterator>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QWidget>
#include <QWindow>

namespace
{
const QString SourceDir = QStringLiteral(TARVEL_SOURCE_DIR);
const int Grid = 10;

// The remainder keeps the sign of v, so -20 gives -0 and passes while 15 leaves 5 and fails. A
// value a hair below 10 leaves nearly 10, not nearly 0, and counts as off the grid.
bool onGrid(qreal v) { return qFuzzyIsNull(std::fmod(v, qreal(Grid))); }

// Every symbol in a cell: drawing at twice its size, terminals as coloured dots, name below.
class SymbolSheet : public QWidget
{
public:
    struct Entry
    {
        QString name;
        // Borrowed, and used again on every paint, so the renderer must live as long as the sheet
        // can be painted.
        QSvgRenderer* renderer;
        QList<QPair<QPointF, QColor>> terminals;
    };
    static constexpr int Cell = 160;
    static constexpr int Columns = 10;
    // Applies to the drawing and the terminal dots together: 60 units of drawing take 90 of the
    // 160 pixels of a cell.
    static constexpr qreal Scale = 1.5;

    explicit SymbolSheet(const QList<Entry>& entries) : m_entries(entries)
    {
        // Rounds up so that a partly filled last row gets its full height: 51 entries give (51 +
        // 9) / 10 = 6 rows.
        const int rows = (entries.count() + Columns - 1) / Columns;
        setFixedSize(Columns * Cell, rows * Cell);
        // The white ground matters to the test as well as to the eye: dark pixels are counted
        // later, and a dark desktop palette would make an empty cell pass.
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < m_entries.count(); ++i) {
            const Entry& e = m_entries.at(i);
            // Cells fill row by row: entry 23 is in column 3 of row 2, with its corner at (480,
            // 320).
            const QRectF cell((i % Columns) * Cell, (i / Columns) * Cell, Cell, Cell);
            painter.setPen(QColor(225, 225, 225));
            // One pixel is taken off because the outline is drawn on the right and bottom edges
            // themselves. Its light grey stays above the limit for a dark pixel.
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            const QPointF origin = cell.center() - QPointF(0, 10);
            const QRectF box = e.renderer->viewBoxF();
            painter.save();
            // From here the painter works in the symbol's own coordinates, with their origin 10
            // pixels above the middle of the cell to leave room for the name.
            painter.translate(origin);
            painter.scale(Scale, Scale);
            // Rendering the view box into a rectangle equal to itself keeps one drawing unit at
            // one painter unit, so the dots at nodePoint() fall on the drawn terminals.
            e.renderer->render(&painter, box);
            for (const auto& t : e.terminals) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(t.second);
                painter.drawEllipse(t.first, 2.2, 2.2);
            }
            // Takes back the shift and the scale; the name below is placed in plain widget pixels.
            painter.restore();
            painter.setPen(Qt::black);
            QFont font = painter.font();
            font.setPixelSize(11);
            painter.setFont(font);
            painter.drawText(cell.adjusted(2, 0, -2, -6), Qt::AlignHCenter | Qt::AlignBottom, e.name);
        }
    }

private:
    QList<Entry> m_entries;
};
} // namespace

// The slots share one dictionary and one solver, filled by initTestCase() before the others run.
// Each test creates its own elements through the solver and gives them back with deleteElement().
class TestSymbols : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The solver holds a raw pointer to this and to m_xml. Both are declared before it, so they
    // are destroyed after it.
    std::unique_ptr<CElementDescDictComponent> m_dict;
    CXmlUtils m_xml;
    std::unique_ptr<CCircuitSolver> m_solver;
    QStringList m_names;

private slots:
    void initTestCase()
    {
        CCircuitSolverComponent::CreateInstance();
        m_dict.reset(new CElementDescDictComponent);
        QDirIterator libs(SourceDir + "/data/elements", {QStringLiteral("*.lib")}, QDir::Files);
        while (libs.hasNext())
            m_dict->captureSnapshot(libs.next());
        // The names are read once all libraries are captured, and they drive the per-element rows,
        // the file check and the sheet.
        for (int i = 0; i < m_dict->snapshotCount(); ++i)
            m_names.append(m_dict->snapshot(i).name);
        // A wrong source path would give no names, and the per-element test would have no row to
        // fail. Failing here keeps the other tests from running at all.
        QVERIFY(m_names.count() > 50);
        m_solver.reset(new CCircuitSolver);
        m_solver->setElementDescDict(m_dict.get());
        m_solver->setXmlUtils(&m_xml);
        m_solver->setSymbolFilesPath(SourceDir + "/data/symbols");
    }

    void cleanupTestCase() { m_solver.reset(); }

    void everyShippedElement_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& n : qAsConst(m_names))
            QTest::newRow(qPrintable(n)) << n;
    }
    void everyShippedElement()
    {
        QFETCH(QString, name);
        // Has to exist before createElement(), so that warnings given during the creation are
        // recorded.
        FactoryFixture::WarningLog log;
        ICircuitElement* e = m_solver->createElement(name);
        QVERIFY(e);
        QVERIFY(log.factoryWarnings().isEmpty());
        QSvgRenderer* renderer = e->symbol()->svgRenderer();
        QVERIFY(renderer && renderer->isValid());
        const QRectF box = renderer->viewBoxF();
        QVERIFY(!box.isEmpty());
        QCOMPARE(e->symbol()->hotspot(), box.center()); // a flip keeps the drawing in place

        IElementDescNodeInfo* info = nullptr;
        QVERIFY(e->elementDesc()->queryInterface(QStringLiteral("IElementDescNodeInfo"),
                                                 reinterpret_cast<void**>(&info)));
        const QStringList terminals = e->elementNodeNames();
        // A symbol may have more terminals than the description requires, but not fewer.
        for (const QString& required : info->requiredNodeNames())
            QVERIFY2(terminals.contains(required), qPrintable(required));
        // The set drops repeated names, so terminals a, b, a would compare 2 with 3 and fail.
        QCOMPARE(QSet<QString>(terminals.begin(), terminals.end()).count(), terminals.count());
        if (name.startsWith(QLatin1String("connector_"))) // a junction
            QCOMPARE(terminals.count(), 1);
        for (const QString& t : terminals) {
            ICircuitElementNode* node = e->elementNode(t);
            QVERIFY2(node->nodeType() != QLatin1String("a"), qPrintable(t)); // a node the description knows
            QCOMPARE(node->nodeType(), info->nodeType(t));
            QCOMPARE(node->nodeColor(), info->nodeColor(t));
            const QPointF p = node->nodePoint();
            QVERIFY2(onGrid(p.x()) && onGrid(p.y()), qPrintable(t));
            // The small margin lets a terminal on the very edge pass when rounding puts it just
            // outside, such as x = 30 against an edge at 29.999.
            QVERIFY2(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(p), qPrintable(t));
        }

        // Asks for a symbol from the description alone, without an element. It belongs to the
        // caller, and is destroyed while the element that supplied the description still exists.
        ICircuitElementSymbol* s = m_solver->symbol(e->elementDesc());
        QVERIFY(s && s->svgRenderer());
        s->destroySelf();
        m_solver->deleteElement(e);
    }

    void everySymbolFileHasAnElement()
    {
        QDirIterator files(SourceDir + "/data/symbols", {QStringLiteral("*_symbol.xml")}, QDir::Files);
        int count = 0;
        while (files.hasNext()) {
            // Cuts the 11 characters of the suffix, so "x_symbol.xml" is looked up as "x".
            const QString base = QFileInfo(files.next()).fileName().chopped(int(strlen("_symbol.xml")));
            QVERIFY2(m_names.contains(base), qPrintable(base));
            ++count;
        }
        // Each file has matched a name by now, so equal counts also mean that no element is left
        // without a file, as long as the names are unique.
        QCOMPARE(count, m_names.count());
    }

    void generatedFilesAreUpToDate()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 not installed");
        QProcess p;
        p.start(python, {SourceDir + "/tools/symbolgen/symbolgen.py", QStringLiteral("--check")});
        // False after 20 seconds and also when the process could not be started; the exit code is
        // looked at only after a finished run.
        QVERIFY(p.waitForFinished(20000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

    void symbolSheet()
    {
        QList<SymbolSheet::Entry> entries;
        // Keeps the elements until the picture is taken, since the entries hold only pointers to
        // their renderers.
        QList<ICircuitElement*> made;
        QStringList sorted = m_names;
        // Orders by the part after the last dot, then by the whole name: "b.cap" comes before
        // "a.res", and "a.cap" before "b.cap". The second step gives equal endings a fixed order.
        std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
            const QString ta = a.section('.', -1), tb = b.section('.', -1);
            return ta == tb ? a < b : ta < tb;
        });
        for (const QString& n : qAsConst(sorted)) {
            ICircuitElement* e = m_solver->createElement(n);
            QVERIFY(e);
            made.append(e);
            SymbolSheet::Entry entry{n, e->symbol()->svgRenderer(), {}};
            for (const QString& t : e->elementNodeNames())
                entry.terminals.append({e->elementNode(t)->nodePoint(), e->elementNode(t)->nodeColor()});
            entries.append(entry);
        }
        SymbolSheet sheet(entries);
        sheet.show();
        // Before the window is exposed nothing has been painted, and a grab of the screen would
        // show whatever was there.
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QPixmap shot;
        // On X11 the picture is read back from the screen; on other platforms the widget paints
        // itself into a pixmap.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            shot = sheet.windowHandle()->screen()->grabWindow(sheet.winId());
        else
            shot = sheet.grab();
        // The loops below use widget coordinates as pixel positions, which holds only when the
        // picture has the sheet's size. A display scale of 2 would fail here.
        QCOMPARE(shot.size(), sheet.size());

        // every cell shows a drawing
        const QImage image = shot.toImage();
        for (int i = 0; i < entries.count(); ++i) {
            // Leaves out the bottom 25 pixels, where the black name alone would pass for a
            // drawing. The loops also stay 2 pixels inside to miss the frame.
            const QRect cell((i % SymbolSheet::Columns) * SymbolSheet::Cell, (i / SymbolSheet::Columns) * SymbolSheet::Cell,
                             SymbolSheet::Cell, SymbolSheet::Cell - 25);
            int dark = 0;
            for (int y = cell.top() + 2; y < cell.bottom() - 2; y += 1)
                for (int x = cell.left() + 2; x < cell.right() - 2; x += 1)
                    if (qGray(image.pixel(x, y)) < 128)
                        ++dark;
            QVERIFY2(dark > 20, qPrintable(entries.at(i).name));
        }
        QString out = qEnvironmentVariable("TARVEL_SYMBOL_SHEET");
        if (out.isEmpty())
            out = QCoreApplication::applicationDirPath() + "/symbol-sheet.png";
        QVERIFY(shot.save(out));
        qInfo("symbol sheet: %s", qPrintable(out));
        // No event loop runs between this and the end of the sheet, so it is not painted again
        // with the renderers of deleted elements.
        for (ICircuitElement* e : made)
            m_solver->deleteElement(e);
    }
};

QTEST_MAIN(TestSymbols)
#include "tst_symbols.moc"
