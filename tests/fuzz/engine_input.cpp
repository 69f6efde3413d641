// Fuzz target: the engine's reader of the solver input file, with the translation
// of the circuit it reads into a netlist. Bad input must end in an input error.
#include "ElementLibrary.h"
#include "EngineText.h"
#include "InputDeck.h"
#include "Translator.h"

#include <cstdint>
#include <string>

namespace {

struct Data {
    trv::ElementLibrary lib;
    trv::TranslationTable table;
    Data()
    {
        lib.loadDirectory(TARVEL_SOURCE_DIR "/data/elements");
        bool ok;
        table.parse(trv::readFile(TARVEL_SOURCE_DIR "/data/engine/translations.tbl", ok));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Data shipped;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const trv::InputDeck deck = trv::parseInputDeck(text);
        trv::Translator tr(deck, shipped.lib, shipped.table);
        for (const auto& ov : deck.outvars) tr.outvarExpression(ov.name, ov.line);
        for (const char* analysis : {"dc", "startup", "trns"}) {
            trv::RunSettings rs;
            rs.analysis = analysis;
            tr.netlist(rs);
        }
    } catch (const trv::InputError&) {
    }
    return 0;
}
