/*
 * Chooses which Qt properties of an object are handled and converts their values to and from text.
 * The choice walks the class chain once per class and thread, guided by the class information
 * "SectionName" and "SkipClassProperties"; whether a property is stored is asked anew on each
 * call. Values with a text form go as plain text, the rest as base64. The writers report the form
 * through the binary flag, and the readers need that same flag back to pick the matching branch.
 * Data-stream bytes pass StreamCheck before Qt's own readers see them.
 */
#include "PropertySupport.h"
#include "IDefaultPropertyManager.h"
#include "IEditableProperties.h"

#include <QBuffer>
#include <QColor>
#include <QDataStream>
#include <QDateTime>
#include <QHash>
#include <QKeySequence>
#include <QtEndian>
#include <QMetaObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegularExpression>
#include <QSize>
#include <QSizeF>
#include <QStringList>
#include <Zef/EnumText.h>
#include <new>

namespace ZefServices
{
namespace
{
// True only when mo itself adds the entry, not when it inherits it.
bool declaresClassInfo(const QMetaObject* mo, const char* name)
{
    // classInfoCount() and propertyCount() include the base classes.
    for (int i = mo->classInfoOffset(); i < mo->classInfoCount(); ++i)
        if (qstrcmp(mo->classInfo(i).name(), name) == 0)
            return true;
    return false;
}

// Goes by spelling alone: a Q, a second capital and no scope. "QWidget" passes, "Query" does not.
bool isQtClass(const QMetaObject* mo)
{
    const char* n = mo->className();
    return n[0] == 'Q' && n[1] >= 'A' && n[1] <= 'Z' && !strchr(n, ':');
}

// Seventeen significant digits are enough for a double to read back unchanged.
QString numbersText(std::initializer_list<qreal> values)
{
    QStringList parts;
    for (qreal v : values)
        parts << QString::number(v, 'g', 17);
    return parts.join(QLatin1Char(','));
}

// The list is returned even when ok is false, with 0 for an unreadable part, and may be shorter or
// longer than count. "1, 2" fits a count of 2, since the parts are trimmed.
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

// Walks the data-stream form of a value without building it: every count is
// checked against the bytes left, so Qt's readers never reserve more than the
// bytes can hold. Only the types below are known; anything else does not fit.
class StreamCheck
{
public:
    // Keeps a bare pointer into bytes, which must outlive the check.
    explicit StreamCheck(const QByteArray& bytes)
        : m_p(reinterpret_cast<const uchar*>(bytes.constData())), m_left(bytes.size())
    {
    }
    // Bytes left over after the value fail as well. The walk moves the position, so an object is
    // good for one call.
    bool whole(int type) { return value(type, 0) && m_left == 0; }

private:
    const uchar* m_p;
    qint64 m_left;

    // The position moves only here, so it cannot pass the end. The 64-bit parameter takes a 32-bit
    // stream length without turning it negative.
    bool skip(qint64 n)
    {
        if (n < 0 || n > m_left)
            return false;
        m_p += n;
        m_left -= n;
        return true;
    }
    // QDataStream writes big-endian by default, whatever the byte order of the host.
    bool u32(quint32* v)
    {
        if (m_left < 4)
            return false;
        *v = qFromBigEndian<quint32>(m_p);
        return skip(4);
    }
    bool u8(quint8* v)
    {
        if (m_left < 1)
            return false;
        *v = *m_p;
        return skip(1);
    }
    // A count of items each taking at least minSize bytes.
    bool count(quint32* n, qint64 minSize)
    {
        // Widened before multiplying: 0x20000000 items of 8 bytes would wrap to 0 in 32 bits and
        // pass.
        return u32(n) && qint64(*n) * minSize <= m_left;
    }
    // A 32-bit length and then the data, as strings, byte arrays and URLs are laid out. A string's
    // length counts bytes, two for each UTF-16 unit, so an odd one is refused.
    bool bytes(bool utf16)
    {
        quint32 n = 0;
        if (!u32(&n))
            return false;
        if (n == 0xffffffffu)
            return true; // null
        return (!utf16 || n % 2 == 0) && skip(n);
    }
    // minSize is the least an item can take, so an impossible count ends before the loop. A string
    // needs 4 bytes for its length, a variant 5 for its type number and null flag.
    bool list(int itemType, qint64 minSize, int depth)
    {
        quint32 n = 0;
        if (!count(&n, minSize))
            return false;
        for (quint32 i = 0; i < n; ++i)
            if (!value(itemType, depth + 1))
                return false;
        return true;
    }
    bool map(int depth)
    {
        quint32 n = 0;
        // The smallest entry is a 4-byte key length and a 5-byte variant header.
        if (!count(&n, 9))
            return false;
        for (quint32 i = 0; i < n; ++i)
            if (!bytes(true) || !value(QMetaType::QVariant, depth + 1))
                return false;
        return true;
    }
    // A type number, a null flag and then the value, which is walked even when the flag is set.
    // Types from User up are refused, as their layout is not known here.
    bool variant(int depth)
    {
        quint32 type = 0;
        quint8 isNull = 0;
        if (!u32(&type) || !u8(&isNull))
            return false;
        // These two have no bytes after the header.
        if (type == QMetaType::UnknownType || type == QMetaType::Nullptr)
            return true;
        return type < QMetaType::User && value(int(type), depth + 1);
    }
    bool value(int type, int depth)
    {
        // Lists and variants can hold each other, so the limit bounds the recursion whatever the
        // bytes say. Each nested variant list costs two levels: the items of a list inside a list
        // are at depth 3.
        if (depth > 16)
            return false;
        quint8 spec = 0;
        switch (type) {
        case QMetaType::Bool:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return skip(1);
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::QChar:
            return skip(2);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::QTime:
            return skip(4);
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float: // written in double precision
        case QMetaType::QDate:
        case QMetaType::QPoint:
        case QMetaType::QSize:
            return skip(8);
        case QMetaType::QPointF:
        case QMetaType::QSizeF:
        case QMetaType::QRect:
        case QMetaType::QLine:
        case QMetaType::QUuid:
            return skip(16);
        case QMetaType::QRectF:
        case QMetaType::QLineF:
            return skip(32);
        case QMetaType::QColor: // spec, alpha, red, green, blue, padding
            // Five 16-bit fields follow the spec byte, which makes 10 bytes.
            return u8(&spec) && spec <= QColor::ExtendedRgb && skip(10);
        case QMetaType::QDateTime: // date, time, spec [, offset]; no time zones
            // Eight bytes of date and four of time come before the spec; only an offset from UTC
            // adds four more.
            if (!skip(12) || !u8(&spec) || spec > Qt::OffsetFromUTC)
                return false;
            return spec != Qt::OffsetFromUTC || skip(4);
        case QMetaType::QString:
            return bytes(true);
        case QMetaType::QByteArray:
        case QMetaType::QUrl:
            return bytes(false);
        case QMetaType::QStringList:
            return list(QMetaType::QString, 4, depth);
        case QMetaType::QByteArrayList:
            return list(QMetaType::QByteArray, 4, depth);
        case QMetaType::QVariantList:
            return list(QMetaType::QVariant, 5, depth);
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash:
            return map(depth);
        case QMetaType::QPolygon:
            return list(QMetaType::QPoint, 8, depth);
        case QMetaType::QPolygonF:
            return list(QMetaType::QPointF, 16, depth);
        case QMetaType::QVariant:
            return variant(depth);
        default:
            // A layout that cannot be measured is refused, on saving as well as on loading.
            return false;
        }
    }
};

// Types stored in their own text form; the rest in base64 of the data-stream form.
bool hasTextForm(int type)
{
    // The first group is excluded by name because the conversion test below is too generous: a
    // byte array converts to QString, though not byte for byte.
    switch (type) {
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QVariant:
        return false;
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QColor:
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QRect:
    case QMetaType::QRectF:
        return true;
    default:
        // An empty value of the type is enough for the test, since canConvert looks at the type
        // and not at the content.
        return type > QMetaType::UnknownType && type < QMetaType::User
               && QVariant(type, nullptr).canConvert<QString>();
    }
}

bool isDateOrTime(int type)
{
    return type == QMetaType::QDate || type == QMetaType::QTime || type == QMetaType::QDateTime;
}

// Characters an XML attribute cannot carry are stored as "U+XXXX"; the null
// character as nothing.
bool xmlCarries(QChar c)
{
    // The gap from 0xd800 to 0xdfff holds the surrogates: a QChar is only half of such a pair, and
    // XML does not allow a lone half.
    const ushort u = c.unicode();
    return u == 0x9 || u == 0xa || u == 0xd || (u >= 0x20 && u < 0xd800) || (u > 0xdfff && u < 0xfffe);
}

QString charText(QChar c)
{
    if (c.isNull())
        return QString();
    if (xmlCarries(c))
        return QString(c);
    // Four hex digits, filled with zeros: the character 0x1b becomes "U+001B".
    return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

// Reverses charText. The length is tested first, so a single "U" or "+" stands for itself, while
// "U+001B" gives 0x1b. On failure c is left untouched.
bool charFromText(const QString& text, QChar* c)
{
    if (text.isEmpty())
        *c = QChar();
    else if (text.size() == 1)
        *c = text.at(0);
    else if (text.size() == 6 && text.startsWith(QLatin1String("U+"))) {
        bool ok = false;
        const uint u = text.midRef(2).toUInt(&ok, 16);
        if (!ok)
            return false;
        *c = QChar(ushort(u));
    } else
        return false;
    return true;
}

// Key sequences are stored in the portable text form. Not every sequence has one that
// reads back (an unknown key writes as nothing, some keys as text that parses to
// others): a key is kept only when the sequence up to it reads back from its text, so
// every sequence read or saved is one its text gives again.
QKeySequence portableKeys(const QKeySequence& keys)
{
    // A QKeySequence holds at most four keys, and 0 marks an unused place.
    int kept[4] = {0, 0, 0, 0};
    int count = 0;
    for (int i = 0; i < keys.count(); ++i) {
        // Each key is tried in the next free place. One that fails is cleared again, so the
        // following key takes its place and no gap is left.
        kept[count] = keys[uint(i)];
        const QKeySequence tried(kept[0], kept[1], kept[2], kept[3]);
        if (QKeySequence::fromString(tried.toString(QKeySequence::PortableText), QKeySequence::PortableText) == tried)
            ++count;
        else
            kept[count] = 0;
    }
    return QKeySequence(kept[0], kept[1], kept[2], kept[3]);
}

bool hasUnknownKey(const QKeySequence& keys)
{
    // The modifier bits are masked off first, so Ctrl with an unknown key counts too.
    for (int i = 0; i < keys.count(); ++i)
        if ((keys[uint(i)] & ~Qt::KeyboardModifierMask) == Qt::Key_unknown)
            return true;
    return false;
}

// Older files hold the native text form: it is read when the portable one does not fit.
QKeySequence keysFromText(const QString& text)
{
    const QKeySequence portable = QKeySequence::fromString(text, QKeySequence::PortableText);
    // The native reading is taken only if it has no unknown key itself; otherwise the portable one
    // stays, less the keys that do not read back.
    if (hasUnknownKey(portable)) {
        const QKeySequence native = QKeySequence::fromString(text, QKeySequence::NativeText);
        if (!hasUnknownKey(native))
            return portableKeys(native);
    }
    return portableKeys(portable);
}

// The data-stream form of a value as base64; empty and ok false when the type
// has none that loads back.
QString streamText(int type, const void* data, bool* ok)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Must be the same version as in streamValue, since the layout of some types depends on
        // it.
        out.setVersion(QDataStream::Qt_5_15);
        *ok = QMetaType::save(out, type, data) && StreamCheck(bytes).whole(type);
    }
    return *ok ? QString::fromLatin1(bytes.toBase64()) : QString();
}

QVariant streamValue(const QString& text, int type, bool* ok)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    *ok = bool(decoded) && (type == QMetaType::QByteArray || StreamCheck(decoded.decoded).whole(type));
    if (!*ok)
        return QVariant();
    // A byte array is stored as its bare bytes without a length in front, so it needs neither the
    // check nor the stream.
    if (type == QMetaType::QByteArray)
        return decoded.decoded;
    QDataStream in(decoded.decoded);
    in.setVersion(QDataStream::Qt_5_15);
    // An allocation that still fails is reported as an unreadable value instead of being passed up
    // to the caller.
    try {
        QVariant v(type, nullptr);
        // For a variant the loader must fill v itself, type included, and not the data inside it.
        void* slot = type == QMetaType::QVariant ? static_cast<void*>(&v) : v.data();
        *ok = QMetaType::load(in, type, slot) && in.status() == QDataStream::Ok && in.atEnd();
        return *ok ? v : QVariant();
    } catch (const std::bad_alloc&) {
        *ok = false;
        return QVariant();
    }
}
} // namespace

namespace
{
// The readable properties of a class's chain that handledQtProperties considers, by
// class: the chain and its class information do not change while the program runs.
QVector<int> classProperties(const QMetaObject* mo)
{
    QVector<int> result;
    // The chain of classes, most derived first, cut at the topmost SectionName.
    QList<const QMetaObject*> chain;
    for (const QMetaObject* m = mo; m; m = m->superClass())
        chain << m;
    // The loop does not stop at a match, so the one nearest the root wins; classes above it add no
    // properties.
    int last = -1;
    for (int i = 0; i < chain.size(); ++i)
        if (declaresClassInfo(chain.at(i), "SectionName"))
            last = i;
    // Without a SectionName the run of Qt classes at the root is cut off. For MyItem, MyBase,
    // QWidget, QObject, last goes from 3 down to 1. If all are Qt classes it ends at -1 and the
    // result is empty.
    if (last < 0) {
        last = chain.size() - 1;
        while (last >= 0 && isQtClass(chain.at(last)))
            --last;
    }

    QStringList skipped;
    int skipAbove = -1;
    // The look-up finds the most derived declaration. "true" or "1" drops the classes above the
    // one that declares it; other text is a list of class names to leave out.
    const int skipIndex = mo->indexOfClassInfo("SkipClassProperties");
    if (skipIndex >= 0) {
        const QString value = QString::fromUtf8(mo->classInfo(skipIndex).value()).trimmed();
        if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1")) {
            // Class information is numbered from the root, so the first class, from the derived
            // end, whose offset does not exceed the index is the one declaring it. With offsets 3,
            // 1, 0 and index 1 that is the middle class.
            for (int i = 0; i < chain.size(); ++i)
                if (skipIndex >= chain.at(i)->classInfoOffset()) {
                    skipAbove = i;
                    break;
                }
        } else {
            skipped = value.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
        }
    }

    // Runs from base to derived, so the indexes in the result rise.
    for (int i = last; i >= 0; --i) {
        const QMetaObject* m = chain.at(i);
        if (skipAbove >= 0 && i > skipAbove)
            continue;
        if (skipped.contains(QLatin1String(m->className())))
            continue;
        // Covers only the properties m adds itself. They count from the root, so mo can look them
        // up by the same index.
        for (int p = m->propertyOffset(); p < m->propertyCount(); ++p) {
            const QMetaProperty prop = mo->property(p);
            if (prop.isReadable())
                result << p;
        }
    }
    return result;
}
} // namespace

// Gives indexes into the object's own meta-object, base classes first, and nothing for a null
// object.
QList<int> handledQtProperties(const QObject* object, bool storedNow)
{
    QList<int> result;
    if (!object)
        return result;
    const QMetaObject* mo = object->metaObject();
    // One table per thread, so no lock is needed.
    thread_local QHash<const QMetaObject*, QVector<int>> known;
    auto it = known.constFind(mo);
    if (it == known.constEnd())
        it = known.insert(mo, classProperties(mo));
    result.reserve(it->size());
    // A STORED function can depend on the object's state, so its answer is not cached. With a null
    // object such a property counts as stored.
    for (int p : *it)
        if (mo->property(p).isStored(storedNow ? object : nullptr))
            result << p;
    return result;
}

// Takes the most derived SectionName, while classProperties cuts the chain at the topmost one.
// Without any, the class name serves.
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

// The value's own type picks the form. An invalid variant gives a null text with ok true; ok is
// false only when the data-stream form fails too.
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
        // Opaque red gives "#ff0000", and with alpha 128 "#80ff0000". An invalid color gives empty
        // text, which variantFromText reads as the invalid color again.
        return c.isValid() ? c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb) : QString();
    }
    case QMetaType::QPoint:
    case QMetaType::QPointF: {
        // Integer points go through the real type, which holds an int exactly, so (3, 4) gives
        // "3,4".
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
    case QMetaType::QChar:
        return charText(value.toChar());
    case QMetaType::QKeySequence:
        return portableKeys(value.value<QKeySequence>()).toString(QKeySequence::PortableText);
    default:
        break;
    }
    // A valid date has no valid time form and a valid time no date-time form, so only failing both
    // means the value is invalid.
    if (isDateOrTime(value.userType()) && !value.toDateTime().isValid() && !value.toTime().isValid())
        return QString(); // an invalid date or time
    if (value.userType() == QMetaType::QDateTime) {
        // One text per instant: a local and a UTC date-time of the same moment compare
        // equal, so a setter may keep either, and the text must be the same for both.
        const QString utc = value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
        if (!utc.isEmpty())
            return utc;
    }
    if (hasTextForm(value.userType()))
        return value.toString();
    if (binary)
        *binary = true;
    // A type that StreamCheck does not know ends here with empty text and ok false.
    bool good = false;
    const QString text = streamText(value.userType(), value.constData(), &good);
    if (ok)
        *ok = good;
    return text;
}

// Reverses variantToText for a given target type. Some cases build a near type, and the conversion
// near the end finishes the work: "3,4" for a QPoint becomes a QPointF first. A failure returns an
// invalid variant.
QVariant variantFromText(const QString& text, int userType, bool binary, bool* ok)
{
    bool good = true;
    QVariant result;
    if (binary) {
        // Only types without a text form come as data-stream bytes.
        good = !hasTextForm(userType);
        if (good)
            result = streamValue(text, userType, &good);
    } else {
        switch (userType) {
        case QMetaType::QString:
            result = text;
            break;
        case QMetaType::Bool: {
            const QString t = text.trimmed().toLower();
            // Checked here because QVariant's own conversion would take other words, such as "no",
            // as true.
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
            // value() gives 0 for a missing part, so a list that is too short is not read past its
            // end; good is already false then.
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
        case QMetaType::QChar: {
            QChar c;
            good = charFromText(text, &c);
            result = c;
            break;
        }
        case QMetaType::QKeySequence:
            result = QVariant::fromValue(keysFromText(text));
            break;
        // Other text stays a string here and is parsed by the conversion below.
        case QMetaType::QDate:
        case QMetaType::QTime:
        case QMetaType::QDateTime:
            // Empty text is the invalid value, as saved.
            result = text.isEmpty() ? QVariant(userType, nullptr) : QVariant(text);
            break;
        case QMetaType::QVariant:
            result = text;
            break;
        default:
            result = text;
            break;
        }
        // Plain numbers and dates are parsed only here. For an unknown or QVariant target the text
        // stays a string.
        if (good && result.userType() != userType && userType != QMetaType::UnknownType
            && userType != QMetaType::QVariant)
            good = result.convert(userType);
        // Blank text is refused as a number, whatever the conversion made of it.
        if (good && (userType == QMetaType::Int || userType == QMetaType::Double || userType == QMetaType::UInt
                     || userType == QMetaType::LongLong || userType == QMetaType::ULongLong
                     || userType == QMetaType::Float))
            good = !text.trimmed().isEmpty();
    }
    if (ok)
        *ok = good;
    return good ? result : QVariant();
}

// The property's declared type decides first: an enumeration goes as its integer, or with enumKeys
// as its key names. A value without a name falls back to the number.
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
    if (prop.userType() == QMetaType::QVariant) {
        // The value's own type goes with it (an invalid value included).
        if (binary)
            *binary = true;
        bool good = false;
        // The variant itself is streamed and not its data, so its type number goes in front and
        // loading can restore the type.
        const QString text = streamText(QMetaType::QVariant, &value, &good);
        if (ok)
            *ok = good;
        return text;
    }
    return variantToText(value, binary, ok);
}

// For display: enumerations appear by key name, and base64 is withheld, giving a null text and
// known false.
QString shownText(const QVariant& value, const QMetaProperty& prop, bool* known)
{
    bool binary = false;
    const QString text = valueToText(value, prop, &binary, true);
    if (known)
        *known = !binary;
    return binary ? QString() : text;
}

QVariant valueFromText(const QString& text, const QMetaProperty& prop, bool binary, bool* ok)
{
    if (prop.isEnumType()) {
        int v = 0;
        // valueToText does not mark an enumeration as binary, so a binary text is refused for one.
        const bool good = !binary && Zef::enumFromText(prop, text, &v);
        if (ok)
            *ok = good;
        return good ? QVariant(v) : QVariant();
    }
    return variantFromText(text, prop.userType(), binary, ok);
}

// A provider registered with the manager wins over the object's own implementation; a null manager
// skips the first step.
IDefaultProperty* defaultPropertyOf(QObject* object, IDefaultPropertyManager* manager)
{
    if (!object)
        return nullptr;
    if (manager)
        if (IDefaultProperty* d = manager->defaultProperty(object))
            return d;
    // qt_metacast returns an untyped pointer already adjusted to the named base, or null if the
    // object does not offer it, so the static cast changes only the type.
    return static_cast<IDefaultProperty*>(object->qt_metacast("IDefaultProperty"));
}
} // namespace ZefServices
