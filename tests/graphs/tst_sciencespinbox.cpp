// The scientific spin box: text forms, validation, stepping and the digit search.
#include "QScienceSpinBox.h"

#include <QLineEdit>
#include <QtTest>

// Checks QScienceSpinBox in both directions, number to text and text to number, then its reaction
// to steps and typed keys. Tests build their own boxes, so no box state passes between them; what
// they share is the default locale, set once before the first test. Data rows feed the text, step
// and search cases. The digit search is a free function and is tested without a box.
class TestScienceSpinBox : public QObject
{
    Q_OBJECT

private slots:
    // Widgets take the default locale when constructed, so this must run before the first box
    // exists. It makes "." the mark whatever the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void writesExponentForm_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1.0 << "1.00000000e+00";
        QTest::newRow("thousands") << 12345.678 << "1.23456780e+04";
        QTest::newRow("small negative") << -2.5e-12 << "-2.50000000e-12";
        // The text keeps nine digits but the value must survive whole: reading 1.79769313e+308
        // back would be off by about 3e-9 relative, far beyond QCOMPARE's tolerance of 1e-12.
        QTest::newRow("largest") << 1.7976931348623157e308 << "1.79769313e+308";
    }
    void writesExponentForm()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QScienceSpinBox box;
        QCOMPARE(box.textFromValue(value), text);
        QCOMPARE(box.decimals(), 8);
        box.setValue(value);
        QCOMPARE(box.value(), value);
    }

    void validates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        QTest::addColumn<double>("value");
        // The lowest finite double is what valueFromText gives here for text that is not
        // Acceptable, whether Intermediate or Invalid.
        const double min = -1.7976931348623157e308;
        QTest::newRow("empty") << "" << int(QValidator::Intermediate) << min;
        QTest::newRow("minus") << "-" << int(QValidator::Intermediate) << min;
        QTest::newRow("plus") << "+" << int(QValidator::Intermediate) << min;
        QTest::newRow("mark") << "." << int(QValidator::Intermediate) << min;
        QTest::newRow("minus mark") << "-." << int(QValidator::Intermediate) << min;
        QTest::newRow("scientific") << "2.5e-3" << int(QValidator::Acceptable) << 0.0025;
        QTest::newRow("plain") << " 42 " << int(QValidator::Acceptable) << 42.0;
        QTest::newRow("exponent missing") << "1e" << int(QValidator::Invalid) << min;
        QTest::newRow("blank after mark") << "1. 5" << int(QValidator::Invalid) << min;
        QTest::newRow("separator after mark") << "1.5,0" << int(QValidator::Invalid) << min;
        QTest::newRow("letters") << "abc" << int(QValidator::Invalid) << min;
        QTest::newRow("single letter") << "x" << int(QValidator::Invalid) << min;
        QTest::newRow("trailing blank") << "12 " << int(QValidator::Acceptable) << 12.0;
    }
    void validates()
    {
        QFETCH(QString, text);
        QFETCH(int, state);
        QFETCH(double, value);
        QScienceSpinBox box;
        int pos = text.size();
        QString copy = text;
        QCOMPARE(int(box.validate(copy, pos)), state);
        // validate takes the text by reference, so this proves that it leaves the string alone,
        // blanks around " 42 " included.
        QCOMPARE(copy, text);
        QCOMPARE(box.valueFromText(text), value);
    }

    void typingMarkOnMarkMovesOver()
    {
        QScienceSpinBox box;
        QString text = "1..5";
        // Position 2 lies between the two marks, as if a mark had just been typed in front of the
        // one in "1.5".
        int pos = 2;
        QCOMPARE(box.validate(text, pos), QValidator::Acceptable);
        QCOMPARE(box.valueFromText("1.5"), 1.5);
    }

    void separatorsOfPrintableLocale()
    {
        // German writes 4.567,1: a printable group separator "." and the mark ",".
        QWidget parent;
        // The box inherits the locale from its parent, so the parent needs it before the box is
        // constructed.
        parent.setLocale(QLocale(QLocale::German, QLocale::Germany));
        QScienceSpinBox box(&parent);
        QCOMPARE(box.decimalPointChar(), QChar(','));
        QCOMPARE(box.groupSeparatorChar(), QChar('.'));
        // Misplaced groups read only once the separators are gone.
        QString grouped = "12.34";
        int pos = grouped.size();
        QCOMPARE(box.validate(grouped, pos), QValidator::Intermediate);
        box.fixup(grouped);
        QCOMPARE(grouped, QString("1234"));
        // After fixup the text has four characters while pos is still 5, so the state may not
        // depend on a cursor inside the text.
        QCOMPARE(box.validate(grouped, pos), QValidator::Acceptable);
        QString doubled = "1..234";
        pos = doubled.size();
        QCOMPARE(box.validate(doubled, pos), QValidator::Invalid);
        // With "." as group separator this has no digit before the separator and is refused,
        // though "." alone is a valid start in the C locale.
        QString leading = ".5";
        pos = leading.size();
        QCOMPARE(box.validate(leading, pos), QValidator::Invalid);
        QCOMPARE(box.textFromValue(1234.5), QString("1,23450000e+03"));
    }

    // A step multiplies or divides by ten, and only its direction counts: 10 steps move 3 to 30
    // just as 1 does. Zero goes with the upward steps.
    void steps_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("after");
        QTest::newRow("up") << 1 << 30.0;
        QTest::newRow("page up") << 10 << 30.0;
        QTest::newRow("zero") << 0 << 30.0;
        QTest::newRow("down") << -1 << 0.3;
        QTest::newRow("page down") << -10 << 0.3;
    }
    void steps()
    {
        QFETCH(int, steps);
        QFETCH(double, after);
        QScienceSpinBox box;
        box.setValue(3.0);
        box.stepBy(steps);
        QCOMPARE(box.value(), after);
    }

    void digitSearch_data()
    {
        QTest::addColumn<qint64>("num");
        QTest::addColumn<qint64>("min");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<bool>("found");
        QTest::addColumn<qint64>("match");
        QTest::newRow("inside") << qint64(7) << qint64(0) << qint64(10) << true << qint64(7);
        QTest::newRow("no candidate") << qint64(12) << qint64(0) << qint64(5) << false << qint64(-1);
        // Digits must appear in order but may have others between them. 192 is the largest number
        // up to 200 with a 1 and a later 2, so it wins over 112 or 120.
        QTest::newRow("digits from the right") << qint64(12) << qint64(100) << qint64(200) << true << qint64(192);
        QTest::newRow("empty range") << qint64(12) << qint64(9) << qint64(3) << false << qint64(-1);
        // Eleven digits cannot fit into a range ending at 10000000, yet the answer is true, with
        // the number itself as match although it lies outside the range.
        QTest::newRow("overlong number") << qint64(12345678901) << qint64(0) << qint64(10000000) << true
                                         << qint64(12345678901);
        // The only number in range with eight nines is -99999999, some 110 million below the
        // maximum. The search stops long before that and reports the input itself, so true does
        // not prove that a candidate exists.
        QTest::newRow("gives up after 500000") << qint64(99999999) << qint64(-100000000) << qint64(10000000)
                                               << true << qint64(99999999);
    }
    void digitSearch()
    {
        QFETCH(qint64, num);
        QFETCH(qint64, min);
        QFETCH(qint64, max);
        QFETCH(bool, found);
        QFETCH(qint64, match);
        // -1 marks an untouched result: the rows that find nothing expect it to be still there.
        qint64 m = -1;
        QCOMPARE(isIntermediateValueHelper(num, min, max, &m), found);
        QCOMPARE(m, match);
    }

    void cacheBelongsToEachBox()
    {
        // The same text in two boxes of different ranges gets each box's own answer.
        QScienceSpinBox wide;
        QScienceSpinBox narrow;
        narrow.setRange(0, 10);
        QString text = "50";
        int pos = 2;
        // The order matters: the wide box answers first, so a shared cache would hand its
        // Acceptable to the narrow box, where 50 exceeds 10. Asking the wide box again shows that
        // the narrow answer did not replace its own.
        QCOMPARE(wide.validate(text, pos), QValidator::Acceptable);
        QCOMPARE(narrow.validate(text, pos), QValidator::Invalid);
        QCOMPARE(wide.valueFromText(text), 50.0);
    }

    void lineEditFiltersKeys()
    {
        QScienceSpinBox box;
        // Clearing removes the box's initial text, so the result consists of the typed keys alone.
        // The "x" is dropped and the keys after it still arrive, giving 15e2.
        box.findChild<QLineEdit*>()->clear();
        QTest::keyClicks(box.findChild<QLineEdit*>(), "1x5e2");
        QCOMPARE(box.findChild<QLineEdit*>()->text(), QString("15e2"));
        QCOMPARE(box.valueFromText(box.findChild<QLineEdit*>()->text()), 1500.0);
    }
};

// Widgets need a QApplication, which this main creates before running the tests.
QTEST_MAIN(TestScienceSpinBox)
#include "tst_sciencespinbox.moc"
