/*
 * Keeps a table from objects to their default-property providers, and offers stateless helpers for
 * numbers, text and geometry. The table holds plain pointers, so an entry lives no longer than its
 * key: the first registration of an object connects its destroyed signal, and removal or
 * destruction drops the entry. The numeric part reads and writes numbers with scale suffixes, and
 * the yes-or-no test for a number runs the same parser as the conversion.
 */
#include "CServiceObjects.h"

#include <QLineF>
#include <QLocale>
#include <QtMath>
#include <cmath>

CDefaultPropertyManager::CDefaultPropertyManager(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("IDefaultPropertyManager"));
}

void CDefaultPropertyManager::setDefaultProperty(QObject* object, IDefaultProperty* defaults)
{
    if (!object)
        return;
    if (!defaults) {
        // Null defaults unregister the object; without an entry there is no connection to cut.
        if (m_records.remove(object))
            disconnect(object, &QObject::destroyed, this, &CDefaultPropertyManager::onObjectDestroyed);
        return;
    }
    // Connecting only for a new key keeps one connection per object when its provider is replaced.
    if (!m_records.contains(object))
        connect(object, &QObject::destroyed, this, &CDefaultPropertyManager::onObjectDestroyed);
    m_records.insert(object, defaults);
}

IDefaultProperty* CDefaultPropertyManager::defaultProperty(QObject* object) const
{
    return m_records.value(object, nullptr);
}

// The object is already being destroyed here, so its pointer serves only as a key.
void CDefaultPropertyManager::onObjectDestroyed(QObject* object)
{
    m_records.remove(object);
}

namespace
{
struct Suffix
{
    const char* text;
    double factor;
};
// Longest first so that "meg" wins over "m".
const Suffix suffixes[] = {{"meg", 1e6}, {"f", 1e-15}, {"p", 1e-12}, {"n", 1e-9}, {"u", 1e-6},
                           {"m", 1e-3},  {"k", 1e3},   {"g", 1e9},   {"t", 1e12}};
} // namespace

CMathUtils::CMathUtils(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("IMathUtils"));
}

double CMathUtils::toNumber(const QString& text, bool* ok) const
{
    QString t = text.trimmed().toLower();
    double factor = 1;
    for (const Suffix& s : suffixes) {
        const QLatin1String suffix(s.text);
        // The size test leaves a lone "k" whole. "2.2k" becomes 2.2 with factor 1e3, so 2200.
        if (t.endsWith(suffix) && t.size() > suffix.size()) {
            t.chop(suffix.size());
            factor = s.factor;
            break;
        }
    }
    bool good = false;
    const double v = t.toDouble(&good);
    if (ok)
        *ok = good;
    return good ? v * factor : 0.0;
}

bool CMathUtils::isNumber(const QString& text) const
{
    bool ok = false;
    toNumber(text, &ok);
    return ok;
}

QString CMathUtils::toText(double value) const
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString CMathUtils::toEngineeringText(double value, int precision) const
{
    if (value == 0 || !std::isfinite(value))
        return toText(value);
    static const struct
    {
        int exponent;
        const char* suffix;
    } steps[] = {{12, "t"}, {9, "g"}, {6, "meg"}, {3, "k"}, {0, ""}, {-3, "m"}, {-6, "u"}, {-9, "n"}, {-12, "p"}, {-15, "f"}};
    const double magnitude = std::fabs(value);
    for (const auto& s : steps) {
        const double scale = std::pow(10.0, s.exponent);
        // The last step takes whatever is smaller still: 4700 gives "4.7k", and 1e-16 gives
        // "0.1f".
        if (magnitude >= scale || s.exponent == -15)
            return QString::number(value / scale, 'g', qMax(1, precision)) + QLatin1String(s.suffix);
    }
    return toText(value);
}

double CMathUtils::snap(double value, double step) const
{
    if (step <= 0)
        return value;
    // Halves go away from zero: 7.5 with step 5 gives 10, and -7.5 gives -10.
    return std::round(value / step) * step;
}

QPointF CMathUtils::snap(const QPointF& point, double step) const
{
    return QPointF(snap(point.x(), step), snap(point.y(), step));
}

double CMathUtils::distance(const QPointF& a, const QPointF& b) const
{
    return QLineF(a, b).length();
}

double CMathUtils::angle(const QPointF& a, const QPointF& b) const
{
    return QLineF(a, b).angle();
}

bool CMathUtils::fuzzyEqual(double a, double b) const
{
    // qFuzzyCompare is relative and does not work against zero, so there the difference is tested
    // instead.
    if (qFuzzyIsNull(a) || qFuzzyIsNull(b))
        return qFuzzyIsNull(a - b);
    return qFuzzyCompare(a, b);
}

double CMathUtils::clamp(double value, double low, double high) const
{
    return qBound(low, value, high);
}
