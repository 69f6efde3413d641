#pragma once
// A double spin box for numbers of any magnitude in scientific notation, over the
// whole range of finite doubles. Stepping multiplies or divides by ten.
#include <QDoubleSpinBox>
#include <QVariant>

class QDoubleValidator;

bool isIntermediateValueHelper(qint64 num, qint64 min, qint64 max, qint64* match = nullptr);

class QScienceSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit QScienceSpinBox(QWidget* parent = nullptr);

    int decimals() const;
    void setDecimals(int value);

    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
    void stepBy(int steps) override;
    double valueFromText(const QString& text) const override;
    QString textFromValue(double value) const override;
    double round(double value) const;

    QChar decimalPointChar() const { return decimalPoint; }
    QChar groupSeparatorChar() const { return groupSeparator; }

public slots:
    void stepDown();
    void stepUp();

private:
    void initLocalValues(QWidget* parent);
    QString stripped(const QString& text, int* pos) const;
    QVariant validateAndInterpret(QString& text, int& pos, QValidator::State& state) const;
    bool isIntermediateValue(const QString& text) const;

    int displayDecimals;
    QChar decimalPoint;
    QChar groupSeparator;
    QDoubleValidator* numberValidator;
    // The last interpretation, kept per spin box.
    mutable QString cachedText;
    mutable QValidator::State cachedState = QValidator::Acceptable;
    mutable QVariant cachedValue;
};
