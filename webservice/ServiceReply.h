#pragma once
// The reply form of the web service: {"code": "SUCCESS", "result": {...}} or
// {"code": <error code>, "msg": <sentence>}.
#include <QVariantMap>

namespace ServiceReply
{
inline QVariantMap success(const QVariantMap& result = QVariantMap())
{
    return {{QStringLiteral("code"), QStringLiteral("SUCCESS")}, {QStringLiteral("result"), result}};
}

inline QVariantMap failure(const QString& code, const QString& message)
{
    return {{QStringLiteral("code"), code}, {QStringLiteral("msg"), message}};
}
} // namespace ServiceReply
