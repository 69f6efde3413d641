// The post-processor evaluator: its registry, the point file, the result file,
// runs of the staged programs and of scripts, and every box it shows.
#include "CGraphSystemWidget.h"
#include "CEvaluatedCurveDisplayDialog.h"
#include "CGraphDisplayWidget.h"
#include "CPostProcessorCurveEvaluator.h"
#include "EvaluatorFixtures.h"
#include "TarvelCurve.h"

#include <OddFiles.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <qwt_scale_map.h>
#include <QTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <qwt_plot.h>

#include <cmath>

using Columns = QVector<QVector<double>>;
// Makes the status usable as a test data column in result_data(), where addColumn() and QFETCH
// pass it through a QVariant.
Q_DECLARE_METATYPE(PostProcessorResult::Status)

class TestPostProcessor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The staged programs stay in their own folder; the registry and script tests use the pp
    // folder below m_dir instead.
    static QString stagedDir() { return QStringLiteral(TARVEL_STAGE_DIR "/PostProcessors"); }

    // Writes a shell script into the pp folder and returns its path. Scripts that are run through
    // an interpreter can do without the execute permission, so passing false also shows that it is
    // not required for them.
    QString script(const QString& name, const QByteArray& body, bool executable = true)
    {
        const QString path = ZefTest::writeFile(m_dir.path(), "pp/" + name, "#!/bin/sh\n" + body);
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            p |= QFile::ExeOwner;
        // The permissions are set outright after writing, so the result does not depend on the
        // process's default file mode.
        QFile::setPermissions(path, p);
        return path;
    }

    // The evaluators registered from a registry text, as name|command|min|max.
    QStringList registered(const QByteArray& registry)
    {
        // Replaces the registry file, registers into a new widget and lists what arrived there, in
        // the widget's order. For an entry with an interpreter, the command is the interpreter's
        // path, a blank and the script's path.
        ZefTest::writeFile(m_dir.path(), "pp/PostProcessorRegistry.xml", registry);
        CGraphSystemWidget w;
        CPostProcessorCurveEvaluator::RegisterPostProcessors(&w);
        QStringList out;
        for (IGraphCurveEvaluator* e : w.evaluators()) {
            auto* pp = dynamic_cast<CPostProcessorCurveEvaluator*>(e);
            out << QString("%1|%2|%3|%4").arg(pp->name(), pp->executable()).arg(pp->minCurveCount()).arg(pp->maxCurveCount());
        }
        return out;
    }

    // What one run showed, copied while the dialog was open. The three curve lists share an index,
    // and the dialog title stays empty when no dialog came up.
    struct Run
    {
        QStringList boxes;  // "title: text"
        QString dialogTitle;
        QStringList curveTitles;
        QList<QVector<QPointF>> curves;
        QList<QColor> colors;
    };
    // Runs an evaluator on a window and records the outcome. The responder has to exist before
    // process() is called, because it answers the boxes and the dialog that come up during that
    // call.
    static Run run(CPostProcessorCurveEvaluator& e, IGraphWindow& w)
    {
        ZefTest::ScriptedResponder r;
        Run out;
        // The curves are read here because the dialog is open at this point; after process() it
        // may be gone, so plain copies are kept.
        r.onDialog = [&](QDialog* dialog) {
            auto* dlg = qobject_cast<CEvaluatedCurveDisplayDialog*>(dialog);
            out.dialogTitle = dlg->windowTitle();
            // Inside this lambda a failed check leaves the lambda and not the test; the curve
            // lists then stay empty and the test's own comparisons fail as well.
            QVERIFY(dlg->textEdit()->isHidden());
            for (int i = 0; i < dlg->curveCount(); ++i) {
                out.curveTitles << dlg->curve(i)->title().text();
                out.curves << points(dlg->curve(i));
                out.colors << dlg->curve(i)->pen().color();
            }
        };
        e.process(&w);
        // The responder records dialogs and messages together; the messages alone are the boxes
        // that tests compare.
        for (const Zef::PromptRecord& rec : qAsConst(r.shown))
            if (rec.kind == Zef::PromptRecord::Message)
                out.boxes << rec.title + ": " + rec.text;
        return out;
    }

private slots:
    // Runs once before the data functions and sets the stage for the registry rows: an executable
    // tool, two scripts without execute permission, and a program beside the folder with a link to
    // it inside.
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(m_dir.filePath("pp")));
        // Points the post-processor folder at the test's own one, so that no installed registry is
        // read.
        setPPBaseDir(m_dir.filePath("pp"));
        script("tool", "exit 0\n");
        script("script.sh", "exit 0\n", false);
        script("plain", "exit 0\n", false);
        ZefTest::writeFile(m_dir.path(), "outside", "#!/bin/sh\n");
        // The outside program is executable, so where it lies is the one ground left for turning
        // it down.
        QFile::setPermissions(m_dir.filePath("outside"), QFile::ReadOwner | QFile::ExeOwner);
        // The link itself lies inside the folder and its target outside, which separates a check
        // of the name from a check of the real location.
        QVERIFY(QFile::link(m_dir.filePath("outside"), m_dir.filePath("pp/link")));
    }

    void registry_data()
    {
        const QString dir = m_dir.filePath("pp");
        // The shell's location differs between systems, so the expected command is built from a
        // lookup.
        const QString sh = QStandardPaths::findExecutable("sh");
        QTest::addColumn<QByteArray>("registry");
        QTest::addColumn<QStringList>("expected");
        auto reg = [](const QByteArray& body) { return "<PostProcessorRegistry>" + body + "</PostProcessorRegistry>"; };
        // With a name alone, the program has the same name, and the curve counts default to 1 and
        // 10.
        QTest::newRow("name only") << reg("<PostProcessor name=\"tool\"/>") << QStringList{"tool|" + dir + "/tool|1|10"};
        QTest::newRow("program and counts")
            << reg("<PostProcessor name=\"T\" program=\"tool\" minCurveCount=\"2\" maxCurveCount=\"3\"/>")
            << QStringList{"T|" + dir + "/tool|2|3"};
        // A count that is no whole number reads as 0, including "4x", of which no leading digits
        // are used. The defaults 1 and 10 apply when the attribute is absent.
        QTest::newRow("a word as count")
            << reg("<PostProcessor name=\"tool\" minCurveCount=\"two\" maxCurveCount=\"4x\"/>")
            << QStringList{"tool|" + dir + "/tool|0|0"};
        // script.sh lacks the execute permission and is still registered, because the interpreter
        // runs it.
        QTest::newRow("interpreter by absolute path")
            << reg("<PostProcessor name=\"S\" program=\"script.sh\" interpreter=\"sh\"/>")
            << QStringList{"S|" + sh + " " + dir + "/script.sh|1|10"};
        QTest::newRow("interpreter missing")
            << reg("<PostProcessor name=\"S\" program=\"script.sh\" interpreter=\"no-such-interpreter\"/>")
            << QStringList();
        // An interpreter must be given as a bare name: a path is refused even where the shell
        // exists at that place.
        QTest::newRow("interpreter with a folder")
            << reg("<PostProcessor name=\"S\" program=\"script.sh\" interpreter=\"/bin/sh\"/>") << QStringList();
        QTest::newRow("program missing") << reg("<PostProcessor name=\"gone\"/>") << QStringList();
        // The file exists and may be executed, but the name leads out of the post-processor
        // folder.
        QTest::newRow("program outside the folder")
            << reg("<PostProcessor name=\"O\" program=\"../outside\"/>") << QStringList();
        // The entry is judged by the link's target, which lies outside, and not by the link's own
        // place.
        QTest::newRow("link leading outside") << reg("<PostProcessor name=\"L\" program=\"link\"/>") << QStringList();
        // The folder is no program, even though it does lie within its own bounds.
        QTest::newRow("the folder itself") << reg("<PostProcessor name=\"D\" program=\".\"/>") << QStringList();
        // Without an interpreter the file has to be executable itself, unlike script.sh above.
        QTest::newRow("not executable") << reg("<PostProcessor name=\"plain\"/>") << QStringList();
        QTest::newRow("empty name") << reg("<PostProcessor name=\"\" program=\"tool\"/>") << QStringList();
        // An element of another name is skipped even when its attributes would fit. Nothing is
        // sorted or merged, so B appears twice around A.
        QTest::newRow("other elements ignored, order kept, names repeat")
            << reg("<Other name=\"tool\"/><PostProcessor name=\"B\" program=\"tool\"/>"
                   "<PostProcessor name=\"A\" program=\"tool\"/><PostProcessor name=\"B\" program=\"tool\"/>")
            << QStringList{"B|" + dir + "/tool|1|10", "A|" + dir + "/tool|1|10", "B|" + dir + "/tool|1|10"};
        // The entry itself is valid; the root element's name alone makes the whole file count for
        // nothing.
        QTest::newRow("wrong root") << QByteArray("<Registry><PostProcessor name=\"tool\"/></Registry>")
                                    << QStringList();
        // The entry comes before the point where the text breaks off, and still it is not
        // registered: a registry is taken as a whole or not at all.
        QTest::newRow("not well-formed") << QByteArray("<PostProcessorRegistry><PostProcessor name=\"tool\">")
                                         << QStringList();
        QTest::newRow("empty") << QByteArray() << QStringList();
        // Nesting this deep would exhaust the stack of a reader that calls itself for each level;
        // here it must end in an empty list.
        QTest::newRow("100000 levels") << ZefTest::deepXml(100000, "PostProcessorRegistry", "", "PostProcessor")
                                       << QStringList();
    }
    void registry()
    {
        QFETCH(QByteArray, registry);
        QFETCH(QStringList, expected);
        QCOMPARE(registered(registry), expected);
    }

    void missingRegistryRegistersNothing()
    {
        // Earlier tests write a registry into this folder, so it has to be removed to get the
        // missing case.
        QFile::remove(m_dir.filePath("pp/PostProcessorRegistry.xml"));
        ZefTest::ScriptedResponder r;
        CGraphSystemWidget w;
        CPostProcessorCurveEvaluator::RegisterPostProcessors(&w);
        QVERIFY(w.evaluators().isEmpty());
        // A missing registry is an ordinary state: no box tells the user about it.
        QVERIFY(r.shown.isEmpty());
    }

    void registrationTwiceAddsNothingTwice()
    {
        // The same name twice in one file gives two evaluators, as in registry(). What must not
        // add more is a second call for the same widget.
        ZefTest::writeFile(m_dir.path(), "pp/PostProcessorRegistry.xml",
                           "<PostProcessorRegistry><PostProcessor name=\"tool\"/><PostProcessor name=\"tool\"/>"
                           "</PostProcessorRegistry>");
        CGraphSystemWidget w;
        CPostProcessorCurveEvaluator::RegisterPostProcessors(&w);
        const QList<IGraphCurveEvaluator*> first = w.evaluators();
        QCOMPARE(first.size(), 2);
        CPostProcessorCurveEvaluator::RegisterPostProcessors(&w);
        // The lists hold pointers, so equality means the same objects in the same order.
        QCOMPARE(w.evaluators(), first);
        CGraphSystemWidget other;
        CPostProcessorCurveEvaluator::RegisterPostProcessors(&other);
        QCOMPARE(other.evaluators(), first); // the same evaluators, not new ones
    }

    void interpreterLookup()
    {
        QVERIFY(SystemHasInterpreter("sh"));
        QCOMPARE(InterpreterPath("sh"), QStandardPaths::findExecutable("sh"));
        QVERIFY(!SystemHasInterpreter("no-such-interpreter"));
        // Names are looked up as bare names; one with a folder part is refused like an unknown or
        // an empty one.
        QVERIFY(!SystemHasInterpreter("../sh"));
        QVERIFY(!SystemHasInterpreter(""));
    }

    void pointFile_data()
    {
        QTest::addColumn<QList<QVector<double>>>("xy"); // x0, y0, x1, y1, ...
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("leftOut");
        QTest::newRow("two curves")
            << QList<QVector<double>>{{0, 1}, {1, 2}, {0, 1}, {3, 4}}
            << QByteArray("0.000000000 1.000000000 3.000000000\n1.000000000 2.000000000 4.000000000\n") << 0;
        // The second curve's x values, 7 and 8, appear nowhere: its y values are matched to the
        // first curve by index.
        QTest::newRow("only the first curve's x")
            << QList<QVector<double>>{{0, 1}, {5, 6}, {7, 8}, {-2.5, 9}}
            << QByteArray("0.000000000 5.000000000 -2.500000000\n1.000000000 6.000000000 9.000000000\n") << 0;
        // Nine decimals turn 1e-12 into zero, while 1e12 is written in full and without an
        // exponent.
        QTest::newRow("small and large") << QList<QVector<double>>{{1e-12}, {1e12}}
                                         << QByteArray("0.000000000 1000000000000.000000000\n") << 0;
        // Three points against one leave index 0 as the single common one. Points cut off by
        // length are not counted as left out, so the count stays 0.
        QTest::newRow("unequal lengths: common indices")
            << QList<QVector<double>>{{0, 1, 2}, {1, 2, 3}, {0}, {4}} << QByteArray("0.000000000 1.000000000 4.000000000\n")
            << 0;
        QTest::newRow("no points") << QList<QVector<double>>{{}, {}} << QByteArray() << 0;
        // A point where any curve has no value is no line; another curve's own x does not count.
        const double nan = qQNaN();
        // Index 1 lacks the first y, index 2 the first x, and index 3 has an infinite second y, so
        // three points are left out and indices 0 and 4 remain. The second curve's x is nan at
        // index 0 and does no harm.
        QTest::newRow("points without a value")
            << QList<QVector<double>>{{0, 1, nan, 3, 4}, {1, nan, 3, 4, 5}, {nan, 1, 2, 3, 4}, {6, 7, 8, qInf(), 9}}
            << QByteArray("0.000000000 1.000000000 6.000000000\n4.000000000 5.000000000 9.000000000\n") << 3;
        QTest::newRow("no point with a value") << QList<QVector<double>>{{0}, {nan}} << QByteArray() << 1;
    }
    void pointFile()
    {
        QFETCH(QList<QVector<double>>, xy);
        QFETCH(QByteArray, expected);
        QFETCH(int, leftOut);
        FakeGraphWindow w;
        QList<const QwtPlotCurve*> curves;
        // The list alternates x and y, so a step of two takes one curve.
        for (int i = 0; i + 1 < xy.size(); i += 2)
            curves << w.addCurve("c", xy.at(i), xy.at(i + 1));
        // Starts at -1 so that a count of 0 must have been written by the call.
        int counted = -1;
        QCOMPARE(CPostProcessorCurveEvaluator::pointFile(curves, &counted), expected);
        QCOMPARE(counted, leftOut);
    }

    void resultBreaksWhereAPointWasLeftOut_data()
    {
        // kept holds the indices of the points that went to the program, rows is the number of
        // points before any were left out, and results is the number of points that came back.
        QTest::addColumn<QVector<int>>("kept");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("results");
        QTest::addColumn<QString>("shape"); // per row: the result's index, or "-" for a gap
        QTest::newRow("nothing left out") << QVector<int>{0, 1, 2} << 3 << 3 << "012";
        // Index 2 was left out, so a gap goes between the second and the third result.
        QTest::newRow("one left out") << QVector<int>{0, 1, 3, 4} << 5 << 4 << "01-23";
        QTest::newRow("a lone point between gaps") << QVector<int>{0, 2, 4} << 5 << 3 << "0-1-2";
        // Five results for two kept points cannot be matched one to one, so the result comes back
        // unchanged.
        QTest::newRow("a result of another length stays") << QVector<int>{0, 2} << 3 << 5 << "01234";
    }
    void resultBreaksWhereAPointWasLeftOut()
    {
        QFETCH(QVector<int>, kept);
        QFETCH(int, rows);
        QFETCH(int, results);
        QFETCH(QString, shape);
        QVector<QPointF> result;
        // x carries the result's own index, so the text built below shows which result landed
        // where.
        for (int j = 0; j < results; ++j)
            result.append(QPointF(j, 10 * j));
        const QVector<QPointF> out = CPostProcessorCurveEvaluator::withGaps(result, kept, rows);
        QString seen;
        // A gap is a point whose y is not finite. One digit per point is enough, as no row has
        // more than five results.
        for (const QPointF& p : out)
            seen += std::isfinite(p.y()) ? QString::number(int(p.x())) : QStringLiteral("-");
        QCOMPARE(seen, shape);
    }

    void lonePointOfACurveIsDrawn()
    {
        // a point with a value between two without: a run of its own, drawn as a dot
        const double nan = qQNaN();
        TarvelCurve curve(QList<int>(), nullptr);
        curve.setSamples(QVector<QPointF>{{0, 0}, {1, nan}, {2, 5}, {3, nan}, {4, 0}});
        curve.setPen(QPen(Qt::blue, 2));
        // The two points without a value split the five samples into the runs 0, 2 and 4, of one
        // point each.
        QCOMPARE(curve.runs().size(), 3);
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QwtScaleMap x, y;
        x.setScaleInterval(0, 4);
        x.setPaintInterval(0, 100);
        y.setScaleInterval(0, 10);
        // The paint interval is reversed because image rows count downwards, while y values grow
        // upwards.
        y.setPaintInterval(100, 0);
        {
            // The inner block ends the painter before the pixels are read from the image.
            QPainter painter(&image);
            painter.setPen(curve.pen());
            curve.draw(&painter, x, y, QRectF(image.rect()));
        }
        int blue = 0;
        // The point (2, 5) falls on pixel (50, 50), as 2 of 4 and 5 of 10 are both the middle. The
        // other two points lie in the lower corners, far outside this square, so a coloured pixel
        // here comes from the lone point.
        for (int i = 40; i <= 60; ++i)
            for (int j = 40; j <= 60; ++j)
                blue += image.pixelColor(i, j) != Qt::white;
        QVERIFY2(blue > 0, "the lone point at (2, 5) is not drawn");
    }

    void result_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<PostProcessorResult::Status>("status");
        QTest::addColumn<Columns>("columns");
        using R = PostProcessorResult::Status;
        // A line with no characters at all is dropped, and the data goes on behind it.
        QTest::newRow("empty line dropped") << QByteArray("0 1\n\n1 2\n") << R::Ok << Columns{{0, 1}, {1, 2}};
        // The carriage return makes the middle line a blank one and not an empty one, and a blank
        // line with data behind it is an error.
        QTest::newRow("CRLF is a blank line before data") << QByteArray("0 1\r\n\r\n1 2\r\n") << R::EmptyLines << Columns();
        QTest::newRow("blank then data") << QByteArray("0 1\n \n1 2\n") << R::EmptyLines << Columns();
        // Blank lines after the last data line are allowed and add nothing.
        QTest::newRow("trailing blanks add no points") << QByteArray("0 1\n1 2\n \n\t\n") << R::Ok
                                                       << Columns{{0, 1}, {1, 2}};
        // The result is ordered by column and not by line: {0, 1} is the first field of both
        // lines.
        QTest::newRow("three columns") << QByteArray("0 1 2\n1 3 4\n") << R::Ok << Columns{{0, 1}, {1, 3}, {2, 4}};
        QTest::newRow("program output") << QByteArray("0.00000e+00  1.99950e+03\n") << R::Ok
                                        << Columns{{0}, {1999.5}};
        // The first line sets the number of columns; further fields are ignored in later lines and
        // absent ones read as 0.
        QTest::newRow("more fields later ignored") << QByteArray("0 1\n1 2 3\n") << R::Ok << Columns{{0, 1}, {1, 2}};
        QTest::newRow("fewer fields later give 0") << QByteArray("0 1 2\n1 3\n") << R::Ok
                                                   << Columns{{0, 1}, {1, 3}, {2, 0}};
        // x and at least one y are needed, so a single field per line is invalid.
        QTest::newRow("one column") << QByteArray("5\n") << R::InvalidOutput << Columns();
        // Fields are parted by blanks, so the tab leaves this line with one field.
        QTest::newRow("tab is no separator") << QByteArray("0\t1\n") << R::InvalidOutput << Columns();
        // A field that is not a number as a whole reads as 0; 1,5 does not become 1.
        QTest::newRow("letters read as 0") << QByteArray("0 1\n1 abc\n2 1,5\n") << R::Ok << Columns{{0, 1, 2}, {1, 0, 0}};
        QTest::newRow("nothing") << QByteArray() << R::NoOutput << Columns();
        QTest::newRow("line feeds only") << QByteArray("\n\n") << R::NoOutput << Columns();
        // The length is given so that the text goes on past the zero byte; without it, QByteArray
        // would stop there by itself. The 17 bytes include the literal's own closing zero.
        QTest::newRow("cut at a zero byte") << QByteArray("0 1\n1 2\0garbage\n", 17) << R::Ok
                                            << Columns{{0, 1}, {1, 2}};
    }
    void result()
    {
        QFETCH(QByteArray, text);
        QFETCH(PostProcessorResult::Status, status);
        QFETCH(Columns, columns);
        Columns got;
        QCOMPARE(PostProcessorResult::parse(text, &got), status);
        // For every status other than Ok the rows expect no columns.
        QCOMPARE(got, columns);
    }

    void resultReadsNonFiniteFields()
    {
        // What a C library prints for results without a value reads as that value.
        Columns got;
        QCOMPARE(PostProcessorResult::parse("1.00000e+00  -nan\n2 nan\n3 inf\n4 -inf\n5 +inf\n6 NaN\n", &got),
                 PostProcessorResult::Ok);
        QCOMPARE(got.size(), 2);
        // The x column is finite and can be compared as a whole. In the y column nan does not
        // equal itself, so those fields are tested one by one, at indices 0, 1 and 5.
        QCOMPARE(got[0], (QVector<double>{1, 2, 3, 4, 5, 6}));
        QVERIFY(std::isnan(got[1][0]) && std::isnan(got[1][1]) && std::isnan(got[1][5]));
        QCOMPARE(got[1][2], qInf());
        QCOMPARE(got[1][3], -qInf());
        QCOMPARE(got[1][4], qInf());
    }

    void resultWithoutValueDrawsTheRest()
    {
        // The curve breaks at the point without a value; the others set the scales.
        const QString path = script("nan.sh", "printf '0 1\\n1 -nan\\n2 3\\n3 4\\n' > pp_output.dat\n", false);
        CPostProcessorCurveEvaluator e("N", path, 1, 10, InterpreterPath("sh"));
        FakeGraphWindow w;
        w.addCurve("a", {0, 1}, {5, 7});
        // Used directly instead of run(), because the runs and the scales have to be read from the
        // dialog's own curve and plot.
        ZefTest::ScriptedResponder r;
        QRectF base;
        QList<QPair<int, int>> runs;
        r.onDialog = [&](QDialog* dialog) {
            auto* dlg = qobject_cast<CEvaluatedCurveDisplayDialog*>(dialog);
            QVERIFY(dlg && dlg->curveCount() == 1);
            auto* c = dynamic_cast<TarvelCurve*>(dlg->curve(0));
            QVERIFY(c);
            runs = c->runs();
            dlg->show();
            // The scales are read after show() and while the dialog is still open.
            const QwtScaleDiv x = dlg->plot()->axisScaleDiv(QwtPlot::xBottom);
            const QwtScaleDiv y = dlg->plot()->axisScaleDiv(QwtPlot::yLeft);
            base = QRectF(QPointF(x.lowerBound(), y.lowerBound()), QPointF(x.upperBound(), y.upperBound()));
        };
        e.process(&w);
        // Any message box would be a failure: a result with a gap is shown without a complaint.
        for (const Zef::PromptRecord& rec : qAsConst(r.shown))
            QCOMPARE(rec.kind, Zef::PromptRecord::Dialog);
        // A run is a pair of first and last index. Index 1 has no value, which leaves 0 to 0 and 2
        // to 3.
        QCOMPARE(runs, (QList<QPair<int, int>>{{0, 0}, {2, 3}}));
        // The remaining points are (0, 1), (2, 3) and (3, 4), so x spans 0 to 3 and y spans 1 to
        // 4, without a margin.
        QCOMPARE(base, QRectF(QPointF(0, 1), QPointF(3, 4)));
    }

    void resultBreaksAtThePointsLeftOut()
    {
        // the program gets the points with a value; its result breaks where the others were
        const QString path = script("copy.sh", "cp pp_input.dat pp_output.dat\n", false);
        CPostProcessorCurveEvaluator e("C", path, 1, 10, InterpreterPath("sh"));
        FakeGraphWindow w;
        // Indices 1 and 3 have no value, so the program gets four lines, for 0, 2, 4 and 5.
        w.addCurve("a", {0, 1, 2, 3, 4, 5}, {1, qQNaN(), 3, qQNaN(), 5, 6});
        ZefTest::ScriptedResponder r;
        QList<QPair<int, int>> runs;
        r.onDialog = [&](QDialog* dialog) {
            auto* dlg = qobject_cast<CEvaluatedCurveDisplayDialog*>(dialog);
            QVERIFY(dlg && dlg->curveCount() == 1);
            auto* c = dynamic_cast<TarvelCurve*>(dlg->curve(0));
            QVERIFY(c);
            runs = c->runs();
        };
        e.process(&w);
        // Gaps are put back at 1 and 3, which leaves the runs 0 to 0, 2 to 2 and 4 to 5, counted
        // in the original points.
        QCOMPARE(runs, (QList<QPair<int, int>>{{0, 0}, {2, 2}, {4, 5}}));
    }

    void stagedPrograms_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("curves");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QVector<double>>("result"); // y of c1 at x = 0, 1, 2
        const QString error = "PostProcessor Execution Error: ";
        // The curves start with 1, 10, 19 and 28 at x = 0 and double and treble from there. So the
        // difference is 1 - 10 = -9, the sum of two is 11, and the sum of four is 58.
        QTest::newRow("pp_diff12") << "pp_diff12" << 2 << QStringList() << QVector<double>{-9, -18, -27};
        QTest::newRow("pp_sum2") << "pp_sum2" << 2 << QStringList() << QVector<double>{11, 22, 33};
        QTest::newRow("pp_power2") << "pp_power2" << 1 << QStringList() << QVector<double>{1, 4, 9};
        QTest::newRow("pp_sum4") << "pp_sum4" << 4 << QStringList() << QVector<double>{58, 116, 174};
        // The program gives up at the zero divisor, and then no curve is shown, not even for the
        // points before it.
        QTest::newRow("halt: divisor 0") << "pp_ratio12" << 2 << QStringList{error + "pp_ratio12 could not post-process the current set of values"} << QVector<double>();
        QTest::newRow("too few curves") << "pp_diff12" << 1 << QStringList{"Curve count mismatch: Atleast 2 curves must be present in the graph"} << QVector<double>();
        QTest::newRow("too many curves") << "pp_diff12" << 3 << QStringList{"Curve count mismatch: Atmost 2 curves can be present in the graph"} << QVector<double>();
        QTest::newRow("no curves") << "pp_diff12" << 0 << QStringList{"No curves found: No curves found in the selected graph. Please select a graph\nwith just one curve in it."} << QVector<double>();
    }
    void stagedPrograms()
    {
        QFETCH(QString, program);
        QFETCH(int, curves);
        QFETCH(QStringList, boxes);
        QFETCH(QVector<double>, result);
        // The evaluator gets the same number as minimum and maximum, so one curve more or fewer is
        // refused.
        const int min = program == "pp_sum4" ? 4 : program == "pp_power2" ? 1 : 2;
        CPostProcessorCurveEvaluator e(program, stagedDir() + "/" + program, min, min);
        FakeGraphWindow w;
        for (int k = 0; k < curves; ++k) {
            // Curve k: y = (1 + 9k) * (x + 1); pp_ratio12's divisor is 0 at x = 1.
            QVector<double> y{1.0 + 9 * k, 2.0 + 18 * k, 3.0 + 27 * k};
            if (program == "pp_ratio12" && k == 1)
                y[1] = 0;
            w.addCurve(QString("v%1").arg(k), {0, 1, 2}, y);
        }
        const QString cwd = QDir::currentPath();
        const Run r = run(e, w);
        // The run needs a working folder of its own, and the test's current folder must not change
        // for it.
        QCOMPARE(QDir::currentPath(), cwd);
        QCOMPARE(r.boxes, boxes);
        if (result.isEmpty()) {
            // When a box reported a problem, no dialog may follow.
            QVERIFY(r.dialogTitle.isEmpty());
            return;
        }
        QCOMPARE(r.dialogTitle, program);
        QCOMPARE(r.curveTitles, QStringList{"c1"});
        // The x values come back through the program's output and must match those of the input
        // curves.
        QCOMPARE(r.curves[0], QVector<QPointF>({{0, result[0]}, {1, result[1]}, {2, result[2]}}));
        QCOMPARE(r.colors[0], CGraphDisplayWidget::ColorTable().at(0));
        // Nothing is left in the post-processor folder.
        QVERIFY(!QFile::exists(stagedDir() + "/pp_input.dat"));
        QVERIFY(!QFile::exists(stagedDir() + "/pp_output.dat"));
    }

    void scripts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("curveTitles");
        const QString error = "PostProcessor Execution Error: ";
        QTest::newRow("no result file") << QByteArray("exit 0\n") << QStringList{error + "S did not generate any output"} << QStringList();
        QTest::newRow("empty result") << QByteArray(": > pp_output.dat\n") << QStringList{error + "S did not generate any output"} << QStringList();
        QTest::newRow("one column") << QByteArray("echo 1 > pp_output.dat\n") << QStringList{error + "S generated invalid output"} << QStringList();
        QTest::newRow("empty lines") << QByteArray("printf '0 1\\n \\n1 2\\n' > pp_output.dat\n") << QStringList{error + "Cannot process output files with empty lines"} << QStringList();
        // A failing exit status outweighs a result file that could be read.
        QTest::newRow("status 1 with a result") << QByteArray("echo 0 1 > pp_output.dat\nexit 1\n") << QStringList{error + "S could not post-process the current set of values"} << QStringList();
        // The script ends itself by a signal after writing a result; this is reported like a
        // failing status.
        QTest::newRow("crash") << QByteArray("echo 0 1 > pp_output.dat\nkill -SEGV $$\n") << QStringList{error + "S could not post-process the current set of values"} << QStringList();
        // exec lets sleep take the place of the shell, so this row has one process to stop. The
        // 0.3 seconds in the text are the 300 ms set in scripts().
        QTest::newRow("time-out") << QByteArray("echo 0 1 > pp_output.dat\nexec sleep 20\n") << QStringList{error + "S did not finish within 0.3 seconds and was stopped"} << QStringList();
        // its children, one in a session of its own, end with it
        QTest::newRow("time-out with children")
            << QByteArray("echo 0 1 > pp_output.dat\nsleep 20 & echo $! >> \"$LEFT_PIDS\"\n"
                          "setsid sh -c 'echo $$ >> \"$LEFT_PIDS\"; exec sleep 20' &\n"
                          "while [ $(wc -l < \"$LEFT_PIDS\") -lt 2 ]; do sleep 0.01; done\nexec sleep 20\n")
            << QStringList{error + "S did not finish within 0.3 seconds and was stopped"} << QStringList();
        // At x = 0 and 1 the input has 5 and 7 for a, 1 and 2 for b. c1 is the difference, 4 and
        // 5, and c2 repeats b.
        QTest::newRow("reads the point file in its folder")
            << QByteArray("awk '{print $1, $2 - $3, $3}' pp_input.dat > pp_output.dat\n") << QStringList()
            << QStringList{"c1", "c2"};
    }
    void scripts()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, curveTitles);
        const QString marker = m_dir.filePath("workdir.txt");
        // Files left by the previous row are removed, so that what is read later was written by
        // this row's script.
        QFile::remove(marker);
        const QString left = m_dir.filePath("left.pids");
        QFile::remove(left);
        // The script inherits the variable from this process.
        qputenv("LEFT_PIDS", QFile::encodeName(left));
        // The script first writes its working folder to the marker file, before the part that may
        // fail or hang.
        const QString path = script("run.sh", "pwd > '" + marker.toUtf8() + "'\n" + body, false);
        CPostProcessorCurveEvaluator e("S", path, 1, 10, InterpreterPath("sh"));
        CPostProcessorCurveEvaluator::setRunTimeout(300);
        FakeGraphWindow w;
        w.addCurve("a", {0, 1}, {5, 7});
        w.addCurve("b", {0, 1}, {1, 2});
        QElapsedTimer clock;
        clock.start();
        const Run r = run(e, w);
        // The time-out is static and holds for other evaluators too. It is put back before the
        // first check, because a failing check leaves the function at once.
        CPostProcessorCurveEvaluator::setRunTimeout(30000);
        // The sleeping scripts would take 20 seconds, so a shorter time shows that they were
        // stopped and not waited for.
        QVERIFY(clock.elapsed() < 10000);
        QCOMPARE(r.boxes, boxes);
        QCOMPARE(r.curveTitles, curveTitles);
        const QList<qint64> children = ZefTest::processIdsIn(left);
        // Stopped processes may take a moment to disappear, so the check is repeated for up to 2
        // seconds.
        QVERIFY(QTest::qWaitFor([&] { return ZefTest::livingProcesses(children).isEmpty(); }, 2000));
        if (!curveTitles.isEmpty())
            QCOMPARE(r.curves[0], QVector<QPointF>({{0, 4}, {1, 5}}));
        // The program ran in a private folder, which is gone.
        QFile m(marker);
        QVERIFY(m.open(QIODevice::ReadOnly));
        // pwd ends its output with a line feed, which has to go before the path is used.
        const QString workDir = QString::fromLocal8Bit(m.readAll()).trimmed();
        QVERIFY(!workDir.isEmpty());
        // The folder must differ from the one the script lies in, and it must be gone after the
        // run along with its point and result files.
        QVERIFY(workDir != m_dir.filePath("pp"));
        QVERIFY(!QFileInfo::exists(workDir));
        QVERIFY(!QFile::exists(m_dir.filePath("pp/pp_input.dat")));
    }

    void curveChecksAndColours()
    {
        // Columns beyond the colour table cycle through it.
        const QString path = script("wide.sh",
                                    "awk '{printf \"%s\", $1; for (k = 1; k <= 16; ++k) printf \" %d\", k; print \"\"}' "
                                    "pp_input.dat > pp_output.dat\n", false);
        CPostProcessorCurveEvaluator e("W", path, 1, 10, InterpreterPath("sh"));
        FakeGraphWindow w;
        w.addCurve("a", {0, 1, 2}, {1, 2, 3});
        // Two points against three: the box names the common length of 2, and the run goes on with
        // it instead of stopping.
        w.addCurve("b", {0, 1}, {1, 2});
        Run r = run(e, w);
        QCOMPARE(r.boxes, QStringList{"Curves of unequal length: The curves have different numbers of points: W "
                                      "processes the first 2 points of each."});
        QCOMPARE(r.curveTitles.size(), 16);
        QCOMPARE(r.curveTitles.last(), QString("c16"));
        QCOMPARE(r.curves[0].size(), 2);
        const QList<QColor>& table = CGraphDisplayWidget::ColorTable();
        // The colour index starts again at 0 once the table is used up, whatever the table's
        // length is.
        for (int k = 0; k < 16; ++k)
            QCOMPARE(r.colors[k], table.at(k % table.size()));

        FakeGraphWindow empty;
        // A curve without points ends the run with a box that names the curve, and no dialog comes
        // up.
        empty.addCurve("e", {}, {});
        r = run(e, empty);
        QCOMPARE(r.boxes, QStringList{"No points found: The curve e has no points."});
        QVERIFY(r.dialogTitle.isEmpty());
    }

    // No temporary folder can be made, or the point file is cut by a full disk.
    void unwritablePointFile_data()
    {
        QTest::addColumn<bool>("sizeLimit");
        QTest::newRow("no temporary folder") << false;
        QTest::newRow("size limit") << true;
    }
    void unwritablePointFile()
    {
        QFETCH(bool, sizeLimit);
        // The old value is kept, because the variable belongs to the whole process and later tests
        // need temporary folders as well.
        const QString tmp = qEnvironmentVariable("TMPDIR");
        if (!sizeLimit)
            qputenv("TMPDIR", "/proc"); // no folder can be made there, not even by root
        CPostProcessorCurveEvaluator e("S", stagedDir() + "/pp_power2", 1, 1);
        FakeGraphWindow w;
        w.addCurve("a", {0, 1, 2, 3}, {1, 2, 3, 4});
        // A limit on file size holds for a whole process, so that case runs in a child and the
        // test process keeps writing freely. The boxes are joined into one text, which is what
        // comes back from the child.
        const QString boxes = sizeLimit ? ZefTest::inChild([&] { return run(e, w).boxes.join('|'); }, 16)
                                        : run(e, w).boxes.join('|');
        // Restored before the comparison, which may leave the function. If the variable was not
        // set before, it is removed rather than set to an empty text.
        if (tmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp.toLocal8Bit());
        // Both causes end in the same box, so the user is told that the point file failed and not
        // which step of it did.
        QCOMPARE(boxes, QString("PostProcessor Execution Error: S could not write the point file"));
    }
};

ZEFTEST_MAIN(TestPostProcessor)
#include "tst_postprocessor.moc"
