/*
 * Reads an enum or flag property value from a number or key names, and writes the result only on
 * success.
 */
#include <Zef/EnumText.h>

#include <QMetaEnum>

bool Zef::enumFromText(const QMetaProperty& prop, const QString& text, int* value)
{
    const QMetaEnum e = prop.enumerator();
    if (!e.isValid())
        return false;
    const QString t = text.trimmed();
    bool ok = false;
    int v = t.toInt(&ok);
    if (ok) {
        if (prop.isFlagType()) {
            int all = 0;
            for (int i = 0; i < e.keyCount(); ++i)
                all |= e.value(i);
            // With keys 1, 2 and 4, all is 7: 5 passes, while 8 keeps bit 8 and is refused.
            ok = (v & ~all) == 0;
        } else {
            ok = e.valueToKey(v) != nullptr;
        }
    } else {
        const QByteArray key = t.toLatin1();
        v = prop.isFlagType() ? e.keysToValue(key.constData(), &ok) : e.keyToValue(key.constData(), &ok);
    }
    if (ok)
        *value = v;
    return ok;
}
