// runtrvcpp_fixed tmp.in: reads the solver input file, translates the circuit into an
// ngspice netlist, runs every solve block in-process and writes the output files.
#include "ElementLibrary.h"
#include "Engine.h"
#include "EngineText.h"
#include "InputDeck.h"
#include "RunLimits.h"
#include "RunPhases.h"
#include "Simulator.h"
#include "Translator.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace trv;

namespace {

const char* kMarker = "TARVEL: Program completed";

// Whether the system backs memory marked for huge pages with them (transparent huge
// pages "always" or "madvise").
bool hugePagesOnRequest()
{
    bool ok;
    const std::string mode = readFile("/sys/kernel/mm/transparent_hugepage/enabled", ok);
    return ok && (mode.find("[always]") != std::string::npos || mode.find("[madvise]") != std::string::npos);
}

// A page fault costs tens of microseconds on some virtual machines, and reading and
// translating a large circuit touches megabytes of new memory, page by page. So freed
// memory stays in the heap for reuse, and the heap the engine's own phases need (about
// 16 bytes per byte of input) is faulted in at once, in pieces small enough to come
// from the heap rather than from maps of their own. Where the system gives huge pages
// on request, the heap is made of them, a fault per 2 MiB, and is large enough for
// most of what ngspice allocates too (about 30 bytes per byte of input in all).
void reserveHeap(const std::string& input)
{
#ifdef MADV_POPULATE_WRITE
    struct stat st;
    if (lstat(input.c_str(), &st) != 0 || st.st_size <= 0) return;
    const size_t piece = 16u << 20;
    mallopt(M_MMAP_THRESHOLD, int(2 * piece));
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const bool huge = hugePagesOnRequest();
    const size_t want = std::min(size_t(st.st_size) * (huge ? 30 : 16) + (2u << 20), size_t(512) << 20);
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    std::vector<void*> blocks;
    for (size_t have = 0; have < want; have += piece) {
        const size_t n = std::min(piece, want - have);
        void* b = std::malloc(n);
        if (!b) break;
        blocks.push_back(b);
        const uintptr_t from = (uintptr_t(b) + page - 1) & ~(page - 1), to = (uintptr_t(b) + n) & ~(page - 1);
        if (to <= from) continue;
        if (huge) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
        if (madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0) break;
    }
    for (void* b : blocks) std::free(b);
#else
    (void)input;
#endif
}

std::string dataDir(const char* argv0)
{
    if (const char* env = std::getenv("TARVEL_DATA_DIR")) return env;
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe = n > 0 ? std::string(buf, size_t(n)) : std::string(argv0);
    const size_t slash = exe.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : exe.substr(0, slash);
    return dir + "/../data";
}

int usage()
{
    std::fprintf(stderr, "usage: runtrvcpp_fixed <input file> [--netlist]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    std::string input = argv[1];
    bool printNetlist = argc > 2 && std::strcmp(argv[2], "--netlist") == 0;
    if (argc > 2 && !printNetlist) return usage();
    const std::string base = dataDir(argv[0]);
    // Output and data files of the run lie beside the input.
    const size_t slash = input.rfind('/');
    if (slash != std::string::npos) {
        if (chdir(input.substr(0, slash + 1).c_str()) != 0) {
            std::fprintf(stderr, "error: the folder of %s cannot be entered\n", input.c_str());
            return 2;
        }
        input = input.substr(slash + 1);
    }
    reserveHeap(input);
    ElementLibrary lib;
    TranslationTable table;
    try {
        lib.loadDirectory(base + "/elements");
        bool ok;
        const std::string t = readFile(base + "/engine/translations.tbl", ok);
        if (!ok) throw InputError(0, "the translation table " + base + "/engine/translations.tbl cannot be read");
        table.parse(t);
    } catch (const InputError& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    g_times.switchTo(Phase::Reading);
    bool ok;
    std::string why;
    std::string text = readRegularFile(input, ok, why);
    if (!ok) {
        std::fprintf(stderr, "error: the input file %s cannot be read: %s\n", input.c_str(), why.c_str());
        return 2;
    }
    try {
        InputDeck deck = parseInputDeck(std::move(text));
        g_times.switchTo(Phase::Translating);
        Translator tr(deck, lib, table);
        Simulator sim;
        Engine engine(deck, tr, sim);
        std::vector<BlockPlan> plans;
        for (size_t i = 0; i < deck.blocks.size(); ++i) plans.push_back(engine.plan(deck.blocks[i], int(i + 1)));
        for (size_t i = 0; i < plans.size(); ++i) {
            for (const auto& ob : deck.blocks[i].outputs)
                if (!ob.variables.empty() && ob.variables.back() == "solution") plans[i].keepSolution = true;
            for (size_t j = i + 1; j < plans.size(); ++j)
                if (deck.blocks[j].initialSol == "previous") plans[i].keepSolution = true;
        }
        for (const auto& n : deck.notes) std::printf("note: %s\n", n.c_str());
        if (printNetlist) {
            RunSettings rs;
            if (!deck.blocks.empty()) rs.analysis = deck.blocks.front().type;
            const Netlist lines = tr.netlist(rs);
            for (size_t i = 0; i < lines.size(); ++i) {
                std::fwrite(lines[i].data(), 1, lines[i].size(), stdout);
                std::fputc('\n', stdout);
            }
            return 0;
        }
        std::string err;
        bool started_ok;
        { SpiceClock clock; started_ok = sim.start(err); }
        if (!started_ok) {
            std::fprintf(stderr, "error: %s\n", err.c_str());
            return 1;
        }
        std::printf("Circuit: %zu elements, %zu solve blocks\n", deck.elements.size(), deck.blocks.size());
        for (const auto& p : plans) engine.runBlock(p);
        long iterations;
        { SpiceClock clock; iterations = sim.newtonIterations(); }
        g_times.switchTo(Phase::Output);
        double total = 0;
        for (double s : g_times.seconds) total += s;
        const double spice = g_times.seconds[int(Phase::Spice)];
        std::printf("timing: %.3f s in all, %.3f s in ngspice, %.3f s reading, translating and writing (", total, spice,
                    total - spice);
        for (int i = 0; i < int(Phase::Count); ++i)
            if (Phase(i) != Phase::Spice)
                std::printf("%s%s %.3f", i ? ", " : "", kPhaseNames[i], g_times.seconds[i]);
        std::printf("), %ld Newton iterations in ngspice\n", iterations);
        std::printf("%s\n", kMarker);
        std::fflush(stdout);
        return 0;
    } catch (const InputError& e) {
        if (e.line > 0) std::fprintf(stderr, "%s:%d: error: %s\n", input.c_str(), e.line, e.what());
        else std::fprintf(stderr, "%s: error: %s\n", input.c_str(), e.what());
        return 2;
    } catch (const RunFailure& e) {
        return reportFailure(e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 3;
    }
}
