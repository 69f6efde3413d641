// The text form of an element's kept connections (its "KeptConnections" property): any
// text reads as a set or as not of the form; a set read writes a text that reads back the
// same set, and that text is written again as it is.
#include "FuzzSupport.h"
#include <KeptConnectionText.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data, size));
    bool ok = false;
    const KeptConnectionText::Set set = KeptConnectionText::fromText(text, &ok);
    if (!ok && !(set == KeptConnectionText::Set()))
        std::abort();
    if (set.isEmpty())
        return 0;
    const QString written = KeptConnectionText::toText(set);
    bool again = false;
    const KeptConnectionText::Set back = KeptConnectionText::fromText(written, &again);
    if (!again || !(back == set) || KeptConnectionText::toText(back) != written)
        std::abort();
    return 0;
}
