// The routines the post-processor programs are built from, and the eight programs
// themselves run in a temporary folder on point files.
#include "HaltCapture.h"
#include "gnrl1.h"

#include <TestSupport.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <string>
#include <vector>

using HaltCapture::haltOf;

namespace
{
// Builds the halt text expected for a word that is not a number. The word is quoted unchanged
// between the brackets, so the row "3\r" expects the carriage return there too. number_data uses
// it as a string, and program_data converts it to bytes to match standard output.
QString badNumber(const QString& word)
{
    return "check double string: <" + word + ">\n  (brackets are not part of the string)\n  Halting...\n";
}

// Takes both numbers as finished text, so the expected digits are literals and do not depend on
// the formatting code under test.
QByteArray resultLine(const char* x, const char* value)
{
    return QByteArray(x) + "  " + value + "\n";
}
} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data, which fills the table first.
// The slot then runs once for each row, and QFETCH finds its columns by name and type, so both
// must match in the two slots.
class TestPostProc : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the first test. With this handler a halt inside a directly called routine
    // becomes an exception that haltOf turns into text to compare. The handler belongs to this
    // process; the programs run as child processes and are judged by exit status and output.
    void initTestCase() { set_halt_handler(HaltCapture::throwHalt); }

    void blankLine_data();
    void blankLine();
    void wordList_data();
    void wordList();
    void pickWord_data();
    void pickWord();
    void number_data();
    void number();
    void program_data();
    void program();
};

void TestPostProc::blankLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("blank");
    QTest::newRow("empty") << QByteArray("") << true;
    QTest::newRow("separators") << QByteArray("  =\t") << true;
    QTest::newRow("equals in blanks") << QByteArray(" = ") << true;
    // Blank, tab and equals sign separate words, but a carriage return does not. A line holding
    // just "\r" therefore counts as having a word.
    QTest::newRow("carriage return") << QByteArray("\r") << false;
    QTest::newRow("word after blanks") << QByteArray("  \t0") << false;
}

void TestPostProc::blankLine()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, blank);
    // Starts at the opposite of the expected answer, so a routine that leaves the flag untouched
    // fails.
    truefalse flag = blank ? tf_false : tf_true;
    check_blank_line(line.constData(), flag);
    QCOMPARE(flag == tf_true, blank);
}

void TestPostProc::wordList_data()
{
    QTest::addColumn<QByteArray>("line");
    // Word i occupies chars from offsets[i] up to, but not including, offsets[i + 1]. The closing
    // entry equals the number of characters stored, so a line without words still has the single
    // entry 0.
    QTest::addColumn<QList<int>>("offsets");
    QTest::addColumn<QByteArray>("chars");
    QTest::newRow("three separators") << QByteArray("a=b  c") << QList<int>{0, 1, 2, 3} << QByteArray("abc");
    QTest::newRow("empty") << QByteArray("") << QList<int>{0} << QByteArray();
    QTest::newRow("blank") << QByteArray(" \t= ") << QList<int>{0} << QByteArray();
    // The words are "12", "-3e4" and "5\r", with lengths 2, 4 and 2, which gives the starts 0, 2
    // and 6 and the end 8.
    QTest::newRow("carriage return kept") << QByteArray(" 12\t-3e4 5\r") << QList<int>{0, 2, 6, 8}
                                          << QByteArray("12-3e45\r");
    // Single letters with single blanks are the densest packing: 9 characters hold 5 words and
    // need 6 offsets, which is just what wordList allocates.
    QTest::newRow("one-letter words") << QByteArray("a b c d e") << QList<int>{0, 1, 2, 3, 4, 5}
                                      << QByteArray("abcde");
}

void TestPostProc::wordList()
{
    QFETCH(QByteArray, line);
    QFETCH(QList<int>, offsets);
    QFETCH(QByteArray, chars);
    // Exactly the room the routine promises to need, so a sanitizer sees any overrun.
    std::vector<char> wordChars(static_cast<size_t>(line.size()));
    // A line of n characters holds at most (n + 1) / 2 words, and one more entry is needed for the
    // closing offset. An empty line gets 0 + 1 = 1 entry.
    std::vector<int> starts(static_cast<size_t>((line.size() + 1) / 2 + 1));
    int words = -1;
    int count = -1;
    parse_line_2(line.constData(), wordChars.data(), starts.data(), words, count);
    // These two counts are compared before the buffers are read. QCOMPARE leaves the function on
    // failure, so a wrong count cannot lead to a read past the end below.
    QCOMPARE(words, offsets.size() - 1);
    QCOMPARE(count, chars.size());
    QCOMPARE(QByteArray(wordChars.data(), count), chars);
    QCOMPARE(QList<int>(starts.begin(), starts.begin() + words + 1), offsets);
}

void TestPostProc::pickWord_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("halt");
    QTest::newRow("first") << 0 << "1.5" << QString();
    QTest::newRow("second") << 1 << "-20k" << QString();
    // Index 2 equals the number of words, so it is the first invalid one. The message shows the
    // packed characters of both words without a gap.
    QTest::newRow("past the end") << 2 << QString()
                                  << "pick_word_1: index_word is too large! Halting..\n  chr_in = 1.5-20k\n"
                                     "  index_word = 2\n";
    QTest::newRow("negative") << -1 << QString() << "pick_word_1: index_word = -1 is negative. Halting...\n";
}

void TestPostProc::pickWord()
{
    QFETCH(int, index);
    QFETCH(QString, word);
    QFETCH(QString, halt);
    // The layout parse_line_2 produces: words packed together with no terminating zero. Word 1
    // runs from starts[1] = 3 up to starts[2] = 7, which is "-20k".
    const char chars[] = {'1', '.', '5', '-', '2', '0', 'k'};
    const int starts[] = {0, 3, 7};
    // The old text and the length -1 must be overwritten even when the call halts. The halting
    // rows expect an empty word and length 0, so the outputs have to be cleared before the halt.
    char picked[8] = "junk";
    int length = -1;
    QCOMPARE(haltOf([&] { pick_word_1(chars, starts, 2, index, picked, length); }), halt);
    QCOMPARE(QString(picked), word);
    QCOMPARE(length, word.size());
}

void TestPostProc::number_data()
{
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("halt");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One trailing letter scales the number, and case matters for m: "2M" is 2e6 but "2m" is
    // 0.002, while k and K both mean 1000. Hexadecimal is read, and a value too large for a double
    // becomes infinity instead of a halt.
    const struct
    {
        const char* word;
        double value;
    } accepted[] = {{"1.5k", 1500}, {"2K", 2000}, {"2M", 2e6}, {"2m", 0.002}, {"3G", 3e9}, {"10u", 1e-5},
        {"-4.7n", -4.7e-9}, {"6p", 6e-12}, {"3f", 3e-15}, {"1e3k", 1e6}, {"12", 12}, {"+.5", 0.5}, {"0x10", 16},
        {"1e400", inf}, {"-1e400", -inf}, {"INF", inf}, {"infinity", inf}, {"NaN", nan}};
    for (const auto& a : accepted)
        QTest::newRow(a.word) << QByteArray(a.word) << a.value << QString();
    // A number part longer than any fixed buffer is read whole.
    const QByteArray longPart = "1" + QByteArray(300, '0') + "e-300m";
    // The number part is 1e300 times 1e-300, which is 1, and the final m makes it 1e-3.
    QTest::newRow("long number part") << longPart << 1e-3 << QString();
    // "inf" and "nan" are refused although "INF" and "NaN" pass, which fits their last letters f
    // and n being scale letters. "1.5kk" shows that one scale letter at most is taken, and "k"
    // that a number must precede it.
    for (const char* word : {"k", "1meg", "1,5", "abc", "3\r", "inf", "nan", "1e", "--1", "1.5kk"})
        QTest::newRow(word) << QByteArray(word) << 0.0 << badNumber(word);
    QTest::newRow("empty") << QByteArray() << 0.0 << "chr_to_double: word_in is empty!\n Halting...\n";
    QTest::newRow("blank") << QByteArray("1 2") << 0.0
                           << "chr_to_double: space not allowed in input string. Halting...\n";
    QTest::newRow("tab") << QByteArray("1\t2") << 0.0 << "chr_to_double: tab not allowed in input string. Halting...\n";
}

void TestPostProc::number()
{
    QFETCH(QByteArray, word);
    QFETCH(double, value);
    QFETCH(QString, halt);
    double result = 0;
    QCOMPARE(haltOf([&] { result = chr_to_double(word.constData()); }), halt);
    // The expected halt text doubles as the switch: accepted rows carry a null QString. A row
    // given "" instead would not be null and would skip the value check unnoticed.
    if (!halt.isNull())
        return;
    // NaN is unequal to itself, so it gets its own test. For ordinary doubles QCOMPARE tolerates a
    // tiny relative difference, which absorbs rounding from the scaling.
    if (std::isnan(value))
        QVERIFY(std::isnan(result));
    else
        QCOMPARE(result, value);
}

void TestPostProc::program_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("setup"); // how the folder deviates from a plain point file
    QTest::addColumn<QByteArray>("input");
    // Expected on standard output, where the programs print their halt text. A successful run
    // prints nothing.
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("status");
    // Expected content of pp_output.dat. It is not compared in rows whose setup begins with
    // "output".
    QTest::addColumn<QByteArray>("output");

    const char* const one = "0.00000e+00";
    // Arithmetic of each program on one line.
    QTest::newRow("sum4") << "pp_sum4" << "" << QByteArray("0 1 2 3 4.5\n") << QByteArray() << 0
                          << resultLine(one, "1.05000e+01");
    QTest::newRow("ratio21") << "pp_ratio21" << "" << QByteArray("0 1 2\n") << QByteArray() << 0
                             << resultLine(one, "2.00000e+00");
    QTest::newRow("ratio12") << "pp_ratio12" << "" << QByteArray("0 1 2\n") << QByteArray() << 0
                             << resultLine(one, "5.00000e-01");
    QTest::newRow("sum2") << "pp_sum2" << "" << QByteArray("-2.5e-3 1 2\n") << QByteArray() << 0
                          << resultLine("-2.50000e-03", "3.00000e+00");
    // 2k is 2000 and 500m is 0.5, so the difference is 1999.5.
    QTest::newRow("diff12 with scale letters") << "pp_diff12" << "" << QByteArray("1 2k 500m\n") << QByteArray() << 0
                                               << resultLine("1.00000e+00", "1.99950e+03");
    QTest::newRow("diff21") << "pp_diff21" << "" << QByteArray("1 2 7\n") << QByteArray() << 0
                            << resultLine("1.00000e+00", "5.00000e+00");
    // An infinite product is written as a result and does not halt the program. The first line
    // also shows x being rounded to six digits.
    QTest::newRow("prod2 overflows") << "pp_prod2" << "" << QByteArray("1.234567 3 -4\n2 1e200 -1e200\n")
                                     << QByteArray() << 0
                                     << resultLine("1.23457e+00", "-1.20000e+01") + resultLine("2.00000e+00", "-inf");
    QTest::newRow("power2 ignores extra words") << "pp_power2" << "" << QByteArray("1 2 3\n") << QByteArray() << 0
                                                << resultLine("1.00000e+00", "4.00000e+00");

    // Reading the point file.
    QTest::newRow("empty file") << "pp_sum2" << "" << QByteArray() << QByteArray() << 0 << QByteArray();
    QTest::newRow("blank lines skipped") << "pp_sum2" << "" << QByteArray(" \n\t=\n\n1 2 3\n\n") << QByteArray() << 0
                                         << resultLine("1.00000e+00", "5.00000e+00");
    QTest::newRow("equals signs separate") << "pp_sum2" << "" << QByteArray("1=2=3\n") << QByteArray() << 0
                                           << resultLine("1.00000e+00", "5.00000e+00");
    QTest::newRow("last line without line feed") << "pp_diff12" << "" << QByteArray("1 2 3\n2 5 1") << QByteArray()
                                                 << 0
                                                 << resultLine("1.00000e+00", "-1.00000e+00")
            + resultLine("2.00000e+00", "4.00000e+00");
    // Far beyond 499 characters and 10 words a line, with a number part of 306 characters.
    const QByteArray longLine = "1 " + QByteArray(600, ' ') + "1" + QByteArray(300, '0') + "e-300m 2k"
        + QByteArray(" 9").repeated(40) + "\n";
    // The second word is 1e300 * 1e-300 * 1e-3 = 0.001 and the third is 2000, so the product is 2.
    // The forty words after them are ignored.
    QTest::newRow("long line") << "pp_prod2" << "" << longLine << QByteArray() << 0
                               << resultLine("1.00000e+00", "2.00000e+00");
    QTest::newRow("more than 500000 lines") << "pp_power2" << "" << QByteArray("1 2\n").repeated(500001) + "7 3"
                                            << QByteArray() << 0
                                            << resultLine("1.00000e+00", "4.00000e+00").repeated(500001)
            + resultLine("7.00000e+00", "9.00000e+00");

    // Halts keep the lines written before.
    QTest::newRow("too few words") << "pp_sum4" << "" << QByteArray("0 1 1 1 1\n1 2 3 4\n")
                                   << QByteArray("pp_sum4: nw_p1 < 5? Halting...\n") << 1
                                   << resultLine(one, "4.00000e+00");
    // The halt comes on the first line, so the result file must exist but be empty.
    QTest::newRow("too few words for power2") << "pp_power2" << "" << QByteArray("1\n")
                                              << QByteArray("pp_power2: nw_p1 < 2? Halting...\n") << 1 << QByteArray();
    QTest::newRow("y2 zero") << "pp_ratio12" << "" << QByteArray("1 2 4\n2 3 0\n3 1 1\n")
                             << QByteArray("pp_ratio12: y2 is too small. Halting...\n") << 1
                             << resultLine("1.00000e+00", "5.00000e-01");
    // The size of the divisor counts, not its sign: 9e-21 is below the bound of 1e-20.
    QTest::newRow("y1 tiny") << "pp_ratio21" << "" << QByteArray("1 -9e-21 5\n")
                             << QByteArray("pp_ratio21: y1 is too small. Halting...\n") << 1 << QByteArray();
    // The bound itself is still accepted: 3 / 1e-20 = 3e20.
    QTest::newRow("divisor at the bound") << "pp_ratio12" << "" << QByteArray("1 3 1e-20\n") << QByteArray() << 0
                                          << resultLine("1.00000e+00", "3.00000e+20");
    // Comparisons with NaN are false, so such a divisor does not count as too small and the
    // quotient is written as nan.
    QTest::newRow("divisor not a number") << "pp_ratio21" << "" << QByteArray("1 NaN 3\n") << QByteArray() << 0
                                          << resultLine("1.00000e+00", "nan");
    QTest::newRow("word no number") << "pp_diff21" << "" << QByteArray("1 2 3\n2 x 3\n")
                                    << badNumber("x").toLatin1() << 1 << resultLine("1.00000e+00", "1.00000e+00");
    // 1 << 20 is 1048576, so the second line is one byte too long. The result of the first line
    // must survive the halt.
    QTest::newRow("line past the limit") << "pp_sum2" << "" << QByteArray("1 2 3\n") + QByteArray((1 << 20) + 1, '7')
                                         << QByteArray("pp_sum2: line 2 of pp_input.dat is longer than 1048576 bytes. "
                                                       "Halting...\n")
                                         << 1 << resultLine("1.00000e+00", "5.00000e+00");
    // 2 + (1048576 - 4) + 2 bytes make exactly 1048576 including the line feed, which is still
    // accepted.
    QTest::newRow("line at the limit") << "pp_power2" << "" << "3 " + QByteArray((1 << 20) - 4, ' ') + "2\n"
                                       << QByteArray() << 0 << resultLine("3.00000e+00", "4.00000e+00");
    // The explicit length 9 is needed because QByteArray would otherwise stop at the zero byte and
    // the row would test a plain "1 2 3".
    QTest::newRow("zero byte") << "pp_sum2" << "" << QByteArray("1 2 3\0 4\n", 9)
                               << QByteArray("pp_sum2: pp_input.dat holds a zero byte. Halting...\n") << 1
                               << QByteArray();

    // Files that cannot be read or written.
    QTest::newRow("no input") << "pp_sum2" << "no input" << QByteArray()
                              << QByteArray("file pp_input.dat is not found. Halting... \n") << 1 << QByteArray();
    QTest::newRow("input unreadable") << "pp_sum2" << "input is a folder" << QByteArray()
                                      << QByteArray("file pp_input.dat could not be read. Halting...\n") << 1
                                      << QByteArray();
    // Opening a pipe for reading normally blocks until a writer appears. The program has to
    // recognise it and halt instead of waiting.
    QTest::newRow("input a pipe") << "pp_sum2" << "input is a pipe" << QByteArray()
                                  << QByteArray("file pp_input.dat is a named pipe, not a regular file. Halting...\n") << 1
                                  << QByteArray();
    QTest::newRow("output a pipe") << "pp_sum2" << "output is a pipe" << QByteArray("1 2 3\n")
                                   << QByteArray("file pp_output.dat is a named pipe, not a regular file. Halting...\n")
                                   << 1 << QByteArray();
    // The device is /dev/zero, which never reaches an end of file.
    QTest::newRow("input a device") << "pp_sum2" << "input is a device" << QByteArray()
                                    << QByteArray("file pp_input.dat is a device, not a regular file. Halting...\n") << 1
                                    << QByteArray();
    QTest::newRow("output not created") << "pp_diff12" << "output is a folder" << QByteArray("1 2 3\n")
                                        << QByteArray("file pp_output.dat cannot be created. Halting...\n") << 1
                                        << QByteArray();
    // /dev/full can be opened, but writes to it fail as if the disk were full. This reaches the
    // write error, whereas the folder in the row above fails at creation.
    QTest::newRow("output not written") << "pp_diff12" << "output is full" << QByteArray("1 2 3\n")
                                        << QByteArray("file pp_output.dat could not be written. Halting...\n") << 1
                                        << QByteArray();
}

void TestPostProc::program()
{
    QFETCH(QString, program);
    QFETCH(QString, setup);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, message);
    QFETCH(int, status);
    QFETCH(QByteArray, output);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString outputPath = dir.filePath("pp_output.dat");
    // Setups that concern the output fall through to the last branch and still get a normal input
    // file.
    if (setup == "input is a folder") {
        QVERIFY(QDir(dir.path()).mkdir("pp_input.dat"));
    } else if (setup == "input is a pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pp_input.dat")).constData(), 0600), 0);
    } else if (setup == "input is a device") {
        QVERIFY(QFile::link("/dev/zero", dir.filePath("pp_input.dat")));
    } else if (setup != "no input") {
        ZefTest::writeFile(dir.path(), "pp_input.dat", input);
    }
    if (setup == "output is a folder")
        QVERIFY(QDir(dir.path()).mkdir("pp_output.dat"));
    if (setup == "output is a pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(outputPath).constData(), 0600), 0);
    if (setup == "output is full") {
        // The device does not exist on every platform, so just this row is skipped where it is
        // absent.
        if (!QFile::exists("/dev/full"))
            QSKIP("no /dev/full here");
        QVERIFY(QFile::link("/dev/full", outputPath));
    }
    // A result of an earlier run is emptied.
    if (!setup.startsWith("output"))
        ZefTest::writeFile(dir.path(), "pp_output.dat", "stale result\n");

    QProcess run;
    // The programs use bare file names, so the working directory decides which folder they read
    // and write.
    run.setWorkingDirectory(dir.path());
    // TARVEL_POSTPROC_DIR must be defined by the build as a string literal, because it is joined
    // to "/" at compile time. The extra argument checks in each run that the command line has no
    // effect.
    run.start(QStringLiteral(TARVEL_POSTPROC_DIR "/") + program, {"--ignored-argument"});
    // Also returns false when the program could not be started, and the error string tells that
    // apart from running past 60 seconds.
    QVERIFY2(run.waitForFinished(60000), qPrintable(run.errorString()));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.readAllStandardOutput(), message);
    QCOMPARE(run.readAllStandardError(), QByteArray());
    QCOMPARE(run.exitCode(), status);
    // With an output setup the path is a folder, a pipe or a device, so there is no result to read
    // back, and opening the pipe could block the test itself.
    if (!setup.startsWith("output")) {
        QFile result(outputPath);
        QVERIFY(result.open(QIODevice::ReadOnly));
        const QByteArray written = result.readAll();
        if (output.size() < 1000)
            QCOMPARE(written, output);
        else // no megabytes of text in the failure message
            QVERIFY2(written == output, qPrintable("result starts " + QString::fromLatin1(written.left(200))));
    }
}

// Creates a core application without a GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(TestPostProc)
#include "tst_postproc.moc"
