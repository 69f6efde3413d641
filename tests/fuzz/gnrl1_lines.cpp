// The post-processor library's logical-line readers: any input is read to its
// end or halts (thrown here), no reader delivers more words than the input
// holds, and write_line_1 prints no more lines than the file has.
#include "Gnrl1Fuzz.h"
#include "gnrl1.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Gnrl1Fuzz::check;
using Gnrl1Fuzz::guarded;
using Gnrl1Fuzz::Halted;

size_t count(const std::string& text, char c)
{
    size_t n = 0;
    for (char x : text)
        n += x == c;
    return n;
}

// Counts words one physical line at a time with parse_line_2, which gives the readers' total an
// upper bound that does not depend on how they join lines.
size_t words_of(const std::string& text)
{
    size_t words = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Cut at the first NUL, since the parser gets a C string; the arrays below are sized from
        // this shorter text.
        const std::string l(line.c_str());
        std::vector<char> chars(l.size() + 1);
        // Words need a separator between them, so L characters hold at most (L + 1) / 2 words,
        // plus one closing offset: "a b c" has 5 characters, 3 words and 4 offsets.
        std::vector<int> offs((l.size() + 1) / 2 + 1);
        int n = 0;
        int n_chars = 0;
        parse_line_2(l.c_str(), chars.data(), offs.data(), n, n_chars);
        words += static_cast<size_t>(n);
    }
    return words;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_halt_handler(Gnrl1Fuzz::throwHalt);
    if (size < 1)
        return 0;
    const unsigned char pick = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t lines = count(text, '\n') + 1;

    if (pick % 5 == 4) {
        const std::string name = Gnrl1Fuzz::writeRunFile("lines.in", text);
        std::ostringstream printed;
        // The swap must be undone before printed is destroyed, so the halt is caught between the
        // two rdbuf calls.
        std::streambuf* old = std::cout.rdbuf(printed.rdbuf());
        try {
            // The number passed runs from 0 (pick 4) to 50 (pick 254).
            write_line_1(name.c_str(), pick / 5);
        } catch (const Halted&) {
        }
        std::cout.rdbuf(old);
        check(count(printed.str(), '\n') <= lines);
        return 0;
    }

    using reader = void (*)(std::istream&, truefalse&, std::vector<char>&, std::vector<int>&, int&, int&);
    // The index is 0 to 3 here, because remainder 4 has returned above.
    const reader readers[] = {next_line, next_line_1, next_line_2, next_line_3};
    std::istringstream in(text);
    std::vector<char> chars;
    std::vector<int> offs;
    int n_words = 0;
    int n_chars = 0;
    truefalse eof = tf_false;
    size_t delivered = 0;
    try {
        // At most lines + 2 calls, so a reader that never reports the end cannot loop for ever.
        for (size_t call = 0; call <= lines + 1; ++call) {
            readers[pick % 5](in, eof, chars, offs, n_words, n_chars);
            // The offset after the last word is the number of characters in use.
            check(n_chars == offs[static_cast<size_t>(n_words)] && n_chars <= static_cast<int>(chars.size()));
            if (eof)
                break;
            check(n_words > 0);
            delivered += static_cast<size_t>(n_words);
        }
    } catch (const Halted&) {
    }
    // After a halt this covers the calls that had completed.
    check(delivered <= words_of(text));
    return 0;
}
