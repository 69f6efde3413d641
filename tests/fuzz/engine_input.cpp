// Fuzz target: the engine's reader of the solver input file, with the translation
// of the circuit it reads into netlists, the changes between them and their
// small-signal copies. Bad input must end in an input error.
#include "ElementLibrary.h"
#include "EngineText.h"
#include "InputDeck.h"
#include "SmallSignal.h"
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
        for (const auto& ov : deck.outvars) trv::vectorsOf(tr.outvarExpression(ov.name, ov.line));
        // Each netlist against the one before, as a sweep changes the loaded circuit;
        // the blocks' parameter settings make netlists that differ in values.
        std::vector<std::string> changes;
        trv::Netlist before;
        auto next = [&](const trv::RunSettings& rs) {
            trv::Netlist n = tr.netlist(rs);
            trv::alterations(before, n, changes);
            if (trv::hasNonlinearDevice(n)) {
                trv::Netlist copy;
                std::string why;
                trv::smallSignalCopy(n, [](std::string_view, const char*, double& v) { v = 1e-3; return true; }, copy, why);
            }
            before = std::move(n);
        };
        for (const char* analysis : {"dc", "startup", "trns"}) {
            trv::RunSettings rs;
            rs.analysis = analysis;
            next(rs);
        }
        for (const auto& sb : deck.blocks) {
            trv::RunSettings rs;
            for (const auto& sp : sb.setParms)
                if (sp.target == "glbl") rs.globals[sp.param] = sp.value;
                else rs.params[{sp.target, sp.param}] = sp.value;
            next(rs);
        }
    } catch (const trv::InputError&) {
    }
    return 0;
}
