#pragma once

#include <QByteArray>
#include <QString>
#include <QStringRef>

// A field of a kept text: UTF-8, with the text's separators (and '%') percent-encoded.
inline QString percentField(const QString& field, const QByteArray& reserved)
{
    return QString::fromLatin1(field.toUtf8().toPercentEncoding(QByteArray(), reserved));
}

// False for a field that holds a character no encoded field can hold.
inline bool fromPercentField(const QStringRef& field, const QByteArray& separators, QString* out)
{
    for (QChar c : field)
        if (c.unicode() > 0x7E || c.unicode() < 0x20 || separators.contains(char(c.unicode())))
            return false;
    *out = QString::fromUtf8(QByteArray::fromPercentEncoding(field.toLatin1()));
    return true;
}
