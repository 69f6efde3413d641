// Timings of the routine library's file readers on large files: each figure is
// printed, and a reader fails only at ten times its target.
#include "gnrl1.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// Writes large files with known contents, passes the readers over them through timed(), and
// compares most results with what was written, so a fast but wrong reader fails too. Writing stays
// outside the measured time. In resultFile the readers share the same count variables, so a check
// has to follow its call before the next reader overwrites them.
class BenchGnrl1 : public QObject
{
    Q_OBJECT

private slots:
    void resultFile();
    void logicalLines();
};

namespace
{
// Runs the call once, prints its time and fails beyond ten times the target.
template <class Call> void timed(const char* name, qint64 target_ms, Call call)
{
    QElapsedTimer timer;
    timer.start();
    call();
    const qint64 ms = timer.elapsed();
    std::printf("%-32s %6lld ms (target %lld ms)\n", name, static_cast<long long>(ms),
        static_cast<long long>(target_ms));
    // Flushed at once, so the figure is not lost if a later reader crashes.
    std::fflush(stdout);
    // With a target of 500 ms, 5000 ms already fails. The macro returns from this helper only, so
    // the calling test goes on to its next check.
    QVERIFY2(ms < 10 * target_ms, name);
}
} // namespace

void BenchGnrl1::resultFile()
{
    // A transient result in the engine's form: time and three columns, 15 digits.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string name = dir.filePath("trns.out").toStdString();
    const int lines = 1000000;
    {
        std::FILE* out = std::fopen(name.c_str(), "w");
        QVERIFY(out);
        for (int i = 0; i < lines; ++i) {
            const double t = 1e-9 * i;
            std::fprintf(out, "%.15g %.15g %.15g %.15g\n", t, 0.5 + 1e-3 * (i % 977), -2.25e-3 * (i % 89),
                1.0 / (1 + i % 13));
        }
        // Buffered output may fail only on closing, for instance on a full disk. Checking it here
        // keeps a short file from being blamed on the readers.
        QVERIFY(std::fclose(out) == 0);
    }
    const char* file = name.c_str();
    // Computed like the last row's time, so the interval from 0 covers the file.
    const double t_end = 1e-9 * (lines - 1);
    int count = 0, other = 0;
    timed("file_count_lines", 500, [&] { file_count_lines(file, count); });
    QCOMPARE(count, lines);
    timed("file_count_lines_1", 500, [&] { file_count_lines_1(file, count); });
    QCOMPARE(count, lines);
    timed("file_count_non_blank_lines", 500, [&] { file_count_non_blank_lines(file, count); });
    QCOMPARE(count, lines);
    timed("file_count_rows_cols", 500, [&] { file_count_rows_cols(file, count, other); });
    QCOMPARE(other, 4);
    timed("file_count_keyword_1", 500, [&] { file_count_keyword_1(file, "e-", count); });
    timed("file_count_lines_trns", 500, [&] { file_count_lines_trns(file, count, 0, t_end); });
    // Over the full span this count is 1000002, two more than the lines that the plain counters
    // report.
    QCOMPARE(count, lines + 2);
    timed("file_count_lines_trns_1", 500, [&] { file_count_lines_trns_1(file, count, other, 0, t_end); });
    std::vector<double> t, y;
    timed("file_trns_get_col (middle half)", 500,
        [&] { file_trns_get_col(file, t_end / 4, 3 * t_end / 4, t, 2, y, count); });
    // Rows 250000 to 749999 lie in the middle half, 500000 in all. The bound accepts 499999,
    // leaving room for rounding at an edge.
    QVERIFY(count > lines / 2 - 2);
}

void BenchGnrl1::logicalLines()
{
    // 100 MB of element lines with continuation and comment lines.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string name = dir.filePath("lines.in").toStdString();
    long long logical = 0;
    {
        std::FILE* out = std::fopen(name.c_str(), "w");
        QVERIFY(out);
        long long size = 0;
        // The loop ends by size, not by line count. Five lines in turn are a comment, two
        // elements, a continuation of the second and another element, which makes three logical
        // lines.
        for (long long i = 0; size < 100LL * 1000 * 1000; ++i) {
            int n = 0;
            if (i % 5 == 0)
                n = std::fprintf(out, "# element %lld\n", i);
            else if (i % 5 == 3)
                n = std::fprintf(out, "+ c=%lld.5p l=1.25u\n", i);
            else {
                n = std::fprintf(out, "r%lld n%lld n%lld r=%lldk tc1=1e-3 tc2=0\n", i, i, i + 1, i % 1000);
                // Only element lines count, since a continuation belongs to the element before it
                // and a comment yields nothing.
                ++logical;
            }
            size += n;
        }
        QVERIFY(std::fclose(out) == 0);
    }
    std::ifstream in(name, std::ios::binary);
    // Declared outside the loop so that the calls can reuse the vectors' storage.
    std::vector<char> chars;
    std::vector<int> offs;
    int n_words = 0, n_chars = 0;
    truefalse eof = tf_false;
    long long read = 0;
    timed("next_line (100 MB)", 1000, [&] {
        for (;;) {
            next_line(in, eof, chars, offs, n_words, n_chars);
            // Tested before counting, because the call that finds the end brings no line. The last
            // line must therefore come back with eof still false.
            if (eof)
                break;
            ++read;
        }
    });
    QCOMPARE(read, logical);
}

// No widgets are used, so this main runs without a GUI application.
QTEST_GUILESS_MAIN(BenchGnrl1)
#include "bench_gnrl1.moc"
