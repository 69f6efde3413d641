// One library entry handed to a parser: the first byte picks the kind.
#include "CElementDescDictComponent.h"
#include "FuzzSupport.h"
#include <IElementDesc.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::app();
    static CElementDescDictComponent* dict = new CElementDescDictComponent;
    if (size == 0 || dict->parserCount() == 0)
        return 0;
    IElementDescParser* parser = dict->parser(data[0] % dict->parserCount());
    const QString text = QString::fromLatin1(FuzzSupport::bytes(data + 1, size - 1));
    if (IElementDesc* desc = parser->parse(text))
        desc->destroySelf();
    return 0;
}
