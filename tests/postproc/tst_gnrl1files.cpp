// The file routines of the post-processor library: logical lines read from
// streams and files written into a temporary folder from each row's text.
#include "HaltCapture.h"
#include "gnrl1.h"

#include <TestSupport.h>

#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using HaltCapture::haltOf;

namespace
{
using HaltCapture::coutOf;
using HaltCapture::text;

// A line's word list.
struct Words
{
    // The words stand back to back without separators: "a bc" gives the characters abc and the
    // offsets 0, 1, 3. Word k runs from offs[k] up to offs[k + 1], so n words need n + 1 offsets.
    // This is the list form that the library routines below take.
    std::vector<char> chars;
    std::vector<int> offs;
    int n = 0;
    // A line of L characters holds at most L words and L word characters, so these sizes suffice
    // for L + 1 offsets. The extra places also keep the vectors from being empty for an empty
    // line.
    explicit Words(const std::string& line) : chars(line.size() + 1), offs(line.size() + 2)
    {
        int n_chars = 0;
        parse_line_2(line.c_str(), chars.data(), offs.data(), n, n_chars);
    }
};

std::string fileText(const std::string& name)
{
    // A file that cannot be opened gives the text "<no file>", which keeps it apart from an empty
    // file. Rows in blocks_data expect this text where a call must not have created its output.
    QFile f(QString::fromStdString(name));
    if (!f.open(QIODevice::ReadOnly))
        return "<no file>";
    return f.readAll().toStdString();
}

using line_reader = void (*)(std::istream&, truefalse&, std::vector<char>&, std::vector<int>&, int&, int&);

// The four readers share one signature, so a row can name its reader as text. A name that matches
// none of the first three gives next_line_3, so a new reader needs its own branch here.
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

// Most tests run from a table: Qt calls the matching _data function first and then the test once
// per row. A row holds the routine's name, its input as text and the expected result or halt
// message. The tests write the input to a temporary folder or stream, call the routine inside
// haltOf and compare what came back.
class TestGnrl1Files : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs this before the other slots. From here on a library halt throws, and haltOf turns it
    // into the message text that the rows compare; an empty text means that the call returned.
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
    void blocks_data();
    void blocks();
    void blockStreams();
    void printing();
    void vocabulary();
    void nodeBinding();
};

void TestGnrl1Files::logicalLines_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("input");
    // Each call's words joined by "|", then after "@" the physical line a read
    // meets next ("<end>" at the end of the input); "<eof>" for the call that
    // sets the end-of-file flag.
    QTest::addColumn<QStringList>("calls");
    // Null in rows that end normally. The test tells null from a message to decide whether it goes
    // on calling after the expected calls are used up.
    QTest::addColumn<QString>("halt");
    // A comment stands between R1's line and its continuation, and a blank line between the two
    // logical lines. Neither may end the joining or show up as words.
    const QByteArray five = "R1 a b\n# note\n+ c d\n\nR2 e f\n";
    // To know that R1's line is complete, the reader has to look at the R2 line, yet the text
    // after "@" demands that a read still meets that line whole. A reader that kept the line it
    // looked at would lose R2.
    const QStringList twoLines{"R1|a|b|c|d@R2 e f", "R2|e|f@<end>", "<eof>"};
    QTest::newRow("five lines") << "next_line" << five << twoLines << QString();
    // Without joining, the + is a word of its own and the continuation a separate line. The
    // comment and the blank line are still skipped before the call returns, as the "@" parts show.
    QTest::newRow("five lines, no continuation")
        << "next_line_1" << five << QStringList{"R1|a|b@+ c d", "+|c|d@R2 e f", "R2|e|f@<end>", "<eof>"}
        << QString();
    QTest::newRow("five lines, plus removed") << "next_line_2" << five << twoLines << QString();
    QTest::newRow("five lines, directives") << "next_line_3" << five << twoLines << QString();
    // next_line drops the whole first word of a continuation, so "+c d" adds just d. The + needs a
    // blank after it if no word is to be lost.
    QTest::newRow("plus word dropped") << "next_line" << QByteArray("x\n+c d\n") << QStringList{"x|d@<end>", "<eof>"}
                                       << QString();
    // next_line_2 takes away the + character alone, so the same input keeps c.
    QTest::newRow("plus alone removed") << "next_line_2" << QByteArray("x\n+c d\n")
                                        << QStringList{"x|c|d@<end>", "<eof>"} << QString();
    // Here lines that start with #define or #endif come back as lines with words, while "# c" is
    // still skipped as a comment.
    QTest::newRow("define is a line") << "next_line_3" << QByteArray("#define N 3\n#endif\n# c\ny\n")
                                      << QStringList{"#define|N|3@#endif", "#endif@y", "y@<end>", "<eof>"}
                                      << QString();
    // For next_line the same #define line is a comment.
    QTest::newRow("define is a comment") << "next_line" << QByteArray("#define N 3\ny\n")
                                         << QStringList{"y@<end>", "<eof>"} << QString();
    // Blanks before # or + do not change what the line is for next_line.
    QTest::newRow("comment after blanks") << "next_line" << QByteArray("   # note\nx\n   + y\n")
                                          << QStringList{"x|y@<end>", "<eof>"} << QString();
    // next_line_1 takes # as a comment sign just in the first column: after blanks it is an
    // ordinary word.
    QTest::newRow("comment after blanks kept") << "next_line_1" << QByteArray("   # note\nx\n")
                                               << QStringList{"#|note@x", "x@<end>", "<eof>"} << QString();
    // With no joining, a leading + is no error; the three joining readers halt on the same input
    // in the last rows.
    QTest::newRow("plus first, no continuation") << "next_line_1" << QByteArray("+ x\n")
                                                 << QStringList{"+|x@<end>", "<eof>"} << QString();
    // A tab, a = and a blank are all separators, so "\t= " holds no words and is skipped like an
    // empty line. The next read meets " b" with its leading blank, so the stream goes back to the
    // start of the line and not to its first word.
    QTest::newRow("new line after blanks") << "next_line_1" << QByteArray("a\n\n\t= \n b\n")
                                           << QStringList{"a@ b", "b@<end>", "<eof>"} << QString();
    // The end of the input closes a line as a line feed does, for a continuation too.
    QTest::newRow("last line without line feed") << "next_line" << QByteArray("a b\n+ c")
                                                 << QStringList{"a|b|c@<end>", "<eof>"} << QString();
    // A carriage return is no separator. With such line ends the word is "a\r", and a line that
    // looks empty is a logical line with the one word "\r".
    QTest::newRow("carriage returns are word characters")
        << "next_line" << QByteArray("a\r\n\r\n") << QStringList{"a\r@\r", "\r@<end>", "<eof>"} << QString();
    // A second call at the end of the input reports the end again and does not halt.
    QTest::newRow("empty input") << "next_line_2" << QByteArray() << QStringList{"<eof>", "<eof>"} << QString();
    // The line holds 3001 words and 3300 word characters in 6302 bytes with its line feed. The
    // test starts with empty vectors, so both the characters and the offsets must grow far in one
    // call.
    const QByteArray wide = QByteArray(" w").repeated(3000) + " " + QByteArray(300, 'x') + "\n";
    QTest::newRow("wide line") << "next_line" << wide
                               << QStringList{QString("w|").repeated(3000) + QByteArray(300, 'x') + "@<end>", "<eof>"}
                               << QString();
    // This row and the next enclose the limit on physical lines that one call may pass: 4998 blank
    // lines and the x are accepted, 5000 blank lines halt.
    QTest::newRow("4998 blank lines") << "next_line" << QByteArray("\n").repeated(4998) + "x\n"
                                      << QStringList{"x@<end>"} << QString();
    QTest::newRow("5000 blank lines") << "next_line" << QByteArray("\n").repeated(5000) + "x\n" << QStringList{}
                                      << "next_line: eof not reached in MAXLINES? Halting...\n";
    // x is read at once, but the call goes on over the comments that follow it to place the
    // stream, and halts there. The expected list is empty because the first call never returns.
    QTest::newRow("5000 comment lines") << "next_line_1" << "x\n" + QByteArray("#\n").repeated(4999) + "y"
                                        << QStringList{} << "next_line_1: eof not reached in MAXLINES? Halting...\n";
    // Continuation lines count toward the limit too, even if they add no word.
    QTest::newRow("5000 continuation lines") << "next_line_2" << "x\n" + QByteArray("+\n").repeated(5000)
                                             << QStringList{}
                                             << "next_line_2: eof not reached in MAXLINES? Halting...\n";
    // A line is read up to its first zero byte: one that starts with it is blank.
    const QByteArray zero = QByteArray("A\n@\n+ b\nC\n").replace('@', '\0');
    // The zero byte line counts as blank, so the first call skips it and stops in front of "+ b".
    QTest::newRow("zero byte line, no continuation")
        << "next_line_1" << zero << QStringList{"A@+ b", "+|b@C", "C@<end>", "<eof>"} << QString();
    // The x after the zero byte is never seen, so this line is skipped as well.
    QTest::newRow("zero byte line after words, no continuation")
        << "next_line_1" << QByteArray("A\n@x\nC\n").replace('@', '\0') << QStringList{"A@C", "C@<end>", "<eof>"} << QString();
    // For the joining readers a zero byte line between a line and its continuation acts like any
    // blank line: b still joins A. At the start of the input it is skipped before the first words.
    for (const char* reader : {"next_line", "next_line_2", "next_line_3"}) {
        QTest::newRow(qPrintable(QString(reader) + " zero byte line"))
            << reader << zero << QStringList{"A|b@C", "C@<end>", "<eof>"} << QString();
        QTest::newRow(qPrintable(QString(reader) + " zero byte line first"))
            << reader << QByteArray("@\nA\n+ b\n").replace('@', '\0') << QStringList{"A|b@<end>", "<eof>"} << QString();
    }
    // A continuation needs a line to continue. The message starts with the reader's own name, so a
    // row with the wrong reader would fail here.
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
    // Start values that no call may leave behind: a reader that does not set its counts or clear
    // the end-of-file flag fails in the first call.
    int n_words = -1;
    int n_chars = -1;
    truefalse eof = tf_true;
    QStringList got;
    // got is filled by reference, so the calls completed before a halt can still be compared after
    // it.
    const QString halted = haltOf([&] {
        // Normal rows make as many calls as they expect. A halt row cannot list the call that
        // halts, so it goes on until the throw ends the loop. The bound of 10 stops it if no halt
        // comes, and then the message comparison fails.
        for (int call = 0; call < calls.size() || (!halt.isNull() && call < 10); ++call) {
            read(in, eof, chars, offs, n_words, n_chars);
            // The offset after the last word is the number of characters; with no words both are
            // 0. On failure QCOMPARE returns from the lambda, not from the test, and the
            // comparisons at the end then see a short list.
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
            // Peeks at the line that a read would meet next and undoes it. At the end of the input
            // getline sets the fail state, and a seek on a failed stream does nothing, so clear()
            // has to come before seekg(). Otherwise the next reader call would not start where the
            // last one stopped.
            const std::istream::pos_type at = in.tellg();
            std::string next;
            const bool more = static_cast<bool>(std::getline(in, next));
            in.clear();
            in.seekg(at);
            got << words.join('|') + "@" + (more ? QString::fromStdString(next) : QString("<end>"));
        }
    });
    // Compared before the word lists, so that an unexpected halt shows its message and not just a
    // short list.
    QCOMPARE(halted, halt);
    QCOMPARE(got, calls);
}

void TestGnrl1Files::writeLine_data()
{
    QTest::addColumn<QByteArray>("input");
    // Counts logical lines from 0, not physical ones: k = 1 in the first row is the fifth physical
    // line.
    QTest::addColumn<int>("k");
    QTest::addColumn<QByteArray>("printed");
    const QByteArray five = "R1 a b\n# note\n+ c d\n\nR2 e f\n";
    QTest::newRow("second line") << five << 1 << QByteArray("R2 e f\n");
    // The output keeps the physical lines, with the + in place, but leaves out the comment between
    // them.
    QTest::newRow("first line with its continuation") << five << 0 << QByteArray("R1 a b\n+ c d\n");
    // A k past the end prints nothing and does not halt.
    QTest::newRow("past the last line") << five << 2 << QByteArray();
    // The last line gets a line feed that the input lacks.
    QTest::newRow("continuation without line feed") << QByteArray("a\nb\n+ c") << 1 << QByteArray("b\n+ c\n");
    // A zero written straight into the literal would end the text, since the constructor reads up
    // to the first zero byte. So "@" stands in and is replaced afterwards.
    const QByteArray zero = QByteArray("A\n@\n+ b\nC\n").replace('@', '\0');
    QTest::newRow("zero byte line inside") << zero << 0 << QByteArray("A\n+ b\n");
    QTest::newRow("line after a zero byte line") << zero << 1 << QByteArray("C\n");
    // The test recognises this row by its name, so the name here and the two comparisons in
    // writeLine must stay the same. Its k and printed text are not used for a comparison.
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
    // The assignment to out is inside haltOf: if the call throws, out stays empty. keywordPlus
    // nests the two the other way round because it needs what was printed before the halt.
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
    // The meaning depends on the call: window ends, a column or a maximum. Whole numbers travel as
    // doubles too and are cast back in the test.
    QTest::addColumn<QList<double>>("args");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("halt");
    // The parameter types let a row write {} for no arguments or no halt.
    auto row = [](const char* name, const char* call, const QByteArray& input, QList<double> args,
                   const QString& result, const QString& halt) {
        QTest::newRow(name) << call << input << args << result << halt;
    };
    // The second column is ten times the first, so an expected end value can be read off: 0.5
    // gives 5, and 2.5 gives 25.
    const QByteArray ramp = "0 0\n1 10\n2 20\n3 30\n";
    // %1 and %2 take the window; "@" stays until the test knows the path.
    const QString noWindow = "file_trns_get_col: no window from t_start = %1 to t_end = %2 in the samples of file @. "
                             "Halting...\n";
    // args: t_start, t_end, column.
    row("window inside", "file_trns_get_col", ramp, {0.5, 2.5, 1}, "0.5:5 1:10 2:20 2.5:25", {});
    // Ends outside the samples are extended along the nearest chord: -1 gives -10 and 4 gives 40.
    row("window around", "file_trns_get_col", ramp, {-1, 4, 1}, "-1:-10 0:0 1:10 2:20 3:30 4:40", {});
    // An end that meets a sample yields one point, not the sample and an equal end. The next row
    // asks the same of the upper end.
    row("window from a sample", "file_trns_get_col", ramp, {1, 2.5, 1}, "1:10 2:20 2.5:25", {});
    row("window to a sample", "file_trns_get_col", ramp, {0.5, 2, 1}, "0.5:5 1:10 2:20", {});
    // The window meets the data in the last sample alone. That is enough: the value at 4 comes
    // from the chord between 2 and 3.
    row("window from the last sample", "file_trns_get_col", ramp, {3, 4, 1}, "3:30 4:40", {});
    // The words 0 and 0 stand on two physical lines but form one sample, so the chord to (1, 10)
    // gives 5 at 0.5.
    row("window of continued lines", "file_trns_get_col", "0\n+ 0\n\n1 10\n", {0, 0.5, 1}, "0:0 0.5:5", {});
    // A single sample gives no chord to find the value at the end 1, so the reader halts.
    row("one sample", "file_trns_get_col", "0 0\n", {0, 1, 1}, "", noWindow.arg(0).arg(1));
    row("no sample", "file_trns_get_col", "", {0, 1, 1}, "", noWindow.arg(0).arg(1));
    row("empty window", "file_trns_get_col", ramp, {1, 1, 1}, "", noWindow.arg(1).arg(1));
    // Extension has a limit: a window that begins after the last sample halts, while the window
    // from 3 to 4 above was accepted. The next row shows the same before the first sample.
    row("window after the samples", "file_trns_get_col", ramp, {5, 6, 1}, "", noWindow.arg(5).arg(6));
    row("window before the samples", "file_trns_get_col", ramp, {-3, -2, 1}, "", noWindow.arg(-3).arg(-2));
    // Columns count from 0 in the argument but the message counts how many are needed: column 2
    // needs 3.
    row("column missing", "file_trns_get_col", ramp, {0, 1, 2}, "",
        "file_trns_get_col: \nfile @ has < 3 columns. Halting...\n");
    row("not a number", "file_trns_get_col", "0 0\n1 nan\n", {0, 1, 1}, "",
        "check double string: <nan>\n  (brackets are not part of the string)\n  Halting...\n");
    row("window missing file", "file_trns_get_col", "missing", {0, 1, 1}, "",
        "file_trns_get_col: \nfile @ does not exist. Halting...\n");
    // The samples 1 and 2 and the two ends make 4, the same as the points in the first row.
    row("points in window", "file_count_lines_trns", ramp, {0.5, 2.5}, "4", {});
    row("points around", "file_count_lines_trns", ramp, {-1, 4}, "6", {});
    // The samples 0 and 1 and the two ends make 4, although the start meets a sample: the count is
    // an upper bound for the reader's points. The 4 columns come from the widest row, 2 5 6 7,
    // which lies outside the window.
    row("points and columns", "file_count_lines_trns_1", "0 1 2\n1 1 2\n2 5 6 7\n3 0\n", {0, 1.5}, "4 4", {});
    // Blank lines, a leading + and a last line without line feed all count here.
    row("physical lines", "file_count_lines", "a\n\n+b", {}, "3", {});
    row("no lines", "file_count_lines", "", {}, "0", {});
    row("lines missing file", "file_count_lines", "missing", {}, "",
        "file_count_lines: \nfile @ does not exist. Halting...\n");
    // a with its continuation is one line and d the other; the blank line and the comment do not
    // count.
    row("logical lines", "file_count_lines_1", "a\n+ b\n\n# c\nd", {}, "2", {});
    row("logical lines, zero byte line", "file_count_lines_1", QByteArray("A\n@\n+ b\nC\n").replace('@', '\0'), {}, "2", {});
    // a, the carriage return and b count. The blank and the = are separators, so their lines are
    // blank.
    row("non-blank lines", "file_count_non_blank_lines", "a\n \n=\n\r\nb", {}, "3", {});
    // The second row is 4 5 6 7 once its continuation is joined, which makes 4 columns.
    row("rows and columns", "file_count_rows_cols", "1 2 3\n4 5\n+ 6 7\n", {}, "2 4", {});
    row("first line's column", "file_ac_get_col", "1 2 3\n4 5 6\n", {2}, "3", {});
    // The longer second line does not help: the columns are those of the first line.
    row("first line too short", "file_ac_get_col", "1 2 3\n4 5 6 7\n", {3}, "",
        "file_ac_get_col: \nfile @ has < 4 columns. Halting...\n");
    // Two in the first line and one inside cab make 3. The comment adds none, nor does the first
    // word of the continuation.
    row("keyword anywhere", "file_count_keyword_1", "x=ab ab\ncab\n#ab\n+ab\n", {}, "3", {});
    // "aa" starts at characters 0 and 1 of "aaa", so overlapping matches both count. The test
    // picks this keyword by the input's beginning.
    row("keyword overlapping", "file_count_keyword_1", "aaa\n", {}, "2", {});
    // args: maximum.
    row("two columns", "read_data_2col_1", "1 2\n3 4 5\n", {3}, "2", {});
    // The count has to stay below the maximum: two lines with a maximum of 3 pass above, three
    // lines halt.
    row("maximum reached", "read_data_2col_1", "1 2\n3 4\n5 6\n", {3}, "",
        "read_data_2col_1:\n  number of lines = 3 ?\n  Check file: @\n  Halting...\n");
    row("one column", "read_data_2col_1", "1 2\n3\n", {5}, "",
        "read_data_2col_1:\n  number of words is 1\n  Check file: @\n  Halting...\n");
    row("two columns missing file", "read_data_2col_1", "missing", {5}, "",
        "read_data_2col_1:\n  file @ does not exist.\n  Halting...\n");
    // Unlike read_data_2col_1, this reader stops at the maximum without a halt: the third line is
    // left out. The suffix in 3k is converted to 3000.
    row("two columns read", "read_data_2col_2", "1 2\n3k 4\n5 6\n", {2}, "2 1:2 3000:4", {});
    row("two columns read missing file", "read_data_2col_2", "missing", {2}, "",
        "read_data_2col_2:\n  file @ does not exist.\n  Halting...\n");
    // Between .begin and .end the item lines hold the pairs a 1, b 2 and c 3, so the count is 3. z
    // and d lie outside the section, and the item after x is not the first word of its logical
    // line.
    const QByteArray section = "item z 9\n.begin\nitem a 1 b 2\nx\n+ item\nitem c 3\n.end\nitem d 4\n";
    row("pairs of a section", "count_words_2", section, {}, "3", {});
    row("section not begun", "count_words_2", "item a 1\n", {}, "",
        "count_words_2: file end reached.\n   but .begin was not found.\n   Halting...\n");
    // The end of the file arrives as a line with no words, and the halt comes from asking for its
    // first word. Hence the message names check_word_1 and not count_words_2.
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
    // The text "missing" means no file at all, which keeps it apart from the rows whose file is
    // empty.
    if (input != "missing")
        ZefTest::writeFile(dir.path(), "result.out", input);
    const char* file = name.c_str();
    QString got;
    const QString halted = haltOf([&] {
        // Values that no count can have, so a routine that leaves its result unset is noticed.
        int count = -1;
        int other = -1;
        if (call == "file_trns_get_col") {
            // Each vector starts with one old entry: the reader has to replace the contents, not
            // append to them.
            std::vector<double> t{99}, y{99};
            int n = -1;
            file_trns_get_col(file, args[0], args[1], t, static_cast<int>(args[2]), y, n);
            QCOMPARE(static_cast<size_t>(n), t.size());
            QCOMPARE(y.size(), t.size());
            QStringList points;
            // arg() writes six significant digits, so rounding in the last places of an
            // interpolated value does not reach the comparison.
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
            // The row has no place for a keyword, so the input's beginning selects it.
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
    // The path is known only now, so "@" is replaced here. After a halt got is still empty, which
    // is why the halt rows expect an empty result.
    QCOMPARE(halted, QString(halt).replace("@", QString::fromStdString(name)));
    QCOMPARE(got, result);
}

void TestGnrl1Files::coverage_data()
{
    // The samples are first, first + 1 and so on, n of them, and the window starts at 0.
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("t_end");
    QTest::addColumn<QString>("halt");
    // Samples 0 to 9 leave a gap of 1 before 10, a tenth of the window, which is accepted. With
    // the end at 11 the gap of 2 is more than a tenth, and the next row halts.
    QTest::newRow("last sample a tenth before the end") << 10 << 0.0 << 10.0 << QString();
    QTest::newRow("last sample too early") << 10 << 0.0 << 11.0
                                           << "check_trns_1: t[n-1] is too far from t_end.\nt[n-1] = 9, t_end = 11\n";
    // The samples run from 2 to 11, so the end is covered and the late start alone causes the
    // halt.
    QTest::newRow("first sample too late") << 10 << 2.0 << 10.0
                                           << "check_trns_1: t[0] is too far from t_start.\nt[0] = 2, t_start = 0\n";
    // 0 to 8 cover the window exactly, so the halt is due to the number of samples: 9 is too few,
    // 10 passed above.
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
    // The one file of the three that must be listed: its first key line is directly followed by a
    // + line.
    ZefTest::writeFile(dir.path(), "a.in", "x\nkey 1\n+ 2\n");
    ZefTest::writeFile(dir.path(), "b.in", "key 1\nkey 2\n+ 3\n");
    // "keys" is a different word from "key", and the blank line after key separates it from the +
    // line. So this file is not listed, although both its lines look continued.
    ZefTest::writeFile(dir.path(), "c.in", "keys 1\n+ 2\nkey\n\n+ 3\n");
    const QByteArray a = dir.filePath("a.in").toUtf8(), b = dir.filePath("b.in").toUtf8(),
                     c = dir.filePath("c.in").toUtf8();
    // A path is the first word of its line; a blank line and further words are skipped. a.in is
    // named twice, the second time without a line feed, and is therefore printed twice.
    ZefTest::writeFile(dir.path(), "list", a + "\n\n" + b + " other words\n" + c + "\n" + a);
    const std::string list = dir.filePath("list").toStdString();
    // b's continued keyword line follows a keyword line that is not continued.
    QCOMPARE(QByteArray::fromStdString(coutOf([&] { find_keyword_plus(list.c_str(), "key"); })), a + "\n" + a + "\n");
    ZefTest::writeFile(dir.path(), "list", a + "\nnone.in\n");
    QString halted;
    // coutOf is outside haltOf here: the throw is caught inside, so the path printed before the
    // halt is kept and can be compared.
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
    // Expected are R1 and R2. The line with R9 is a comment, xresistor is not the word xres, and
    // so its second R1 is no match either.
    const QByteArray resistors = "xres name=R1 value=5\n# xres name=R9\nxres name=R2\nxresistor name=R1\nc name=C1\n";
    row("names of a kind", "make_chrarray_1", resistors, "R1|R2", {});
    // A line of the right kind without the name keyword is an error and is not skipped.
    row("name keyword missing", "make_chrarray_1", resistors + "xres value=3\n", "",
        "make_chrarray_1: name not found. Halting...\n");
    // The value would be word 2, but the line has words 0 and 1. The message shows the line's
    // characters without separators, hence "xresname".
    row("name without value", "make_chrarray_1", "xres name\n", "",
        "pick_word_1: index_word is too large! Halting..\n  chr_in = xresname\n  index_word = 2\n");
    // R0 and R3 lie outside the section, the second R1 is a repeat, and ground_dummy and
    // connector_e are left out by name. R1 alone remains.
    const QByteArray section = "xres name=R0\n.begin\nxres name=R1\nxres name=ground_dummy\nxres "
                               "name=connector_e\nxres name=R1\n.end\nxres name=R3\n";
    row("names of a section", "make_chrarray_2", section, "R1", {});
    row("section not begun", "make_chrarray_2", "xres name=R1\n", "", "make_chrarray_2: .begin not found. Halting...\n");
    row("section not ended", "make_chrarray_2", ".begin\nxres name=R1\n", "",
        "make_chrarray_2: .end not found. Halting...\n");
    row("section name missing", "make_chrarray_2", ".begin\nxres x\n.end\n", "",
        "make_chrarray_2: name not found. Halting...\n");
    // Word 1 of each xres line, once per name. "+xres d" continues the line before it, so d is not
    // listed.
    row("second words", "make_chrarray_3", "xres a b\nxres c\n+xres d\nxres a\n", "a|c", {});
    row("no second word", "make_chrarray_3", "xres\n", "",
        "pick_word_1: index_word is too large! Halting..\n  chr_in = xres\n  index_word = 1\n");
    // The name is the part of the first word before the dot; the blank line and the word "more"
    // are ignored.
    row("base names", "make_chrarray_4", "amp.subckt\n\nfilter.subckt more\n", "amp|filter", {});
    // A repeat halts here, while make_chrarray_1 to make_chrarray_3 drop it.
    row("base name twice", "make_chrarray_4", "amp.subckt\namp.subckt\n", "",
        "make_chrarray_4: in file @,\n  amp is appearing more than once!\n  Halting...\n");
    row("other extension", "make_chrarray_4", "amp.txt\n", "",
        "make_chrarray_4: wrong format in the input file?\n  subckt not found in input file.\n  input file is: @\n"
        "  word_r is: txt\n  Halting...\n");
    row("no dot", "make_chrarray_4", "amp\n", "",
        "make_chrarray_4: wrong format in the input file?\n  . (dot) not found. Check input file.\n  input file is: "
        "@\n  Halting...\n");
    // The test asks for mix and amp. They stand at places 2 and 0 of the file, counted from 0; the
    // file may hold names that are not asked for, like filter.
    row("positions", "make_chrarray_5", "amp.subckt\nfilter.subckt\nmix.subckt\n", "2 0", {});
    // The reverse does not hold: a word asked for that the file lacks halts.
    row("position of an unlisted word", "make_chrarray_5", "amp.subckt\n", "",
        "make_chrarray_5: in file @,\n  mix is not found.\n  Halting...\n");
    row("positions, no dot", "make_chrarray_5", "amp\n", "",
        "make_chrarray_5: wrong format in the input file?\n  . (dot) not found. Check input file.\n  input file is: "
        "@\n  Halting...\n");
    // Order of first appearance, not sorted; x appears twice and is written once.
    row("distinct first words", "find_unique_strings_1", "x 1\n# y\n\ny\nx 2\n", "x\ny\n", {});
    row("sorted first words", "order_strings_1", "b\na\nab\n", "a\nab\nb\n", {});
    // Words of 150 characters, to show that the length of a word is not cut.
    row("sorted, long words", "order_strings_1", QByteArray(150, 'b') + "\n" + QByteArray(150, 'a') + "\n",
        QByteArray(150, 'a') + "\n" + QByteArray(150, 'b') + "\n", {});
    // Sorting needs distinct words: equal ones halt in the comparison.
    row("sorted twice", "order_strings_1", "b\na\nb\n", "",
        "compare_word_4: the two words are the same!\n   word_1=b, word_2=b\n   Halting...\n");
    row("sorted without ending", "order_strings_2", "bx.c\nb.c\na.c\n", "a.c\nb.c\nbx.c\n", {});
    // Every word compared has to carry the ending that is taken off before the comparison; a.h
    // does not.
    row("sorted without missing ending", "order_strings_2", "b.c\na.h\n", "",
        "\ncompare_word_4a: keyword_end does not appear in word_1.\n  word_1=a.h\n  keyword_end=.c\n  Halting...\n");
    row("first words missing file", "find_unique_strings_1", "missing", "",
        "find_unique_strings_1: \nfile @ does not exist. Halting...\n");
    // The result "no folder" is a sign for the test to choose the output path below, not an
    // expected content.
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
    // names.in is a plain file, so no folder can exist below it and the output cannot be created.
    if (result == "no folder")
        out = name + "/none/names.out";
    if (input != "missing")
        ZefTest::writeFile(dir.path(), "names.in", input);
    // An old list with the word "old": the routines have to replace it, and a result that still
    // contains it fails.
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
            // Two words of three characters without a zero byte between them, so the routine has
            // to go by the offsets 0, 3, 6.
            const char given[] = {'m', 'i', 'x', 'a', 'm', 'p'};
            const int given_offs[] = {0, 3, 6};
            int positions[2] = {-1, -1};
            make_chrarray_5(f, "subckt", given, given_offs, 2, positions);
            got = QString("%1 %2").arg(positions[0]).arg(positions[1]);
            // The remaining checks are for word lists; this call returns positions, and leaving
            // the lambda skips them.
            return;
        } else {
            if (call == "find_unique_strings_1")
                find_unique_strings_1(f, out.c_str());
            else if (call == "order_strings_1")
                order_strings_1(f, out.c_str());
            else
                order_strings_2(f, out.c_str(), ".c");
            // Reached when the call returned without a halt, so the file must be there and
            // readable.
            QFile written(QString::fromStdString(out));
            QVERIFY(written.open(QIODevice::ReadOnly));
            got = QString::fromLatin1(written.readAll());
            return;
        }
        // The same rule as for the line readers: the offset after the last word is the number of
        // characters.
        QCOMPARE(n_chars, offs[static_cast<size_t>(n_words)]);
        QStringList words;
        for (int k = 0; k < n_words; ++k)
            words << QString::fromLatin1(chars.data() + offs[static_cast<size_t>(k)],
                offs[static_cast<size_t>(k) + 1] - offs[static_cast<size_t>(k)]);
        got = words.join('|');
    });
    QCOMPARE(halted, QString(halt).replace("@", QString::fromStdString(name)));
    // After a halt the lists may be half filled, and the "no folder" row has no real result, so
    // the content counts in rows without a halt alone.
    if (halt.isNull())
        QCOMPARE(got, result);
}

// Element blocks copied from "blocks.in" (written from the row's text, "@" in the
// expected text) into "blocks.out" ("%"), which holds the row's text before the
// call ("missing": no file; "no folder": a path that cannot be created).
void TestGnrl1Files::blocks_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("list"); // names, and for extract_elements_2 the count done after "/"
    QTest::addColumn<QByteArray>("before");
    // Empty means that the output is not compared. "<no file>" demands that it does not exist.
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("halt");
    auto row = [](const char* name, const char* call, const QByteArray& input, const char* list,
                   const QByteArray& before, const QByteArray& after, const QString& halt) {
        QTest::newRow(name) << call << input << list << before << after << halt;
    };
    // Block A holds a directive, a blank line and an end line with a name; block C holds a
    // comment. The rows below show which of these each routine copies.
    const QByteArray lib = "# library\n.element x A\nline a1\n#ifndef A\n\n.end A\n.element x B\nline b1\n.end\n"
                           ".element x C\n# note\nline c1\n.end\n";
    // The blocks A and C as extract_elements_2 leaves them: without the directive, the blank line
    // and the comment.
    const QByteArray ac = ".element x A\nline a1\n.end A\n.element x C\nline c1\n.end\n";
    // The list says C A, but the output follows the input. The old content is gone, the directive
    // #ifndef is kept, and blank and comment lines are dropped.
    row("listed blocks in input order", "extract_elements_1", lib, "C A", "old\n",
        ".element x A\nline a1\n#ifndef A\n.end A\n.element x C\nline c1\n.end\n", {});
    // Entries count from 0, so no. 1 is D. What was written to the output before the halt is left
    // open by the empty text.
    row("element missing", "extract_elements_1", lib, "A D", "missing", "",
        "extract_elements_1: element no. 1 in the input list was not found.\n  element name: D\n  file_in: @\n"
        "extract_elements_1: Halting...\n");
    row("file ends in a block", "extract_elements_1", ".element x A\nline\n", "A", "missing", "",
        "extract_elements_1: .end not found (1). Halting...\n");
    // This row and the next enclose the limit for one block: 9999 inner lines are copied, 10000
    // halt with the second form of the message.
    row("9999 lines in a block", "extract_elements_1", ".element x A\n" + QByteArray("l\n").repeated(9999) + ".end\n",
        "A", "missing", ".element x A\n" + QByteArray("l\n").repeated(9999) + ".end\n", {});
    row("10000 lines in a block", "extract_elements_1",
        ".element x A\n" + QByteArray("l\n").repeated(10000) + ".end\n", "A", "missing", "",
        "extract_elements_1: .end not found (2). Halting...\n");
    // The name is word 2 of the begin line, and this line has just words 0 and 1.
    row("begin line without a name", "extract_elements_1", ".element x\n", "A", "missing", "",
        "pick_word_1: index_word is too large! Halting..\n  chr_in = .elementx\n  index_word = 2\n");
    // With the input missing the output must not be created either.
    row("input missing", "extract_elements_1", "missing", "A", "missing", "<no file>",
        "extract_elements_1: \nfile @ does not exist. Halting...\n");
    row("output not created", "extract_elements_1", lib, "A", "no folder", "",
        "extract_elements_1: file % cannot be created. Halting...\n");
    // This routine adds to the existing file, so "head" stays in front. The order is again that of
    // the input.
    row("appended, directives dropped", "extract_elements_2", lib, "C A/0", "head\n", "head\n" + ac, {});
    // The count says how many entries at the front of the list are done: with 1, C is passed over
    // and A is copied.
    row("appended from the count done", "extract_elements_2", lib, "C A/1", "head\n",
        "head\n.element x A\nline a1\n.end A\n", {});
    // With both entries done there is nothing to copy, so the missing input causes no halt and no
    // output appears.
    row("all done opens nothing", "extract_elements_2", "missing", "C A/2", "missing", "<no file>", {});
    // A was copied before the search for D failed, and it stays in the output. The file is empty
    // before the call but has to exist.
    row("appended element missing", "extract_elements_2", lib, "A D/0", "", ".element x A\nline a1\n.end A\n",
        "extract_elements_2: element no. 1 in the input list was not found. Halting...\n file_in=@\n"
        "element name: D\n");
    // Appending does not create a file: a missing one halts and is still missing afterwards.
    row("append to no file", "extract_elements_2", lib, "A/0", "missing", "<no file>",
        "extract_elements_2: file % cannot be created. Halting...\n");
    // A names B as its dependency, so B is written first although it comes second in the file. B's
    // comment line is dropped.
    const QByteArray ab = "begin x A\ndep B\nl a\nend\nbegin x B\n# c\nl b\nend\n";
    row("dependency first", "order_elements_1", ab, "A B", "old\n", "begin x B\nl b\nend\nbegin x A\ndep B\nl a\nend\n",
        {});
    // Each block waits for the other, so neither can ever be written; the routine must halt and
    // not loop.
    row("cycle", "order_elements_1", "begin x A\ndep B\nend\nbegin x B\ndep A\nend\n", "A B", "missing", "",
        "order_elements_1: All elements have not been written. Halting...\n");
    // The line after an end has to be the next begin line. Even a blank line breaks this rule.
    row("gap between blocks", "order_elements_1", "begin x A\nend\n\nbegin x B\nend\n", "A B", "missing", "",
        "order_elements_1: begin not found. Halting...\n");
    // A block runs from its begin line to the first line with end, so the "begin x B" inside A is
    // copied as A's text, and "nd" does not end it. The real B waits for C, and A comes out last.
    row("begin line inside a block", "order_elements_1",
        "begin x A\nnd\nbegin x B\ndepend B\nend\nbegin x B\ndep C\nend\nbegin x C\nend\n", "A B C", "missing",
        "begin x C\nend\nbegin x B\ndep C\nend\nbegin x A\nnd\nbegin x B\ndepend B\nend\n", {});
    row("order block not ended", "order_elements_1", "begin x A\nl a\n", "A", "missing", "",
        "order_elements_1: end not found. Halting...\n");
    // The list must name the blocks found in the file, and the next row demands the same of the
    // dependencies.
    row("block not listed", "order_elements_1", "begin x Z\nend\n", "A", "missing", "",
        "order_elements_1: Z not found. Halting...\n");
    row("dependency not listed", "order_elements_1", "begin x A\ndep Q\nend\n", "A", "missing", "",
        "order_elements_1: Q not found. Halting...\n");
    row("order output not created", "order_elements_1", ab, "A B", "no folder", "",
        "order_elements_1: file % cannot be created. Halting...\n");
    // Without "/" the file is started anew and "old" disappears; with "/0" the next row appends. A
    // blank line closes the words in both cases.
    row("extension lines anew", "add_extn_2", "", "a b", "old\n", "a.o\nb.o\n\n", {});
    row("extension lines appended", "add_extn_2", "", "a b/0", "old\n", "old\na.o\nb.o\n\n", {});
    row("extension lines to no file", "add_extn_2", "", "a/0", "missing", "<no file>",
        "add_extn_2: file % cannot be created. Halting...\n");
    // Whatever the file held, a single # line remains.
    row("placeholder", "write_dummy_file_1", "", "", "old\nlines\n", "#\n", {});
    row("placeholder not created", "write_dummy_file_1", "", "", "no folder", "",
        "write_dummy_file_1: file % cannot be created. Halting...\n");
}

void TestGnrl1Files::blocks()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, input);
    QFETCH(QString, list);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, halt);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string in = dir.filePath("blocks.in").toStdString();
    std::string out = dir.filePath("blocks.out").toStdString();
    if (input != "missing")
        ZefTest::writeFile(dir.path(), "blocks.in", input);
    // The folder "none" is never made, so the output cannot be created there.
    if (before == "no folder")
        out = dir.filePath("none/blocks.out").toStdString();
    else if (before != "missing")
        ZefTest::writeFile(dir.path(), "blocks.out", before);
    const QStringList parts = list.split('/');
    const Words names(parts[0].toStdString());
    // The number after "/", or -1 if there is none. extract_elements_2 takes it as the count done;
    // for add_extn_2 a 0 selects appending and -1 a new file.
    const int done = parts.size() > 1 ? parts[1].toInt() : -1;
    const QString halted = haltOf([&] {
        if (call == "extract_elements_1")
            extract_elements_1(in.c_str(), out.c_str(), ".element", ".end", names.chars.data(), names.offs.data(),
                names.n);
        else if (call == "extract_elements_2")
            extract_elements_2(in.c_str(), out.c_str(), ".element", ".end", names.chars.data(), names.offs.data(),
                names.n, done);
        else if (call == "order_elements_1")
            order_elements_1(in.c_str(), out.c_str(), "begin", "end", "dep", names.chars.data(), names.offs.data(),
                names.n);
        else if (call == "add_extn_2")
            add_extn_2(names.chars.data(), names.offs.data(), names.n, ".o", out.c_str(), done == 0 ? no_old : no_new);
        else
            write_dummy_file_1(out.c_str());
    });
    // The messages quote either path, so both signs are replaced once the folder is known.
    QCOMPARE(halted, QString(halt).replace("@", QString::fromStdString(in)).replace("%", QString::fromStdString(out)));
    // Rows with an empty expected text skip this: after their halts the output may be partly
    // written.
    if (!after.isEmpty())
        QCOMPARE(QByteArray::fromStdString(fileText(out)), after);
}

// The stream forms: each leaves the input where the next read goes on.
void TestGnrl1Files::blockStreams()
{
    // Block B follows a block that must be passed over, and it holds a directive and a blank line
    // that must not be copied.
    const std::string lib = ".element x A\nline a1\n.end\n.element x B\n#ifndef B\nline b1\n\n.end\nafter\n";
    std::istringstream in(lib);
    std::ostringstream out;
    std::string next;
    QCOMPARE(haltOf([&] { extract_elements_3(in, out, ".element", ".end", "B"); }), QString());
    QCOMPARE(out.str(), std::string(".element x B\nline b1\n.end\n"));
    // The stream stands just behind B's end line, so a caller can go on reading there.
    QVERIFY(std::getline(in, next));
    QCOMPARE(next, std::string("after"));
    // A fresh stream, as the first one has moved on. out may be reused because its content was
    // compared before.
    std::istringstream missing(lib);
    QCOMPARE(haltOf([&] { extract_elements_3(missing, out, ".element", ".end", "Z"); }),
        QString("extract_elements_3: end_of_file reached, but Z was not found. Halting...\n"));
    std::istringstream open(".element x A\nline\n");
    QCOMPARE(haltOf([&] { extract_elements_3(open, out, ".element", ".end", "A"); }),
        QString("extract_elements_3: .end not found (1). Halting...\n"));

    // The .end in the comment does not count. The word .endx does, even after blanks, so a word
    // that begins with the one sought is enough. Reading stops behind that line, at b.
    std::istringstream lines("a\n# .end\n  .endx 1\nb\n");
    QCOMPARE(haltOf([&] { read_until_word(lines, ".end"); }), QString());
    QVERIFY(std::getline(lines, next));
    QCOMPARE(next, std::string("b"));
    // b was read above, so the search starts at the end of the input and halts.
    QCOMPARE(haltOf([&] { read_until_word(lines, ".end"); }),
        QString("read_until_word: end_of_file reached,\nbut .end was not found. Halting...\n"));

    const Words words("a b");
    std::ostringstream extended;
    add_extn_1(words.chars.data(), words.offs.data(), words.n, ".o", extended);
    QCOMPARE(extended.str(), std::string("a.o\nb.o\n\n"));
}

void TestGnrl1Files::printing()
{
    const Words ab("a bc");
    const std::string texts[] = {"x", "y"};
    const int ints[] = {1, 2, 3, 4, 5};
    const double doubles[] = {1, 2, 3, 4, 5};
    const float floats[] = {0.25f, 0.5f};
    const truefalse flags[] = {tf_true, tf_false};
    const complex_t complexes[] = {complex_t(1, -2)};
    const int r0[] = {1, 2}, r1[] = {3, 4};
    const int* int_rows[] = {r0, r1};
    // Rows of two and three entries: a routine that took one length for both would read past d0 or
    // miss the 5.
    const double d0[] = {1, 2}, d1[] = {3, 4, 5};
    const double* double_rows[] = {d0, d1};
    // Row i of the flat array runs from off[i] up to off[i + 1]: row 1 is the entry at index 2,
    // the value 3, and row 2 has the values 4 and 5.
    const int off[] = {0, 2, 3, 5};
    // The length of row i is lengths[map[i]]. Row 0 has map 1 and so length 1; row 1 has map 0 and
    // so length 3. Thus d0 prints one of its two entries and d1 all three.
    const int map[] = {1, 0}, lengths[] = {3, 1};
    const double small[] = {0.5, 1e-7};
    // Two-level word lists: group 0 "in", "out"; group 1 "p", "q".
    const char two[] = {'i', 'n', 'o', 'u', 't', 'p', 'q'};
    // Word k of group g begins at off1[g] + off2[g][k]. For group 1 and word 1 that is 5 + 1 = 6,
    // the character q.
    const int off1[] = {0, 5};
    const int g0[] = {0, 2, 5}, g1[] = {0, 1, 2};
    const int* off2[] = {g0, g1};
    const std::string abc[] = {"a", "b", "c"};
    // The first text is wider than the line widths that the two wide rows give, to show what
    // happens to a text that cannot fit.
    const std::string wide[] = {"abcdefgh", "b"};
    const std::string n0[] = {"z"}, n1[] = {"u", "v"};
    const std::string* names[] = {n0, n1};
    const Words nodes("a b c d");
    // call gets a stream for the routines that write to a file. Those that print to the console
    // ignore it, and text holds whichever of the two was used.
    struct Case
    {
        const char* name;
        std::function<void(std::ostream&)> call;
        const char* text;
    };
    // "   int a,b,c;" has 13 characters, so a width of 12 moves c to a second declaration, which
    // starts with the type again. A text too wide for a line is written whole on its own line. An
    // index argument of 1 in the constants row starts at the second word, yet numbers it from 0.
    const Case cases[] = {
        {"words", [&](std::ostream&) { print_all_words(ab.chars.data(), ab.offs.data(), ab.n); }, "i = 0 a\ni = 1 bc\n"},
        {"texts", [&](std::ostream&) { print_all_words_1(texts, 2); }, "print_all_words_1:\ni = 0 x\ni = 1 y\n"},
        {"ints", [&](std::ostream&) { print_all_int(ints, 2, "L"); }, "L\n0  1\n1  2\n"},
        {"doubles", [&](std::ostream&) { print_all_double(small, 2, "L"); }, "L\n0  0.5\n1  1e-07\n"},
        {"2D ints", [&](std::ostream&) { print_all_2D_int(int_rows, 2, 2, "L"); },
            "L\n0  0  1\n0  1  2\n1  0  3\n1  1  4\n"},
        {"2D doubles", [&](std::ostream&) { print_all_2D_double(double_rows, 1, 2, "L"); }, "L\n0  0  1\n0  1  2\n"},
        {"ragged rows", [&](std::ostream&) { print_2D_double_1(off, doubles, 1, 2, "L"); },
            "L\n  i=1 k=0 val=3\n  i=2 k=0 val=4\n  i=2 k=1 val=5\n"},
        {"mapped rows", [&](std::ostream&) { print_2D_double_2(double_rows, 0, 1, map, lengths, "L"); },
            "L\n  i=0 j=0 val=1\n  i=1 j=0 val=3\n  i=1 j=1 val=4\n  i=1 j=2 val=5\n"},
        {"complexes", [&](std::ostream&) { print_all_complex(complexes, 1, "L"); }, "L\n(1,-2)\n"},
        {"double array, all", [&](std::ostream&) { print_array_double_1(doubles, tf_true, 2, 4, "L"); },
            "L:\ni = 0 array = 1\n"},
        {"double array, range", [&](std::ostream&) { print_array_double_1(doubles, tf_false, 2, 4, "L"); },
            "L:\ni = 2 array = 3\ni = 3 array = 4\ni = 4 array = 5\n"},
        {"int array, all", [&](std::ostream&) { print_array_int_1(ints, tf_true, 3, 3, "L"); },
            "L:\ni = 0 array = 1\ni = 1 array = 2\n"},
        {"float array", [&](std::ostream&) { print_array_float_1(floats, tf_false, 1, 1, "L"); },
            "L:\ni = 1 array = 0.5\n"},
        {"flag array, all", [&](std::ostream&) { print_array_truefalse_1(flags, tf_true, 0, 0, "L"); },
            "L:\ni = 0 array = 1\ni = 1 array = 0\n"},
        {"int flag array, all", [&](std::ostream&) { print_array_truefalse_2(ints, tf_true, 0, 0, "L"); },
            "L:\ni = 0 array = 1\ni = 1 array = 2\n"},
        {"console doubles", [&](std::ostream&) { print_array_console_double_1(2, small); }, "0 0.5\n1 1e-07\n"},
        {"console ints", [&](std::ostream&) { print_array_console_int_1(1, ints); }, "0 1\n"},
        {"console complexes", [&](std::ostream&) { print_array_console_complex_1(1, complexes); }, "0 1 -2\n"},
        {"file doubles", [&](std::ostream& o) { print_array_file_double_1(o, 6, 2, small); }, "   0.5\n 1e-07\n"},
        {"file ints", [&](std::ostream& o) { print_array_file_int_1(o, 3, 1, ints); }, "  1\n"},
        {"file indexed doubles", [&](std::ostream& o) { print_array_file_double_2(o, 5, 1, small); }, "0    0.5\n"},
        {"file indexed ints", [&](std::ostream& o) { print_array_file_int_2(o, 4, 2, ints); }, "0     1\n1     2\n"},
        {"file complexes", [&](std::ostream& o) { print_array_file_complex_1(o, 4, 1, complexes); }, "   1 -2\n"},
        {"wrapped at 17",
            [&](std::ostream& o) {
                // The full line "nodes: a, b, c, d;" has 18 characters. At 17 the last word no
                // longer fits with its closing sign, so it moves to a new line behind the indent "
                // ".
                write_chr_array_1(o, "nodes: ", ", ", ";", "  ", 17, nodes.chars.data(), nodes.offs.data(), nodes.n);
            },
            "nodes: a, b, c, \n  d;\n"},
        {"one line at 18",
            [&](std::ostream& o) {
                // At 18 the same line fits exactly, so the width itself is still allowed.
                write_chr_array_1(o, "nodes: ", ", ", ";", "  ", 18, nodes.chars.data(), nodes.offs.data(), nodes.n);
            },
            "nodes: a, b, c, d;\n"},
        {"no words", [&](std::ostream& o) { write_chr_array_1(o, "nodes: ", ", ", ";", "  ", 18, "", off, 0); },
            "nodes: \n"},
        {"group words", [&](std::ostream& o) { write_chr_array_2(o, "h: ", ",", ".", " ", 80, two, off1, off2, 1, 2); },
            "h: p,q.\n"},
        {"group of no words",
            [&](std::ostream& o) { write_chr_array_2(o, "h: ", ",", ".", " ", 80, two, off1, off2, 1, 0); }, ""},
        {"declaration list", [&](std::ostream& o) { write_list_1(o, "int", 80, 3, abc); }, "   int a,b,c;\n"},
        {"declaration list wrapped", [&](std::ostream& o) { write_list_1(o, "int", 12, 3, abc); },
            "   int a,b;\n   int c;\n"},
        {"text wider than a line", [&](std::ostream& o) { write_list_1(o, "int", 5, 2, wide); },
            "   int abcdefgh;\n   int b;\n"},
        {"no texts", [&](std::ostream& o) { write_list_1(o, "int", 80, 0, abc); }, ""},
        {"statement list", [&](std::ostream& o) { write_list_1a(o, 80, 2, texts); }, "  x;y;\n"},
        {"statement text wider than a line", [&](std::ostream& o) { write_list_1a(o, 3, 2, wide); },
            "  abcdefgh;\n  b;\n"},
        {"assignments", [&](std::ostream& o) { write_list_2(o, 80, "x_", two, off1, off2, 1, 2); },
            "   x_p=0; x_q=1;\n"},
        {"constants", [&](std::ostream& o) { write_list_3(o, "nd_", two, off1, off2, 0, 2); },
            "   const int nd_in=0;\n   const int nd_out=1;\n"},
        {"constants from an index", [&](std::ostream& o) { write_list_3a(o, "nd_", two, off1, off2, 0, 2, 1); },
            "   const int nd_out=0;\n"},
        {"constants of texts", [&](std::ostream& o) { write_list_4(o, "k_", names, 1, 2); },
            "   const int k_u=0;\n   const int k_v=1;\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream file;
        // Console text is caught in printed and stream text in file. One of them is empty, so
        // joining them gives the full output without asking which kind the routine is.
        const std::string printed = coutOf([&] { c.call(file); });
        QVERIFY2(printed + file.str() == c.text, c.name);
        // Text in both would mean that a routine for a file also printed to the console, which the
        // joined text alone might not reveal.
        QVERIFY2(printed.empty() || file.str().empty(), c.name);
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string name = dir.filePath("list.txt").toStdString();
    // The numbers appear with four decimals and an exponent, and the widths leave room for a sign:
    // 1234.5 becomes 1.2345e+03.
    const double values[] = {1234.5, -0.001};
    QCOMPARE(haltOf([&] { print_all_double_1(name.c_str(), values, 2, "L"); }), QString());
    QCOMPARE(fileText(name), std::string("L\n  0   1.2345e+03\n  1  -1.0000e-03\n"));
    // The folder "none" does not exist, so the file cannot be created.
    const std::string none = dir.filePath("none/list.txt").toStdString();
    QCOMPARE(haltOf([&] { print_all_double_1(none.c_str(), values, 2, "L"); }),
        QString::fromStdString("print_all_double_1: file " + none + " cannot be created. Halting...\n"));
}

void TestGnrl1Files::vocabulary()
{
    // Model 1's parameters a, b, c with the defaults 1, 0, 27 (model 0 has one, z).
    const char parms[] = {'z', 'a', 'b', 'c'};
    // Model 1's names begin at character 1, and p1 holds the offsets from there. Model 0's z is in
    // front so that a routine that forgets the start would read z for a.
    const int p_off1[] = {0, 1};
    const int p0[] = {0, 1}, p1[] = {0, 1, 2, 3};
    const int* p_off2[] = {p0, p1};
    // Model 1's defaults begin at index 1. The 9 belongs to model 0 and must not appear in a
    // result.
    const int def_off[] = {0, 1};
    const double defaults[] = {9, 1, 0, 27};
    const int int_defaults[] = {9, 1, 0, 27};
    const std::string text_defaults[] = {"9", "one", "zero", "t"};
    const Words globals("g h");
    const double g_values[] = {50, 60};
    const int g_ints[] = {5, 6};
    const std::string g_texts[] = {"fifty", "sixty"};
    // No line or default gives -1, so a parameter left unset would show.
    double values[3] = {-1, -1, -1};
    // a and b are given, and 2k is converted to 2000; c is absent from the line and takes its
    // default 27.
    const Words line("E1 a=2k b=0.01");
    element_to_model_double_1(line.chars.data(), line.offs.data(), line.n, parms, p_off1, p_off2, 1, 3, defaults,
        def_off, values);
    QCOMPARE(std::vector<double>(values, values + 3), (std::vector<double>{2000, 0.01, 27}));
    // Values may name globals here: a takes g's 50 and c takes h's 60. The array still holds the
    // previous results, so b shows that the default 0 replaces the old 0.01.
    const Words global("E1 a=g c=h");
    element_to_model_double_2(global.chars.data(), global.offs.data(), global.n, parms, p_off1, p_off2, 1, 3,
        defaults, def_off, values, g_values, globals.chars.data(), globals.offs.data(), globals.n);
    QCOMPARE(std::vector<double>(values, values + 3), (std::vector<double>{50, 0, 60}));
    // The _1 form knows no globals, so the word g is taken as a number and halts.
    QCOMPARE(haltOf([&] {
        element_to_model_double_1(global.chars.data(), global.offs.data(), global.n, parms, p_off1, p_off2, 1, 3,
            defaults, def_off, values);
    }),
        QString("check double string: <g>\n  (brackets are not part of the string)\n  Halting...\n"));
    int ints[3] = {-1, -1, -1};
    // The pairs need not follow the model's order: a takes 7, b takes g's 5 and c its default.
    const Words int_line("E1 b=g a=7");
    element_to_model_int_2(int_line.chars.data(), int_line.offs.data(), int_line.n, parms, p_off1, p_off2, 1, 3,
        int_defaults, def_off, ints, g_ints, globals.chars.data(), globals.offs.data(), globals.n);
    QCOMPARE(std::vector<int>(ints, ints + 3), (std::vector<int>{7, 5, 27}));
    // A word count of 1 hides the pairs after E1, so all three parameters take their defaults.
    element_to_model_int_1(line.chars.data(), line.offs.data(), 1, parms, p_off1, p_off2, 1, 3, int_defaults,
        def_off, ints);
    QCOMPARE(std::vector<int>(ints, ints + 3), (std::vector<int>{1, 0, 27}));
    std::string texts[3];
    element_to_model_char_2(global.chars.data(), global.offs.data(), global.n, parms, p_off1, p_off2, 1, 3,
        text_defaults, def_off, texts, g_texts, globals.chars.data(), globals.offs.data(), globals.n);
    QCOMPARE(std::vector<std::string>(texts, texts + 3), (std::vector<std::string>{"fifty", "zero", "sixty"}));
    // Texts are copied as written: 2k stays "2k" here, while the double form made 2000 of it.
    element_to_model_char_1(line.chars.data(), line.offs.data(), line.n, parms, p_off1, p_off2, 1, 3, text_defaults,
        def_off, texts);
    QCOMPARE(std::vector<std::string>(texts, texts + 3), (std::vector<std::string>{"2k", "0.01", "t"}));
    // b is the last word, so the value asked for at index 2 does not exist.
    const Words no_value("E1 b");
    QCOMPARE(haltOf([&] {
        element_to_model_double_1(no_value.chars.data(), no_value.offs.data(), no_value.n, parms, p_off1, p_off2, 1,
            3, defaults, def_off, values);
    }),
        QString("pick_word_1: index_word is too large! Halting..\n  chr_in = E1b\n  index_word = 2\n"));

    truefalse found = tf_false;
    int index = -1;
    double value = 0;
    // h is the second global, so index becomes 1 and the value comes from the same place in
    // g_values.
    extract_double_gparm_1(globals.chars.data(), globals.offs.data(), globals.n, "h", found, index, g_values, value);
    QVERIFY(found && index == 1 && value == 60);
    // A word that is no global is converted as a number. found is still true from the call before,
    // so the routine has to clear it.
    extract_double_gparm_1(globals.chars.data(), globals.offs.data(), globals.n, "1k", found, index, g_values, value);
    QVERIFY(!found && value == 1000);
    int int_value = 0;
    extract_int_gparm_1(globals.chars.data(), globals.offs.data(), globals.n, "-12", found, index, g_ints, int_value);
    QVERIFY(!found && int_value == -12);
    std::string text_value;
    extract_char_gparm_1(globals.chars.data(), globals.offs.data(), globals.n, "g", found, index, g_texts, text_value);
    QVERIFY(found && text_value == "fifty");

    // "yes" flags.
    for (const char* word : {"yes", "no"}) {
        // The words are E1, f and the flag, so a match marks positions 1 and 2 as used and leaves
        // E1 unmarked.
        const Words flag_line(std::string("E1 f=") + word);
        int used[3] = {0, 0, 0};
        int flag_values[2] = {-1, -1};
        // The last argument is the place in flag_values: entry 1 is set, and entry 0 must keep its
        // -1.
        assign_yes_no_1(flag_line.chars.data(), flag_line.offs.data(), flag_line.n, "f", used, flag_values, 1);
        QCOMPARE(flag_values[1], std::string(word) == "yes" ? 1 : 0);
        QCOMPARE(flag_values[0], -1);
        QCOMPARE(std::vector<int>(used, used + 3), (std::vector<int>{0, 1, 1}));
        // g is not in the line: there is no halt and no default, and the value stays as it was.
        assign_yes_no_1(flag_line.chars.data(), flag_line.offs.data(), flag_line.n, "g", used, flag_values, 0);
        QCOMPARE(flag_values[0], -1);
    }
    // f has no word after it. Its value would be at position 2 in a line of two words, and the
    // halt comes from there.
    const Words flag_last("E1 f");
    int used[2] = {0, 0};
    int flag_values[1] = {-1};
    QCOMPARE(haltOf([&] { assign_yes_no_1(flag_last.chars.data(), flag_last.offs.data(), 2, "f", used, flag_values, 0); }),
        QString("find_word_2: position not in valid range. position = 2\n Halting...\n"));
    truefalse flag = tf_false;
    // A matching name returns true and sets the flag. The next line passes another name with "no"
    // and relies on this true: the flag must not change when the name does not match.
    QVERIFY(word_pair_flag_1("f", "yes", "f", flag) && flag);
    QVERIFY(!word_pair_flag_1("g", "no", "f", flag) && flag);
    // The word must be exactly "yes"; with a capital letter the flag becomes false.
    assign_flag_1("Yes", flag);
    QCOMPARE(flag, tf_false);
    int int_flag = 0;
    assign_flag_1a("yes", int_flag);
    QCOMPARE(int_flag, 1);

    // Node maps and checks.
    const int source[] = {5, 6};
    int destination[2] = {0, 0};
    // swap sends each place to the other one; gap has no partner for place 1, marked by -1.
    const int swap[] = {1, 0}, gap[] = {1, -1};
    // destination[i] is source[map[i]], so {5, 6} becomes {6, 5}.
    ect_to_ebeu_nd(swap, source, destination, 2, "here");
    QCOMPARE(std::vector<int>(destination, destination + 2), (std::vector<int>{6, 5}));
    // A place without a partner halts in this direction. The text "here" from the caller is
    // repeated in the message to show where the call was made.
    QCOMPARE(haltOf([&] { ect_to_ebeu_nd(gap, source, destination, 2, "here"); }),
        QString("ect_to_ebeu_nd: i_eelu_nd = -1\n   for i_ect_nd = 1\n   message from calling routine:\n   here\n"));
    // In this direction the -1 is passed on: place 0 reads source[1], which is 6, and place 1
    // becomes -1.
    ebeu_to_ect_nd(gap, source, destination, 2);
    QCOMPARE(std::vector<int>(destination, destination + 2), (std::vector<int>{6, -1}));
    // all names 0, 1 and 2 once each, in a free order. twice repeats 0 and so misses 1, which is
    // the node reported. over and under each leave the range 0 to 2 on one side.
    const int all[] = {2, 0, 1}, twice[] = {2, 0, 0}, over[] = {0, 3, 1}, under[] = {-1, 0, 1};
    QCOMPARE(haltOf([&] { check_nodes_1(3, 3, all, "here"); }), QString());
    QCOMPARE(haltOf([&] { check_nodes_1(3, 3, twice, "here"); }),
        QString("check_nodes_1: mark_1 is F for i = 1\n   message from calling routine:\n   here\n"));
    QCOMPARE(haltOf([&] { check_nodes_1(3, 3, over, "here"); }),
        QString("check_nodes_1: node number 3 is outside 0 to 2\n   message from calling routine:\n   here\n"));
    QCOMPARE(haltOf([&] { check_nodes_1(3, 3, under, "here"); }),
        QString("check_nodes_1: node number -1 is outside 0 to 2\n   message from calling routine:\n   here\n"));

    // SPICE model parameters.
    const Words model("m1 VTO=1meg kp=2");
    int model_used[5] = {0, 0, 0, 0, 0};
    std::ostringstream out;
    // The word VTO matches the keyword "vto" regardless of case. It is written under the new name
    // vt0, and its value 1meg becomes 1M.
    spice_mdl_1(out, "VTO", model_used, 1, model.chars.data(), model.offs.data(), model.n, found, "vto", "vt0");
    QVERIFY(found);
    spice_mdl_2(out, "kp", model_used, 3, model.chars.data(), model.offs.data(), model.n, found, "KP", "k");
    QVERIFY(found);
    // kp is not vto: found goes back to false, and nothing is written, as the comparison of out
    // below shows.
    spice_mdl_2(out, "kp", model_used, 3, model.chars.data(), model.offs.data(), model.n, found, "vto", "vt0");
    QVERIFY(!found);
    QCOMPARE(out.str(), std::string("+ vt0=1M\n k=2"));
    // A match marks the keyword and its value, so all words but the name m1 are used.
    QCOMPARE(std::vector<int>(model_used, model_used + 5), (std::vector<int>{0, 1, 1, 1, 1}));
    // Position 4 is the last word and has no value behind it. As "kp" does not match "2", the
    // value is never asked for and there is no halt.
    QCOMPARE(haltOf([&] {
        spice_mdl_1(out, "kp", model_used, 4, model.chars.data(), model.offs.data(), model.n, found, "2", "k");
    }),
        QString());
    // The same match as before, but a word count of 4 hides the value at index 4, so this call
    // halts.
    QCOMPARE(haltOf([&] {
        spice_mdl_1(out, "kp", model_used, 3, model.chars.data(), model.offs.data(), 4, found, "kp", "k");
    }),
        QString("pick_word_1: index_word is too large! Halting..\n  chr_in = m1VTO1megkp\n  index_word = 4\n"));

    // Derived parameters of set 1 for row 1, stored from index 1: 2 * 3, then
    // exp of that; set 0: a bad source kind reads 0, a bad code keeps the result.
    double row0[4] = {0, 0, 0, 0}, row1[4] = {0, 0, 0, 0};
    // The routine writes its results into these rows, which start with zeros so that a write to a
    // wrong place shows.
    double* rows[] = {row0, row1};
    const int op0[] = {8, 9}, op1[] = {3, 6};
    // Source kind 1 takes the constant, and kind 2 takes an entry of the row by its index. In set
    // 1 the first step reads the constants 2 and 3; the second reads entry 1 of the row.
    const int kind1_0[] = {0, 1}, kind1_1[] = {1, 2};
    const int kind2_0[] = {0, 1}, kind2_1[] = {1, 0};
    const int idx1_0[] = {0, 0}, idx1_1[] = {0, 1};
    const int idx2[] = {0, 0};
    const int nop0[] = {1, 2}, nop1[] = {2, 1};
    const double c1_0[] = {0, 4}, c1_1[] = {2, 0};
    const double c2_0[] = {0, 5}, c2_1[] = {3, 0};
    const int* op[] = {op0, op1};
    const int* kind1[] = {kind1_0, kind1_1};
    const int* kind2[] = {kind2_0, kind2_1};
    const int* idx1[] = {idx1_0, idx1_1};
    const int* idx2s[] = {idx2, idx2};
    const int* nop[] = {nop0, nop1};
    const double* c1[] = {c1_0, c1_1};
    const double* c2[] = {c2_0, c2_1};
    // The steps depend on their order: the first stores 2 * 3 = 6 in row1[1], and the second reads
    // that entry and stores exp(6) in row1[2].
    eval_rprm_1(1, 1, 1, 2, rows, op, kind1, kind2, idx1, idx2s, nop, c1, c2);
    QCOMPARE(row1[1], 6.0);
    QCOMPARE(row1[2], std::exp(6.0));
    // The entries on both sides of the results and the other row must still be 0.
    QCOMPARE(row1[0] + row1[3] + row0[1], 0.0);
    // Stored from index 2. The first step reads 0 and gives cos(0) = 1; the second has the unknown
    // code, so the 1 is stored again in row0[3].
    eval_rprm_1(0, 0, 2, 2, rows, op, kind1, kind2, idx1, idx2s, nop, c1, c2);
    QCOMPARE(row0[2], 1.0); // cos(0)
    QCOMPARE(row0[3], 1.0);
}

// Node keywords bound to circuit nodes; a halt shows the circuit file's logical line.
void TestGnrl1Files::nodeBinding()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ZefTest::writeFile(dir.path(), "circuit.in", "R1 a\n# c\nE1 p=in\n\n+ x=1\nR2 b\n");
    const std::string circuit = dir.filePath("circuit.in").toStdString();
    // Type 1's node keywords p, q (type 0 has one, n).
    const char keys[] = {'n', 'p', 'q'};
    // Type 1's keywords begin at character 1, behind type 0's n; k1 gives the offsets from there.
    const int nk_off1[] = {0, 1};
    const int k0[] = {0, 1}, k1[] = {0, 1, 2};
    const int* nk_off2[] = {k0, k1};
    // The names and numbers go together by place: in is node 1 and 0 is node 0. So p=in q=0 fills
    // the table row with "1 0".
    const std::string node_names[] = {"in", "0"};
    const int numbers[] = {1, 0};
    // Other names for the node "0", which the aliased call passes as its last argument. With them
    // q=gnd binds to node 0.
    const std::string aliases[] = {"gnd", "vss"};
    int t0[2] = {-1, -1}, t1[2] = {-1, -1};
    int* table[] = {t0, t1};
    const std::string noCircuit = dir.filePath("none.in").toStdString();
    // A result with a colon is the first line of a halt message; other results are the two table
    // entries. The plain form has no aliases, so the same line can bind in one form and halt in
    // the other.
    struct Case
    {
        const char* line;
        bool aliased;
        const char* result; // table row 1, or the halt's first line
        bool unreadable = false; // the circuit file cannot be opened
    };
    // Keywords are found in the keyword places of the pairs: in "E1 x=p q=0 p=in" the first p is
    // x's value and must not be taken for the node keyword. The order of the pairs is free, and
    // x=1 is passed over.
    const Case cases[] = {
        {"E1 p=in q=0", false, "1 0"},
        {"E1 q=0 x=1 p=in", false, "1 0"},
        {"E1 q=gnd p=in", true, "1 0"},
        {"E1 q=gnd p=in", false, "assign_elu_nodes: string <gnd> not found.\n"},
        {"E1 p=in", false, "assign_elu_nodes: string <q> not found.\n"},
        {"E1 p=in", true, "assign_elu_nodes_1: string <q> not found.\n"},
        {"E1 x=p q=0 p=in", false, "1 0"},
        {"E1 q=0 p", false, "pick_word_1: index_word is too large! Halting..\n  chr_in = E1q0p\n  index_word = 4\n"},
        {"E1 p=in", false, "assign_elu_nodes: string <q> not found.\n", true},
        {"E1 p=vcc q=gnd", true, "assign_elu_nodes_1: string <vcc> not found.\n", true},
    };
    for (const Case& c : cases) {
        const Words line(c.line);
        // One mark per word of the line, fresh for each case.
        std::vector<int> used(static_cast<size_t>(line.n), 0);
        // The table is shared by all cases, so old entries must go, or a binding that was skipped
        // could pass with the previous numbers.
        t1[0] = t1[1] = -1;
        const std::string& file = c.unreadable ? noCircuit : circuit;
        // The 1 after the file name is the logical line shown if the call halts, the 1 after the
        // numbers is the table row to fill.
        const QString halted = haltOf([&] {
            if (c.aliased)
                assign_elu_nodes_1(line.chars.data(), line.offs.data(), line.n, keys, nk_off1, nk_off2, 1, 2,
                    node_names, 2, used.data(), file.c_str(), 1, numbers, table, 1, aliases, 2, "0");
            else
                assign_elu_nodes(line.chars.data(), line.offs.data(), line.n, keys, nk_off1, nk_off2, 1, 2, node_names,
                    2, used.data(), file.c_str(), 1, numbers, table, 1);
        });
        const QString result = QString(c.result);
        // Table entries contain no colon, and each of the halt texts in the cases does.
        if (result.contains(':')) {
            // After "Check this line:" the circuit line follows. If the file cannot be opened, the
            // halt of write_line_1 takes its place, so the message about the node must come first
            // or it would be lost.
            const QString shown = c.unreadable
                ? QString::fromStdString("write_line_1: \nfile " + noCircuit + " does not exist. Halting...\n")
                : QString("E1 p=in\n+ x=1\n   Halting...\n");
            // The halt for a missing value comes from pick_word_1, which knows nothing of the
            // circuit file, so no line follows.
            const QString expected = result.startsWith("pick_word_1") ? result : result + "   Check this line:\n" + shown;
            QCOMPARE(halted, expected);
            continue;
        }
        QCOMPARE(halted, QString());
        QCOMPARE(QString("%1 %2").arg(t1[0]).arg(t1[1]), result);
        // Row 0 belongs to another element and must stay untouched.
        QCOMPARE(t0[0], -1);
        // Two keywords and their two node names are marked. The line with x=1 has seven words, and
        // E1, x and 1 stay unmarked for a later use.
        int n_used = 0;
        for (int u : used)
            n_used += u;
        QCOMPARE(n_used, 4);
    }
}

// Runs without a graphical application object, so the tests need no display.
QTEST_GUILESS_MAIN(TestGnrl1Files)
#include "tst_gnrl1files.moc"
