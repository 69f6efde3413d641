// The post-processor library's name-list readers: any file gets a result or a
// halt (thrown here), no list holds more names than the file has lines, and an
// output file has no more lines than the input.
#include "Gnrl1Fuzz.h"
#include "gnrl1.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Gnrl1Fuzz::check;
using Gnrl1Fuzz::guarded;
using Gnrl1Fuzz::Halted;

} // namespace

// The first byte picks one of eight routines. Cases 0 to 4 fill lists in memory and get only the
// input's name; cases 5 to 7 write the output file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_halt_handler(Gnrl1Fuzz::throwHalt);
    if (size < 1)
        return 0;
    const int pick = data[0] % 8;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string in = Gnrl1Fuzz::writeRunFile("names.in", text);
    const std::string out = Gnrl1Fuzz::runFile("names.out");
    // Removes the output of an earlier input, which would otherwise be measured against this
    // input's text.
    unlink(out.c_str());
    const size_t lines = Gnrl1Fuzz::linesOf(text);
    std::vector<char> chars;
    std::vector<int> offs;
    int n_words = 0;
    int n_chars = 0;
    try {
        switch (pick) {
        case 0: make_chrarray_1(in.c_str(), "xres", "name", chars, offs, n_words, n_chars); break;
        case 1: make_chrarray_2(in.c_str(), "xres", "name", ".begin", ".end", chars, offs, n_words, n_chars); break;
        case 2: make_chrarray_3(in.c_str(), "x", chars, offs, n_words, n_chars); break;
        case 3: make_chrarray_4(in.c_str(), "subckt", chars, offs, n_words, n_chars); break;
        case 4: {
            // Words are packed without terminators: offsets 0, 3 and 4 cut these four characters
            // into "amp" and "x".
            const char given[] = {'a', 'm', 'p', 'x'};
            const int given_offs[] = {0, 3, 4};
            int positions[2] = {0, 0};
            make_chrarray_5(in.c_str(), "subckt", given, given_offs, 2, positions);
            // Reached only when the call returns; a halt skips it.
            check(positions[0] >= 0 && positions[1] >= 0);
            break;
        }
        case 5: find_unique_strings_1(in.c_str(), out.c_str()); break;
        case 6: order_strings_1(in.c_str(), out.c_str()); break;
        default: order_strings_2(in.c_str(), out.c_str(), ".c");
        }
    } catch (const Halted&) {
    }
    // Runs after a halt too, so the counts a routine leaves behind must keep the bounds. In the
    // cases that do not fill the list both are still 0.
    check(static_cast<size_t>(n_words) <= lines && n_chars <= static_cast<int>(text.size()));
    std::ifstream written(out, std::ios::binary);
    // A missing file is accepted, since it was removed above and a halt may come before the
    // routine creates it.
    if (written) {
        const std::string result((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        // One character per line is allowed on top of the input's size, for instance for a newline
        // missing at the end.
        check(Gnrl1Fuzz::linesOf(result) <= lines && result.size() <= text.size() + lines);
    }
    return 0;
}
