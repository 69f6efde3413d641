// The output explorer: the scan of a circuit file's output blocks, the choice of
// X and Y columns and their a and b values.
#include "CSimulationOutputExplorerWidget.h"
#include "GraphFixtures.h"
#include "OutputBlocks.h"
#include "QScienceSpinBox.h"

#include <QDialog>
#include <QImage>
#include <QRegularExpression>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace GraphFixtures;

// "file:col,col" per listed output file.
static QStringList summary(const QList<OutputFileEntry>& files)
{
    // An entry for out.dat with time, va and vb becomes "out.dat:time,va,vb"; one without columns
    // keeps its colon, as in "e.dat:".
    QStringList out;
    for (const OutputFileEntry& f : files)
        out << f.fileName + ":" + f.columns.join(",");
    return out;
}

// The scan tests pass text straight to scanOutputBlocks(), while the others drive the widget as a
// user would. loadGraph() fills the file tree, making a tree item current fills the X and Y lists,
// and the choice made there is read back with selectedColumns(), selectedColumnNames() and
// fetchGraphParams(). The column masks are 2 for X, 4 for the left axis and 8 for the right axis,
// and may be combined.
class TestOutputExplorer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // An explorer over the fixture circuit with out.dat current.
    void selectOutDat(CSimulationOutputExplorerWidget& w)
    {
        // Loading leaves no item current, so the first file is made current by hand; that step
        // fills the X and Y lists.
        w.loadGraph(ZefTest::writeFile(m_dir.path(), "tmp.in", twoBlockCircuit()));
        w.ui().lstOutputExp->setCurrentItem(w.ui().lstOutputExp->topLevelItem(0));
    }

private slots:
    void scansOutputBlocks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("files");
        // The places stand for the file name, the fourier setting and the variables. The setting
        // follows the name on the same line, so rows built from this text also need the name to
        // end at the blank.
        const QString block = "begin_output\n  filename=%1 fourier=%2\n  variables: %3\nend_output\n";
        // Wraps a body in a solve block. The two-argument arg() fills both places in one pass, so
        // a percent sign in the body is left alone.
        auto solve = [&](const QString& type, const QString& body) {
            return QString("begin_solve\nsolve_type=%1\n%2end_solve\n").arg(type, body);
        };
        const QString trns = block.arg("out.dat", "no", "va vb");
        // The solve type decides which column comes before the variables: time for trns and ssw,
        // frequency for ac, and none for dc and startup.
        QTest::newRow("transient") << solve("trns", trns) << QStringList{"out.dat:time,va,vb"};
        QTest::newRow("ssw") << solve("ssw", trns) << QStringList{"out.dat:time,va,vb"};
        QTest::newRow("ac") << solve("ac", trns) << QStringList{"out.dat:frequency,va,vb"};
        QTest::newRow("dc") << solve("dc", trns) << QStringList{"out.dat:va,vb"};
        QTest::newRow("startup") << solve("startup", trns) << QStringList{"out.dat:va,vb"};
        // With fourier=yes the column N is put in front even for dc, which otherwise gets no extra
        // column.
        QTest::newRow("fourier") << solve("dc", block.arg("f.dat", "yes", "va")) << QStringList{"f.dat:N,va"};
        // TRNS does not match trns, so it is treated as a type without an extra column and the
        // time column is not added.
        QTest::newRow("type case counts") << solve("TRNS", trns) << QStringList{"out.dat:va,vb"};
        // A line that starts with a plus sign continues the variable list, however many blanks
        // follow the sign.
        QTest::newRow("continuation")
            << solve("trns", "begin_output\n  filename=c.dat\n  variables: va vb\n+  vc vd\n+ ve\nend_output\n")
            << QStringList{"c.dat:time,va,vb,vc,vd,ve"};
        // Without the plus sign the list stops at the line end, so vb on the next line is not a
        // column.
        QTest::newRow("newline ends list")
            << solve("trns", "begin_output\n  filename=c.dat\n  variables: va\n  vb\nend_output\n")
            << QStringList{"c.dat:time,va"};
        // Filling in no variables leaves a blank after the colon; it is taken out so that the line
        // end follows the colon directly. The time column is still listed.
        QTest::newRow("no variables") << solve("trns", block.arg("e.dat", "no", "").replace(": \n", ":\n"))
                                      << QStringList{"e.dat:time"};
        QTest::newRow("no variables dc") << solve("dc", "begin_output\n filename=e.dat\n variables:\nend_output\n")
                                         << QStringList{"e.dat:"};
        // The name ends before " fourier=yes", and that setting replaces time by N in a trns
        // block.
        QTest::newRow("name cut at blank") << solve("trns", block.arg("out.dat", "yes", "va"))
                                           << QStringList{"out.dat:N,va"};
        // The second output block follows end_solve and is therefore not listed.
        QTest::newRow("outside solve block")
            << solve("trns", trns) + block.arg("lost.dat", "no", "x") << QStringList{"out.dat:time,va,vb"};
        // A solve block counts only when it has both its end and its type; this row and the next
        // lack one of them and list nothing.
        QTest::newRow("no end_solve") << QString("begin_solve\nsolve_type=trns\n" + trns) << QStringList{};
        QTest::newRow("no solve_type") << QString("begin_solve\n" + trns + "end_solve\n") << QStringList{};
        QTest::newRow("two blocks in order")
            << solve("trns", trns) + solve("ac", block.arg("ac.dat", "no", "vm"))
            << QStringList{"out.dat:time,va,vb", "ac.dat:frequency,vm"};
        // The scan keeps repeated names. Merging them is left to the widget's tree, which
        // fileOfTwoBlocksListedOnce() checks.
        QTest::newRow("same file twice") << solve("dc", trns + trns) << QStringList{"out.dat:va,vb", "out.dat:va,vb"};
        // The next output block is looked for 24 characters after the last one's start.
        QTest::newRow("block after a short one")
            << solve("dc", "begin_output filename=a.dat variables: x\nbegin_output\n filename=b.dat\n variables: y\n"
                           "end_output\n")
            << QStringList{"a.dat:x", "b.dat:y"};
        // The second begin_output starts 12 characters after the first, inside the 24 that are
        // passed over, so one entry results and not two.
        QTest::newRow("begin_output within 24 characters skipped")
            << solve("dc", "begin_outputbegin_output filename=a.dat variables: x\n")
            << QStringList{"a.dat:x"};
        // The search for the file name and the variables does not stop at end_output or end_solve,
        // so the empty block takes both from the text behind the solve block.
        QTest::newRow("keywords borrowed further on")
            << solve("dc", "begin_output\nend_output\n") + "filename=z.dat\nvariables: q\n" << QStringList{"z.dat:q"};
        QTest::newRow("empty") << QString() << QStringList{};
    }
    void scansOutputBlocks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, files);
        // The scan works on text, and the folder is put in front of each name with a slash:
        // out.dat becomes /run/out.dat.
        const QList<OutputFileEntry> found = scanOutputBlocks(text, "/run");
        QCOMPARE(summary(found), files);
        for (const OutputFileEntry& f : found)
            QCOMPARE(f.path, "/run/" + f.fileName);
    }

    void loadsTreeFromFile()
    {
        CSimulationOutputExplorerWidget w;
        // With CRLF line ends, no carriage return may end up in a file or column name. The
        // subfolder shows that output files are looked for beside the circuit file, not in the
        // current folder.
        const QString path = ZefTest::writeFile(m_dir.path(), "run/tmp.in", twoBlockCircuit().replace('\n', "\r\n"));
        w.loadGraph(path);
        const auto graphs = w.availableGraphs();
        QCOMPARE(graphs.size(), 2);
        QCOMPARE(graphs.at(0).first, QString("out.dat"));
        QCOMPARE(graphs.at(0).second, (QStringList{"time", "va", "vb"}));
        QCOMPARE(graphs.at(1).second, (QStringList{"frequency", "vm"}));
        // The top-level item carries the full path of its output file under Qt::UserRole.
        QCOMPARE(w.ui().lstOutputExp->topLevelItem(0)->data(0, Qt::UserRole).toString(),
                 m_dir.filePath("run/out.dat"));
        // Loading selects nothing, so the selected file stays empty until an item is made current.
        QVERIFY(!w.ui().lstOutputExp->currentItem());
        QVERIFY(w.selectedFile().isEmpty());

        // A missing file or an empty path empties the tree.
        for (const QString& bad : {m_dir.filePath("missing.in"), QString()}) {
            // The good file is loaded first in each round, so that the tree has entries to lose.
            w.loadGraph(path);
            w.loadGraph(bad);
            QCOMPARE(w.ui().lstOutputExp->topLevelItemCount(), 0);
        }
    }

    void fileOfTwoBlocksListedOnce()
    {
        CSimulationOutputExplorerWidget w;
        const QString block = "begin_solve\nsolve_type=dc\nbegin_output\n  filename=all.dat append=%1\n"
                              "  variables: va\nend_output\nend_solve\n";
        // The two solve blocks differ in append=no and append=yes but name the same file; the tree
        // shows one entry, and va appears once in it.
        w.loadGraph(ZefTest::writeFile(m_dir.path(), "append.in", (block.arg("no") + block.arg("yes")).toUtf8()));
        QCOMPARE(w.ui().lstOutputExp->topLevelItemCount(), 1);
        QCOMPARE(w.availableGraphs().at(0).second, (QStringList{"va"}));
    }

    void emptyTreeSaysWhatToDo_data()
    {
        // A named file with empty content is not written at all, which makes the "gone.in" row a
        // missing file.
        QTest::addColumn<QString>("file"); // under the test folder; empty: none loaded
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("hint"); // pattern; empty: the tree lists files and shows no hint
        QTest::newRow("nothing loaded") << QString() << QByteArray() << "^Run the solver, or open a circuit file";
        QTest::newRow("missing file") << "gone.in" << QByteArray() << "^gone.in is empty or could not be read";
        QTest::newRow("no output block") << "plain.in" << QByteArray("begin_solve\nsolve_type=dc\nend_solve\n")
                                         << "^plain.in lists no output files: give a solve block an output block";
        QTest::newRow("output files") << "tmp.in" << twoBlockCircuit() << QString();
    }

    void emptyTreeSaysWhatToDo()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, hint);
        CSimulationOutputExplorerWidget w;
        // A good circuit comes first, so the hint must come from the second load and not from the
        // widget's starting state. In the "nothing loaded" row that second load gets an empty
        // path.
        w.loadGraph(ZefTest::writeFile(m_dir.path(), "t.in", twoBlockCircuit()));
        QString path;
        if (!file.isEmpty())
            path = content.isEmpty() ? m_dir.filePath(file) : ZefTest::writeFile(m_dir.path(), file, content);
        w.loadGraph(path);
        if (hint.isEmpty())
            QVERIFY2(w.hint().isEmpty(), qPrintable(w.hint()));
        else
            QVERIFY2(QRegularExpression(hint).match(w.hint()).hasMatch(), qPrintable(w.hint()));
        // A tree with entries has no hint to look for in the picture.
        if (hint.isEmpty())
            return;
        // The hint is drawn into the empty tree.
        w.resize(600, 300);
        const QImage shown = w.ui().lstOutputExp->viewport()->grab().toImage();
        const QColor base = w.ui().lstOutputExp->viewport()->palette().color(QPalette::Base);
        int marked = 0;
        // Counts the pixels that differ from the background; a true comparison adds 1. More than
        // 20 of them show that something was painted, without tying the test to a font or to the
        // wording.
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                marked += shown.pixelColor(x, y) != base;
        QVERIFY(marked > 20);
    }

    void fillsColumnListsOnSelection()
    {
        CSimulationOutputExplorerWidget w;
        // The spy is attached before the selection, because the signal is sent while the item is
        // being made current.
        QSignalSpy changed(&w, &CSimulationOutputExplorerWidget::selectedFileChanged);
        selectOutDat(w);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), m_dir.filePath("out.dat"));
        QCOMPARE(w.selectedFile(), m_dir.filePath("out.dat"));
        // A column's label is its name, a line break and its a and b values, which start at 1 and
        // 0.
        QCOMPARE(w.allColumnNames(), (QStringList{"time\na=1, b=0", "va\na=1, b=0", "vb\na=1, b=0"}));
        QTreeWidgetItem* y = w.ui().lstYValues->topLevelItem(1);
        QCOMPARE(y->text(0), QString("va\na=1, b=0"));
        // Check column 1 is the left axis and check column 2 the right one. A new Y column starts
        // on the left, and its Qt::UserRole value is the matching mask, 4.
        QCOMPARE(y->checkState(1), Qt::Checked);
        QCOMPARE(y->checkState(2), Qt::Unchecked);
        QCOMPARE(y->data(0, Qt::UserRole).toInt(), 4);
        // A checked axis does not choose the column: it counts as a Y column once its row is
        // selected.
        QVERIFY(!y->isSelected());
        QVERIFY(w.isModified());
    }

    void selectsXAndY()
    {
        CSimulationOutputExplorerWidget w;
        selectOutDat(w);
        QTreeWidget* ys = w.ui().lstYValues;
        ys->topLevelItem(1)->setSelected(true);
        // Checking the right axis does three things at once: it unchecks the left one, selects the
        // row and moves the column to mask 8.
        ys->topLevelItem(2)->setCheckState(2, Qt::Checked); // to the right axis, selected

        QCOMPARE(ys->topLevelItem(2)->checkState(1), Qt::Unchecked);
        QVERIFY(ys->topLevelItem(2)->isSelected());
        QCOMPARE(w.selectedColumns(8).size(), 1);
        QCOMPARE(w.selectedColumns(8).first().column, 2);
        QCOMPARE(w.selectedColumns(8).first().name, QString("vb"));

        // Without an X column: no names for a mask with X, the Y records still come.
        QVERIFY(w.selectedColumnNames(2 | 4).isEmpty());
        QCOMPARE(w.selectedColumns(2 | 4).size(), 1);
        QString file, xTitle;
        AxisInfo x;
        QList<AxisInfo> left, right;
        QStringList leftNames, rightNames;
        // Without an X column the answer is false, yet the file name has been filled in by then.
        QVERIFY(!w.fetchGraphParams(file, x, xTitle, left, leftNames, right, rightNames));
        QCOMPARE(file, m_dir.filePath("out.dat"));

        // Choosing row 0 as X completes the parameters: va goes to the left list and vb to the
        // right one.
        w.ui().lstXValues->setCurrentRow(0);
        QVERIFY(w.fetchGraphParams(file, x, xTitle, left, leftNames, right, rightNames));
        // Titles and names come back bare here, while selectedColumnNames() returns the whole
        // label with the a and b line.
        QCOMPARE(xTitle, QString("time"));
        QCOMPARE(x.column, 0);
        QCOMPARE(leftNames, QStringList{"va"});
        QCOMPARE(rightNames, QStringList{"vb"});
        QCOMPARE(w.selectedColumnNames(2 | 8), (QStringList{"time\na=1, b=0", "vb\na=1, b=0"}));

        // Unchecking the checked box keeps it checked.
        ys->topLevelItem(1)->setCheckState(1, Qt::Unchecked);
        QCOMPARE(ys->topLevelItem(1)->checkState(1), Qt::Checked);
        QCOMPARE(ys->topLevelItem(1)->data(0, Qt::UserRole).toInt(), 4);

        // With an X column and no Y column the answer is still true.
        ys->clearSelection();
        left.clear();
        leftNames.clear();
        right.clear();
        rightNames.clear();
        QVERIFY(w.fetchGraphParams(file, x, xTitle, left, leftNames, right, rightNames));
        QVERIFY(left.isEmpty() && right.isEmpty());

        // Moving to another column item of the same file resets the choice.
        w.ui().lstOutputExp->setCurrentItem(w.ui().lstOutputExp->topLevelItem(0)->child(1));
        QVERIFY(!w.ui().lstXValues->currentItem());
        QVERIFY(ys->selectedItems().isEmpty());
    }

    void editsABValues_data()
    {
        QTest::addColumn<bool>("xList");
        QTest::addColumn<bool>("accept");
        QTest::newRow("x accepted") << true << true;
        QTest::newRow("x cancelled") << true << false;
        QTest::newRow("y accepted") << false << true;
        QTest::newRow("y cancelled") << false << false;
    }
    void editsABValues()
    {
        QFETCH(bool, xList);
        QFETCH(bool, accept);
        CSimulationOutputExplorerWidget w;
        selectOutDat(w);
        // Filling the lists has marked the widget as modified; the flag is reset so that the check
        // at the end speaks for the edit alone.
        w.setModified(false);
        ZefTest::ScriptedResponder responder;
        QString title;
        // The new values are typed in for cancelled dialogs too, so a cancelled edit must throw
        // them away and keep a=1 and b=0.
        responder.onDialog = [&](QDialog* dialog) {
            title = dialog->windowTitle();
            dialog->findChild<QScienceSpinBox*>("aBox")->setValue(2.0);
            dialog->findChild<QScienceSpinBox*>("bBox")->setValue(0.5);
        };
        // The answer is queued before the double click, because the dialog is opened and answered
        // within that call.
        responder.dialogResults << (accept ? QDialog::Accepted : QDialog::Rejected);
        const QString before = "va\na=1, b=0";
        QString text;
        AxisInfo info;
        if (xList) {
            QListWidgetItem* item = w.ui().lstXValues->item(1);
            // The slot is called by its name. Both objects live in this thread, so the call is
            // direct and the edit is finished when it returns.
            QMetaObject::invokeMethod(&w, "on_lstXValues_itemDoubleClicked", Q_ARG(QListWidgetItem*, item));
            w.ui().lstXValues->setCurrentItem(item);
            text = item->text();
            // value(0) gives a default record when nothing is selected, so a failure shows up in
            // the comparisons below instead of stopping at an index.
            info = w.selectedColumns(2).value(0);
            QCOMPARE(title, QString("Edit A/B values for X Axis"));
        } else {
            QTreeWidgetItem* item = w.ui().lstYValues->topLevelItem(1);
            QMetaObject::invokeMethod(&w, "on_lstYValues_itemDoubleClicked", Q_ARG(QTreeWidgetItem*, item),
                                      Q_ARG(int, 2));
            // The row has to be selected before selectedColumns() reports it; 4 is the mask of the
            // left axis, where the column still is.
            item->setSelected(true);
            text = item->text(0);
            info = w.selectedColumns(4).value(0);
            QCOMPARE(title, QString("Edit A/B values for Y Axis"));
        }
        QCOMPARE(text, accept ? QString("va\na=2, b=0.5") : before);
        QCOMPARE(info.a, accept ? 2.0 : 1.0);
        QCOMPARE(info.b, accept ? 0.5 : 0.0);
        if (!xList)
            QCOMPARE(w.isModified(), accept);
    }

    void writesNumbersShortest_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<QString>("text");
        QTest::newRow("ones") << 1.0 << 0.0 << "v\na=1, b=0";
        // Very small values switch to an exponent of at least two digits: 1e-7 is written 1e-07.
        QTest::newRow("fractions") << 0.5 << 1e-7 << "v\na=0.5, b=1e-07";
        // Six significant digits are kept: 1234567 is rounded to 1.23457e+06.
        QTest::newRow("six digits") << 1234567.0 << -2.5 << "v\na=1.23457e+06, b=-2.5";
    }
    void writesNumbersShortest()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(QString, text);
        QCOMPARE(CSimulationOutputExplorerWidget::columnText("v", a, b), text);
    }
};

ZEFTEST_MAIN(TestOutputExplorer)
#include "tst_outputexplorer.moc"
