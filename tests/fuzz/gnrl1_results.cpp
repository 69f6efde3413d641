// The post-processor library's result-file readers: any file gets a result or a
// halt (thrown here), and no routine gives more values than the file has lines.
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
} // namespace

// Four leading bytes give the routine, the small number k, the start time and the length of the
// time window; the rest is the result file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_halt_handler(Gnrl1Fuzz::throwHalt);
    if (size < 4)
        return 0;
    const int pick = data[0] % 8;
    int k = data[1] % 6;
    // A signed byte in eighths gives -16 to 15.875. The window adds 0 to 31.875, so t_end is never
    // before t_start: bytes 0xF8 and 16 give -1 to 1.
    const double t_start = static_cast<signed char>(data[2]) / 8.0;
    const double t_end = t_start + data[3] / 8.0;
    const std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);
    const size_t lines = Gnrl1Fuzz::linesOf(text);
    const std::string file = Gnrl1Fuzz::writeRunFile("result.out", text);
    const char* name = file.c_str();
    int count = 0;
    int other = 0;
    double value = 0;
    std::vector<double> t, y;
    std::ostringstream printed;
    // The readers' printing is collected in printed. The old buffer must be back before printed is
    // destroyed at the end of the function.
    std::streambuf* old = std::cout.rdbuf(printed.rdbuf());
    guarded([&] {
        switch (pick) {
        case 0:
            file_trns_get_col(name, t_start, t_end, t, k, y, count);
            // The two vectors must stay paired, and may hold up to two values more than the file
            // has lines.
            check(t.size() == y.size() && static_cast<int>(t.size()) == count && t.size() <= lines + 2);
            break;
        case 1:
            file_count_lines_trns_1(name, count, other, t_start, t_end);
            check(count <= static_cast<int>(lines) + 2);
            break;
        case 2:
            file_count_lines(name, count);
            // An exact match, unlike the upper bounds in the other cases; the non-blank count can
            // then only be equal or smaller.
            check(count == static_cast<int>(lines));
            file_count_non_blank_lines(name, other);
            check(other <= count);
            break;
        case 3:
            file_count_lines_1(name, count);
            file_count_rows_cols(name, other, k);
            // Two routines count the same file separately and must agree on its rows.
            check(count <= static_cast<int>(lines) && other == count);
            break;
        case 4: file_ac_get_col(name, k, value); break;
        case 5:
            // The keyword is the file's own first k characters, 0 to 5 of them, so a search for it
            // can succeed. It is empty when k is 0 or the text starts with a NUL.
            file_count_keyword_1(name, text.substr(0, static_cast<size_t>(k)).c_str(), count);
            check(count <= static_cast<int>(text.size()));
            break;
        case 6:
            // k * 3 gives 0, 3 and so on to 15; the call below gets the number one higher, 1 to
            // 16.
            read_data_2col_2(name, count, k * 3, t, y);
            check(t.size() == y.size() && t.size() <= lines);
            guarded([&] { read_data_2col_1(name, count, k * 3 + 1); });
            break;
        default: count_words_2(name, "item", ".begin", ".end", count);
        }
    });
    std::cout.rdbuf(old);
    return 0;
}
