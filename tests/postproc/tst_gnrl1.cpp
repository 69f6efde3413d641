// The in-memory routines of the post-processor library: flags, vectors and
// waveform measures, ragged arrays, word search, text splitting and number words.
// Arrays are sized exactly, so the sanitizer tree sees any reach past them.
#include "HaltCapture.h"
#include "gnrl1.h"

#include <QtTest>
#include <climits>
#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using HaltCapture::haltOf;

namespace
{
// Doubles as an input and as the start value of many result variables. A routine that never writes
// its result then leaves nan, which num prints as "nan" and which matches no numeric row.
const double nan_ = std::numeric_limits<double>::quiet_NaN();
const double inf_ = std::numeric_limits<double>::infinity();
const double pi = 3.141592653589793;

// Twelve significant digits hide rounding in the last places, so a computed 10 still compares
// equal to the text "10". The g format drops trailing zeros and turns to exponents from 1e12 on,
// which is why 2T appears as 2e+12 in the tables while 1.5k appears as 1500.
QString num(double v)
{
    return QString::number(v, 'g', 12);
}

// With n = 0 the array is not read and the result is an empty string.
QString nums(const double* a, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << num(a[i]);
    return out.join(' ');
}

using HaltCapture::coutOf;
using HaltCapture::text;

// A line's word list in arrays of exactly its size.
struct Words
{
    // The characters of the words stand back to back with no separators or terminators. The line
    // "a bc" gives the characters abc and the offsets 0, 1, 3.
    std::vector<char> chars;
    // Holds n + 1 entries: word k runs from offs[k] up to but not including offs[k + 1], and the
    // last entry is the total number of characters.
    std::vector<int> offs;
    int n = 0;

    // Parses into roomy scratch arrays first, then copies just the used part, so that a routine
    // reading one element too far leaves the allocation. The copies have to be made after the call
    // because n and count are known only then.
    explicit Words(const QByteArray& line)
    {
        std::vector<char> c(static_cast<size_t>(line.size()) + 1);
        // Two words need at least one separator between them, so a line of s characters holds at
        // most (s + 1) / 2 words, and one more entry takes the end offset. For "a b a", s = 5
        // gives room for 3 words and 4 offsets.
        std::vector<int> o(static_cast<size_t>(line.size() + 1) / 2 + 1);
        int count = 0;
        const std::string l = text(line);
        parse_line_2(l.c_str(), c.data(), o.data(), n, count);
        chars.assign(c.begin(), c.begin() + count);
        // The extra + 1 keeps the end offset of the last word, without which its length could not
        // be found. An empty list still has one offset.
        offs.assign(o.begin(), o.begin() + n + 1);
    }

    // Takes each length from two neighbouring offsets, since no terminator marks the end of a
    // word. The bar between words makes a wrong boundary visible: a|bc and ab|c differ.
    QString joined() const
    {
        QStringList out;
        for (int k = 0; k < n; ++k)
            out << QString::fromLatin1(chars.data() + offs[k], offs[k + 1] - offs[k]);
        return out.join('|');
    }
};

// Empty parts are kept: "x,,y," gives the four texts x, empty, y and empty. The rows on repeated
// empty texts depend on this.
std::vector<std::string> texts(const QByteArray& list)
{
    std::vector<std::string> out;
    for (const QByteArray& t : list.split(','))
        out.push_back(text(t));
    return out;
}

// Prints the number behind the flag instead of true or false, so a value other than 0 and 1 would
// show up in the comparison.
QString tf(truefalse f)
{
    return QString::number(static_cast<int>(f));
}

// The halt message of a form that halts under its own name.
QString renamed(const QString& halt, const QString& from, const QString& to)
{
    // Works on a copy because replace edits its string in place and the row's text is still needed
    // for the other forms. The colon is part of the searched text, so a name is changed only where
    // it ends there: find_word_2: does not match inside find_word_2a:. With equal names the text
    // stays as it is.
    QString out = halt;
    return out.replace(from + ":", to + ":");
}
} // namespace

// Tests the library mainly through tables. A row names a routine in its call column and gives the
// arguments, the printed result and the halt text; the matching test function picks the branch by
// that name, runs it inside haltOf and compares both texts. A halt leaves the result text as it
// was, so a halting row normally has an empty result. Routines with pointer tables or many arrays
// are tested by plain functions without a table.
class TestGnrl1 : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test function, so the halt handler is in place
    // before any routine can halt. The haltOf comparisons below need the message to arrive through
    // that handler.
    void initTestCase() { set_halt_handler(HaltCapture::throwHalt); }

    // Qt Test finds a table by name: the slot with the suffix _data fills it, and the slot without
    // the suffix then runs once for each row. Renaming one of the two without the other breaks the
    // pair.
    void flags_data();
    void flags();
    void vectors_data();
    void vectors();
    void measures_data();
    void measures();
    void measuresAgainstSums();
    void ragged2D();
    void ragged3D();
    void indexMaps();
    void sweepPlan_data();
    void sweepPlan();
    void words_data();
    void words();
    void wordLists();
    void textSplit_data();
    void textSplit();
    void numbers_data();
    void numbers();
    void streamReaders_data();
    void streamReaders();
};

// ---------------------------------------------------------------------------

void TestGnrl1::flags_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QList<double>>("a");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("halt");
    // An empty pair of braces as the last argument becomes a null QString, which stands for a run
    // without a halt. Rows that do halt pass an empty result, because the text is assigned only
    // after the tested call has returned.
    auto row = [](const char* name, const char* call, QList<double> a, const char* result, const QString& halt) {
        QTest::newRow(name) << call << a << result << halt;
    };
    // These rows fix that only 1 counts as true in the or, and and not forms. With 2 as input,
    // or_2 and or_4 give 0, and_3 gives 0 and not_1 gives 1.
    row("or_2 of 2 and 0", "or_2", {2, 0}, "0", {});
    row("or_3", "or_3", {0, 0, 1}, "1", {});
    row("or_4 of 2s", "or_4", {0, 2, 2, 0}, "0", {});
    row("and_2", "and_2", {1, 1}, "1", {});
    row("and_3 with 2", "and_3", {1, 1, 2}, "0", {});
    row("and_4", "and_4", {1, 1, 1, 1}, "1", {});
    row("not_1 of 2", "not_1", {2}, "1", {});
    row("not_1 of 1", "not_1", {1}, "0", {});
    row("tf_to_int", "tf_to_int", {1}, "1", {});
    // The conversions between flag and integer are strict where the logic forms are not: 2 as a
    // flag and -1 as an integer halt instead of being taken as true or false.
    row("tf_to_int of 2", "tf_to_int", {2}, "", "tf_to_int: wrong argument? Halting...\n   tf=2\n");
    row("int_to_tf", "int_to_tf", {0}, "0", {});
    row("int_to_tf of -1", "int_to_tf", {-1}, "", "int_to_tf: wrong argument? Halting...\n");
    row("bool_to_tf", "bool_to_tf", {1}, "1", {});
    // An empty array counts as all true. The index is 0 then, as it is after any other success, so
    // it means something only when the flag is 0.
    row("all true of nothing", "check_all_true", {}, "all=1 i=0", {});
    // Here any value but zero passes, unlike in or_2: the 2 is accepted. In the integer form
    // below, 5 and -1 pass as well and the search stops at the 0 with index 2.
    row("all true, 2 counts", "check_all_true", {1, 2}, "all=1 i=0", {});
    row("first false", "check_all_true", {1, 0, 0}, "all=0 i=1", {});
    row("int all true", "check_all_true_1", {5, -1, 0}, "all=0 i=2", {});
    row("all true halts", "check_all_true_a", {1, 0}, "",
        "check_all_true_a\n   i = 1\n   message from calling routine:\n   here\n   Halting...\n");
    row("all true passes", "check_all_true_a", {1, 1}, "", {});
    row("int all true halts", "check_all_true_1a", {0}, "", "here\n   check_all_true_1a: Halting...\n");
    row("int all true passes", "check_all_true_1a", {3}, "", {});
    // The first number is the value looked for and the rest is the array, here 3, 7, 7. The
    // routine halts when it does find the value, and names the first match, element 1.
    row("element equal to 7", "check_all_int_1", {7, 3, 7, 7}, "",
        "check_all_int_1: element(1) = 7 ?\n   Message from calling routie:\n   here\n   Halting...\n");
    row("no element equal", "check_all_int_1", {7, 3, 8}, "", {});
    // The first number is passed as m and the second as n. Equality is allowed; 3 and 4 halt
    // because n is greater.
    row("m = n = 4", "compare_int_1", {4, 4}, "", {});
    row("n > m", "compare_int_1", {3, 4}, "",
        "compare_int_1: n > m. n = 4 m = 3\n   message from the calling routine:\n   here\n   Halting...\n");
    // Equal arguments are refused here, in contrast to compare_int_1 above, which accepts 4 and 4.
    row("m = n", "check_m_gt_n", {4, 4}, "", "check_m_gt_n: m = 4, n = 4\n   here\n    Halting...\n");
    row("m > n", "check_m_gt_n", {4, 5}, "", {});
    // Infinity at index 1 must be passed over and the NaN at index 2 reported. The message carries
    // the name without the _1 suffix.
    row("NaN after infinity", "check_array_for_nan_1", {1, inf_, nan_}, "",
        "check_array_for_nan: NaN found. i = 2\n   message from calling routine:\n   here\n   Halting...\n");
    row("infinity is no NaN", "check_array_for_nan_1", {inf_, -inf_}, "", {});
    row("NaN flag", "check_array_for_nan_2", {1, nan_}, "1", {});
    row("no NaN flag", "check_array_for_nan_2", {inf_}, "0", {});
    // The single number is the array length. The parts between the bars are, in order, the false,
    // true, integer, double and complex fills.
    row("fills", "assign", {3}, "0 0 0|1 1 1|-4 -4 -4|2.5 2.5 2.5|(1,-2) (1,-2) (1,-2)", {});
}

void TestGnrl1::flags()
{
    QFETCH(QString, call);
    QFETCH(QList<double>, a);
    QFETCH(QString, result);
    QFETCH(QString, halt);
    // QList::value gives 0 for a position past the end, so a row with too few flags reads as false
    // flags instead of failing. The cast lets numbers such as 2 through as flags on purpose, for
    // the rows that test them.
    const auto f = [&](int k) { return static_cast<truefalse>(static_cast<int>(a.value(k))); };
    std::vector<int> ints;
    std::vector<truefalse> flags;
    for (double v : a) { // the NaN rows hold no integers
        // Converting NaN or infinity to int is undefined behaviour in C++, so such values become 0
        // here. The NaN checks read the array of doubles below instead.
        const int i = std::isfinite(v) ? static_cast<int>(v) : 0;
        ints.push_back(i);
        flags.push_back(static_cast<truefalse>(i));
    }
    const std::vector<double> doubles(a.begin(), a.end());
    const int n = a.size();
    QString got;
    // haltOf runs the lambda and returns the halt message, or a null string when nothing halted.
    // QFAIL and QCOMPARE inside leave only the lambda, not the test function, so the two
    // comparisons after it still run.
    const QString halted = haltOf([&] {
        // No row has the index -1, so a routine that does not write its index is noticed.
        int index = -1;
        truefalse all = tf_false;
        if (call == "or_2")
            got = tf(or_2(f(0), f(1)));
        else if (call == "or_3")
            got = tf(or_3(f(0), f(1), f(2)));
        else if (call == "or_4")
            got = tf(or_4(f(0), f(1), f(2), f(3)));
        else if (call == "and_2")
            got = tf(and_2(f(0), f(1)));
        else if (call == "and_3")
            got = tf(and_3(f(0), f(1), f(2)));
        else if (call == "and_4")
            got = tf(and_4(f(0), f(1), f(2), f(3)));
        else if (call == "not_1")
            got = tf(not_1(f(0)));
        else if (call == "tf_to_int")
            got = QString::number(tf_to_int(f(0)));
        else if (call == "int_to_tf")
            got = tf(int_to_tf(ints[0]));
        else if (call == "bool_to_tf")
            got = tf(bool_to_tf(a[0] != 0));
        else if (call == "check_all_true" || call == "check_all_true_1") {
            // The two forms differ only in the element type they take, truefalse or int; both
            // write the same two outputs, so one text serves them.
            if (call == "check_all_true")
                check_all_true(flags.data(), n, index, all);
            else
                check_all_true_1(ints.data(), n, index, all);
            got = "all=" + tf(all) + " i=" + QString::number(index);
        } else if (call == "check_all_true_a")
            check_all_true_a(flags.data(), n, "here");
        else if (call == "check_all_true_1a")
            check_all_true_1a(ints.data(), n, "here");
        else if (call == "check_all_int_1")
            check_all_int_1(ints.data() + 1, n - 1, ints[0], "here");
        else if (call == "compare_int_1")
            compare_int_1(ints[0], ints[1], "here");
        else if (call == "check_m_gt_n")
            check_m_gt_n(ints[0], ints[1], "here");
        else if (call == "check_array_for_nan_1")
            check_array_for_nan_1(n, doubles.data(), "here");
        else if (call == "check_array_for_nan_2") {
            truefalse found = tf_false;
            check_array_for_nan_2(n, doubles.data(), found);
            got = tf(found);
        } else if (call == "assign") {
            const int count = ints[0];
            // The arrays start with nines, a value no fill uses, so an element that was skipped
            // stays visible in the joined text.
            std::vector<int> i1(static_cast<size_t>(count), 9), i2(i1), i3(i1);
            std::vector<double> d(static_cast<size_t>(count));
            std::vector<complex_t> c(static_cast<size_t>(count));
            assign_all_false_1(i1.data(), count);
            assign_all_zero_1(i3.data(), count);
            assign_all_true_1(i2.data(), count);
            // The false fill and the zero fill must leave the same integers. This is checked
            // before i3 is reused for the fill with -4, which would destroy the zeros.
            QCOMPARE(i3, i1);
            QStringList parts;
            auto join = [](const std::vector<int>& v) {
                QStringList s;
                for (int x : v)
                    s << QString::number(x);
                return s.join(' ');
            };
            parts << join(i1) << join(i2);
            assign_all_int_1(i3.data(), count, -4);
            parts << join(i3);
            assign_all_double_1(d.data(), count, 2.5);
            parts << nums(d.data(), count);
            assign_all_complex_1(c.data(), count, complex_t(1, -2));
            QStringList cs;
            for (const complex_t& z : c)
                cs << QString("(%1,%2)").arg(z.real()).arg(z.imag());
            parts << cs.join(' ');
            got = parts.join('|');
        } else
            QFAIL("unknown call");
    });
    QCOMPARE(halted, halt);
    QCOMPARE(got, result);
}

// ---------------------------------------------------------------------------

void TestGnrl1::vectors_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QList<double>>("a");
    QTest::addColumn<QList<double>>("b");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("halt");
    // Column a is used in different ways: as the arguments of a grid or line routine, as a length
    // and an index, as an index map, or as a plain vector. The test function below holds the
    // matching layout for each call.
    auto row = [](const char* name, const char* call, QList<double> a, QList<double> b, const char* result,
                   const QString& halt) { QTest::newRow(name) << call << a << b << result << halt; };
    // Grids: a holds x_start, x_end, n (and i).
    row("linear 4 divisions", "divide_linear", {0, 1, 4}, {}, "0 0.25 0.5 0.75 1", {});
    // Four divisions give five points, both ends included, and the last one must print as exactly
    // 1. Zero divisions leave no step width and halt.
    row("linear 0 divisions", "divide_linear", {0, 1, 0}, {}, "",
        "divide_linear: n_div=0 is not allowed.\n  Halting...\n");
    // The points keep a constant ratio, here 10, instead of a constant difference. A start or an
    // end at or below zero has no logarithm, so the two rows after this one halt.
    row("log 2 divisions", "divide_log", {1, 100, 2}, {}, "1 10 100", {});
    row("log from below 0", "divide_log", {-1, 100, 2}, {}, "",
        "divide_log: check x_start and x_end\ndivide_log: x_start=-1\ndivide_log: x_end=100\n   Halting...\n");
    row("log to 0", "divide_log", {1, 0, 2}, {}, "",
        "divide_log: check x_start and x_end\ndivide_log: x_start=1\ndivide_log: x_end=0\n   Halting...\n");
    // Points are numbered from 0 to n - 1. With 3 points from 2 to 5 the step is (5 - 2) / 2 =
    // 1.5, so point 1 is 3.5 and point 2 is the end value 5.
    row("linear point n - 1", "interp_linear", {2, 5, 3, 2}, {}, "5", {});
    // With a single point there is no step, as n - 1 would be a divisor of zero; the start value
    // is the answer.
    row("linear point of 1", "interp_linear", {2, 5, 1, 0}, {}, "2", {});
    row("linear middle", "interp_linear", {2, 5, 3, 1}, {}, "3.5", {});
    row("log middle", "interp_log", {1, 100, 3, 1}, {}, "10", {});
    row("log end", "interp_log", {1, 100, 3, 2}, {}, "100", {});
    row("log of 0", "interp_log", {0, 100, 3, 1}, {}, "",
        "interp_log: check x_start and x_end\ninterp_log: x_start=0\ninterp_log: x_end=100\n   Halting...\n");
    // a: x1, y1, x2, y2, x.
    row("line extrapolates", "interp_linear_1", {1, 1, 2, 3, 4}, {}, "7", {});
    row("line x1 = x2", "interp_linear_1", {1, 1, 1, 3, 4}, {}, "",
        "interp_linear_1: x1 = 1, x2 = 1 are too close. Halting...\n");
    // Vectors: a and b element-wise, factor 2.
    row("norm_2_avg", "norm_2_avg", {3, 4}, {}, num(std::sqrt(12.5)).toLatin1().constData(), {});
    // An empty vector must give 0, not the NaN of a division of zero by zero.
    row("norm_2_avg of nothing", "norm_2_avg", {}, {}, "0", {});
    // The difference norms take the largest absolute difference and not the sum: the differences
    // are 0, 7 and 3, giving 7 instead of 10. The third number is the largest absolute value of b
    // alone.
    row("norms", "norms", {1, -5, 2}, {1, 2, 5}, "7 7 5", {});
    row("norms of nothing", "norms", {}, {}, "0 0 0", {});
    // The parts follow the order of the calls in the test. The third is b - a, so 10 - 1 = 9 and
    // 20 + 2 = 22; the fifth is b + 2a, so 10 + 2 = 12 and 20 - 4 = 16.
    row("arithmetic", "arithmetic", {1, -2}, {10, 20},
        "-1 2|-1 2|9 22|11 18|12 16|11 18|2 -4|2 -4|(-1,0) (2,0)|(11,0) (18,0)", {});
    // Column a holds the length and the position of the one. Valid positions end at n - 1, so 3
    // with length 3 halts just as -1 does.
    row("unit vector", "set_vector_1", {3, 2}, {}, "0 0 1", {});
    row("unit vector past the end", "set_vector_1", {3, 3}, {}, "",
        "set_vector_1: k not in 0 to n - 1. k = 3, n = 3. Halting...\n");
    row("unit vector negative", "set_vector_1", {3, -1}, {}, "",
        "set_vector_1: k not in 0 to n - 1. k = -1, n = 3. Halting...\n");
    // Element i of the result is b at index map[i]: the first is b[2] = 30, then b[0] = 10 and
    // b[1] = 20.
    row("map", "map_a_b_c", {2, 0, 1}, {10, 20, 30}, "30 10 20", {});
}

void TestGnrl1::vectors()
{
    QFETCH(QString, call);
    QFETCH(QList<double>, a);
    QFETCH(QList<double>, b);
    QFETCH(QString, result);
    QFETCH(QString, halt);
    std::vector<double> va(a.begin(), a.end());
    std::vector<double> vb(b.begin(), b.end());
    const int n = a.size();
    QString got;
    const QString halted = haltOf([&] {
        if (call == "divide_linear" || call == "divide_log") {
            const int div = static_cast<int>(a[2]);
            // A grid of div divisions has div + 1 points. The guard keeps a negative count from
            // being cast to a huge unsigned size before the routine has a chance to refuse it.
            std::vector<double> x(static_cast<size_t>(div > 0 ? div + 1 : 1));
            if (call == "divide_linear")
                divide_linear(a[0], a[1], div, x.data());
            else
                divide_log(a[0], a[1], div, x.data());
            got = nums(x.data(), static_cast<int>(x.size()));
        } else if (call == "interp_linear" || call == "interp_log") {
            // Starts as NaN so that an output left unwritten prints as nan and fails the row.
            double x = nan_;
            // The rows list the point count before the point number, while the routines take the
            // number first, hence a[3] ahead of a[2].
            if (call == "interp_linear")
                interp_linear(a[0], a[1], static_cast<int>(a[3]), static_cast<int>(a[2]), x);
            else
                interp_log(a[0], a[1], static_cast<int>(a[3]), static_cast<int>(a[2]), x);
            got = num(x);
        } else if (call == "interp_linear_1") {
            double y = nan_;
            interp_linear_1(a[0], a[1], a[2], a[3], a[4], y);
            got = num(y);
        } else if (call == "norm_2_avg") {
            double r = nan_;
            norm_2_avg(n, va.data(), r);
            got = num(r);
        } else if (call == "norms") {
            // The same whole numbers are fed to the integer and the double norm, so the first two
            // figures of a row have to agree.
            std::vector<int> ia(va.begin(), va.end()), ib(vb.begin(), vb.end());
            int ri = -1;
            double rd = nan_, rinf = nan_;
            norm_abs_diff_int(n, ia.data(), ib.data(), ri);
            norm_abs_diff_double(n, va.data(), vb.data(), rd);
            norm_inf(n, vb.data(), rinf);
            got = QString("%1 %2 %3").arg(ri).arg(num(rd)).arg(num(rinf));
        } else if (call == "arithmetic") {
            QStringList parts;
            std::vector<double> c(va.size());
            // The in-place forms overwrite their argument, so they get a copy and va stays intact
            // for all the calls that follow.
            std::vector<double> work = va;
            vector_neg_double_1(work.data(), n);
            parts << nums(work.data(), n);
            vector_neg_double_2(va.data(), c.data(), n);
            parts << nums(c.data(), n);
            // The array c is reused for several outputs. Each result is put into text right after
            // its call, before the next one overwrites it.
            diff_double_1(n, va.data(), vb.data(), c.data());
            parts << nums(c.data(), n);
            work = vb;
            add_double_vec_1(va.data(), work.data(), n);
            parts << nums(work.data(), n);
            // Restores b, since add_double_vec_1 has just added a to this array. Without it the
            // scaled sum would start from 11 and 18 instead of 10 and 20.
            work = vb;
            add_double_vec_2(va.data(), work.data(), 2, n);
            parts << nums(work.data(), n);
            add_double_vec_3(va.data(), vb.data(), c.data(), n);
            parts << nums(c.data(), n);
            mult_vec_1(va.data(), c.data(), 2, n);
            parts << nums(c.data(), n);
            work = va;
            mult_vec_2(work.data(), 2, n);
            parts << nums(work.data(), n);
            std::vector<complex_t> ca(va.begin(), va.end()), cb(vb.begin(), vb.end()), cc(va.size());
            auto cnums = [](const std::vector<complex_t>& v) {
                QStringList s;
                for (const complex_t& z : v)
                    s << QString("(%1,%2)").arg(z.real()).arg(z.imag());
                return s.join(' ');
            };
            // Negates a copy in place and lets the second form write to cc; the two must match. ca
            // itself is not changed, so the complex sum below still adds the original values.
            std::vector<complex_t> cw = ca;
            vector_neg_complex_1(cw.data(), n);
            vector_neg_complex_2(ca.data(), cc.data(), n);
            QCOMPARE(cc, cw);
            parts << cnums(cw);
            add_complex_vec_1(ca.data(), cb.data(), n);
            parts << cnums(cb);
            got = parts.join('|');
        } else if (call == "set_vector_1") {
            // Filled with sevens so that the zeros of the unit vector must really be written, not
            // just the single one.
            std::vector<double> x(static_cast<size_t>(a[0]), 7.0);
            set_vector_1(x.data(), static_cast<int>(a[0]), static_cast<int>(a[1]));
            got = nums(x.data(), static_cast<int>(x.size()));
        } else if (call == "map_a_b_c") {
            std::vector<int> map(va.begin(), va.end()), src(vb.begin(), vb.end()), dst(map.size());
            map_a_b_c(n, map.data(), src.data(), dst.data());
            // The integers are widened to double so that nums can print them. The temporary vector
            // lives until the end of the statement, so its data pointer is valid during the call.
            got = nums(std::vector<double>(dst.begin(), dst.end()).data(), n);
        } else
            QFAIL("unknown call");
    });
    QCOMPARE(halted, halt);
    QCOMPARE(got, result);
}

// Waveforms: a row gives sample times and values; "pavg" uses y as both v and i.
void TestGnrl1::measures_data()
{
    QTest::addColumn<QList<double>>("t");
    QTest::addColumn<QList<double>>("y");
    // A text that begins with a colon is the halt message without the routine name, and all four
    // measures must then halt with it. Otherwise the four results stand in a row, separated by
    // blanks.
    QTest::addColumn<QString>("result"); // avg rms pavg thd, or the halt's text after the name
    const QString one = ": fewer than two samples. n = 1. Halting...\n";
    QTest::newRow("no sample") << QList<double>{} << QList<double>{}
                               << ": fewer than two samples. n = 0. Halting...\n";
    QTest::newRow("one sample") << QList<double>{1} << QList<double>{2} << one;
    // The time span divides the integrals, so a span of zero or below is refused. The check works
    // on the first and the last time.
    QTest::newRow("no span") << QList<double>{1, 1} << QList<double>{2, 3}
                             << ": last time not above the first. t[0] = 1, t[n-1] = 1. Halting...\n";
    QTest::newRow("backwards") << QList<double>{2, 1} << QList<double>{2, 3}
                               << ": last time not above the first. t[0] = 2, t[n-1] = 1. Halting...\n";
    // A comparison with NaN is false, so a NaN time cannot count as above the other one, and the
    // row demands the same halt as for a missing span.
    QTest::newRow("NaN time") << QList<double>{nan_, 1} << QList<double>{2, 3}
                              << ": last time not above the first. t[0] = nan, t[n-1] = 1. Halting...\n";
    // A NaN among the samples does not halt. It spreads through the sums, and all four measures
    // return nan, the distortion included.
    QTest::newRow("NaN sample") << QList<double>{0, 1, 2} << QList<double>{1, nan_, 1} << "nan nan nan nan";
    // The steps are 1 and 2 wide, so the average is (2 * 1 + 2 * 2) / 3 = 2 and the power 2 * 2 =
    // 4. The star leaves the distortion open: a constant has no true fundamental, and rounding may
    // decide between a number and a halt.
    QTest::newRow("constant on uneven steps") << QList<double>{0, 1, 3} << QList<double>{2, 2, 2} << "2 2 4 *";
    QTest::newRow("no fundamental") << QList<double>{0, 1, 2} << QList<double>{0, 0, 0} << "0 0 0 no fundamental";
}

void TestGnrl1::measures()
{
    QFETCH(QList<double>, t);
    QFETCH(QList<double>, y);
    QFETCH(QString, result);
    const std::vector<double> vt(t.begin(), t.end());
    const std::vector<double> vy(y.begin(), y.end());
    const int n = t.size();
    QStringList got;
    using measure = void (*)(double, double, int, const double*, const double*, double&);
    // Three of the measures share one signature and can be called through a pointer. postproc_pavg
    // takes a second sample array, so its entry is null and the loop calls it directly. The names
    // are needed to build the halt messages.
    const struct
    {
        const char* name;
        measure f;
    } measures[] = {{"postproc_avg", postproc_avg}, {"postproc_rms", postproc_rms}, {"postproc_pavg", nullptr},
        {"postproc_thd", postproc_thd}};
    for (const auto& m : measures) {
        double r = -1;
        const QString halted = haltOf([&] {
            if (m.f)
                m.f(0, 0, n, vt.data(), vy.data(), r);
            else
                postproc_pavg(0, 0, n, vt.data(), vy.data(), vy.data(), r);
        });
        // Three outcomes are told apart: a number, the common halt announced by a leading colon,
        // and a missing fundamental. In the last case a halt is acceptable only if it carries the
        // name postproc_thd, so an unexpected halt of another measure fails here.
        if (halted.isNull()) {
            got << num(r);
        } else if (result.startsWith(':')) {
            QCOMPARE(halted, m.name + result);
            got << result;
        } else {
            QVERIFY2(halted.startsWith("postproc_thd: no fundamental. harmonic 1 = "), qPrintable(halted));
            // The size of harmonic 1 in the message can be rounding noise, so only the text around
            // it is checked, along with the message being a single line.
            QVERIFY(halted.endsWith(". Halting...\n") && halted.count('\n') == 1);
            got << "no fundamental";
        }
    }
    // Overwrites the distortion entry whatever it was, a number or a halt, so that the row's star
    // matches.
    if (result.endsWith('*'))
        got.last() = "*";
    // For the common halt the four entries are compared as a list, which proves that each of the
    // four measures halted and none returned a number.
    if (result.startsWith(':'))
        QCOMPARE(got, (QStringList{result, result, result, result}));
    else
        QCOMPARE(got.join(' '), result);
}

void TestGnrl1::measuresAgainstSums()
{
    // THD of one period, 2001 samples from t = 0.7: harmonic 40 is not counted.
    const int n = 2001;
    // The 2001 samples include both ends of the period, from 0.7 to 3.2, which gives 2000 equal
    // steps. Starting away from zero shows that the result does not depend on where the period
    // begins.
    const double period = 2.5;
    const double w = 2 * pi / period;
    std::vector<double> t(n), y(n), v(n), i(n);
    for (int k = 0; k < n; ++k) {
        // The product with period comes first and makes the whole expression a double. Written as
        // k / (n - 1) in parentheses it would be an integer division and give 0 for all but the
        // last sample.
        t[k] = 0.7 + period * k / (n - 1);
        const double x = w * t[k];
        // The fundamental has amplitude 1, the harmonics 2, 3 and 39 have 0.1, 0.05 and 0.02, and
        // harmonic 40 has 0.5. The constant 0.3 must not count either.
        y[k] = 0.3 + std::sin(x) + 0.1 * std::sin(2 * x + 0.4) + 0.05 * std::cos(3 * x) + 0.02 * std::sin(39 * x)
            + 0.5 * std::sin(40 * x);
    }
    double thd = 0;
    postproc_thd(0, 0, n, t.data(), y.data(), thd);
    // The root of 0.01 + 0.0025 + 0.0004 is about 0.1136, to be divided by the fundamental of 1.
    // If harmonic 40 were counted, the result would be about 0.51, so the limit between 39 and 40
    // is tested sharply.
    QVERIFY2(std::fabs(thd - std::sqrt(0.1 * 0.1 + 0.05 * 0.05 + 0.02 * 0.02)) < 1e-9, qPrintable(num(thd)));

    // A pure sine over one period gives nearly 0; over two, harmonic 1 is missing.
    for (int k = 0; k < n; ++k)
        y[k] = 3 * std::sin(w * t[k]);
    postproc_thd(0, 0, n, t.data(), y.data(), thd);
    QVERIFY(thd < 1e-9);
    // Harmonic 1 is the sine that fits once into the sampled span. A wave that fits twice
    // therefore lands on harmonic 2 and leaves nothing to divide by.
    for (int k = 0; k < n; ++k)
        y[k] = 3 * std::sin(2 * w * t[k]);
    QVERIFY(haltOf([&] { postproc_thd(0, 0, n, t.data(), y.data(), thd); })
                .startsWith("postproc_thd: no fundamental. harmonic 1 = "));

    // rms of A sin over three periods.
    double rms = 0;
    // Three whole periods are needed for the value A / sqrt(2); over a broken period the mean of
    // the squared sine would not be one half.
    for (int k = 0; k < n; ++k)
        y[k] = 1.7 * std::sin(3 * w * t[k]);
    postproc_rms(0, 0, n, t.data(), y.data(), rms);
    QVERIFY2(std::fabs(rms - 1.7 / std::sqrt(2.0)) < 1e-12, qPrintable(num(rms - 1.7 / std::sqrt(2.0))));

    // pavg of V sin and I sin(+phi): V I cos(phi) / 2.
    const double phi = 0.6;
    // With amplitudes 2 and 0.5 and a phase of 0.6 the mean power is 0.5 * cos(0.6), about 0.413.
    // Without the phase factor it would be 0.5, so the test sees whether both arrays are really
    // multiplied sample by sample.
    for (int k = 0; k < n; ++k) {
        v[k] = 2 * std::sin(w * t[k]);
        i[k] = 0.5 * std::sin(w * t[k] + phi);
    }
    double pavg = 0;
    postproc_pavg(0, 0, n, t.data(), v.data(), i.data(), pavg);
    QVERIFY2(std::fabs(pavg - 2 * 0.5 * std::cos(phi) / 2) < 1e-12, qPrintable(num(pavg)));

    // avg of a ramp on uneven steps: the trapezoids are exact.
    const std::vector<double> ts{1, 1.5, 4, 4.25, 9};
    std::vector<double> ramp;
    for (double x : ts)
        ramp.push_back(3 * x - 2);
    double avg = 0;
    postproc_avg(0, 0, static_cast<int>(ts.size()), ts.data(), ramp.data(), avg);
    QCOMPARE(avg, 3 * (1 + 9) / 2.0 - 2);

    // rand_DoubleRange stays in its range.
    for (int k = 0; k < 1000; ++k) {
        const double r = rand_DoubleRange(-2, 5);
        QVERIFY(r >= -2 && r <= 5);
    }
}

// ---------------------------------------------------------------------------

void TestGnrl1::ragged2D()
{
    // Rows of 2 and 3 elements: element (1, 2) is flat element 4.
    const int off[] = {0, 2};
    std::vector<int> ia{0, 1, 2, 3, 4};
    std::vector<double> da{0.5, 1.5, 2.5, 3.5, 4.5};
    std::vector<std::string> sa{"a", "b", "c", "d", "e"};
    int iv = -1;
    double dv = -1;
    std::string sv;
    // The get and assign forms take the indices first and the array later, while int_2d_1 and the
    // set forms begin with the array and its offsets. Both orders are tried here because a mix-up
    // of two int arguments would still compile.
    get_int_2d_1(1, 2, off, ia.data(), iv);
    QCOMPARE(iv, 4);
    get_double_2d_1(1, 2, off, da.data(), dv);
    QCOMPARE(dv, 4.5);
    QCOMPARE(int_2d_1(ia.data(), off, 1, 1), 3);
    QCOMPARE(double_2d_1(da.data(), off, 0, 1), 1.5);
    char_2d_1(sa.data(), off, 1, 2, sv);
    QCOMPARE(sv, std::string("e"));
    // The form with the a suffix has no offsets: it counts from the pointer it is given. Here that
    // is the start of row 0, so 1 gives b.
    char_2d_1a(sa.data(), 1, sv);
    QCOMPARE(sv, std::string("b"));
    // Element (1, 0) is flat position 2 and (0, 1) is position 1. The comparison of the complete
    // arrays afterwards also shows that no neighbour was touched.
    assign_int_2d_1(1, 0, off, ia.data(), 20);
    set_int_2d_1(ia.data(), off, 0, 1, 10);
    assign_double_2d_1(1, 0, off, da.data(), 20.5);
    set_double_2d_1(da.data(), off, 0, 1, 10.5);
    QCOMPARE(ia, (std::vector<int>{0, 10, 20, 3, 4}));
    QCOMPARE(da, (std::vector<double>{0.5, 10.5, 20.5, 3.5, 4.5}));

    // Rows of a ragged array, with texts of any length.
    std::vector<int> irow(3);
    copy_int_2d_2(3, ia.data(), off, 1, irow.data());
    QCOMPARE(irow, (std::vector<int>{20, 3, 4}));
    std::vector<double> drow(2);
    copy_double_2d_2(2, da.data(), off, 0, drow.data());
    QCOMPARE(drow, (std::vector<double>{0.5, 10.5}));
    // A text far longer than its neighbours shows that the row copy carries whole strings and does
    // not cut them at some fixed length.
    sa[3] = std::string(300, 'x');
    std::vector<std::string> srow(3);
    copy_char_2d_2(3, sa.data(), off, 1, srow.data());
    QCOMPARE(srow, (std::vector<std::string>{"c", std::string(300, 'x'), "e"}));

    // Rows of lengths 2, 0 and 3 flattened.
    const int r0[] = {1, 2}, r2[] = {3, 4, 5};
    // A row of length 0 may have a null pointer, so the flattening must not read through it.
    const int* irows[] = {r0, nullptr, r2};
    const int lengths[] = {2, 0, 3};
    std::vector<int> flat(5), offs(4);
    int total = -1;
    int_2d_to_1d_1(irows, lengths, 3, flat.data(), offs.data(), total);
    // Three rows give four offsets, and the last is the total. The empty middle row starts and
    // ends at 2, the same place where row 2 begins.
    QCOMPARE(offs, (std::vector<int>{0, 2, 2, 5}));
    QCOMPARE(total, 5);
    QCOMPARE(flat, (std::vector<int>{1, 2, 3, 4, 5}));
    std::vector<int> flat2(5);
    // The form without the _1 suffix gives no offsets, just the elements and their number; the
    // elements must be the same.
    int_2d_to_1d(irows, lengths, 3, flat2.data(), total);
    QCOMPARE(flat2, flat);
    const double d0[] = {1.5}, d1[] = {2.5, 3.5};
    const double* drows[] = {d0, d1};
    const int dlengths[] = {1, 2};
    std::vector<double> dflat(3), dflat2(3);
    std::vector<int> doffs(3);
    double_2d_to_1d_1(drows, dlengths, 2, dflat.data(), doffs.data(), total);
    double_2d_to_1d(drows, dlengths, 2, dflat2.data(), total);
    QCOMPARE(dflat, (std::vector<double>{1.5, 2.5, 3.5}));
    QCOMPARE(dflat2, dflat);
    QCOMPARE(doffs, (std::vector<int>{0, 1, 3}));
    QCOMPARE(total, 3);

    // Plain, mapped and rectangular copies.
    const int map[] = {2, 0, 1};
    std::vector<double> dm(3);
    copy_double_a_to_b_1(3, dflat.data(), dm.data(), map);
    QCOMPARE(dm, (std::vector<double>{2.5, 3.5, 1.5}));
    std::vector<complex_t> cs{{1, 1}, {2, 2}, {3, 3}}, cm(3), cc(3);
    copy_complex_a_to_b_1(3, cs.data(), cm.data(), map);
    QCOMPARE(cm, (std::vector<complex_t>{{2, 2}, {3, 3}, {1, 1}}));
    copy_complex_arr_1(3, cs.data(), cc.data());
    QCOMPARE(cc, cs);
    std::vector<int> ic(5);
    copy_int_arr_1(5, flat.data(), ic.data());
    QCOMPARE(ic, flat);
    std::vector<double> dc(3);
    copy_double_arr_1(3, dflat.data(), dc.data());
    QCOMPARE(dc, dflat);
    std::vector<std::string> sc(5);
    copy_char_arr_1(5, sa.data(), sc.data());
    QCOMPARE(sc, sa);
    int s0[2] = {1, 2}, s1[2] = {3, 4}, t0[2], t1[2];
    // These copies work on tables of row pointers. The elements must arrive in the arrays t0 and
    // t1 themselves, which is why the check reads t1 and not the pointer table.
    const int* isrc[] = {s0, s1};
    int* idst[] = {t0, t1};
    copy_int_2d_3(2, 2, isrc, idst);
    QCOMPARE(std::vector<int>(t1, t1 + 2), (std::vector<int>{3, 4}));
    double e0[1] = {7}, e1[1] = {8}, u0[1], u1[1];
    const double* dsrc[] = {e0, e1};
    double* ddst[] = {u0, u1};
    copy_double_2d_3(2, 1, dsrc, ddst);
    QCOMPARE(u1[0], 8.0);
    // Read before the two set calls below, which change the same elements to 40 and 80.
    QCOMPARE(int_2d_1a(s1, 1), 4);
    QCOMPARE(double_2d_1a(e1, 0), 8.0);
    set_int_2d_1a(s1, 1, 40);
    set_double_2d_1a(e1, 0, 80);
    QCOMPARE(s1[1], 40);
    QCOMPARE(e1[0], 80.0);
}

void TestGnrl1::ragged3D()
{
    // i = 0 has rows of 2 and 1 elements, i = 1 rows of 3, 0 and 2.
    const int off1[] = {0, 3};
    const int off2_0[] = {0, 2};
    // Row 1 of this block is empty, so it has the same start, 3, as row 2 after it.
    const int off2_1[] = {0, 3, 3};
    const int* off2[] = {off2_0, off2_1};
    const int size = 8;
    // Minus one is no flat position, so an element that no form has written is noticed in the
    // check that follows.
    std::vector<int> ia(size, -1);
    std::vector<double> da(size, -1);
    std::vector<std::string> sa(size);
    // Every (i, j, k), the element's value being its flat position.
    struct Point
    {
        int i, j, k, flat;
    };
    const Point points[] = {{0, 0, 0, 0}, {0, 0, 1, 1}, {0, 1, 0, 2}, {1, 0, 0, 3}, {1, 0, 1, 4}, {1, 0, 2, 5},
        {1, 2, 0, 6}, {1, 2, 1, 7}};
    for (const Point& p : points) {
        // The length grows by 30 characters per position, up to 212 for point 7, so the texts
        // differ in length as well as content.
        const std::string s = "t" + std::to_string(p.flat) + std::string(static_cast<size_t>(p.flat * 30), '_');
        switch (p.flat % 3) { // every form writes a third of the points
        case 0:
            // Full form: the routine gets both offset tables and all three indices and works out
            // the whole position itself.
            set_3D_int(ia.data(), off1, off2, p.i, p.j, p.k, p.flat);
            set_3D_double(da.data(), off1, off2, p.i, p.j, p.k, p.flat + 0.5);
            set_3D_char(sa.data(), off1, off2, p.i, p.j, p.k, s.c_str());
            break;
        case 1:
            // Block form: the caller has already added off1[i] and hands over the row starts of
            // that block, so only j and k remain.
            set_3D_int_a(ia.data() + off1[p.i], off2[p.i], p.j, p.k, p.flat);
            set_3D_double_a(da.data() + off1[p.i], off2[p.i], p.j, p.k, p.flat + 0.5);
            set_3D_char_a(sa.data() + off1[p.i], off2[p.i], p.j, p.k, s.c_str());
            break;
        default:
            // Row form: the caller has added both offsets and only k is left. All three forms must
            // reach the same element.
            set_3D_int_b(ia.data() + off1[p.i] + off2[p.i][p.j], p.k, p.flat);
            set_3D_double_b(da.data() + off1[p.i] + off2[p.i][p.j], p.k, p.flat + 0.5);
            set_3D_char_b(sa.data() + off1[p.i] + off2[p.i][p.j], p.k, s.c_str());
        }
    }
    // Reads the arrays by plain index, without the library. A wrong position formula shared by the
    // set and extract forms would cancel out in the second loop but not here.
    for (int f = 0; f < size; ++f) {
        QCOMPARE(ia[f], f);
        QCOMPARE(da[f], f + 0.5);
    }
    // Each point is now read by all three forms although only one of them wrote it, so every read
    // form is also tested against values from the other two write forms.
    for (const Point& p : points) {
        const std::string s = "t" + std::to_string(p.flat) + std::string(static_cast<size_t>(p.flat * 30), '_');
        int iv[3] = {-1, -1, -1};
        double dv[3] = {-1, -1, -1};
        std::string sv[3];
        extract_3D_int(ia.data(), off1, off2, p.i, p.j, p.k, iv[0]);
        extract_3D_int_a(ia.data() + off1[p.i], off2[p.i], p.j, p.k, iv[1]);
        extract_3D_int_b(ia.data() + off1[p.i] + off2[p.i][p.j], p.k, iv[2]);
        extract_3D_double(da.data(), off1, off2, p.i, p.j, p.k, dv[0]);
        extract_3D_double_a(da.data() + off1[p.i], off2[p.i], p.j, p.k, dv[1]);
        extract_3D_double_b(da.data() + off1[p.i] + off2[p.i][p.j], p.k, dv[2]);
        extract_3D_char(sa.data(), off1, off2, p.i, p.j, p.k, sv[0]);
        extract_3D_char_a(sa.data() + off1[p.i], off2[p.i], p.j, p.k, sv[1]);
        extract_3D_char_b(sa.data() + off1[p.i] + off2[p.i][p.j], p.k, sv[2]);
        for (int form = 0; form < 3; ++form) {
            QCOMPARE(iv[form], p.flat);
            QCOMPARE(dv[form], p.flat + 0.5);
            QCOMPARE(sv[form], s);
        }
    }

    // Row (1, 0) out, in all forms.
    std::vector<int> irow(3), irow_a(3), irow_b(3);
    copy_3D_int_3(3, ia.data(), off1, off2, 1, 0, irow.data());
    copy_3D_int_3a(3, ia.data() + off1[1], off2[1], 0, irow_a.data());
    // The row form needs the finished address: 3 is off1[1] + off2[1][0]. The row for the doubles
    // below starts at 6, which is off1[1] + off2[1][2].
    copy_3D_int_3b(3, ia.data() + 3, irow_b.data());
    QCOMPARE(irow, (std::vector<int>{3, 4, 5}));
    QCOMPARE(irow_a, irow);
    QCOMPARE(irow_b, irow);
    std::vector<double> drow(2), drow_a(2), drow_b(2);
    copy_3D_double_3(2, da.data(), off1, off2, 1, 2, drow.data());
    copy_3D_double_3a(2, da.data() + off1[1], off2[1], 2, drow_a.data());
    copy_3D_double_3b(2, da.data() + 6, drow_b.data());
    QCOMPARE(drow, (std::vector<double>{6.5, 7.5}));
    QCOMPARE(drow_a, drow);
    QCOMPARE(drow_b, drow);

    // A ragged row into row (1, 2) of the three-dimensional array.
    const int src_off[] = {0, 1};
    const std::vector<int> isrc{9, 91, 92};
    const std::vector<double> dsrc{9.5, 91.5, 92.5};
    const std::vector<std::string> ssrc{"z", std::string(200, 'y'), "w"};
    copy_3D_int_1(2, isrc.data(), src_off, 1, ia.data(), off1, off2, 1, 2);
    copy_3D_double_1(2, dsrc.data(), src_off, 1, da.data(), off1, off2, 1, 2);
    copy_3D_char_1(2, ssrc.data(), src_off, 1, sa.data(), off1, off2, 1, 2);
    QCOMPARE(std::vector<int>(ia.begin() + 6, ia.end()), (std::vector<int>{91, 92}));
    QCOMPARE(std::vector<double>(da.begin() + 6, da.end()), (std::vector<double>{91.5, 92.5}));
    QCOMPARE(std::vector<std::string>(sa.begin() + 6, sa.end()), (std::vector<std::string>{ssrc[1], "w"}));
    // The a form still finds its source row through offsets but takes a finished target address;
    // the b form below takes finished addresses on both sides. They write positions 2 and 1, so
    // position 0 must keep its 0.
    copy_3D_int_1a(1, isrc.data(), src_off, 0, ia.data() + 2);
    copy_3D_int_1b(1, isrc.data() + 2, ia.data() + 1);
    copy_3D_double_1a(1, dsrc.data(), src_off, 0, da.data() + 2);
    copy_3D_double_1b(1, dsrc.data() + 2, da.data() + 1);
    copy_3D_char_1a(1, ssrc.data(), src_off, 0, sa.data() + 2);
    copy_3D_char_1b(1, ssrc.data() + 2, sa.data() + 1);
    QCOMPARE(std::vector<int>(ia.begin(), ia.begin() + 3), (std::vector<int>{0, 92, 9}));
    QCOMPARE(std::vector<double>(da.begin(), da.begin() + 3), (std::vector<double>{0.5, 92.5, 9.5}));
    QCOMPARE(std::vector<std::string>(sa.begin() + 1, sa.begin() + 3), (std::vector<std::string>{"w", "z"}));

    // Between two ragged arrays, from (1, 0) to (1, 1).
    const int b_off[] = {0, 2};
    std::vector<int> b(5, 0);
    // The pairs are (row, first element): the copy starts at source position 1 + 0 and target
    // position 2 + 1. The leading zeros prove that nothing before position 3 was written.
    copy_3D_int_2(2, isrc.data(), src_off, 1, 0, b.data(), b_off, 1, 1);
    QCOMPARE(b, (std::vector<int>{0, 0, 0, 91, 92}));
}

void TestGnrl1::indexMaps()
{
    const int m[] = {2, 3, 4};
    int total = 0;
    indx_to_ijk_nttl(3, m, total);
    QCOMPARE(total, 24);
    for (int flat = 0; flat < total; ++flat) {
        int ijk[3] = {-1, -1, -1};
        indx_to_ijk(3, m, flat, ijk);
        // The last index runs fastest, so the weights are 3 * 4 = 12, 4 and 1. Flat position 17 is
        // 12 + 4 + 1 and must give the indices 1, 1, 1.
        QCOMPARE(ijk[0] * 12 + ijk[1] * 4 + ijk[2], flat);
        // The weighted sum alone is not enough: 0, 3, 0 also adds up to 12, although it stands for
        // 1, 0, 0. The ranges make the answer unique.
        for (int q = 0; q < 3; ++q)
            QVERIFY(ijk[q] >= 0 && ijk[q] < m[q]);
        int back = -1;
        ijk_to_indx(3, m, ijk, back);
        QCOMPARE(back, flat);
    }
    int two[2] = {-1, -1};
    const int m23[] = {2, 3};
    // With sizes 2 and 3, position 4 is 1 * 3 + 1 and position 5 is 1 * 3 + 2.
    indx_to_ijk(2, m23, 4, two);
    QCOMPARE(std::vector<int>(two, two + 2), (std::vector<int>{1, 1}));
    indx_to_ijk(2, m23, 5, two);
    QCOMPARE(std::vector<int>(two, two + 2), (std::vector<int>{1, 2}));
    int one = -1;
    // One dimension uses just the first size, 2, and the address of a single int serves as the
    // index array.
    indx_to_ijk(1, m, 1, &one);
    QCOMPARE(one, 1);

    // Index 3 is one past the end of a dimension of size 3. It would give a flat position of 6,
    // outside the 6 elements, so the routine halts and names the dimension.
    const int out[] = {1, 3};
    int flat = -1;
    QCOMPARE(haltOf([&] { ijk_to_indx(2, m23, out, flat); }),
        QString("ijk_to_indx: i=1\n  i_in[i]=3\n  m[i]=3\n  Halting...\n"));
    const int negative[] = {-1, 0};
    QCOMPARE(haltOf([&] { ijk_to_indx(2, m23, negative, flat); }),
        QString("ijk_to_indx: i=0\n  i_in[i]=-1\n  m[i]=2\n  Halting...\n"));
    QCOMPARE(haltOf([&] { indx_to_ijk(0, m, 0, two); }), QString("indx_to_ijk: n = 0 ? Halting...\n"));
    // A size of 0 would otherwise become a divisor when the position is taken apart, so it has to
    // be refused before the division.
    const int empty[] = {2, 0};
    QCOMPARE(haltOf([&] { indx_to_ijk(2, empty, 0, two); }),
        QString("indx_to_ijk: size below 1. m[1] = 0. Halting...\n"));
}

void TestGnrl1::sweepPlan_data()
{
    // A plan has one entry per sweep point, numbered with the last dimension fastest. Only points
    // whose last index is 0, apart from point 0, have a parent: the point whose last nonzero index
    // is one lower. In the 3 x 3 x 2 row, point 10 is (1, 2, 0) and its parent is (1, 1, 0), point
    // 8. A -1 means no parent or no slot.
    QTest::addColumn<QList<int>>("m");
    QTest::addColumn<QList<int>>("parent");
    QTest::addColumn<QList<int>>("children");
    QTest::addColumn<QList<int>>("slot");
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<QString>("halt");
    // Point 3 is (1, 0), the start of the second run, and takes its state from point 0. So point 0
    // has one child and holds slot 0, and one slot is enough.
    QTest::newRow("2 x 3") << QList<int>{2, 3} << QList<int>{-1, -1, -1, 0, -1, -1}
                           << QList<int>{1, 0, 0, 0, 0, 0} << QList<int>{0, -1, -1, -1, -1, -1} << 1 << QString();
    // Point 0 hands its state to 2 and 4; 4, a last child, takes the freed slot for 6.
    QTest::newRow("2 x 2 x 2") << QList<int>{2, 2, 2} << QList<int>{-1, -1, 0, -1, 0, -1, 4, -1}
                               << QList<int>{2, 0, 0, 0, 1, 0, 0, 0} << QList<int>{0, -1, -1, -1, 0, -1, -1, -1}
                               << 1 << QString();
    // 2 takes a second slot while 0 still waits for its last child 6, which takes slot 0 back.
    QTest::newRow("3 x 3 x 2") << QList<int>{3, 3, 2}
                               << QList<int>{-1, -1, 0, -1, 2, -1, 0, -1, 6, -1, 8, -1, 6, -1, 12, -1, 14, -1}
                               << QList<int>{2, 0, 1, 0, 0, 0, 2, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0}
                               << QList<int>{0, -1, 1, -1, -1, -1, 0, -1, 1, -1, -1, -1, 0, -1, 0, -1, -1, -1}
                               << 2 << QString();
    // A single dimension is one run from start to end: no point has a parent, and no slot is
    // needed.
    QTest::newRow("one dimension") << QList<int>{3} << QList<int>{-1, -1, -1} << QList<int>{0, 0, 0}
                                   << QList<int>{-1, -1, -1} << 0 << QString();
    QTest::newRow("size 0") << QList<int>{2, 0} << QList<int>{} << QList<int>{} << QList<int>{} << 0
                            << "ijk_init_vec: size below 1. m[1] = 0. Halting...\n";
    QTest::newRow("no dimension") << QList<int>{} << QList<int>{} << QList<int>{} << QList<int>{} << 0
                                  << "ijk_init_vec: n = 0 is below 1. Halting...\n";
}

void TestGnrl1::sweepPlan()
{
    QFETCH(QList<int>, m);
    QFETCH(QList<int>, parent);
    QFETCH(QList<int>, children);
    QFETCH(QList<int>, slot);
    QFETCH(int, slotCount);
    QFETCH(QString, halt);
    const std::vector<int> sizes(m.begin(), m.end());
    // The number of points comes from the row's own list, so the arrays have exactly one entry per
    // point. It is 0 for the rows that halt, which hold empty lists.
    const size_t total = static_cast<size_t>(parent.size());
    // The slots start at 7, which no plan contains, so the -1 entries have to be written too.
    // Parents and child counts start with the values that mean none.
    std::vector<int> p(total, -1), s(total, 7), c(total, 0);
    int n_slots = -1;
    QCOMPARE(haltOf([&] { ijk_init_vec(m.size(), sizes.data(), p.data(), s.data(), n_slots, c.data()); }), halt);
    // After a halt no plan is to be compared. The test relies on a null string here, so rows
    // without a halt have to give QString() and not a text.
    if (!halt.isNull())
        return;
    QCOMPARE(QList<int>(p.begin(), p.end()), parent);
    QCOMPARE(QList<int>(c.begin(), c.end()), children);
    QCOMPARE(QList<int>(s.begin(), s.end()), slot);
    QCOMPARE(n_slots, slotCount);
}

// ---------------------------------------------------------------------------

void TestGnrl1::words_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QByteArray>("word2");
    // Its meaning depends on the call: a word index, the first character of a range, or the odd
    // and even selector. pos2 is used only as the last character of a range.
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("pos2");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("halt");
    auto row = [](const char* name, const char* call, const QByteArray& line, const QByteArray& word,
                   const QByteArray& word2, int pos, int pos2, const QString& result, const QString& halt) {
        QTest::newRow(name) << call << line << word << word2 << pos << pos2 << result << halt;
    };
    const QByteArray longWord(300, 'w');
    // The common tail of many halt messages; ctx in it is the text that the test passes as the
    // caller's message.
    const QString ctx = "   message from calling routine:\n   ctx\n   Halting...\n";

    // First words of lines.
    row("res after blanks", "find_word_first", "  res=5", "res", "", 0, 0, "1", {});
    row("resistor", "find_word_first", "resistor=5", "res", "", 0, 0, "1", {});
    row("comment", "find_word_first", "#res", "res", "", 0, 0, "0", {});
    row("continuation", "find_word_first", "+res", "res", "", 0, 0, "0", {});
    row("word shorter than keyword", "find_word_first", "r=5", "res", "", 0, 0, "0", {});
    row("keyword in a later word", "find_word_first", "x res", "res", "", 0, 0, "0", {});
    row("blank not skipped", "word_first_1", " res", "res", "", 0, 0, "0", {});
    row("at the first character", "word_first_1", "res x", "res", "", 0, 0, "1", {});
    row("empty line", "word_first_1", "", "", "", 0, 0, "0", {});
    row("keyword 1 after blanks", "find_word_first_1", " .model x", ".model", "r", 0, 0, "1", {});
    row("keyword 2", "find_word_first_1", "  r1 a b", ".model", "r", 0, 0, "1", {});
    row("keyword 1 cut short", "find_word_first_1", " .mod", ".model", "x", 0, 0, "0", {});
    row("comment for both", "find_word_first_1", "#r1", ".model", "r", 0, 0, "0", {});
    // A tab and an equals sign stay inside the word, as only blanks end it: a, =, b, tab and c
    // make the length 5.
    row("blanks only separate", "get_word_first", "  a=b\tc d", "", "", 0, 0, "a=b\tc 5", {});
    row("no first word", "get_word_first", "   ", "", "", 0, 0, " 0", {});

    // Searches in a word list.
    row("found", "find_word_1", "a b a", "a", "", 0, 0, "found=1 index=0", {});
    row("later", "find_word_1", "a bb b", "b", "", 0, 0, "found=1 index=2", {});
    // An absent word gives index 0, the same as a hit on the first word, so a caller has to look
    // at the flag. find_word_6 differs and gives -1.
    row("absent", "find_word_1", "a b", "c", "", 0, 0, "found=0 index=0", {});
    row("long word", "find_word_1", "a " + longWord, longWord, "", 0, 0, "found=1 index=1", {});
    row("any case", "find_word_1_ci", "x Name", "nAME", "", 0, 0, "found=1 index=1", {});
    row("accents do not fold", "find_word_1_ci", "\xe9", "\xc9", "", 0, 0, "found=0 index=0", {});
    row("at position", "find_word_2", "a b", "b", "", 1, 0, "1", {});
    row("not at position", "find_word_2", "a b", "a", "", 1, 0, "0", {});
    // Valid positions run from 0 to the word count less one, so 2 is the first refused one in a
    // list of two words.
    row("position past the end", "find_word_2", "a b", "b", "", 2, 0, "",
        "find_word_2: position not in valid range. position = 2\n Halting...\n");
    row("position negative", "find_word_2", "a b", "b", "", -1, 0, "",
        "find_word_2: position not in valid range. position = -1\n Halting...\n");
    row("either word", "find_word_7", "a b", "x", "b", 1, 0, "1", {});
    row("neither word", "find_word_7", "a b", "x", "y", 0, 0, "0", {});
    row("either word out of range", "find_word_7", "a b", "x", "b", 5, 0, "",
        "find_word_7: position not in valid range. position = 5\n Halting...\n");
    row("must find", "find_word_3", "a b", "b", "", 0, 0, "index=1", {});
    row("must find, absent", "find_word_3", "a b", "c", "", 0, 0, "",
        "find_word_3: word not found.\n   word is: c\n" + ctx);
    row("next word", "find_word_3a", "a bc d", "a", "", 0, 0, "index=0 next=bc 2", {});
    // The word bc is found at index 1, but there is no word 2 to return. The halt then comes from
    // pick_word_1, whose message shows the characters run together as abc and lacks the caller's
    // text.
    row("no next word", "find_word_3a", "a bc", "bc", "", 0, 0, "",
        "pick_word_1: index_word is too large! Halting..\n  chr_in = abc\n  index_word = 2\n");
    row("next word, absent", "find_word_3a", "a bc", "x", "", 0, 0, "",
        "find_word_3a: word not found.\n   word is: x\n" + ctx);
    row("must be at position", "find_word_4", "a b", "b", "", 1, 0, "", {});
    row("not at position, halts", "find_word_4", "a b", "a", "", 1, 0, "", "find_word_4: word not found.\n" + ctx);
    // The range check is that of find_word_2, so the message carries that name and not
    // find_word_4.
    row("position check of find_word_4", "find_word_4", "a b", "a", "", 3, 0, "",
        "find_word_2: position not in valid range. position = 3\n Halting...\n");
    // Positions count from 0. In "a b a" the only odd one holds b, so nothing is found, while the
    // even search hits at once. In "b a a" the odd search finds index 1 and the even search passes
    // over it to index 2.
    row("odd positions", "find_word_EO_1", "a b a", "a", "", eo_odd, 0, "found=0 index=0", {});
    row("even positions", "find_word_EO_1", "a b a", "a", "", eo_even, 0, "found=1 index=0", {});
    row("odd position found", "find_word_EO_1", "b a a", "a", "", eo_odd, 0, "found=1 index=1", {});
    row("even position found later", "find_word_EO_1", "b a a", "a", "", eo_even, 0, "found=1 index=2", {});
    row("every position", "find_word_EO_1", "b a a", "a", "", eo_both, 0, "found=1 index=1", {});
    row("bad selector", "find_word_EO_1", "a", "a", "", 5, 0, "", " find_word_EO_1: flag_eo = 5 Halting..\n");
    row("selected, found", "find_word_EO_2", "x a", "a", "", eo_odd, 0, "index=1", {});
    row("selected, absent", "find_word_EO_2", "x a", "a", "", eo_even, 0, "",
        "find_word_EO_2: word not found.\n   message from calling routine:\n   ctx\n   word_in=a\n   Halting...\n");
    row("selected, bad selector", "find_word_EO_2", "a", "a", "", -1, 0, "",
        " find_word_EO_2: flag_eo = -1 Halting..\n");
    // The four words after the keyword make two pairs. If the first word is not the keyword, the
    // count is 0. An empty list has no first word at all, and the check inside halts.
    row("pairs", "count_words_1", "vin 1 2 3 4", "vin", "", 0, 0, "found=1 pairs=2", {});
    row("pairs, other keyword", "count_words_1", "vin 1 2", "x", "", 0, 0, "found=0 pairs=0", {});
    row("pairs of nothing", "count_words_1", "", "x", "", 0, 0, "",
        "check_word_1: index_word is too large! Halting..\nindex_word = 0\nn_words_in = 0\n");
    row("word at index", "check_word_1", "a b", "b", "", 1, 0, "1", {});
    row("long word at index", "check_word_1", longWord + " b", longWord, "", 0, 0, "1", {});
    // The two words share their first 300 characters and differ only in length, so a comparison
    // that stops at the end of the shorter one would wrongly call them equal.
    row("long word differs", "check_word_1", longWord + " b", longWord + "x", "", 0, 0, "0", {});
    row("index too large", "check_word_1", "a b", "b", "", 2, 0, "",
        "check_word_1: index_word is too large! Halting..\nindex_word = 2\nn_words_in = 2\n");
    row("index negative", "check_word_1", "a b", "b", "", -1, 0, "",
        "check_word_1: index_word = -1 is negative. Halting...\n");
    row("must be word", "check_word_2", "a b", "a", "", 0, 0, "", {});
    row("must be long word", "check_word_2", "a " + longWord, longWord + "x", "", 1, 0, "",
        "check_word_2:\n   word_out is: " + QString(longWord) + "\n   word_given is: " + QString(longWord) + "x\n"
            + ctx);
    row("must be word, negative", "check_word_2", "a b", "a", "", -2, 0, "",
        "check_word_2: index_word = -2 is negative. Halting...\n");
    row("must be one of two", "check_word_3", "a b", "x", "b", 1, 0, "", {});
    row("one of two, neither", "check_word_3", "a b", "x", "y", 1, 0, "",
        "check_word_3:\n   word_out is: b\n   given words are: x,y\n" + ctx);
    row("one of two, too large", "check_word_3", "a b", "x", "y", 2, 0, "",
        "check_word_3: index_word is too large! Halting..\nindex_word = 2\nn_words_in = 2\n");
    row("one of two, negative", "check_word_3", "a b", "x", "y", -1, 0, "",
        "check_word_3: index_word = -1 is negative. Halting...\n");

    // Lists of texts, comma-separated.
    row("text found", "find_word_6", "a,b", "b", "", 0, 0, "found=1 index=1", {});
    row("text absent", "find_word_6", "a,b", "c", "", 0, 0, "found=0 index=-1", {});
    // The list holds two empty texts, which do not count as a repetition. The same goes for an
    // empty text that stands in both lists further down.
    row("empty texts repeat", "check_word_repeat_1", "x,,y,", "", "", 0, 0, "", {});
    row("text repeated", "check_word_repeat_1", "x,y,x", "", "", 0, 0, "",
        "check_word_repeat_1: \n   The string <x> is repeated.\n   i = 0  j = 2\n   Message from the calling "
        "routine:\n     ctx\n   Halting...\n");
    row("empty text in both lists", "check_word_repeat_2", "a,", ",b", "", 0, 0, "", {});
    row("text in both lists", "check_word_repeat_2", "a,b", "c,b", "", 0, 0, "",
        "check_word_repeat_2: \n   The string <b> is repeated.\n   i = 1  j = 1\n   Message from the calling "
        "routine:\n     ctx\n   Halting...\n");

    // Growing word lists.
    row("add present", "add_word_1", "x", "x", "", 0, 0, "found=1 index=0 x", {});
    row("add new", "add_word_1", "x", "y", "", 0, 0, "found=0 index=1 x|y", {});
    row("add to nothing", "add_word_1", "", longWord, "", 0, 0, "found=0 index=0 " + longWord, {});
    row("append", "append_word_1", "a bc", "def", "", 0, 0, "a|bc|def", {});
    // Word 1 of the line is appended to a separate list that starts out holding just z.
    row("append from a list", "append_word_2", "a " + longWord, "", "", 1, 0, "z|" + longWord, {});
    row("append past a list", "append_word_2", "a bc", "", "", 2, 0, "",
        "pick_word_1: index_word is too large! Halting..\n  chr_in = abc\n  index_word = 2\n");

    // Comparisons: line is text 1, word text 2.
    row("equal", "compare_word_1", "ab", "ab", "", 0, 0, "1", {});
    row("longer", "compare_word_1", "ab", "abc", "", 0, 0, "0", {});
    row("must match", "compare_word_1b", "a", "b", "", 0, 0, "",
        "compare_word_1b: strings do not match.\n   word_1 is a\n   word_2 is b\n" + ctx);
    row("must match, matches", "compare_word_1b", "a", "a", "", 0, 0, "", {});
    // The first text has to be a prefix of the second, so the order matters: ab fits abc, but abc
    // does not fit ab. An empty text fits any other.
    row("prefix", "compare_word_2", "ab", "abc", "", 0, 0, "1", {});
    row("longer than text", "compare_word_2", "abc", "ab", "", 0, 0, "0", {});
    row("empty prefix", "compare_word_2", "", "x", "", 0, 0, "1", {});
    // Both ends of the range belong to it: characters 1 to 3 of hello are ell. A range that leaves
    // the text or runs backwards compares unequal and does not halt.
    row("range", "compare_word_3", "hello", "ell", "", 1, 3, "1", {});
    row("range differs", "compare_word_3", "hello", "elo", "", 1, 3, "0", {});
    row("range past the end", "compare_word_3", "hello", "loxyz", "", 3, 7, "0", {});
    row("range before the start", "compare_word_3", "hello", "Xhe", "", -1, 1, "0", {});
    row("range reversed", "compare_word_3", "hello", "", "", 3, 1, "0", {});
    row("range of empty text", "compare_word_3", "", "", "", 0, 0, "0", {});
    // The three flags mean equal, text 1 sorts after text 2, and text 1 sorts before text 2. The
    // first never appears as 1, since equal words halt.
    row("sorts before", "compare_word_4", "abc", "abd", "", 0, 0, "0 0 1", {});
    row("sorts after", "compare_word_4", "abd", "abc", "", 0, 0, "0 1 0", {});
    row("shorter first", "compare_word_4", "ab", "abc", "", 0, 0, "0 0 1", {});
    row("shorter second", "compare_word_4", "abc", "ab", "", 0, 0, "0 1 0", {});
    // Bytes compare as signed: 0x80 is -128 and so sorts before a, which is 97. As unsigned bytes
    // the order would be reversed.
    row("signed bytes", "compare_word_4", "\x80", "a", "", 0, 0, "0 0 1", {});
    row("empty", "compare_word_4", "", "a", "", 0, 0, "0 0 0", {});
    row("same", "compare_word_4", "abc", "abc", "", 0, 0, "",
        "compare_word_4: the two words are the same!\n   word_1=abc, word_2=abc\n   Halting...\n");
    // The ending is cut from both words before they are compared, leaving ax and ab. It must be
    // present in both; a word without it halts.
    row("without ending", "compare_word_4a", "ax.c", "ab.c", ".c", 0, 0, "0 1 0", {});
    row("same without ending", "compare_word_4a", "a.c", "a.c", ".c", 0, 0, "",
        "compare_word_4a: the two words are the same!\n   word_1=a.c, word_2=a.c\n   Halting...\n");
    row("ending missing in 1", "compare_word_4a", "a.h", "b.c", ".c", 0, 0, "",
        "\ncompare_word_4a: keyword_end does not appear in word_1.\n  word_1=a.h\n  keyword_end=.c\n  Halting...\n");
    row("ending missing in 2", "compare_word_4a", "a.c", ".h", ".c", 0, 0, "",
        "\ncompare_word_4a: keyword_end does not appear in word_2.\n  word_2=.h\n  keyword_end=.c\n  Halting...\n");
    row("any case equal", "compare_word_5a", "Name", "nAME", "", 0, 0, "1", {});
    row("any case, lengths", "compare_word_5a", "ab", "abc", "", 0, 0, "0", {});
    // The two brackets differ by 32, just as a capital and its small letter do. So do the accented
    // letters and the pair of at and grave below. Folding that merely flips that bit, without
    // checking for A to Z, would fail these rows.
    row("brackets do not fold", "compare_word_5a", "[", "{", "", 0, 0, "0", {});
    row("letters fold", "compare_chr_1", "a", "A", "", 0, 0, "1", {});
    row("accented letters do not", "compare_chr_1", "\xe9", "\xc9", "", 0, 0, "0", {});
    row("at and grave do not", "compare_chr_1", "@", "`", "", 0, 0, "0", {});
}

void TestGnrl1::words()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, word);
    QFETCH(QByteArray, word2);
    QFETCH(int, pos);
    QFETCH(int, pos2);
    QFETCH(QString, result);
    QFETCH(QString, halt);
    const std::string l = text(line);
    const std::string w = text(word);
    const std::string w2 = text(word2);
    // The forms that are one test under several names, and the name each halts with.
    QList<QPair<QString, QString>> forms{{call, call}};
    if (call == "find_word_2")
        forms << qMakePair(QString("find_word_2a"), QString("find_word_2a"))
              << qMakePair(QString("find_word_5"), QString("find_word_2"));
    else if (call == "check_word_1")
        forms << qMakePair(QString("check_word_1a"), QString("check_word_1a"));
    else if (call == "compare_word_1" || call == "compare_word_2" || call == "compare_word_3")
        forms << qMakePair(call + "a", call);
    else if (call == "compare_word_5a")
        forms << qMakePair(QString("compare_word_5b"), call);

    for (const auto& form : forms) {
        const QString& f = form.first;
        Words list(line);
        // A std::string usually keeps a short text inside the object itself, where a small overrun
        // may go unnoticed. This vector is allocated to the size of the text and its terminator,
        // so a range compare that runs past the end hits the limit.
        const std::vector<char> exact(l.c_str(), l.c_str() + l.size() + 1); // the text in its own room
        const char* c = list.chars.data();
        const int* o = list.offs.data();
        const int n = list.n;
        QString got;
        const QString halted = haltOf([&] {
            truefalse found = tf_false;
            // Neither -1 nor 0 would do as a start value, because both appear as real answers for
            // an absent word.
            int index = -7;
            if (f == "find_word_first") {
                find_word_first(l.c_str(), w.c_str(), found);
                got = tf(found);
            } else if (f == "word_first_1")
                got = tf(word_first_1(l.c_str(), w.c_str()));
            else if (f == "find_word_first_1") {
                find_word_first_1(l.c_str(), w.c_str(), w2.c_str(), found);
                got = tf(found);
            } else if (f == "get_word_first") {
                // A value other than empty shows whether the routine clears its output when the
                // line has no word.
                std::string first = "old";
                int length = -1;
                get_word_first(l.c_str(), first, length);
                got = QString::fromStdString(first) + " " + QString::number(length);
            } else if (f == "find_word_1" || f == "find_word_1_ci") {
                if (f == "find_word_1")
                    find_word_1(c, o, n, w.c_str(), found, index);
                else
                    find_word_1_ci(c, o, n, w.c_str(), found, index);
                got = "found=" + tf(found) + " index=" + QString::number(index);
            } else if (f == "find_word_2") {
                find_word_2(c, o, n, w.c_str(), pos, found);
                got = tf(found);
            } else if (f == "find_word_2a")
                got = tf(find_word_2a(c, o, n, w.c_str(), pos));
            else if (f == "find_word_5")
                got = tf(find_word_5(c, o, n, w.c_str(), pos));
            else if (f == "find_word_7") {
                find_word_7(c, o, n, w.c_str(), w2.c_str(), pos, found);
                got = tf(found);
            } else if (f == "find_word_3") {
                find_word_3(c, o, n, w.c_str(), index, "ctx");
                // This line is reached only if the word was found; otherwise the halt has left the
                // lambda and the result text stays empty.
                got = "index=" + QString::number(index);
            } else if (f == "find_word_3a") {
                std::string next;
                int length = -1;
                find_word_3a(c, o, n, w.c_str(), index, "ctx", next, length);
                got = QString("index=%1 next=%2 %3").arg(index).arg(QString::fromStdString(next)).arg(length);
            } else if (f == "find_word_4")
                find_word_4(c, o, n, w.c_str(), pos, "ctx");
            else if (f == "find_word_EO_1") {
                // The cast lets the rows pass selectors that the enumeration does not name, such
                // as 5, to reach the check for them.
                find_word_EO_1(c, o, n, w.c_str(), static_cast<evenodd>(pos), index, found);
                got = "found=" + tf(found) + " index=" + QString::number(index);
            } else if (f == "find_word_EO_2") {
                find_word_EO_2(c, o, n, w.c_str(), static_cast<evenodd>(pos), index, "ctx");
                got = "index=" + QString::number(index);
            } else if (f == "count_words_1") {
                int pairs = -1;
                count_words_1(c, o, n, w.c_str(), found, pairs);
                got = "found=" + tf(found) + " pairs=" + QString::number(pairs);
            } else if (f == "check_word_1") {
                check_word_1(c, o, n, pos, w.c_str(), found);
                got = tf(found);
            } else if (f == "check_word_1a")
                got = tf(check_word_1a(c, o, n, pos, w.c_str()));
            else if (f == "check_word_2")
                check_word_2(c, o, n, pos, w.c_str(), "ctx");
            else if (f == "check_word_3")
                check_word_3(c, o, n, pos, w.c_str(), w2.c_str(), "ctx");
            else if (f == "find_word_6") {
                const std::vector<std::string> t = texts(line);
                find_word_6(t.data(), static_cast<int>(t.size()), w.c_str(), found, index);
                got = "found=" + tf(found) + " index=" + QString::number(index);
            } else if (f == "check_word_repeat_1") {
                const std::vector<std::string> t = texts(line);
                check_word_repeat_1(t.data(), static_cast<int>(t.size()), "ctx");
            } else if (f == "check_word_repeat_2") {
                const std::vector<std::string> t1 = texts(line), t2 = texts(word);
                check_word_repeat_2(
                    t1.data(), static_cast<int>(t1.size()), t2.data(), static_cast<int>(t2.size()), "ctx");
            } else if (f == "add_word_1" || f == "append_word_1" || f == "append_word_2") {
                // Grows a list of exactly its size.
                Words grown(f == "append_word_2" ? QByteArray("z") : line);
                // The last offset is the number of characters in use. It is taken from the list
                // because the routines need it as a running total, which they update along with
                // the word count.
                int n_chars = grown.offs.back();
                if (f == "add_word_1") {
                    add_word_1(grown.chars, grown.offs, grown.n, n_chars, w.c_str(), found, index);
                    got = "found=" + tf(found) + " index=" + QString::number(index) + " ";
                } else if (f == "append_word_1")
                    append_word_1(grown.chars, grown.offs, grown.n, n_chars, w.c_str());
                else
                    append_word_2(c, o, n, pos, grown.chars, grown.offs, grown.n, n_chars);
                // A grown list must still be consistent: the offset after the last word has to
                // equal the new character count. A missed update of either one shows here, before
                // the words are put together.
                QCOMPARE(n_chars, grown.offs[static_cast<size_t>(grown.n)]);
                got += grown.joined();
            } else if (f == "compare_word_1") {
                compare_word_1(l.c_str(), w.c_str(), found);
                got = tf(found);
            } else if (f == "compare_word_1a")
                got = tf(compare_word_1a(l.c_str(), w.c_str()));
            else if (f == "compare_word_1b")
                compare_word_1b(l.c_str(), w.c_str(), "ctx");
            else if (f == "compare_word_2") {
                compare_word_2(l.c_str(), w.c_str(), found);
                got = tf(found);
            } else if (f == "compare_word_2a")
                got = tf(compare_word_2a(l.c_str(), w.c_str()));
            else if (f == "compare_word_3") {
                compare_word_3(exact.data(), pos, pos2, w.c_str(), found);
                got = tf(found);
            } else if (f == "compare_word_3a")
                got = tf(compare_word_3a(exact.data(), pos, pos2, w.c_str()));
            else if (f == "compare_word_4" || f == "compare_word_4a") {
                // All three flags start as true, so the routine must actively clear those that do
                // not apply; the row with an empty text demands 0 0 0.
                truefalse f1 = tf_true, f2 = tf_true, f3 = tf_true;
                if (f == "compare_word_4")
                    compare_word_4(l.c_str(), w.c_str(), f1, f2, f3);
                else
                    compare_word_4a(l.c_str(), w.c_str(), w2.c_str(), f1, f2, f3);
                got = tf(f1) + " " + tf(f2) + " " + tf(f3);
            } else if (f == "compare_word_5a")
                got = tf(compare_word_5a(l.c_str(), w.c_str()));
            else if (f == "compare_word_5b")
                got = tf(compare_word_5b(l.c_str(), w.c_str()));
            else if (f == "compare_chr_1")
                got = tf(compare_chr_1(l[0], w[0]));
            else
                QFAIL("unknown call");
        });
        // The row's message is written for the routine in its call column. Exchanging the name
        // lets the same text serve the other forms, and a row without a halt is not affected.
        QCOMPARE(halted, renamed(halt, call, form.second));
        QCOMPARE(got, result);
    }
}

void TestGnrl1::wordLists()
{
    // Two groups: "ab c" and "long..." "d" "e".
    const std::string longWord(150, 'l');
    const std::string chars = "abc" + longWord + "de";
    // Group 1 begins after the 3 characters of group 0. The word offsets below count from the
    // start of their own group, so its word 2 is at 3 + 151 = 154, the final e.
    const int off1[] = {0, 3};
    // One entry more than there are words, as the last one closes the final word: group 0 holds
    // characters 0 to 1 and character 2.
    const int off2_0[] = {0, 2, 3};
    const int off2_1[] = {0, 150, 151, 152};
    const int* off2[] = {off2_0, off2_1};
    const std::vector<char> c(chars.begin(), chars.end());
    std::string word;
    extract_2D_chr_1(c.data(), off1, off2, 1, 0, word);
    QCOMPARE(word, longWord);
    // This form takes the offsets of one group and has no group index, so the character pointer
    // must be at that group's start. For group 0 that is the start of the array.
    extract_2D_chr_1a(c.data(), off2_0, 1, word);
    QCOMPARE(word, std::string("c"));
    int index = -7;
    truefalse found = tf_false;
    find_word_2D_chr_1(c.data(), off1, off2, 1, 3, "e", index, found);
    QCOMPARE(found, tf_true);
    QCOMPARE(index, 2);
    // The word d does exist, but in group 1. The search must stay inside group 0, clear the flag
    // set by the previous call and report -1.
    find_word_2D_chr_1(c.data(), off1, off2, 0, 2, "d", index, found);
    QCOMPARE(found, tf_false);
    QCOMPARE(index, -1);
    find_word_2D_chr_1a(c.data(), off1, off2, 1, 3, longWord.c_str(), index, "ctx");
    QCOMPARE(index, 0);
    QCOMPARE(haltOf([&] { find_word_2D_chr_1a(c.data(), off1, off2, 0, 2, "x", index, "ctx"); }),
        QString("find_word_2D_chr_1a: word not found.\n   word_given=<x>\n   message:ctx\n   Halting...\n"));

    QCOMPARE(coutOf([&] { print_words_2D_chr_1(c.data(), off1, off2, 0, 2); }),
        std::string("print_words_2D_chr_1:\n  i = 0 j = 0 word = ab\n  i = 0 j = 1 word = c\n"));
    // The second print form covers several groups, so it needs a word count for each of them. It
    // ends each group with a line holding a single blank.
    const int counts[] = {2, 3};
    QCOMPARE(coutOf([&] { print_words_2D_chr_2(c.data(), off1, off2, 2, counts); }),
        "print_words_2D_chr_2:\n  i = 0\n    j = 0 word = ab\n    j = 1 word = c\n \n  i = 1\n    j = 0 word = "
            + longWord + "\n    j = 1 word = d\n    j = 2 word = e\n \n");
}

// ---------------------------------------------------------------------------

void TestGnrl1::textSplit_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("arg");
    // Serves as a numeric argument: the value to compare with, a length limit, a buffer size or
    // the integer to print.
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("halt");
    auto row = [](const char* name, const char* call, const QByteArray& text, const QByteArray& arg, int number,
                   const QString& result, const QString& halt) {
        QTest::newRow(name) << call << text << arg << number << result << halt;
    };
    const QByteArray longText(300, 'q');
    // The result is the first and the last position of the first occurrence, both counted in: ca
    // in abcabc covers 2 to 3. An empty sub-text counts as not found.
    row("sub-text", "find_sub_word", "a.b.c", ".", 0, "1 1", {});
    row("longer sub-text", "find_sub_word", "abcabc", "ca", 0, "2 3", {});
    row("sub-text absent", "find_sub_word", "abc", "x", 0, "",
        "find_sub_word: x was not found.\nMessage from calling routine:\nctx\n");
    row("empty sub-text", "find_sub_word", "abc", "", 0, "",
        "find_sub_word:  was not found.\nMessage from calling routine:\nctx\n");
    row("split", "extract_l_r_1", "a.b.c", ".", 0, "a|b.c", {});
    row("split, absent", "extract_l_r_1", "abc", "x", 0, "",
        "find_sub_word: x was not found.\nMessage from calling routine:\nctx\n");
    row("split or not", "extract_l_r_2", "a.b.c", ".", 0, "1 a|b.c", {});
    row("not split", "extract_l_r_2", "abc", "x", 0, "0 |bc", {});
    row("not split, empty", "extract_l_r_2", "", "x", 0, "0 |", {});
    row("nothing left or right", "extract_l_r_3a", "=5", "=", 0, "1 0 0 old|old", {});
    row("left and right", "extract_l_r_3a", "x=5", "=", 0, "1 1 1 x|5", {});
    row("left only", "extract_l_r_3a", "ab=", "=", 0, "1 1 0 ab|old", {});
    row("absent, empty text", "extract_l_r_3a", "", "=", 0, "0 0 0 |", {});
    // The text after the keyword is compared with the number, minus sign included. Here the
    // keyword has to begin the word and something must follow it; the rows below halt where either
    // fails.
    row("keyword and number", "extract_l_r_3b", "node12", "node", 12, "1", {});
    row("keyword, other number", "extract_l_r_3b", "node12", "node", 13, "0", {});
    row("keyword, negative number", "extract_l_r_3b", "n-4", "n", -4, "1", {});
    row("keyword, long rest", "extract_l_r_3b", "node" + longText, "node", 1, "0", {});
    row("keyword absent", "extract_l_r_3b", "abc", "node", 1, "",
        "extract_l_r_3b: node not found.\n  word given was abc\n  Halting...\n");
    row("text before keyword", "extract_l_r_3b", "xnode1", "node", 1, "",
        "extract_l_r_3b: flag_l = T?\n  word given was xnode1\n  Halting...\n");
    row("nothing after keyword", "extract_l_r_3b", "node", "node", 1, "",
        "extract_l_r_3b: keyword node not found.\n  Halting...\n");
    // Brackets, every form: the flag forms find nothing where the others halt.
    row("brackets", "extract_brckt", "v(n1)", "", 0, "n1|v", {});
    // The outer pair counts, so the inner brackets stay in the extracted text: taking the first
    // closing bracket would give a(b.
    row("nested brackets", "extract_brckt", "f(a(b))", "", 0, "a(b)|f", {});
    row("bracket at the end", "extract_brckt", "ab()", "", 0, "",
        "extract_brckt_1: left bracket not found. Halting...\n   word_in is ab()\n   ctx\n");
    row("short word", "extract_brckt", "a(", "", 0, "",
        "extract_brckt_1: left bracket not found. Halting...\n   word_in is a(\n   ctx\n");
    row("empty word", "extract_brckt", "", "", 0, "",
        "extract_brckt_1: left bracket not found. Halting...\n   word_in is \n   ctx\n");
    row("no closing bracket", "extract_brckt", "v(n1", "", 0, "",
        "extract_brckt_1: right bracket not found. Halting...\n   word_in is v(n1\n   ctx\n");
    row("closing bracket before", "extract_brckt", ")v(n1", "", 0, "",
        "extract_brckt_1: right bracket not found. Halting...\n   word_in is )v(n1\n   ctx\n");
    row("quoted", "extract_middle_1", "'abc'", "'", 10, "abc", {});
    row("key character alone", "extract_middle_1", "'", "'", 10, "",
        "extract_middle_1: keychar not found. Halting...\n");
    row("not quoted", "extract_middle_1", "abc'", "'", 10, "", "extract_middle_1: keychar not found. Halting...\n");
    // The limit applies to the whole input with its key characters: 'abc' has 5, which is more
    // than 4. The long row below has 300 + 2 = 302 characters with a limit of 302, so a text that
    // just reaches the limit is accepted.
    row("too long", "extract_middle_1", "'abc'", "'", 4, "",
        "extract_middle_1: input string too long. Halting...\n");
    row("blank inside", "extract_middle_1", "'a b'", "'", 10, "",
        "extract_middle_1: space not allowed in input string. Halting...\n");
    // The result is the quoted flag, the text and the value. A quoted input gives its text and the
    // value 0; any other input gives an empty text and is read as a number with an optional scale
    // letter.
    row("quoted or number", "extract_middle_2", "'abc'", "'", 10, "1 abc 0", {});
    row("long quoted", "extract_middle_2", "'" + longText + "'", "'", 302, "1 " + longText + " 0", {});
    row("tera", "extract_middle_2", "2T", "'", 10, "0  2e+12", {});
    row("kilo", "extract_middle_2", "1.5k", "'", 10, "0  1500", {});
    row("no number", "extract_middle_2", "xyz", "'", 10, "0  0", {});
    row("empty", "extract_middle_2", "", "'", 10, "0  0", {});
    row("key character alone, number form", "extract_middle_2", "'", "'", 10, "",
        "extract_middle_2: keychar found on the left but not on the right. Halting...\n");
    row("left only quoted", "extract_middle_2", "'ab", "'", 10, "",
        "extract_middle_2: keychar found on the left but not on the right. Halting...\n");
    row("tab inside", "extract_middle_2", "1\t2", "'", 10, "",
        "extract_middle_2: tab not allowed in input string. Halting...\n");
    row("too long, number form", "extract_middle_2", "123", "'", 2, "",
        "extract_middle_2: input string too long. Halting...\n");
    row("copy", "copy_chr_1", "abc", "", 0, "abc 3", {});
    // The argument holds the first and the last position, both copied. Equal positions are valid
    // and give one character.
    row("copy a range", "copy_chr_2", "hello", "1 3", 0, "ell", {});
    row("copy one character", "copy_chr_2", "hello", "4 4", 0, "o", {});
    row("copy reversed", "copy_chr_2", "hello", "3 1", 0, "",
        "copy_chr_2: i_begin >= i_end?\n  i_begin = 3\n  i_end = 1\n  Halting...\n");
    row("copy before start", "copy_chr_2", "hello", "-1 2", 0, "", "copy_chr_2: i_begin < 0?\n  i_begin = -1\n  Halting...\n");
    row("copy past end", "copy_chr_2", "hello", "1 5", 0, "", "copy_chr_2: i_end >= l?\n  i_end = 5\n  Halting...\n");
    row("join after", "join_strings_post", "ab", "cd", 0, "abcd 4", {});
    row("join before", "join_strings_pre", "ab", "cd", 0, "cdab 4", {});
    // The angle brackets make blanks at the ends visible. Each routine works on its own side only,
    // so the blank after b stays.
    row("leading blanks", "remove_space_pre", "  a b ", "", 0, "<a b >", {});
    row("leading blanks only", "remove_space_pre", "   ", "", 0, "<>", {});
    row("leading tab kept", "remove_space_pre", "\ta", "", 0, "<\ta>", {});
    row("trailing blanks", "remove_space_post", "ab  ", "", 0, "<ab>", {});
    // A text made only of blanks is left unchanged by this routine, while remove_space_pre empties
    // it.
    row("trailing blanks only", "remove_space_post", "   ", "", 0, "<   >", {});
    row("no trailing blanks", "remove_space_post", " ab", "", 0, "< ab>", {});
    // The smallest int has no positive counterpart, so a conversion that negates first would
    // overflow. Its 11 characters are also the longest text an int of this size can have.
    row("integer text", "IntToString", "", "", INT_MIN, "-2147483648 -2147483648", {});
    row("checked copy", "strcpy_chk", "abc", "", 4, "abc", {});
    // The size must include the terminator: abc fits into 4 but not into 3. For the same reason
    // even an empty text does not fit into 0.
    row("checked copy too long", "strcpy_chk", "abc", "", 3, "",
        "strcpy_chk: M is too small. l=3, M=3\n  a_src=abc\n  Halting...\n");
    row("checked copy into nothing", "strcpy_chk", "", "", 0, "",
        "strcpy_chk: M is too small. l=0, M=0\n  a_src=\n  Halting...\n");
    row("reference", "expr_eval_1", "$(gain)", "", 0, "1 gain", {});
    row("empty reference", "expr_eval_1", "$()", "", 0, "1 ", {});
    row("too short", "expr_eval_1", "$(", "", 0, "0 ", {});
    row("no reference", "expr_eval_1", "gain", "", 0, "0 ", {});
    row("reference not closed", "expr_eval_1", "$(gain", "", 0, "",
        "expr_eval_1: $( was found, but closing bracket\n  was not found. Halting...\n");
    row("blank in reference", "expr_eval_1", "$(a b)", "", 0, "",
        "expr_eval_1: a space was found in $(xxx).\n  Halting...\n");
    row("tab in reference", "expr_eval_1", "$(a\tb)", "", 0, "", "expr_eval_1: a tab was found in $(xxx).\n  Halting...\n");
    // The form with two bracket pairs gives the first content, the operator and the second
    // content, then their lengths and the number of parts. The x after the last bracket is
    // ignored.
    row("operator form", "expr_eval_2", "(a)*(b)x", "", 0, "a|*|b 1 1 1 3", {});
    // The form with one pair gives the name, the content and an empty third text, with 2 as the
    // number of parts. It also prints a line to the standard output, which the test appends to the
    // result.
    row("function form", "expr_eval_2", "exp(x)", "", 0, "exp|x| 3 1 0 2 nchr_s2 = 1\n", {});
    row("function of nothing", "expr_eval_2", "f()", "", 0, "f|| 1 0 0 2 nchr_s2 = 0\n", {});
    // Only the errors found in the first bracket pair or the part after it repeat the input; the
    // messages of errors 3, 4 and 5 do not contain this line.
    const QString in = "  input string is: ";
    row("error 1", "expr_eval_2", "(a", "", 0, "",
        "expr_eval_2: closing bracket was not found.\n" + in + "(a\n  Error 1. Halting...\n");
    row("error 2", "expr_eval_2", "(a)*", "", 0, "",
        "expr_eval_2: opening bracket was not found.\n" + in + "(a)*\n  Error 2. Halting...\n");
    row("error 3", "expr_eval_2", "(a)*(b", "", 0, "",
        "expr_eval_2: closing bracket was not found.\n  Error 3. Halting...\n");
    row("error 4", "expr_eval_2", "", "", 0, "", "expr_eval_2: opening bracket was not found.\n  Error 4. Halting...\n");
    row("error 5", "expr_eval_2", "f(a", "", 0, "", "expr_eval_2: closing bracket was not found.\n  Error 5. Halting...\n");
    row("blank in part 1", "expr_eval_2", "(a b)*(c)", "", 0, "",
        "expr_eval_2: a space was found in the string.\n" + in + "(a b)*(c)\n  Halting...\n");
    row("tab in part 2", "expr_eval_2", "(a)\t(c)", "", 0, "",
        "expr_eval_2: a tab was found in the string.\n" + in + "(a)\t(c)\n  Halting...\n");
    row("blank in part 3", "expr_eval_2", "(a)*(b c)", "", 0, "",
        "expr_eval_2: a space was found in the string.\n  Halting...\n");
    row("blank in function", "expr_eval_2", "f (a)", "", 0, "",
        "expr_eval_2: a space was found in the string.\n  Halting...\n");
}

void TestGnrl1::textSplit()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, arg);
    QFETCH(int, number);
    QFETCH(QString, result);
    QFETCH(QString, halt);
    // The local variable text hides the helper of the same name, so the helper has to be called
    // through the global scope.
    const std::string t = ::text(text);
    const std::string a = ::text(arg);
    const char* tc = t.c_str();
    QString got;
    // Latin-1 maps each byte to one character, so bytes cannot be merged or lost, and passing the
    // length keeps the text whole.
    auto q = [](const std::string& s) { return QString::fromLatin1(s.c_str(), static_cast<int>(s.size())); };
    const QString halted = haltOf([&] {
        int first = -7;
        int last = -7;
        truefalse found = tf_true;
        std::string left = "old", right = "old";
        if (call == "find_sub_word") {
            find_sub_word(tc, a.c_str(), first, last, "ctx");
            got = QString("%1 %2").arg(first).arg(last);
            int first_1 = -7, last_1 = -7;
            // The flag form must agree with the halting form. It runs only for texts that were
            // found, since otherwise the call above has already halted; the absent case is covered
            // under extract_l_r_2.
            find_sub_word_1(tc, a.c_str(), first_1, last_1, found);
            QCOMPARE(found, tf_true);
            QCOMPARE(first_1, first);
            QCOMPARE(last_1, last);
        } else if (call == "extract_l_r_1") {
            extract_l_r_1(tc, a.c_str(), left, right, "ctx");
            got = q(left) + "|" + q(right);
        } else if (call == "extract_l_r_2") {
            extract_l_r_2(tc, a.c_str(), left, right, found);
            got = tf(found) + " " + q(left) + "|" + q(right);
            if (!found) { // the positions stay as they were
                find_sub_word_1(tc, a.c_str(), first, last, found);
                QCOMPARE(first, -7);
                QCOMPARE(last, -7);
            }
        } else if (call == "extract_l_r_3a") {
            truefalse has_left = tf_true, has_right = tf_true;
            extract_l_r_3a(tc, a.c_str(), left, right, found, has_left, has_right);
            got = tf(found) + " " + tf(has_left) + " " + tf(has_right) + " " + q(left) + "|" + q(right);
        } else if (call == "extract_l_r_3b") {
            extract_l_r_3b(tc, a.c_str(), number, found);
            got = tf(found);
        } else if (call == "extract_brckt") {
            std::string inside = "old", before = "old", inside2 = "old", before2 = "old";
            // The flag forms first: a halt of the others ends the call.
            extract_brckt_2(tc, inside2, found);
            truefalse found4 = tf_true;
            extract_brckt_4(tc, inside, before2, found4);
            QCOMPARE(found4, found);
            QCOMPARE(inside, inside2);
            // The two flag forms never halt, so their flag is tied to the row's halt column: found
            // exactly when the halting forms go through.
            QCOMPARE(found == tf_true, halt.isNull());
            if (!found)
                QCOMPARE(inside2 + before2, std::string());
            // The halt of extract_brckt_3 is caught by this inner haltOf, so the lambda goes on to
            // extract_brckt_1, whose halt then reaches the outer one. Without the inner call the
            // later form would never run in the failing rows.
            QCOMPARE(haltOf([&] { extract_brckt_3(tc, inside2, before, "ctx"); }), renamed(halt, "extract_brckt_1",
                                                                                         "extract_brckt_3"));
            extract_brckt_1(tc, inside, "ctx");
            // inside2 now holds the text from extract_brckt_3, which has overwritten that of
            // extract_brckt_2, and before comes from the same call. So forms 1, 3 and 4 are
            // compared with each other here.
            QCOMPARE(inside2, inside);
            QCOMPARE(before, before2);
            got = q(inside) + "|" + q(before);
        } else if (call == "extract_middle_1") {
            std::string middle;
            extract_middle_1(tc, a[0], middle, number);
            got = q(middle);
        } else if (call == "extract_middle_2") {
            std::string middle = "old";
            double value = -1;
            truefalse quoted = tf_false;
            extract_middle_2(tc, a[0], quoted, middle, value, number);
            got = tf(quoted) + " " + q(middle) + " " + num(value);
        } else if (call == "copy_chr_1") {
            std::string copy;
            int length = -1;
            copy_chr_1a(tc, copy, length);
            std::string copy2;
            copy_chr_1(tc, copy2);
            QCOMPARE(copy2, copy);
            got = q(copy) + " " + QString::number(length);
        } else if (call == "copy_chr_2") {
            std::string copy;
            // The two positions travel in the text column, separated by a blank, because the table
            // has only one numeric column.
            const QList<QByteArray> range = arg.split(' ');
            copy_chr_2(tc, range[0].toInt(), range[1].toInt(), copy);
            got = q(copy);
        } else if (call == "join_strings_post" || call == "join_strings_pre") {
            std::string joined = t;
            int length = -1;
            if (call == "join_strings_post")
                join_strings_post(joined, a.c_str(), length);
            else
                join_strings_pre(joined, a.c_str(), length);
            got = q(joined) + " " + QString::number(length);
        } else if (call == "remove_space_pre" || call == "remove_space_post") {
            std::string trimmed = t;
            if (call == "remove_space_pre")
                remove_space_pre(trimmed);
            else
                remove_space_post(trimmed);
            got = "<" + q(trimmed) + ">";
        } else if (call == "IntToString") {
            // Exactly enough for -2147483648, which has 11 characters, and its terminator.
            std::vector<char> buffer(12);
            IntToChar(number, buffer.data());
            got = q(IntToString(number)) + " " + QString(buffer.data());
        } else if (call == "strcpy_chk") {
            // The buffer has just the size that is passed as the limit, so a copy that ignores the
            // limit writes outside it. With 0 there is no room at all, and the routine must halt
            // before it writes.
            std::vector<char> buffer(static_cast<size_t>(number));
            strcpy_chk(buffer.data(), tc, number);
            got = QString(buffer.data());
        } else if (call == "expr_eval_1") {
            std::string name = "old";
            expr_eval_1(tc, name, found);
            got = tf(found) + " " + q(name);
        } else if (call == "expr_eval_2") {
            std::string s1 = "o", s2 = "o", s3 = "o";
            int n1 = -1, n2 = -1, n3 = -1, parts = -1;
            // The output is captured so that it becomes part of the comparison. It is added only
            // when there is some, which means that the operator rows also prove that nothing was
            // printed.
            const std::string out = coutOf([&] { expr_eval_2(tc, s1, s2, s3, n1, n2, n3, parts); });
            got = QString("%1|%2|%3 %4 %5 %6 %7")
                      .arg(q(s1), q(s2), q(s3))
                      .arg(n1)
                      .arg(n2)
                      .arg(n3)
                      .arg(parts);
            if (!out.empty())
                got += " " + q(out);
        } else
            QFAIL("unknown call");
    });
    QCOMPARE(halted, halt);
    QCOMPARE(got, result);
}

// ---------------------------------------------------------------------------

void TestGnrl1::numbers_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("halt");
    auto row = [](const char* name, const char* call, const QByteArray& word, int index, const QString& result,
                   const QString& halt) { QTest::newRow(name) << call << word << index << result << halt; };
    // This message names no routine, so the same text serves chr_to_int, the list forms and
    // read_file_int.
    auto badInt = [](const QString& w) {
        return "check integer string: <" + w + ">\n  (brackets are not part of the string)\n  Halting...\n";
    };
    const QString badDouble4 = "chr_to_double_4: \ncheck double string: <1.5k>\n  (brackets are not part of the "
                               "string)\n  Halting...\n";
    row("negative", "chr_to_int", "-42", 0, "-42", {});
    row("leading zeros", "chr_to_int", "007", 0, "7", {});
    // Leading zeros do not count towards the size of the number, so a word of 302 characters is
    // still a valid 12.
    row("many leading zeros", "chr_to_int", QByteArray(300, '0') + "12", 0, "12", {});
    // An empty word and a lone minus give 0 without a halt. The strict double conversion below
    // halts on an empty word.
    row("empty", "chr_to_int", "", 0, "0", {});
    row("minus alone", "chr_to_int", "-", 0, "0", {});
    // Both ends of the 32-bit range are valid and the next number on either side halts. The word
    // of 23 digits is beyond 64 bits as well, so a check on a wider integer alone would not catch
    // it.
    row("largest", "chr_to_int", "2147483647", 0, "2147483647", {});
    row("smallest", "chr_to_int", "-2147483648", 0, "-2147483648", {});
    row("beyond largest", "chr_to_int", "2147483648", 0, "", badInt("2147483648"));
    row("beyond smallest", "chr_to_int", "-2147483649", 0, "", badInt("-2147483649"));
    row("far beyond", "chr_to_int", "99999999999999999999999", 0, "", badInt("99999999999999999999999"));
    row("decimal point", "chr_to_int", "4.2", 0, "", badInt("4.2"));
    row("plus", "chr_to_int", "+5", 0, "", badInt("+5"));
    row("exponent", "chr_to_int", "1e3", 0, "", badInt("1e3"));
    row("no scale letters", "chr_to_double_4", "1.5k", 0, "", badDouble4);
    row("plain double", "chr_to_double_4", "2.5e-3", 0, "0.0025", {});
    // A one with 300 zeros is 1e300, and the exponent brings it back to 1. A conversion that cut
    // the word short would lose the exponent and give something else.
    row("long double", "chr_to_double_4", "1" + QByteArray(300, '0') + "e-300", 0, "1", {});
    row("empty double", "chr_to_double_4", "", 0, "", "chr_to_double_4: word_in is empty!\n Halting...\n");
    row("blank in double", "chr_to_double_4", "1 2", 0, "",
        "chr_to_double_4: space not allowed in input string. Halting...\n");
    row("tab in double", "chr_to_double_4", "1\t", 0, "",
        "chr_to_double_4: tab not allowed in input string. Halting...\n");
    // The lenient form takes scale letters, stops at text it cannot use and gives 0 where there is
    // no number. Blanks and tabs halt here too.
    row("lenient milli", "chr_to_double_1", "3m", 0, "0.003", {});
    row("lenient no number", "chr_to_double_1", "abc", 0, "0", {});
    row("lenient trailing text", "chr_to_double_1", "2.5x", 0, "2.5", {});
    row("lenient empty", "chr_to_double_1", "", 0, "0", {});
    row("lenient long", "chr_to_double_1", "1" + QByteArray(300, '0') + "e-300m", 0, "0.001", {});
    row("lenient blank", "chr_to_double_1", "1 k", 0, "",
        "chr_to_double_1: space not allowed in input string. Halting...\n");
    row("lenient tab", "chr_to_double_1", "\t", 0, "", "chr_to_double_1: tab not allowed in input string. Halting...\n");
    // Words of a list (the word is the line).
    row("integer in a list", "list", "1 -20 x", 1, "-20 -20", {});
    row("double in a list", "list", "1k 2", 0, "1000 1000", {});
    row("past a list", "list", "1 2", 2, "",
        "pick_word_1: index_word is too large! Halting..\n  chr_in = 12\n  index_word = 2\n");
    row("no integer in a list", "list", "1 x", 1, "", badInt("x"));
    // Suffixes.
    row("meg", "real_spice_to_tarvel", "1meg", 0, "1M", {});
    row("MEG", "real_spice_to_tarvel", "1MEG", 0, "1M", {});
    row("meg alone", "real_spice_to_tarvel", "meg", 0, "M", {});
    row("giga", "real_spice_to_tarvel", "2g", 0, "2G", {});
    row("g alone", "real_spice_to_tarvel", "g", 0, "G", {});
    row("milli", "real_spice_to_tarvel", "5M", 0, "5m", {});
    row("kilo", "real_spice_to_tarvel", "10K", 0, "10k", {});
    row("tera", "real_spice_to_tarvel", "2t", 0, "2T", {});
    row("small letters", "real_spice_to_tarvel", "1U 1N 1P 1F 1u", 0, "1u 1n 1p 1f 1u", {});
    row("no suffix", "real_spice_to_tarvel", "3", 0, "3", {});
    row("other letter", "real_spice_to_tarvel", "3x", 0, "3x", {});
    row("empty word", "real_spice_to_tarvel", "", 0, "", {});
    // A word that ends in eg without an m before it is neither mega nor giga and halts. The two
    // rows after it are so short that there is no character in front to look at.
    row("xeg", "real_spice_to_tarvel", "1xeg", 0, "", "real_spice_to_tarvel: something wrong?\n  Check this word: 1xeg\n");
    row("eg alone", "real_spice_to_tarvel", "eg", 0, "", "real_spice_to_tarvel: something wrong?\n  Check this word: eg\n");
    row("EG alone", "real_spice_to_tarvel", "EG", 0, "", "real_spice_to_tarvel: something wrong?\n  Check this word: EG\n");
}

void TestGnrl1::numbers()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, word);
    QFETCH(int, index);
    QFETCH(QString, result);
    QFETCH(QString, halt);
    const std::string w = text(word);
    QString got;
    const QString halted = haltOf([&] {
        if (call == "chr_to_int")
            got = QString::number(chr_to_int(w.c_str()));
        else if (call == "chr_to_double_4")
            got = num(chr_to_double_4(w.c_str()));
        else if (call == "chr_to_double_1") {
            double value = -1;
            chr_to_double_1(w.c_str(), value);
            got = num(value);
        } else if (call == "list") {
            const Words list(word);
            const char* c = list.chars.data();
            const int* o = list.offs.data();
            if (word.contains('k')) {
                double value = -1;
                chr_to_double_2(c, o, list.n, index, value);
                got = num(value) + " " + num(chr_to_double_3(c, o, list.n, index));
            } else {
                int value = -1;
                chr_to_int_2(c, o, list.n, index, value);
                got = QString::number(value) + " " + QString::number(chr_to_int_3(c, o, list.n, index));
            }
        } else if (call == "real_spice_to_tarvel") {
            QStringList out;
            // Each blank-separated part is translated by a call of its own, so one row can cover
            // several suffixes. Splitting an empty word still gives one empty part, so that case
            // is really called.
            for (const QByteArray& part : word.split(' ')) {
                std::string translated = "old";
                real_spice_to_tarvel(text(part).c_str(), translated);
                out << QString::fromStdString(translated);
            }
            got = out.join(' ');
        } else
            QFAIL("unknown call");
    });
    QCOMPARE(halted, halt);
    QCOMPARE(got, result);
}

void TestGnrl1::streamReaders_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("result"); // each read, then what the next line holds
    QTest::addColumn<QString>("halt");
    auto row = [](const char* name, const char* call, const QByteArray& input, int index, const QString& result,
                   const QString& halt) { QTest::newRow(name) << call << input << index << result << halt; };
    // The line has 5000 ones and then a 6, so word 5000 is the 6. At more than 10000 characters it
    // shows that lines are not cut at a fixed length.
    const QByteArray longLine = QByteArray(" 1").repeated(5000) + " 6\n";
    row("comment passed over", "file_chr_to_int_1", "# comment\n3 7\nnext", 1, "7 next", {});
    // At most 100 lines are read: 100 comment lines give 0.
    row("99 comments", "file_chr_to_int_1", QByteArray("# c\n").repeated(99) + "5\nnext", 0, "5 next", {});
    // The hundredth line is the last one read. The 5 behind it is not used and must still be
    // waiting in the stream, which the second part of the result shows.
    row("100 comments", "file_chr_to_int_1", QByteArray("# c\n").repeated(100) + "5\n", 0, "0 5", {});
    row("150 comments", "file_chr_to_int_1", QByteArray("#\n").repeated(100) + "# 101\n5\n", 0, "0 # 101", {});
    row("comments only", "file_chr_to_int_1", "# c\n#\n", 0, "",
        "file_chr_to_int_1: end of file reached! Halting...\n");
    row("last line without line feed", "file_chr_to_int_1", "#\n3 9", 1, "9 ", {});
    // This form does not pass over comment lines: #1 is just word 0, and word 1 is the 2.
    row("integer of a line", "file_chr_to_int", "#1 2\nnext\n", 1, "2 next", {});
    row("integer of a long line", "file_chr_to_int", longLine, 5000, "6 ", {});
    row("integer at the end", "file_chr_to_int", "", 0, "", "file_chr_to_int: end of file reached! Halting...\n");
    row("integer past the words", "file_chr_to_int", "1 2\n", 2, "",
        "pick_word_1: index_word is too large! Halting..\n  chr_in = 12\n  index_word = 2\n");
    // The equals sign separates words here, so the line has the two words 1k and 2.
    row("double of a line", "file_chr_to_double", "1k=2\n", 1, "2 ", {});
    row("double of a line without line feed", "file_chr_to_double", "1k", 0, "1000 ", {});
    row("double at the end", "file_chr_to_double", "", 0, "",
        "file_chr_to_double: end of file reached! Halting...\n");
    // The first word after the blanks is converted and the rest of the line is dropped, so the
    // next read starts at the following line. A tab does not end the word, which makes 4, tab, 2
    // an invalid integer in the next row.
    row("first integer", "read_file_int", "  42 x\nnext", 0, "42 next", {});
    row("first integer, tab kept", "read_file_int", "4\t2\n", 0, "", "check integer string: <4\t2>\n  (brackets are "
                                                                        "not part of the string)\n  Halting...\n");
    row("no integer line", "read_file_int", "", 0, "", "read_file_int: eof reached! Halting...\n");
    row("first double", "read_file_double", "2.5e-3 7\n", 0, "0.0025 ", {});
    row("empty line, no double", "read_file_double", "\n", 0, "", "chr_to_double_4: word_in is empty!\n Halting...\n");
    row("no double line", "read_file_double", "", 0, "", "read_file_double: eof reached! Halting...\n");
    // The routine returns nothing, so the result has an empty first part and only the line that
    // follows tells how much was consumed.
    row("line dropped", "read_file_string", "a b\nnext", 0, " next", {});
    row("long line dropped", "read_file_string", longLine + "next", 0, " next", {});
    row("no line to drop", "read_file_string", "", 0, "", "read_file_string: eof reached! Halting...\n");
}

void TestGnrl1::streamReaders()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, input);
    QFETCH(int, index);
    QFETCH(QString, result);
    QFETCH(QString, halt);
    std::istringstream in(text(input));
    QString got;
    const QString halted = haltOf([&] {
        if (call == "file_chr_to_int_1")
            got = QString::number(file_chr_to_int_1(in, index));
        else if (call == "file_chr_to_int")
            got = QString::number(file_chr_to_int(in, index));
        else if (call == "file_chr_to_double")
            got = num(file_chr_to_double(in, index));
        else if (call == "read_file_int")
            got = QString::number(read_file_int(in));
        else if (call == "read_file_double")
            got = num(read_file_double(in));
        else if (call == "read_file_string")
            read_file_string(in);
        else
            QFAIL("unknown call");
    });
    QCOMPARE(halted, halt);
    // A halted reader gives no value, and where it left the stream is not part of the test.
    if (!halt.isNull())
        return;
    std::string rest;
    // Reads what the routine has left behind. This catches a reader that stops within its line or
    // takes one line too many, even if the number it returned is right. At the end of the input
    // the rest is empty.
    std::getline(in, rest);
    QCOMPARE(got + " " + QString::fromStdString(rest), result);
}

// Supplies a main function with a core application and no graphics. The moc file after it is
// needed because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestGnrl1)
#include "tst_gnrl1.moc"
