// The reading of a web-service reply: any body, and a status picked by the first byte
// when it is a digit (3 gives a redirect).
#include <WebServiceCall.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    int status = 200;
    if (!bytes.isEmpty() && bytes.at(0) >= '1' && bytes.at(0) <= '5') {
        status = (bytes.at(0) - '0') * 100 + 2;
        bytes.remove(0, 1);
    }
    const WebServiceCall::Outcome outcome = WebServiceCall::interpretReply(status, bytes.left(40), bytes);
    const bool failed = !outcome.error.code.isEmpty();
    // a failure never carries a result; a redirect is always a failure
    if (failed && !outcome.result.isEmpty())
        abort();
    if (status / 100 == 3 && outcome.error.code != QLatin1String("E_NETWORK"))
        abort();
    if (outcome.error.code == QLatin1String("SUCCESS"))
        abort();
    return 0;
}
