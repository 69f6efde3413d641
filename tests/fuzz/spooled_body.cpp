// A request body read from its file in pieces: as sent, and once more as the tail of a
// text value long enough to stay in the file. Each text value decodes to no more bytes
// than its bound says.
#include <SpooledBody.h>

#include <QCoreApplication>
#include <QTemporaryFile>

#include <cstdint>
#include <cstdlib>

namespace
{
void readBody(const QByteArray& body)
{
    auto file = std::make_shared<QTemporaryFile>();
    if (!file->open() || file->write(body) != body.size() || !file->flush() || !file->seek(0))
        abort();
    QVariantMap params;
    QString why;
    if (!SpooledBody::parse(file, &params, &why))
        return;
    for (const QVariant& value : params) {
        if (!SpooledBody::isText(value))
            continue;
        const qint64 bound = SpooledBody::decodedBound(value);
        qint64 decoded = 0;
        SpooledBody::decodeBase64(value, [&](const char*, qint64 size) {
            decoded += size;
            return true;
        });
        if (decoded > bound)
            abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    (void)app;
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    readBody(input);
    static const QByteArray head = "{\"cfbase64\":\"" + QByteArray(int(SpooledBody::HeldText) + 4, 'A');
    readBody(head + input);
    return 0;
}
