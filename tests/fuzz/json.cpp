// JSON text: parsed, written and parsed again; the second reading must agree.
#include "FuzzSupport.h"
#include <Zef/JSON.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QVariant value = JSON::parse(QString::fromUtf8(FuzzSupport::bytes(data, size)));
    const QString text = JSON::serialize(value);
    if (JSON::serialize(JSON::parse(text)) != text)
        std::abort();
    return 0;
}
