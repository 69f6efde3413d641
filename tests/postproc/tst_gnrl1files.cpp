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

QTEST_GUILESS_MAIN(TestGnrl1Files)
#include "tst_gnrl1files.moc"
