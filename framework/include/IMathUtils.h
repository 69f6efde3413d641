#pragma once
// Numeric helpers shared by the components.
#include "IContainer.h"
#include <QPointF>
#include <QString>

class IMathUtils : virtual public IContainer
{
public:
    // A number in C-locale form with an optional engineering suffix
    // (f p n u m k meg g t, case-insensitive; "meg" before "m"), e.g. "4.7k".
    virtual double toNumber(const QString& text, bool* ok = nullptr) const = 0;
    virtual bool isNumber(const QString& text) const = 0;
    // The shortest C-locale text that reads back as the same number.
    virtual QString toText(double value) const = 0;
    // The value with an engineering suffix and at most 'precision' significant digits.
    virtual QString toEngineeringText(double value, int precision = 4) const = 0;
    // The nearest multiple of step (step <= 0 gives the value).
    virtual double snap(double value, double step) const = 0;
    virtual QPointF snap(const QPointF& point, double step) const = 0;
    virtual double distance(const QPointF& a, const QPointF& b) const = 0;
    // Angle of the line a->b in degrees, 0 along +x, counter-clockwise in y-up terms.
    virtual double angle(const QPointF& a, const QPointF& b) const = 0;
    virtual bool fuzzyEqual(double a, double b) const = 0;
    virtual double clamp(double value, double low, double high) const = 0;
};

Q_DECLARE_INTERFACE(IMathUtils, "com.halvorix.IMathUtils/1.0")
