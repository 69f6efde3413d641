// The post-processor programs' reader of point files: every program reads the
// input to its end or halts, and writes at most one result line per input line.
#include "gnrl1.h"
#include "pp_main.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
struct Halted
{
};

void throwHalt(const std::string&)
{
    throw Halted{};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_halt_handler(throwHalt);
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    lines += !text.empty() && text.back() != '\n';
    for (const pp_program* p = pp_programs_begin(); p != pp_programs_end(); ++p) {
        std::istringstream in(text);
        std::ostringstream out;
        try {
            pp_process(*p, in, out);
        } catch (const Halted&) {
        }
        size_t written = 0;
        for (char c : out.str())
            written += c == '\n';
        if (written > lines)
            std::abort();
    }
    return 0;
}
