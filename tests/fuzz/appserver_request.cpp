// One request to the application server's protocol: the first line is
// "METHOD TARGET[?QUERY]" (the target a path or absolute), the rest the body. The query is split and percent-decoded as
// the HTTP library does; a call's arguments are then converted against every signature
// of a served-like object, and a converted value encoded back.
#include "FuzzSupport.h"
#include <Protocol.h>
#include <QColor>
#include <QUrl>
#include <Zef/ApplicationServer.h>

// The parameter types the server converts.
class AppServerFuzzSignatures : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void describe(int, double, bool, const QColor&, const QStringList&) {}
    Q_INVOKABLE void echo(const QString&) {}
    Q_INVOKABLE void nothing() {}
};

namespace
{

QByteArray decoded(const QByteArray& part)
{
    QByteArray text = part;
    text.replace('+', ' ');
    return QByteArray::fromPercentEncoding(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::app();
    const QByteArray input = FuzzSupport::bytes(data, size);
    const int cut = input.indexOf('\n');
    const QByteArray line = cut < 0 ? input : input.left(cut);
    ZefAppServer::HttpRequest http;
    const int space = line.indexOf(' ');
    http.method = line.left(space < 0 ? 0 : space);
    const QByteArray target = line.mid(space + 1);
    const int question = target.indexOf('?');
    http.path = decoded(question < 0 ? target : target.left(question));
    QByteArray scheme, authority, path;
    if (ZefAppServer::splitAbsoluteTarget(http.path, &scheme, &authority, &path)) {
        if (!path.startsWith('/') || scheme != scheme.toLower() || authority.contains('/'))
            std::abort();
        http.path = path;
    }
    if (question >= 0) {
        for (const QByteArray& pair : target.mid(question + 1).split('&')) {
            const int eq = pair.indexOf('=');
            http.query.append(qMakePair(decoded(eq < 0 ? pair : pair.left(eq)), eq < 0 ? QByteArray("") : decoded(pair.mid(eq + 1))));
        }
    }
    http.body = cut < 0 ? QByteArray() : input.mid(cut + 1);

    const ZefAppServer::ApiRequest request = ZefAppServer::decodeRequest(http);
    if (request.kind == ZefAppServer::ApiRequest::Invalid) {
        if (request.code.isEmpty() || request.status < 400 || request.status > 499)
            std::abort();
        ZefAppServer::errorResponse(request.status, request.code, request.message);
        return 0;
    }
    if (request.kind == ZefAppServer::ApiRequest::Call || request.kind == ZefAppServer::ApiRequest::Picture) {
        if (request.client.isEmpty() || request.component.isEmpty() || request.method.isEmpty())
            std::abort();
        const QMetaObject* meta = &AppServerFuzzSignatures::staticMetaObject;
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            QVariantList converted;
            QString message;
            if (Zef::ApplicationServer::convertArguments(meta->method(i), request.args, &converted, &message)) {
                if (converted.size() != meta->method(i).parameterCount())
                    std::abort();
                ZefAppServer::jsonResponse(200, ZefAppServer::jsonValue(QVariant(converted)));
            } else if (message.isEmpty()) {
                std::abort();
            }
        }
    }
    return 0;
}

#include "appserver_request.moc"
