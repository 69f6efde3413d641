// The result-file readers on files the solver engine's writer makes.
#include "HaltCapture.h"
#include "OutputWriter.h"
#include "gnrl1.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using HaltCapture::haltOf;

namespace
{
// Sets the sine's argument; the value tolerance in transientWindow scales with the amplitude
// below.
const double pi = 3.141592653589793;
const double amplitude = 2.5;

// The two names give the file columns 1 and 2; column 0 holds x, so a written row has three words.
trv::OutputBlock block(const char* file)
{
    trv::OutputBlock ob;
    ob.fileName = file;
    ob.variables = {"v1", "v2"};
    return ob;
}

// 1001 samples of a sine over [0, 1e-3] and its double in column 2.
trv::RunData sine()
{
    // One period of 1 kHz fills the span. The phase 0.3 makes the first value 2.5 * sin(0.3),
    // about 0.74, so a lost first sample or a zero cannot pass unseen.
    trv::RunData run;
    run.values.resize(2);
    for (int i = 0; i <= 1000; ++i) {
        const double t = 1e-3 * i / 1000;
        run.x.push_back(t);
        run.values[0].push_back(amplitude * std::sin(2 * pi * 1e3 * t + 0.3));
        run.values[1].push_back(2.0 * run.values[0].back());
    }
    return run;
}
} // namespace

class TestGnrl1Engine : public QObject
{
    Q_OBJECT

private slots:
    // Library halts now throw, which lets haltOf hand back the message as text.
    void initTestCase() { set_halt_handler(HaltCapture::throwHalt); }
    void transientWindow();
    void acFirstLine();
    void notANumberHalts();
    void sweepRunsReadAsOne();
};

void TestGnrl1Engine::transientWindow()
{
    QTemporaryDir dir;
    const trv::RunData run = sine();
    trv::writeOutputFile(dir.path().toStdString(), block("sine.out"), "trns", {run});
    const std::string file = dir.filePath("sine.out").toStdString();
    // Both ends fall between samples spaced 1e-6 apart: the start between samples 123 and 124, the
    // end between 876 and 877. Samples 124 to 876 are 753 points, and the two ends make 755.
    const double t_start = 0.123456e-3, t_end = 0.87654e-3;
    std::vector<double> t, y;
    int n = 0;
    file_trns_get_col(file.c_str(), t_start, t_end, t, 1, y, n);
    // The test's own cut: the samples inside and the ends on the chords.
    std::vector<double> ts, ys;
    // Finds i with run.x[i] < x <= run.x[i + 1] and interpolates there. For t_start i is 123 and f
    // is about 0.456. x must not lie beyond the last sample, or the search runs off the vector.
    const auto chord = [&](double x) {
        size_t i = 0;
        while (run.x[i + 1] < x)
            ++i;
        const double f = (x - run.x[i]) / (run.x[i + 1] - run.x[i]);
        return run.values[0][i].real() + f * (run.values[0][i + 1].real() - run.values[0][i].real());
    };
    ts.push_back(t_start);
    ys.push_back(chord(t_start));
    for (size_t i = 0; i < run.x.size(); ++i) {
        // The strict comparisons keep the ends, pushed separately, from appearing twice.
        if (run.x[i] > t_start && run.x[i] < t_end) {
            ts.push_back(run.x[i]);
            ys.push_back(run.values[0][i].real());
        }
    }
    ts.push_back(t_end);
    ys.push_back(chord(t_end));
    // The sizes must agree before the loop indexes t and y with ts's range.
    QCOMPARE(static_cast<size_t>(n), ts.size());
    for (size_t i = 0; i < ts.size(); ++i) {
        QVERIFY2(std::fabs(t[i] - ts[i]) <= 1e-12 * t_end, qPrintable(QString::number(i)));
        QVERIFY2(std::fabs(y[i] - ys[i]) <= 1e-12 * amplitude, qPrintable(QString::number(y[i] - ys[i])));
    }
    int count = 0;
    file_count_lines_trns(file.c_str(), count, t_start, t_end);
    QCOMPARE(count, n);
    check_trns_1(t_start, t_end, t.data(), n);
}

void TestGnrl1Engine::acFirstLine()
{
    QTemporaryDir dir;
    trv::RunData run;
    run.x = {10, 100};
    // Indexed by variable, then by sample: the first row holds 10, 3+4i and 0-2i, whose last
    // magnitude is 2.
    run.values = {{{3, 4}, {1, 0}}, {{0, -2}, {5, 0}}};
    trv::writeOutputFile(dir.path().toStdString(), block("ac.out"), "ac", {run});
    const std::string file = dir.filePath("ac.out").toStdString();
    double value = 0;
    file_ac_get_col(file.c_str(), 0, value);
    QCOMPARE(value, 10.0);
    file_ac_get_col(file.c_str(), 2, value);
    QCOMPARE(value, 2.0); // the magnitude in an ac block
}

void TestGnrl1Engine::notANumberHalts()
{
    QTemporaryDir dir;
    trv::RunData run = sine();
    // Sample 500 lies in the middle of the window asked for below, so the reader has to convert
    // it.
    run.values[0][500] = std::numeric_limits<double>::quiet_NaN();
    trv::writeOutputFile(dir.path().toStdString(), block("nan.out"), "trns", {run});
    const std::string file = dir.filePath("nan.out").toStdString();
    std::vector<double> t, y;
    int n = 0;
    QCOMPARE(haltOf([&] { file_trns_get_col(file.c_str(), 0, 1e-3, t, 1, y, n); }),
        QString("check double string: <nan>\n  (brackets are not part of the string)\n  Halting...\n"));
}

void TestGnrl1Engine::sweepRunsReadAsOne()
{
    QTemporaryDir dir;
    trv::writeOutputFile(dir.path().toStdString(), block("sweep.out"), "trns", {sine(), sine()});
    const std::string file = dir.filePath("sweep.out").toStdString();
    int lines = 0, rows = 0, cols = 0;
    file_count_lines(file.c_str(), lines);
    QCOMPARE(lines, 2003); // the blank line between the runs
    file_count_rows_cols(file.c_str(), rows, cols);
    // Twice 1001 samples; the blank line that file_count_lines counted is no row.
    QCOMPARE(rows, 2002);
    QCOMPARE(cols, 3);
    std::vector<double> x, y;
    int count = 0;
    read_data_2col_2(file.c_str(), count, 5000, x, y);
    QCOMPARE(count, 2002);
    // Index 1001 is the second run's first sample: x starts again at 0, so the joined column is
    // not ascending.
    QCOMPARE(x[1001], 0.0);
    QCOMPARE(y[1001], y[0]);
}

QTEST_GUILESS_MAIN(TestGnrl1Engine)
#include "tst_gnrl1engine.moc"
