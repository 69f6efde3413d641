// The file routines of the post-processor library: logical lines read from
// streams and files written into a temporary folder from each row's text.
#include "HaltCapture.h"
#include "gnrl1.h"

#include <TestSupport.h>

#include <QTemporaryDir>
#include <QtTest>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using HaltCapture::haltOf;

namespace
{
std::string text(const QByteArray& b)
{
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// What the call writes to std::cout.
template <class Call> std::string coutOf(Call call)
{
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    try {
        call();
    } catch (...) {
        std::cout.rdbuf(old);
        throw;
    }
    std::cout.rdbuf(old);
    return captured.str();
}

using line_reader = void (*)(std::istream&, truefalse&, std::vector<char>&, std::vector<int>&, int&, int&);

line_reader readerNamed(const QString& name)
{
    if (name == "next_line")
        return next_line;
    if (name == "next_line_1")
        return next_line_1;
    if (name == "next_line_2")
        return next_line_2;
    return next_line_3;
}
} // namespace

class TestGnrl1Files : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { set_halt_handler(HaltCapture::throwHalt); }

    void logicalLines_data();
    void logicalLines();
    void writeLine_data();
    void writeLine();
    void results_data();
    void results();
    void coverage_data();
    void coverage();
    void keywordPlus();
    void nameLists_data();
    void nameLists();
};

void TestGnrl1Files::logicalLines_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("input");
    // Each call's words joined by "|", then after "@" the physical line a read
    // meets next ("<end>" at the end of the input); "<eof>" for the call that
    // sets the end-of-file flag.
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("halt");
    const QByteArray five = "R1 a b\n# note\n+ c d\n\nR2 e f\n";
    const QStringList twoLines{"R1|a|b|c|d@R2 e f", "R2|e|f@<end>", "<eof>"};
    QTest::newRow("five lines") << "next_line" << five << twoLines << QString();
    QTest::newRow("five lines, no continuation")
        << "next_line_1" << five << QStringList{"R1|a|b@+ c d", "+|c|d@R2 e f", "R2|e|f@<end>", "<eof>"}
        << QString();
    QTest::newRow("five lines, plus removed") << "next_line_2" << five << twoLines << QString();
    QTest::newRow("five lines, directives") << "next_line_3" << five << twoLines << QString();
    QTest::newRow("plus word dropped") << "next_line" << QByteArray("x\n+c d\n") << QStringList{"x|d@<end>", "<eof>"}
                                       << QString();
    QTest::newRow("plus alone removed") << "next_line_2" << QByteArray("x\n+c d\n")
                                        << QStringList{"x|c|d@<end>", "<eof>"} << QString();
    QTest::newRow("define is a line") << "next_line_3" << QByteArray("#define N 3\n#endif\n# c\ny\n")
                                      << QStringList{"#define|N|3@#endif", "#endif@y", "y@<end>", "<eof>"}
                                      << QString();
    QTest::newRow("define is a comment") << "next_line" << QByteArray("#define N 3\ny\n")
                                         << QStringList{"y@<end>", "<eof>"} << QString();
    QTest::newRow("comment after blanks") << "next_line" << QByteArray("   # note\nx\n   + y\n")
                                          << QStringList{"x|y@<end>", "<eof>"} << QString();
    QTest::newRow("comment after blanks kept") << "next_line_1" << QByteArray("   # note\nx\n")
                                               << QStringList{"#|note@x", "x@<end>", "<eof>"} << QString();
    QTest::newRow("plus first, no continuation") << "next_line_1" << QByteArray("+ x\n")
                                                 << QStringList{"+|x@<end>", "<eof>"} << QString();
    QTest::newRow("new line after blanks") << "next_line_1" << QByteArray("a\n\n\t= \n b\n")
                                           << QStringList{"a@ b", "b@<end>", "<eof>"} << QString();
    QTest::newRow("last line without line feed") << "next_line" << QByteArray("a b\n+ c")
                                                 << QStringList{"a|b|c@<end>", "<eof>"} << QString();
    QTest::newRow("carriage returns are word characters")
        << "next_line" << QByteArray("a\r\n\r\n") << QStringList{"a\r@\r", "\r@<end>", "<eof>"} << QString();
    QTest::newRow("empty input") << "next_line_2" << QByteArray() << QStringList{"<eof>", "<eof>"} << QString();
    const QByteArray wide = QByteArray(" w").repeated(3000) + " " + QByteArray(300, 'x') + "\n";
    QTest::newRow("wide line") << "next_line" << wide
                               << QStringList{QString("w|").repeated(3000) + QByteArray(300, 'x') + "@<end>", "<eof>"}
                               << QString();
    QTest::newRow("4998 blank lines") << "next_line" << QByteArray("\n").repeated(4998) + "x\n"
                                      << QStringList{"x@<end>"} << QString();
    QTest::newRow("5000 blank lines") << "next_line" << QByteArray("\n").repeated(5000) + "x\n" << QStringList{}
                                      << "next_line: eof not reached in MAXLINES? Halting...\n";
    QTest::newRow("5000 comment lines") << "next_line_1" << "x\n" + QByteArray("#\n").repeated(4999) + "y"
                                        << QStringList{} << "next_line_1: eof not reached in MAXLINES? Halting...\n";
    QTest::newRow("5000 continuation lines") << "next_line_2" << "x\n" + QByteArray("+\n").repeated(5000)
                                             << QStringList{}
                                             << "next_line_2: eof not reached in MAXLINES? Halting...\n";
    for (const char* reader : {"next_line", "next_line_2", "next_line_3"}) {
        QTest::newRow(qPrintable(QString(reader) + " plus first"))
            << reader << QByteArray("+ x\n") << QStringList{}
            << QString(reader) + ": a new line cannot start with +. Halting...\n";
    }
}

void TestGnrl1Files::logicalLines()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, calls);
    QFETCH(QString, halt);
    const line_reader read = readerNamed(reader);
    std::istringstream in(text(input));
    // A list too small to begin with: the reader grows it.
    std::vector<char> chars;
    std::vector<int> offs;
    int n_words = -1;
    int n_chars = -1;
    truefalse eof = tf_true;
    QStringList got;
    const QString halted = haltOf([&] {
        for (int call = 0; call < calls.size() || (!halt.isNull() && call < 10); ++call) {
            read(in, eof, chars, offs, n_words, n_chars);
            QCOMPARE(n_chars, offs[static_cast<size_t>(n_words)]);
            if (eof) {
                QCOMPARE(n_words, 0);
                got << "<eof>";
                continue;
            }
            QStringList words;
            for (int k = 0; k < n_words; ++k)
                words << QString::fromLatin1(chars.data() + offs[static_cast<size_t>(k)],
                    offs[static_cast<size_t>(k) + 1] - offs[static_cast<size_t>(k)]);
            const std::istream::pos_type at = in.tellg();
            std::string next;
            const bool more = static_cast<bool>(std::getline(in, next));
            in.clear();
            in.seekg(at);
            got << words.join('|') + "@" + (more ? QString::fromStdString(next) : QString("<end>"));
        }
    });
    QCOMPARE(halted, halt);
    QCOMPARE(got, calls);
}

void TestGnrl1Files::writeLine_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("k");
    QTest::addColumn<QByteArray>("printed");
    const QByteArray five = "R1 a b\n# note\n+ c d\n\nR2 e f\n";
    QTest::newRow("second line") << five << 1 << QByteArray("R2 e f\n");
    QTest::newRow("first line with its continuation") << five << 0 << QByteArray("R1 a b\n+ c d\n");
    QTest::newRow("past the last line") << five << 2 << QByteArray();
    QTest::newRow("continuation without line feed") << QByteArray("a\nb\n+ c") << 1 << QByteArray("b\n+ c\n");
    QTest::newRow("missing file") << QByteArray() << 0 << QByteArray();
}

void TestGnrl1Files::writeLine()
{
    QFETCH(QByteArray, input);
    QFETCH(int, k);
    QFETCH(QByteArray, printed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string name = dir.filePath("lines.in").toStdString();
    if (QByteArray(QTest::currentDataTag()) != "missing file")
        ZefTest::writeFile(dir.path(), "lines.in", input);
    std::string out;
    const QString halted = haltOf([&] { out = coutOf([&] { write_line_1(name.c_str(), k); }); });
    if (QByteArray(QTest::currentDataTag()) == "missing file") {
        QCOMPARE(halted, QString::fromStdString("write_line_1: \nfile " + name + " does not exist. Halting...\n"));
        return;
    }
    QCOMPARE(halted, QString());
    QCOMPARE(QByteArray::fromStdString(out), printed);
}

// Result-file readers on a file "result.out" of the row's text ("@" in the expected
// text stands for its path); "missing" for no file.
void TestGnrl1Files::results_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<double>>("args");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("halt");
    auto row = [](const char* name, const char* call, const QByteArray& input, QList<double> args,
                   const QString& result, const QString& halt) {
        QTest::newRow(name) << call << input << args << result << halt;
    };
    const QByteArray ramp = "0 0\n1 10\n2 20\n3 30\n";
    const QString noWindow = "file_trns_get_col: no window from t_start = %1 to t_end = %2 in the samples of file @. "
                             "Halting...\n";
    // args: t_start, t_end, column.
    row("window inside", "file_trns_get_col", ramp, {0.5, 2.5, 1}, "0.5:5 1:10 2:20 2.5:25", {});
    row("window around", "file_trns_get_col", ramp, {-1, 4, 1}, "-1:-10 0:0 1:10 2:20 3:30 4:40", {});
    row("window from a sample", "file_trns_get_col", ramp, {1, 2.5, 1}, "1:10 2:20 2.5:25", {});
    row("window to a sample", "file_trns_get_col", ramp, {0.5, 2, 1}, "0.5:5 1:10 2:20", {});
    row("window from the last sample", "file_trns_get_col", ramp, {3, 4, 1}, "3:30 4:40", {});
    row("window of continued lines", "file_trns_get_col", "0\n+ 0\n\n1 10\n", {0, 0.5, 1}, "0:0 0.5:5", {});
    row("one sample", "file_trns_get_col", "0 0\n", {0, 1, 1}, "", noWindow.arg(0).arg(1));
    row("no sample", "file_trns_get_col", "", {0, 1, 1}, "", noWindow.arg(0).arg(1));
    row("empty window", "file_trns_get_col", ramp, {1, 1, 1}, "", noWindow.arg(1).arg(1));
    row("window after the samples", "file_trns_get_col", ramp, {5, 6, 1}, "", noWindow.arg(5).arg(6));
    row("window before the samples", "file_trns_get_col", ramp, {-3, -2, 1}, "", noWindow.arg(-3).arg(-2));
    row("column missing", "file_trns_get_col", ramp, {0, 1, 2}, "",
        "file_trns_get_col: \nfile @ has < 3 columns. Halting...\n");
    row("not a number", "file_trns_get_col", "0 0\n1 nan\n", {0, 1, 1}, "",
        "check double string: <nan>\n  (brackets are not part of the string)\n  Halting...\n");
    row("window missing file", "file_trns_get_col", "missing", {0, 1, 1}, "",
        "file_count_non_blank_lines: \nfile @ does not exist. Halting...\n");
    row("points in window", "file_count_lines_trns", ramp, {0.5, 2.5}, "4", {});
    row("points around", "file_count_lines_trns", ramp, {-1, 4}, "6", {});
    row("points and columns", "file_count_lines_trns_1", "0 1 2\n1 1 2\n2 5 6 7\n3 0\n", {0, 1.5}, "4 4", {});
    row("physical lines", "file_count_lines", "a\n\n+b", {}, "3", {});
    row("no lines", "file_count_lines", "", {}, "0", {});
    row("lines missing file", "file_count_lines", "missing", {}, "",
        "file_count_lines: \nfile @ does not exist. Halting...\n");
    row("logical lines", "file_count_lines_1", "a\n+ b\n\n# c\nd", {}, "2", {});
    row("non-blank lines", "file_count_non_blank_lines", "a\n \n=\n\r\nb", {}, "3", {});
    row("rows and columns", "file_count_rows_cols", "1 2 3\n4 5\n+ 6 7\n", {}, "2 4", {});
    row("first line's column", "file_ac_get_col", "1 2 3\n4 5 6\n", {2}, "3", {});
    row("first line too short", "file_ac_get_col", "1 2 3\n4 5 6 7\n", {3}, "",
        "file_ac_get_col: \nfile @ has < 4 columns. Halting...\n");
    row("keyword anywhere", "file_count_keyword_1", "x=ab ab\ncab\n#ab\n+ab\n", {}, "3", {});
    row("keyword overlapping", "file_count_keyword_1", "aaa\n", {}, "2", {});
    // args: maximum.
    row("two columns", "read_data_2col_1", "1 2\n3 4 5\n", {3}, "2", {});
    row("maximum reached", "read_data_2col_1", "1 2\n3 4\n5 6\n", {3}, "",
        "read_data_2col_1:\n  number of lines = 3 ?\n  Check file: @\n  Halting...\n");
    row("one column", "read_data_2col_1", "1 2\n3\n", {5}, "",
        "read_data_2col_1:\n  number of words is 1\n  Check file: @\n  Halting...\n");
    row("two columns missing file", "read_data_2col_1", "missing", {5}, "",
        "read_data_2col_1:\n  file @ does not exist.\n  Halting...\n");
    row("two columns read", "read_data_2col_2", "1 2\n3k 4\n5 6\n", {2}, "2 1:2 3000:4", {});
    row("two columns read missing file", "read_data_2col_2", "missing", {2}, "",
        "read_data_2col_2:\n  file @ does not exist.\n  Halting...\n");
    const QByteArray section = "item z 9\n.begin\nitem a 1 b 2\nx\n+ item\nitem c 3\n.end\nitem d 4\n";
    row("pairs of a section", "count_words_2", section, {}, "3", {});
    row("section not begun", "count_words_2", "item a 1\n", {}, "",
        "count_words_2: file end reached.\n   but .begin was not found.\n   Halting...\n");
    row("section not ended", "count_words_2", ".begin\nitem a 1\n", {}, "",
        "check_word_1: index_word is too large! Halting..\nindex_word = 0\nn_words_in = 0\n");
}

void TestGnrl1Files::results()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, input);
    QFETCH(QList<double>, args);
    QFETCH(QString, result);
    QFETCH(QString, halt);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string name = dir.filePath("result.out").toStdString();
    if (input != "missing")
        ZefTest::writeFile(dir.path(), "result.out", input);
    const char* file = name.c_str();
    QString got;
    const QString halted = haltOf([&] {
        int count = -1;
        int other = -1;
        if (call == "file_trns_get_col") {
            std::vector<double> t{99}, y{99};
            int n = -1;
            file_trns_get_col(file, args[0], args[1], t, static_cast<int>(args[2]), y, n);
            QCOMPARE(static_cast<size_t>(n), t.size());
            QCOMPARE(y.size(), t.size());
            QStringList points;
            for (size_t i = 0; i < t.size(); ++i)
                points << QString("%1:%2").arg(t[i]).arg(y[i]);
            got = points.join(' ');
            // Never more points than the count promises.
            file_count_lines_trns(file, count, args[0], args[1]);
            QVERIFY(n <= count);
        } else if (call == "file_count_lines_trns") {
            file_count_lines_trns(file, count, args[0], args[1]);
            got = QString::number(count);
        } else if (call == "file_count_lines_trns_1") {
            file_count_lines_trns_1(file, count, other, args[0], args[1]);
            got = QString("%1 %2").arg(count).arg(other);
        } else if (call == "file_count_lines") {
            file_count_lines(file, count);
            got = QString::number(count);
        } else if (call == "file_count_lines_1") {
            file_count_lines_1(file, count);
            got = QString::number(count);
        } else if (call == "file_count_non_blank_lines") {
            file_count_non_blank_lines(file, count);
            got = QString::number(count);
        } else if (call == "file_count_rows_cols") {
            file_count_rows_cols(file, count, other);
            got = QString("%1 %2").arg(count).arg(other);
        } else if (call == "file_ac_get_col") {
            double value = -1;
            file_ac_get_col(file, static_cast<int>(args[0]), value);
            got = QString::number(value);
        } else if (call == "file_count_keyword_1") {
            file_count_keyword_1(file, input.startsWith("aaa") ? "aa" : "ab", count);
            got = QString::number(count);
        } else if (call == "read_data_2col_1") {
            read_data_2col_1(file, count, static_cast<int>(args[0]));
            got = QString::number(count);
        } else if (call == "read_data_2col_2") {
            std::vector<double> x, y;
            read_data_2col_2(file, count, static_cast<int>(args[0]), x, y);
            got = QString::number(count);
            for (size_t i = 0; i < x.size(); ++i)
                got += QString(" %1:%2").arg(x[i]).arg(y[i]);
        } else if (call == "count_words_2") {
            count_words_2(file, "item", ".begin", ".end", count);
            got = QString::number(count);
        } else
            QFAIL("unknown call");
    });
    QCOMPARE(halted, QString(halt).replace("@", QString::fromStdString(name)));
    QCOMPARE(got, result);
}

void TestGnrl1Files::coverage_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("t_end");
    QTest::addColumn<QString>("halt");
    QTest::newRow("last sample a tenth before the end") << 10 << 0.0 << 10.0 << QString();
    QTest::newRow("last sample too early") << 10 << 0.0 << 11.0
                                           << "check_trns_1: t[n-1] is too far from t_end.\nt[n-1] = 9, t_end = 11\n";
    QTest::newRow("first sample too late") << 10 << 2.0 << 10.0
                                           << "check_trns_1: t[0] is too far from t_start.\nt[0] = 2, t_start = 0\n";
    QTest::newRow("too few samples") << 9 << 0.0 << 8.0 << "check_trns_1: n is too small. Halting...\n";
}

void TestGnrl1Files::coverage()
{
    QFETCH(int, n);
    QFETCH(double, first);
    QFETCH(double, t_end);
    QFETCH(QString, halt);
    std::vector<double> t;
    for (int i = 0; i < n; ++i)
        t.push_back(first + i);
    QCOMPARE(haltOf([&] { check_trns_1(0, t_end, t.data(), n); }), halt);
}

void TestGnrl1Files::keywordPlus()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ZefTest::writeFile(dir.path(), "a.in", "x\nkey 1\n+ 2\n");
    ZefTest::writeFile(dir.path(), "b.in", "key 1\nkey 2\n+ 3\n");
    ZefTest::writeFile(dir.path(), "c.in", "keys 1\n+ 2\nkey\n\n+ 3\n");
    const QByteArray a = dir.filePath("a.in").toUtf8(), b = dir.filePath("b.in").toUtf8(),
                     c = dir.filePath("c.in").toUtf8();
    ZefTest::writeFile(dir.path(), "list", a + "\n\n" + b + " other words\n" + c + "\n" + a);
    const std::string list = dir.filePath("list").toStdString();
    // b's continued keyword line follows a keyword line that is not continued.
    QCOMPARE(QByteArray::fromStdString(coutOf([&] { find_keyword_plus(list.c_str(), "key"); })), a + "\n" + a + "\n");
    ZefTest::writeFile(dir.path(), "list", a + "\nnone.in\n");
    QString halted;
    const std::string out = coutOf([&] { halted = haltOf([&] { find_keyword_plus(list.c_str(), "key"); }); });
    QCOMPARE(QByteArray::fromStdString(out), a + "\n");
    QCOMPARE(halted, QString("find_keyword_plus: \nfile none.in does not exist. Halting...\n"));
}

// Name lists from a file "names.in" ("@" in the expected text); a list file names
// its entries literally. Word lists are shown joined by "|", files as written.
void TestGnrl1Files::nameLists_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("halt");
    auto row = [](const char* name, const char* call, const QByteArray& input, const QString& result,
                   const QString& halt) { QTest::newRow(name) << call << input << result << halt; };
    const QByteArray resistors = "xres name=R1 value=5\n# xres name=R9\nxres name=R2\nxresistor name=R1\nc name=C1\n";
    row("names of a kind", "make_chrarray_1", resistors, "R1|R2", {});
    row("name keyword missing", "make_chrarray_1", resistors + "xres value=3\n", "",
        "make_chrarray_1: name not found. Halting...\n");
    row("name without value", "make_chrarray_1", "xres name\n", "",
        "pick_word_1: index_word is too large! Halting..\n  chr_in = xresname\n  index_word = 2\n");
    const QByteArray section = "xres name=R0\n.begin\nxres name=R1\nxres name=ground_dummy\nxres "
                               "name=connector_e\nxres name=R1\n.end\nxres name=R3\n";
    row("names of a section", "make_chrarray_2", section, "R1", {});
    row("section not begun", "make_chrarray_2", "xres name=R1\n", "", "make_chrarray_2: .begin not found. Halting...\n");
    row("section not ended", "make_chrarray_2", ".begin\nxres name=R1\n", "",
        "make_chrarray_2: .end not found. Halting...\n");
    row("section name missing", "make_chrarray_2", ".begin\nxres x\n.end\n", "",
        "make_chrarray_2: name not found. Halting...\n");
    row("second words", "make_chrarray_3", "xres a b\nxres c\n+xres d\nxres a\n", "a|c", {});
    row("no second word", "make_chrarray_3", "xres\n", "",
        "pick_word_1: index_word is too large! Halting..\n  chr_in = xres\n  index_word = 1\n");
    row("base names", "make_chrarray_4", "amp.subckt\n\nfilter.subckt more\n", "amp|filter", {});
    row("base name twice", "make_chrarray_4", "amp.subckt\namp.subckt\n", "",
        "make_chrarray_4: in file @,\n  amp is appearing more than once!\n  Halting...\n");
    row("other extension", "make_chrarray_4", "amp.txt\n", "",
        "make_chrarray_4: wrong format in the input file?\n  subckt not found in input file.\n  input file is: @\n"
        "  word_r is: txt\n  Halting...\n");
    row("no dot", "make_chrarray_4", "amp\n", "",
        "make_chrarray_4: wrong format in the input file?\n  . (dot) not found. Check input file.\n  input file is: "
        "@\n  Halting...\n");
    row("positions", "make_chrarray_5", "amp.subckt\nfilter.subckt\nmix.subckt\n", "2 0", {});
    row("position of an unlisted word", "make_chrarray_5", "amp.subckt\n", "",
        "make_chrarray_5: in file @,\n  mix is not found.\n  Halting...\n");
    row("positions, no dot", "make_chrarray_5", "amp\n", "",
        "make_chrarray_5: wrong format in the input file?\n  . (dot) not found. Check input file.\n  input file is: "
        "@\n  Halting...\n");
    row("distinct first words", "find_unique_strings_1", "x 1\n# y\n\ny\nx 2\n", "x\ny\n", {});
    row("sorted first words", "order_strings_1", "b\na\nab\n", "a\nab\nb\n", {});
    row("sorted, long words", "order_strings_1", QByteArray(150, 'b') + "\n" + QByteArray(150, 'a') + "\n",
        QByteArray(150, 'a') + "\n" + QByteArray(150, 'b') + "\n", {});
    row("sorted twice", "order_strings_1", "b\na\nb\n", "",
        "compare_word_4: the two words are the same!\n   word_1=b, word_2=b\n   Halting...\n");
    row("sorted without ending", "order_strings_2", "bx.c\nb.c\na.c\n", "a.c\nb.c\nbx.c\n", {});
    row("sorted without missing ending", "order_strings_2", "b.c\na.h\n", "",
        "\ncompare_word_4a: keyword_end does not appear in word_1.\n  word_1=a.h\n  keyword_end=.c\n  Halting...\n");
    row("first words missing file", "find_unique_strings_1", "missing", "",
        "find_unique_strings_1: \nfile @ does not exist. Halting...\n");
    row("output not created", "order_strings_1", "a\n", "no folder",
        "order_strings_1: file @/none/names.out cannot be created. Halting...\n");
}

void TestGnrl1Files::nameLists()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, input);
    QFETCH(QString, result);
    QFETCH(QString, halt);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string name = dir.filePath("names.in").toStdString();
    std::string out = dir.filePath("names.out").toStdString();
    if (result == "no folder")
        out = name + "/none/names.out";
    if (input != "missing")
        ZefTest::writeFile(dir.path(), "names.in", input);
    std::vector<char> chars{'o', 'l', 'd'};
    std::vector<int> offs{0, 3};
    int n_words = 1, n_chars = 3;
    QString got;
    const QString halted = haltOf([&] {
        const char* f = name.c_str();
        if (call == "make_chrarray_1")
            make_chrarray_1(f, "xres", "name", chars, offs, n_words, n_chars);
        else if (call == "make_chrarray_2")
            make_chrarray_2(f, "xres", "name", ".begin", ".end", chars, offs, n_words, n_chars);
        else if (call == "make_chrarray_3")
            make_chrarray_3(f, "xres", chars, offs, n_words, n_chars);
        else if (call == "make_chrarray_4")
            make_chrarray_4(f, "subckt", chars, offs, n_words, n_chars);
        else if (call == "make_chrarray_5") {
            const char given[] = {'m', 'i', 'x', 'a', 'm', 'p'};
            const int given_offs[] = {0, 3, 6};
            int positions[2] = {-1, -1};
            make_chrarray_5(f, "subckt", given, given_offs, 2, positions);
            got = QString("%1 %2").arg(positions[0]).arg(positions[1]);
            return;
        } else {
            if (call == "find_unique_strings_1")
                find_unique_strings_1(f, out.c_str());
            else if (call == "order_strings_1")
                order_strings_1(f, out.c_str());
            else
                order_strings_2(f, out.c_str(), ".c");
            QFile written(QString::fromStdString(out));
            QVERIFY(written.open(QIODevice::ReadOnly));
            got = QString::fromLatin1(written.readAll());
            return;
        }
        QCOMPARE(n_chars, offs[static_cast<size_t>(n_words)]);
        QStringList words;
        for (int k = 0; k < n_words; ++k)
            words << QString::fromLatin1(chars.data() + offs[static_cast<size_t>(k)],
                offs[static_cast<size_t>(k) + 1] - offs[static_cast<size_t>(k)]);
        got = words.join('|');
    });
    QCOMPARE(halted, QString(halt).replace("@", QString::fromStdString(name)));
    if (halt.isNull())
        QCOMPARE(got, result);
}

QTEST_GUILESS_MAIN(TestGnrl1Files)
#include "tst_gnrl1files.moc"
