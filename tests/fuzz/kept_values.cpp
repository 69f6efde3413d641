// The text form of the values an element keeps for parameters its file lost (its
// "KeptValues" property): any text reads as values or as not of the form; values read
// write a text that reads back the same values, and that text is written again as it is.
#include "FuzzSupport.h"
#include <KeptValueText.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data, size));
    bool ok = false;
    const QMap<QString, QString> values = KeptValueText::fromText(text, &ok);
    if (!ok && !values.isEmpty())
        std::abort();
    const QString written = KeptValueText::toText(values);
    bool again = false;
    const QMap<QString, QString> back = KeptValueText::fromText(written, &again);
    if (!again || back != values || KeptValueText::toText(back) != written)
        std::abort();
    return 0;
}
