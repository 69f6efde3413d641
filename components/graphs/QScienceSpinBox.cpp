/*
 * A spin box for numbers in scientific notation: it shows values with an exponent, steps by
 * factors of ten and judges text by its locale's decimal point and group separator, which the
 * constructor finds out first. validate() and valueFromText() both go through
 * validateAndInterpret(), which strips the text, parses it and asks isIntermediateValue() about
 * some numbers outside the range. Its last answer is cached, so the two share one parse of the
 * same text.
 */
#include "QScienceSpinBox.h"

#include <QDoubleValidator>
#include <QLineEdit>

#include <cfloat>
#include <cmath>

QScienceSpinBox::QScienceSpinBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    // Cleared first, because initLocalValues() leaves both as they are when its sample has another
    // length than expected.
    decimalPoint = QChar();
    groupSeparator = QChar();
    initLocalValues(parent);
    displayDecimals = 8;
    // The base class rounds values to its own decimals: with its default of two, 0.001 would
    // become 0. The digits shown are therefore kept apart, in displayDecimals.
    QDoubleSpinBox::setDecimals(1000);
    setRange(-DBL_MAX, DBL_MAX);
    numberValidator = new QDoubleValidator(this);
    numberValidator->setDecimals(1000);
    numberValidator->setNotation(QDoubleValidator::ScientificNotation);
    lineEdit()->setValidator(numberValidator);
}

int QScienceSpinBox::decimals() const { return displayDecimals; }

// Changes only the digits shown, not the precision at which the base class holds the value.
void QScienceSpinBox::setDecimals(int value) { displayDecimals = value; }

void QScienceSpinBox::initLocalValues(QWidget* parent)
{
    const QLocale loc = parent ? parent->locale() : QLocale();
    // The sample has 6 characters as 4567.1, with the point at index 4, or 7 as 4,567.1, with the
    // separator at 1 and the point at 5.
    const QString str = loc.toString(4567.1, 'g', 6);
    if (str.size() == 6) {
        decimalPoint = str.at(4);
        groupSeparator = QChar();
    } else if (str.size() == 7) {
        groupSeparator = str.at(1);
        decimalPoint = str.at(5);
    }
}

QString QScienceSpinBox::textFromValue(double value) const
{
    // With 8 decimals, 12345.678 becomes 1.23456780e+04 in the C locale.
    QString str = locale().toString(value, 'e', displayDecimals);
    if (std::fabs(value) >= 1000.0 && !groupSeparator.isNull())
        str.remove(groupSeparator);
    return str;
}

double QScienceSpinBox::valueFromText(const QString& text) const
{
    // The parser takes text and cursor by reference, so it gets copies. Text that is not
    // acceptable gives the parser's fall-back bound.
    QString copy = text;
    int pos = lineEdit()->cursorPosition();
    QValidator::State state = QValidator::Acceptable;
    return validateAndInterpret(copy, pos, state).toDouble();
}

QValidator::State QScienceSpinBox::validate(QString& text, int& pos) const
{
    QValidator::State state;
    validateAndInterpret(text, pos, state);
    return state;
}

void QScienceSpinBox::fixup(QString& text) const
{
    // Text that parsed only without its separators, such as 12,34, becomes 1234 and can then be
    // accepted.
    if (!groupSeparator.isNull())
        text.remove(groupSeparator);
}

void QScienceSpinBox::stepBy(int steps)
{
    // The size of `steps` is ignored: ten steps also move by one factor of ten.
    if (steps < 0)
        stepDown();
    else
        stepUp();
}

// 250 goes to 25, while 0 stays 0; setValue() keeps the result within the range.
void QScienceSpinBox::stepDown() { setValue(value() / 10.0); }

void QScienceSpinBox::stepUp() { setValue(value() * 10.0); }

double QScienceSpinBox::round(double value) const
{
    bool ok = false;
    // The way through text cuts the value to displayDecimals significant digits: with 8,
    // 1.23456789 gives 1.2345679.
    const double v = locale().toDouble(locale().toString(value, 'g', displayDecimals), &ok);
    return ok ? v : 0.0;
}

QString QScienceSpinBox::stripped(const QString& t, int* pos) const
{
    QString text = t;
    // The special value text stays whole, even if it begins with the prefix.
    if (specialValueText().isEmpty() || text != specialValueText()) {
        int from = 0;
        int size = text.size();
        bool changed = false;
        if (!prefix().isEmpty() && text.startsWith(prefix())) {
            from += prefix().size();
            // With prefix $ and suffix %, the size of $12% goes from 4 to 3 and then to 2, which
            // from index 1 gives 12.
            size -= from;
            changed = true;
        }
        if (!suffix().isEmpty() && text.endsWith(suffix())) {
            size -= suffix().size();
            changed = true;
        }
        if (changed)
            text = text.mid(from, size);
    }
    const int s = text.size();
    text = text.trimmed();
    if (pos)
        (*pos) -= (s - text.size());
    return text;
}

QVariant QScienceSpinBox::validateAndInterpret(QString& input, int& pos, QValidator::State& state) const
{
    // The cached text is empty before the first answer too, so empty input is judged each time.
    if (cachedText == input && !input.isEmpty()) {
        state = cachedState;
        return cachedValue;
    }
    const double max = maximum();
    const double min = minimum();

    QString copy = stripped(input, &pos);
    const int len = copy.size();
    double num = min;
    const bool plus = max >= 0;
    const bool minus = min <= 0;

    // Returns through the common end (the fall-back value and the cache).
    auto finish = [&](QValidator::State s) -> QVariant {
        state = s;
        // The value that goes with unaccepted text is a bound: 1 for the range 1..10, -1 for
        // -10..-1.
        if (state != QValidator::Acceptable)
            num = max > 0 ? min : max;
        // Keyed by the text as given: the copy may have lost separators that
        // change the answer.
        cachedText = input;
        cachedState = state;
        cachedValue = QVariant(num);
        return cachedValue;
    };
    auto outOfRange = [&]() -> QVariant {
        if (max == min)
            return finish(QValidator::Invalid);
        // Further digits carry a number away from zero, so one past the bound on its own side is
        // refused, as 60 is in 10..50. 5 goes on to the digit test, as it may become 50.
        if ((num >= 0 && num > max) || (num < 0 && num < min))
            return finish(QValidator::Invalid);
        return finish(isIntermediateValue(copy) ? QValidator::Intermediate : QValidator::Invalid);
    };

    // Short texts that are no number yet but can begin one, such as a lone sign or point, are
    // settled here, since parsing would fail on them.
    switch (len) {
    case 0:
        return finish(max != min ? QValidator::Intermediate : QValidator::Invalid);
    case 1:
        if (copy.at(0) == decimalPoint || (plus && copy.at(0) == QLatin1Char('+'))
            || (minus && copy.at(0) == QLatin1Char('-')))
            return finish(QValidator::Intermediate);
        if (copy.at(0) == groupSeparator)
            return finish(QValidator::Invalid);
        break;
    case 2:
        if (copy.at(1) == decimalPoint
            && ((plus && copy.at(0) == QLatin1Char('+')) || (minus && copy.at(0) == QLatin1Char('-'))))
            return finish(QValidator::Intermediate);
        break;
    default:
        break;
    }
    if (len >= 2) {
        if (copy.at(0) == groupSeparator)
            return finish(QValidator::Invalid);
        const int dec = copy.indexOf(decimalPoint);
        if (dec != -1) {
            // With the cursor just after the first point, 1..5 is judged as 1.5; only the copy
            // loses the second point.
            if (dec + 1 < copy.size() && copy.at(dec + 1) == decimalPoint && pos == dec + 1)
                copy.remove(dec + 1, 1);
            // The limit is the base class's precision, so more digits than displayDecimals may be
            // entered.
            if (copy.size() - dec > QDoubleSpinBox::decimals() + 1)
                return finish(QValidator::Invalid);
            for (int i = dec + 1; i < copy.size(); ++i)
                if (copy.at(i).isSpace() || copy.at(i) == groupSeparator)
                    return finish(QValidator::Invalid);
        } else {
            const QChar last = copy.at(copy.size() - 1);
            const QChar secondLast = copy.at(copy.size() - 2);
            if ((last == groupSeparator || last.isSpace())
                && (secondLast == groupSeparator || secondLast.isSpace()))
                return finish(QValidator::Invalid);
            if (last.isSpace() && (!groupSeparator.isSpace() || secondLast.isSpace()))
                return finish(QValidator::Invalid);
        }
    }

    bool ok = false;
    num = locale().toDouble(copy, &ok);
    if (ok) {
        if (min <= num && num <= max)
            return finish(QValidator::Acceptable);
        return outOfRange();
    }
    // Without a separator the character is null and not printable: there is nothing to remove for
    // a second try.
    if (!groupSeparator.isPrint())
        return finish(QValidator::Invalid);
    if (max < 1000 && min > -1000 && copy.contains(groupSeparator))
        return finish(QValidator::Invalid);
    if (copy.contains(QString(2, groupSeparator)))
        return finish(QValidator::Invalid);
    const int before = copy.size();
    copy.remove(groupSeparator);
    // The caller's cursor moves back by the number of separators removed.
    pos = qMax(0, pos - (before - copy.size()));
    num = locale().toDouble(copy, &ok);
    if (!ok)
        return finish(QValidator::Invalid);
    // The number was read only without its separators, so the text is intermediate at best until
    // fixup() removes them.
    if (min <= num && num <= max)
        return finish(QValidator::Intermediate);
    return outOfRange();
}

// Gives 0 for an empty string and for a number beyond 64 bits.
static qint64 readInt64(const QString& s)
{
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    return ok ? v : 0;
}

// Tells whether more digits could bring `str` into the range. Whole part and fraction are compared
// as separate integers with those of the bounds.
bool QScienceSpinBox::isIntermediateValue(const QString& str) const
{
    double pow10 = 1.0;
    for (int i = 0; i < displayDecimals; ++i)
        pow10 *= 10.0;
    // Ten to the 19th does not fit a qint64, so from 19 decimals on its largest value is the
    // limit.
    const qint64 dec = pow10 >= 9.2e18 ? std::numeric_limits<qint64>::max() : qint64(pow10);
    const double max = maximum();
    const double min = minimum();

    const QString minStr = QString::number(min, 'f', QDoubleSpinBox::decimals());
    const QString maxStr = QString::number(max, 'f', QDoubleSpinBox::decimals());
    const qint64 min_left = readInt64(minStr.section(QLatin1Char('.'), 0, 0));
    const qint64 max_left = readInt64(maxStr.section(QLatin1Char('.'), 0, 0));
    qint64 min_right = readInt64(minStr.section(QLatin1Char('.'), 1, 1));
    qint64 max_right = readInt64(maxStr.section(QLatin1Char('.'), 1, 1));
    const int dotPos = str.indexOf(decimalPoint);
    const bool negative = max < 0;
    qint64 left = 0;
    qint64 right = 0;
    bool doleft = true;
    bool doright = true;
    if (dotPos == -1) {
        left = readInt64(str);
        doright = false;
    } else if (dotPos == 0 || (dotPos == 1 && str.at(0) == QLatin1Char('+'))) {
        if (negative)
            return false;
        doleft = false;
        right = readInt64(str.mid(dotPos + 1));
    } else if (dotPos == 1 && str.at(0) == QLatin1Char('-')) {
        if (!negative)
            return false;
        doleft = false;
        right = readInt64(str.mid(dotPos + 1));
    } else {
        left = readInt64(str.left(dotPos));
        if (dotPos == str.size() - 1)
            doright = false;
        else
            right = readInt64(str.mid(dotPos + 1));
    }
    if (doleft) {
        if (left < 0 && min_left >= 0)
            return false;
        // -0 reads as 0, so the minus sign is looked for in the text itself.
        if (left >= 0 && max_left < 0 && !str.startsWith(QLatin1Char('-')))
            return false;
        qint64 match = min_left;
        if (!isIntermediateValueHelper(left, min_left, max_left, &match))
            return false;
        if (!doright)
            return true;
        // Away from a bound's whole part the fraction is free: for 3.5 to 7.2 and a match of 5 it
        // may run from 0 to dec.
        if (match != min_left)
            min_right = negative ? dec : 0;
        if (match != max_left)
            max_right = negative ? 0 : dec;
        // Below zero the lower bound has the larger fraction, as in -3.7 to -3.2, so the two
        // change places.
        const qint64 lo = negative ? max_right : min_right;
        const qint64 hi = negative ? min_right : max_right;
        return isIntermediateValueHelper(right, lo, hi);
    }
    if (max_left < 0 && !str.startsWith(QLatin1Char('-')))
        return false;
    if (min_left == max_left) {
        const qint64 lo = negative ? max_right : min_right;
        const qint64 hi = negative ? min_right : max_right;
        return isIntermediateValueHelper(0, lo, hi);
    }
    // With whole parts one apart, such as 3 and 4, the fraction may lie above the lower bound's or
    // below the upper bound's, so both stretches are tried.
    if (max_left - min_left == 1) {
        if (isIntermediateValueHelper(0, min_right, negative ? 0 : dec))
            return true;
        return isIntermediateValueHelper(0, negative ? dec : 0, max_right);
    }
    return isIntermediateValueHelper(0, 0, dec);
}

bool isIntermediateValueHelper(qint64 num, qint64 min, qint64 max, qint64* match)
{
    if (num >= min && num <= max) {
        if (match)
            *match = num;
        return true;
    }
    // The digits of |num|, last first.
    int digits[20];
    int count = 0;
    // Unsigned negation also holds the magnitude of the smallest qint64, which has no signed form.
    quint64 n = num < 0 ? quint64(0) - quint64(num) : quint64(num);
    if (n == 0)
        digits[count++] = 0;
    while (n) {
        digits[count++] = int(n % 10);
        n /= 10;
    }
    if (min > max)
        return false;
    // A wide range is not searched to its end: with a max of 1000000 and no match down to 500000,
    // the answer is true and `match` is `num` itself.
    const qint64 giveUp = max - 500000 < max ? max - 500000 : std::numeric_limits<qint64>::min();
    for (qint64 candidate = max; candidate >= min; --candidate) {
        quint64 c = candidate < 0 ? quint64(0) - quint64(candidate) : quint64(candidate);
        int matched = 0;
        while (c && matched < count) {
            if (int(c % 10) == digits[matched])
                ++matched;
            c /= 10;
        }
        if (matched == count) {
            if (match)
                *match = candidate;
            return true;
        }
        if (candidate == giveUp) {
            if (match)
                *match = num;
            return true;
        }
        // One step below the smallest qint64 would overflow.
        if (candidate == std::numeric_limits<qint64>::min())
            break;
    }
    return false;
}
