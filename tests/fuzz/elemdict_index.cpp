// A library file: indexed, then every entry found cut out and parsed. The first
// byte picks the library type (the file's name), the rest is the file.
#include "CElementDescDictComponent.h"
#include "FuzzSupport.h"
#include <IElementDesc.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::app();
    if (size == 0)
        return 0;
    static const char* const types[] = {"ece", "dce", "tce", "gce", "gme", "xce"};
    const QString path = FuzzSupport::file(QString::fromLatin1(types[data[0] % 6]) + QStringLiteral(".lib"),
                                           data + 1, size - 1);
    CElementDescDictComponent dict;
    dict.captureSnapshot(path);
    const int count = dict.snapshotCount();
    for (int i = 0; i < count && i < 64; ++i) {
        const SElementDescSnapshot s = dict.snapshot(i);
        if (s.startPos < 0 || s.endPos > qint32(size - 1) || s.startPos > s.endPos)
            std::abort();
        if (IElementDesc* desc = dict.loadDesc(s.name, s.fileName, s.startPos, s.endPos))
            desc->destroySelf();
    }
    return 0;
}
