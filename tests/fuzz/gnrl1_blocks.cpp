// The post-processor library's element block copiers: any file gets a result or
// a halt (thrown here), and no output holds more lines than the input.
#include "Gnrl1Fuzz.h"
#include "gnrl1.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
using Gnrl1Fuzz::check;
using Gnrl1Fuzz::Halted;

// The size bound leaves room for one extra character per line, such as a newline put after an
// unterminated last line: three lines of 12 characters in all may come out as at most 15.
void check_output(const std::string& result, const std::string& text)
{
    const size_t lines = Gnrl1Fuzz::linesOf(text);
    check(Gnrl1Fuzz::linesOf(result) <= lines && result.size() <= text.size() + lines);
}
} // namespace

// The first byte picks the routine and the rest is its input. Cases 0, 1 and 3 go from file to
// file, case 2 from stream to stream, and the default only reads the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_halt_handler(Gnrl1Fuzz::throwHalt);
    if (size < 1)
        return 0;
    const int pick = data[0] % 5;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string in = Gnrl1Fuzz::writeRunFile("blocks.in", text);
    // Made empty before the call, so that the open check below also holds when the picked routine
    // writes no file.
    const std::string out = Gnrl1Fuzz::writeRunFile("blocks.out", std::string());
    const char list[] = {'A', 'B', 'C'};
    // Three words need four offsets: word k runs from offs[k] up to offs[k + 1].
    const int offs[] = {0, 1, 2, 3};
    std::istringstream stream(text);
    std::ostringstream copied;
    try {
        switch (pick) {
        case 0: extract_elements_1(in.c_str(), out.c_str(), "begin", "end", list, offs, 3); break;
        case 1: extract_elements_2(in.c_str(), out.c_str(), "begin", "end", list, offs, 3, 1); break;
        case 2: extract_elements_3(stream, copied, "begin", "end", "B"); break;
        case 3: order_elements_1(in.c_str(), out.c_str(), "begin", "end", "dep", list, offs, 3); break;
        default: read_until_word(stream, "end");
        }
    } catch (const Halted&) {
    }
    // Both outputs are checked whichever routine ran, and after a halt too, so a partly written
    // result must keep the bound as well.
    check_output(copied.str(), text);
    std::ifstream written(out, std::ios::binary);
    check(static_cast<bool>(written));
    check_output(std::string((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>()), text);
    return 0;
}
