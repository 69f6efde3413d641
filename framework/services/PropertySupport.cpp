#include "PropertySupport.h"
#include "IDefaultPropertyManager.h"
#include "IEditableProperties.h"

#include <QBuffer>
#include <QColor>
#include <QDataStream>
#include <QMetaObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegularExpression>
#include <QSize>
#include <QSizeF>
#include <QStringList>

namespace ZefServices
{
namespace
{
bool declaresClassInfo(const QMetaObject* mo, const char* name)
{
    // classInfoCount() and propertyCount() include the base classes.
    for (int i = mo->classInfoOffset(); i < mo->classInfoCount(); ++i)
        if (qstrcmp(mo->classInfo(i).name(), name) == 0)
            return true;
    return false;
}

bool isQtClass(const QMetaObject* mo)
{
    const char* n = mo->className();
    return n[0] == 'Q' && n[1] >= 'A' && n[1] <= 'Z' && !strchr(n, ':');
}

QString numbersText(std::initializer_list<qreal> values)
{
    QStringList parts;
    for (qreal v : values)
        parts << QString::number(v, 'g', 17);
    return parts.join(QLatin1Char(','));
}

QList<qreal> numbers(const QString& text, int count, bool* ok)
{
    QList<qreal> result;
    const QStringList parts = text.split(QLatin1Char(','));
    *ok = parts.size() == count;
    for (const QString& p : parts) {
        bool good = false;
        result << p.trimmed().toDouble(&good);
        *ok = *ok && good;
    }
    return result;
}
} // namespace

QList<int> handledQtProperties(const QObject* object)
{
    QList<int> result;
    if (!object)
        return result;
    const QMetaObject* mo = object->metaObject();

    // The chain of classes, most derived first, cut at the topmost SectionName.
    QList<const QMetaObject*> chain;
    for (const QMetaObject* m = mo; m; m = m->superClass())
        chain << m;
    int last = -1;
    for (int i = 0; i < chain.size(); ++i)
        if (declaresClassInfo(chain.at(i), "SectionName"))
            last = i;
    if (last < 0) {
        last = chain.size() - 1;
        while (last >= 0 && isQtClass(chain.at(last)))
            --last;
    }

    QStringList skipped;
    int skipAbove = -1;
    const int skipIndex = mo->indexOfClassInfo("SkipClassProperties");
    if (skipIndex >= 0) {
        const QString value = QString::fromUtf8(mo->classInfo(skipIndex).value()).trimmed();
        if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1")) {
            for (int i = 0; i < chain.size(); ++i)
                if (skipIndex >= chain.at(i)->classInfoOffset()) {
                    skipAbove = i;
                    break;
                }
        } else {
            skipped = value.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
        }
    }

    for (int i = last; i >= 0; --i) {
        const QMetaObject* m = chain.at(i);
        if (skipAbove >= 0 && i > skipAbove)
            continue;
        if (skipped.contains(QLatin1String(m->className())))
            continue;
        for (int p = m->propertyOffset(); p < m->propertyCount(); ++p) {
            const QMetaProperty prop = mo->property(p);
            if (prop.isReadable() && prop.isStored(object))
                result << p;
        }
    }
    return result;
}

QString sectionName(const QObject* object)
{
    if (!object)
        return QString();
    const QMetaObject* mo = object->metaObject();
    const int i = mo->indexOfClassInfo("SectionName");
    if (i >= 0)
        return QString::fromUtf8(mo->classInfo(i).value());
    return QString::fromLatin1(mo->className());
}

QString variantToText(const QVariant& value, bool* binary, bool* ok)
{
    if (binary)
        *binary = false;
    if (ok)
        *ok = true;
    if (!value.isValid())
        return QString();
    switch (value.userType()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QColor: {
        const QColor c = value.value<QColor>();
        return c.isValid() ? c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb) : QString();
    }
    case QMetaType::QPoint:
    case QMetaType::QPointF: {
        const QPointF p = value.toPointF();
        return numbersText({p.x(), p.y()});
    }
    case QMetaType::QSize:
    case QMetaType::QSizeF: {
        const QSizeF s = value.toSizeF();
        return numbersText({s.width(), s.height()});
    }
    case QMetaType::QRect:
    case QMetaType::QRectF: {
        const QRectF r = value.toRectF();
        return numbersText({r.x(), r.y(), r.width(), r.height()});
    }
    case QMetaType::QByteArray:
        if (binary)
            *binary = true;
        return QString::fromLatin1(value.toByteArray().toBase64());
    default:
        break;
    }
    if (value.canConvert<QString>() && value.userType() < QMetaType::User
        && value.userType() != QMetaType::QStringList && value.userType() != QMetaType::QVariantList
        && value.userType() != QMetaType::QVariantMap)
        return value.toString();
    // No text form of its own: the data-stream form.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_15);
        if (!QMetaType::save(out, value.userType(), value.constData())) {
            if (ok)
                *ok = false;
            return QString();
        }
    }
    if (binary)
        *binary = true;
    return QString::fromLatin1(bytes.toBase64());
}

QVariant variantFromText(const QString& text, int userType, bool binary, bool* ok)
{
    bool good = true;
    QVariant result;
    if (binary) {
        const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        good = bool(decoded);
        if (good && userType == QMetaType::QByteArray) {
            result = decoded.decoded;
        } else if (good) {
            QByteArray bytes = decoded.decoded;
            QDataStream in(&bytes, QIODevice::ReadOnly);
            in.setVersion(QDataStream::Qt_5_15);
            QVariant v(userType, nullptr);
            good = QMetaType::load(in, userType, v.data()) && in.status() == QDataStream::Ok;
            if (good)
                result = v;
        }
    } else {
        switch (userType) {
        case QMetaType::QString:
            result = text;
            break;
        case QMetaType::Bool: {
            const QString t = text.trimmed().toLower();
            good = t == QLatin1String("true") || t == QLatin1String("false") || t == QLatin1String("1")
                   || t == QLatin1String("0");
            result = t == QLatin1String("true") || t == QLatin1String("1");
            break;
        }
        case QMetaType::QColor: {
            const QColor c(text.trimmed());
            good = c.isValid() || text.trimmed().isEmpty();
            result = c;
            break;
        }
        case QMetaType::QPoint:
        case QMetaType::QPointF: {
            const QList<qreal> n = numbers(text, 2, &good);
            result = QPointF(n.value(0), n.value(1));
            break;
        }
        case QMetaType::QSize:
        case QMetaType::QSizeF: {
            const QList<qreal> n = numbers(text, 2, &good);
            result = QSizeF(n.value(0), n.value(1));
            break;
        }
        case QMetaType::QRect:
        case QMetaType::QRectF: {
            const QList<qreal> n = numbers(text, 4, &good);
            result = QRectF(n.value(0), n.value(1), n.value(2), n.value(3));
            break;
        }
        default:
            result = text;
            break;
        }
        if (good && result.userType() != userType && userType != QMetaType::UnknownType)
            good = result.convert(userType);
        if (good && (userType == QMetaType::Int || userType == QMetaType::Double || userType == QMetaType::UInt
                     || userType == QMetaType::LongLong || userType == QMetaType::ULongLong
                     || userType == QMetaType::Float))
            good = !text.trimmed().isEmpty();
    }
    if (ok)
        *ok = good;
    return good ? result : QVariant();
}

QString valueToText(const QVariant& value, const QMetaProperty& prop, bool* binary, bool enumKeys, bool* ok)
{
    if (prop.isEnumType()) {
        if (binary)
            *binary = false;
        if (ok)
            *ok = true;
        const int v = value.toInt();
        if (enumKeys) {
            const QMetaEnum e = prop.enumerator();
            const QByteArray keys = prop.isFlagType() ? e.valueToKeys(v) : QByteArray(e.valueToKey(v));
            if (!keys.isEmpty())
                return QString::fromLatin1(keys);
        }
        return QString::number(v);
    }
    return variantToText(value, binary, ok);
}

QVariant valueFromText(const QString& text, const QMetaProperty& prop, bool binary, bool* ok)
{
    if (prop.isEnumType()) {
        bool good = false;
        int v = text.trimmed().toInt(&good);
        if (!good) {
            const QMetaEnum e = prop.enumerator();
            const QByteArray key = text.trimmed().toLatin1();
            v = prop.isFlagType() ? e.keysToValue(key.constData(), &good) : e.keyToValue(key.constData(), &good);
        }
        if (ok)
            *ok = good;
        return good ? QVariant(v) : QVariant();
    }
    return variantFromText(text, prop.userType(), binary, ok);
}

IDefaultProperty* defaultPropertyOf(QObject* object, IDefaultPropertyManager* manager)
{
    if (!object)
        return nullptr;
    if (manager)
        if (IDefaultProperty* d = manager->defaultProperty(object))
            return d;
    return static_cast<IDefaultProperty*>(object->qt_metacast("IDefaultProperty"));
}
} // namespace ZefServices
