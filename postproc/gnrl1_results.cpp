// Result-file readers.
#include "gnrl1.h"
#include "gnrl1_util.h"

#include <fstream>
#include <iostream>
#include <string>

using gnrl1_util::num;
using gnrl1_util::open_or_halt;
using gnrl1_util::word_at;
using gnrl1_util::word_list;

namespace
{
// The logical lines of a stream, one after the other.
struct logical_lines
{
    // Held by reference, so the stream must outlive this object.
    std::istream& in;
    // chars, offs and the two counts describe the current line only; next hands them to the reader
    // again for the following line, so a word needed later has to be copied first.
    std::vector<char> chars;
    std::vector<int> offs;
    int n_words = 0;
    int n_chars = 0;

    explicit logical_lines(std::istream& stream) : in(stream) {}

    // Returns false once the reader reports the end of the stream. The reader can be swapped: the
    // two-column routines pass next_line_1, the others use the default.
    bool next(void (*reader)(std::istream&, truefalse&, std::vector<char>&, std::vector<int>&, int&, int&) = next_line)
    {
        truefalse eof = tf_false;
        reader(in, eof, chars, offs, n_words, n_chars);
        return !eof;
    }

    std::string word(int k) const { return word_at(chars.data(), offs.data(), n_words, k); }
    // Converts word k without building a new string for each call, as it reuses held; that is why
    // it is not const.
    double number(int k)
    {
        // The raw offsets are read just below without a check of their own, so a bad index must be
        // stopped here.
        if (k < 0 || k >= n_words)
            word(k); // halts
        // Word k runs from offs[k] up to offs[k + 1]: with offs = 0, 3, 8, word 1 is the 5
        // characters from position 3. The offsets therefore have one entry more than there are
        // words.
        held.assign(chars.data() + offs[static_cast<size_t>(k)],
            static_cast<size_t>(offs[static_cast<size_t>(k) + 1] - offs[static_cast<size_t>(k)]));
        return chr_to_double(held.c_str());
    }
    std::string held; // the word being read, kept to spare an allocation a line
    bool first_is(const char* keyword) const
    {
        // The test for words comes first, so a line without words does not match, whatever the
        // buffers hold.
        return n_words > 0 && gnrl1_util::word_equals(chars.data(), offs.data(), 0, keyword, std::string(keyword).size());
    }
};

// Lines counted up to the first time at t_end or later; the columns of the last.
void count_trns(const char* name, const char* file_name, int& count, int& n_cols, double t_start, double t_end)
{
    std::ifstream in = open_or_halt(name, file_name);
    logical_lines lines(in);
    count = 0;
    n_cols = 0;
    while (lines.next()) {
        // Set before the loop can break, so the line that ends the search also gives the column
        // count.
        n_cols = lines.n_words;
        const double t = lines.number(0);
        if (t >= t_start && t <= t_end)
            ++count;
        // Stopping here takes the times in column 0 to be rising; lines after the first one at or
        // beyond t_end are not read.
        if (t >= t_end)
            break;
    }
    // The result is two above the number of lines in the window: 5 matching lines give 7, and an
    // empty file gives 2.
    count += 2;
}

[[noreturn]] void halt_2col(const char* name, const std::string& what, const char* file_name)
{
    halt(std::string(name) + ":\n  " + what + "\n  Check file: " + file_name + "\n  Halting...\n");
}

// Opens in binary mode, so line ends are not translated on platforms that would do so. The stream
// is moved out to the caller, who owns it.
std::ifstream open_2col(const char* name, const char* file_name)
{
    std::ifstream in(file_name, std::ios::binary);
    if (!in)
        halt(std::string(name) + ":\n  file " + file_name + " does not exist.\n  Halting...\n");
    return in;
}
} // namespace

void file_count_lines(const char* file_name, int& count)
{
    std::ifstream in = open_or_halt("file_count_lines", file_name);
    count = 0;
    char buffer[1 << 16];
    // Starting with a newline makes an empty file count as 0 lines, as the last statement then
    // adds nothing.
    char last = '\n';
    // The final read usually comes up short and sets the fail state, so gcount is what keeps that
    // last partial block from being lost.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const std::streamsize got = in.gcount();
        for (std::streamsize i = 0; i < got; ++i)
            count += buffer[i] == '\n';
        last = buffer[got - 1];
    }
    // Adds the last line if it has no newline: the text "a\nb" holds one newline and counts as 2
    // lines.
    count += last != '\n';
}

// Counts what next_line delivers, not newline characters, so the result can differ from that of
// file_count_lines.
void file_count_lines_1(const char* file_name, int& count)
{
    std::ifstream in = open_or_halt("file_count_lines_1", file_name);
    logical_lines lines(in);
    count = 0;
    while (lines.next())
        ++count;
}

void file_count_non_blank_lines(const char* file_name, int& count)
{
    std::ifstream in = open_or_halt("file_count_non_blank_lines", file_name);
    count = 0;
    std::string line;
    while (std::getline(in, line)) {
        truefalse blank = tf_false;
        check_blank_line(line.c_str(), blank);
        count += !blank;
    }
}

void file_count_lines_trns(const char* file_name, int& count, double t_start, double t_end)
{
    int n_cols = 0;
    count_trns("file_count_lines_trns", file_name, count, n_cols, t_start, t_end);
}

void file_count_lines_trns_1(const char* file_name, int& count, int& n_cols, double t_start, double t_end)
{
    count_trns("file_count_lines_trns_1", file_name, count, n_cols, t_start, t_end);
}

// The column count is that of the last line read; lines of different lengths are not reported. An
// empty file gives 0 for both.
void file_count_rows_cols(const char* file_name, int& rows, int& cols)
{
    std::ifstream in = open_or_halt("file_count_rows_cols", file_name);
    logical_lines lines(in);
    rows = 0;
    cols = 0;
    while (lines.next()) {
        ++rows;
        cols = lines.n_words;
    }
}

void check_trns_1(double t_start, double t_end, const double* t, int n)
{
    // At least 10 samples are required, which also makes t[n - 1] below a valid element.
    if (n <= 9)
        halt("check_trns_1: n is too small. Halting...\n");
    // The samples may miss each end of the window by a tenth of its length. For a window from 0 to
    // 10, t[0] may be up to 1 and t[n-1] must be at least 9.
    const double d = (t_end - t_start) / 10;
    if (t[0] > t_start + d)
        halt("check_trns_1: t[0] is too far from t_start.\nt[0] = " + num(t[0]) + ", t_start = " + num(t_start) + "\n");
    if (t[n - 1] < t_end - d) {
        halt("check_trns_1: t[n-1] is too far from t_end.\nt[n-1] = " + num(t[n - 1]) + ", t_end = " + num(t_end)
            + "\n");
    }
}

// Reads the whole file and then keeps column k for the window from t_start to t_end, with time
// taken from column 0. The output has a point at exactly each end of the window, interpolated if
// no sample lies there, and the samples in between unchanged. The times are expected to rise.
void file_trns_get_col(const char* file_name, double t_start, double t_end, std::vector<double>& t, int k,
    std::vector<double>& y, int& n)
{
    std::ifstream in = open_or_halt("file_trns_get_col", file_name);
    // This extra pass over the file serves only to size the two vectors; their final length comes
    // from the lines really read.
    int samples = 0;
    file_count_non_blank_lines(file_name, samples);
    std::vector<double> ts;
    std::vector<double> vs;
    ts.reserve(static_cast<size_t>(samples));
    vs.reserve(static_cast<size_t>(samples));
    {
        logical_lines lines(in);
        while (lines.next()) {
            if (k >= lines.n_words) {
                halt("file_trns_get_col: \nfile " + std::string(file_name) + " has < " + std::to_string(k + 1)
                    + " columns. Halting...\n");
            }
            ts.push_back(lines.number(0));
            vs.push_back(lines.number(k));
        }
    }
    const size_t count = ts.size();
    // Two samples are needed to draw a line through. Writing the test as !(t_end > t_start) also
    // turns away NaN, and the last two conditions demand that window and samples touch.
    if (count < 2 || !(t_end > t_start) || t_start > ts[count - 1] || t_end < ts[0]) {
        halt("file_trns_get_col: no window from t_start = " + num(t_start) + " to t_end = " + num(t_end)
            + " in the samples of file " + file_name + ". Halting...\n");
    }
    t.clear();
    y.clear();
    // The value at x on the line through samples i and i + 1.
    const auto line_at = [&](size_t i, double x) {
        double v = 0;
        interp_linear_1(ts[i], vs[i], ts[i + 1], vs[i + 1], x, v);
        return v;
    };
    const auto write = [&](double x, double v) {
        t.push_back(x);
        y.push_back(v);
    };
    // The window opens before the first sample, so the line through samples 0 and 1 is extended
    // backwards. With samples (1, 10) and (2, 20), t_start 0.5 gives 5. As t is then no longer
    // empty, the loop goes on to handle sample 0 as well.
    if (t_start < ts[0])
        write(t_start, line_at(0, t_start));
    bool ended = false;
    for (size_t i = 0; i < count && !ended; ++i) {
        // While t is empty the loop is still looking for the start. With times 0, 1, 2 and t_start
        // 0.5, i = 0 writes the point at 0.5, and samples are copied from i = 1. If the next
        // sample lies exactly on t_start, the strict > waits for it, so the start is not written
        // twice.
        if (t.empty()) {
            if (ts[i] < t_start && i + 1 < count && ts[i + 1] > t_start)
                write(t_start, line_at(i, t_start));
            else if (ts[i] == t_start)
                write(t_start, vs[i]);
            continue;
        }
        if (ts[i] < t_end) {
            write(ts[i], vs[i]);
        } else if (ts[i] == t_end) {
            write(t_end, vs[i]);
            ended = true;
        } else {
            // The sample beyond t_end is not kept; it only helps to interpolate the closing point.
            // This also covers a window that lies between two neighbouring samples. The test on i
            // keeps the unsigned index from wrapping below 0.
            write(t_end, line_at(i > 0 ? i - 1 : 0, t_end));
            ended = true;
        }
    }
    // The samples ran out before t_end, so the line through the last two is extended to reach it.
    if (!ended)
        write(t_end, line_at(count - 2, t_end));
    n = static_cast<int>(t.size());
}

void file_ac_get_col(const char* file_name, int k, double& value)
{
    std::ifstream in = open_or_halt("file_ac_get_col", file_name);
    logical_lines lines(in);
    // One logical line is read and the rest of the file is ignored.
    lines.next();
    if (k >= lines.n_words) {
        halt("file_ac_get_col: \nfile " + std::string(file_name) + " has < " + std::to_string(k + 1)
            + " columns. Halting...\n");
    }
    value = lines.number(k);
}

void file_count_keyword_1(const char* file_name, const char* keyword, int& count)
{
    std::ifstream in = open_or_halt("file_count_keyword_1", file_name);
    const std::string key(keyword);
    count = 0;
    std::string line;
    while (std::getline(in, line)) {
        // Lines starting with '#' or '+' are passed over, and an empty keyword counts nothing,
        // which also makes key[0] below a real character.
        if (key.empty() || line.empty() || line[0] == '#' || line[0] == '+')
            continue;
        if (gnrl1_util::is_separator(key[0]))
            continue;
        // The search jumps to the next place where the first character fits and compares there,
        // stopping when too few characters are left. It moves on by one, so overlapping matches
        // count: "aa" occurs 3 times in "aaaa". Matches inside longer words count as well.
        for (size_t i = line.find(key[0]); i != std::string::npos && i + key.size() <= line.size();
             i = line.find(key[0], i + 1)) {
            count += line.compare(i, key.size(), key) == 0;
        }
    }
}

// A checking pass that stores no values: it counts the lines and halts on one with fewer than two
// words.
void read_data_2col_1(const char* file_name, int& count, int max_lines)
{
    std::ifstream in = open_2col("read_data_2col_1", file_name);
    logical_lines lines(in);
    count = 0;
    while (lines.next(next_line_1)) {
        // The count is raised before the test, so reaching max_lines already halts: with a limit
        // of 100, a file of 99 lines passes.
        if (++count >= max_lines)
            halt_2col("read_data_2col_1", "number of lines = " + std::to_string(max_lines) + " ?", file_name);
        if (lines.n_words < 2)
            halt_2col("read_data_2col_1", "number of words is " + std::to_string(lines.n_words), file_name);
    }
}

void read_data_2col_2(const char* file_name, int& count, int max_lines, std::vector<double>& x,
    std::vector<double>& y)
{
    std::ifstream in = open_2col("read_data_2col_2", file_name);
    logical_lines lines(in);
    x.clear();
    y.clear();
    count = 0;
    // The count is tested first, so no line beyond max_lines is taken from the stream. Unlike
    // read_data_2col_1, reaching the limit ends the reading without a halt.
    while (count < max_lines && lines.next(next_line_1)) {
        x.push_back(lines.number(0));
        y.push_back(lines.number(1));
        ++count;
    }
}

void count_words_2(const char* file_name, const char* item, const char* begin, const char* end, int& count)
{
    std::ifstream in = open_or_halt("count_words_2", file_name);
    logical_lines lines(in);
    count = 0;
    // Looks for the first line whose first word is begin. Counting starts on the line after it, so
    // items on the begin line itself do not add to the count.
    do {
        if (!lines.next())
            halt("count_words_2: file end reached.\n   but " + std::string(begin) + " was not found.\n   Halting...\n");
    } while (!lines.first_is(begin));
    for (;;) {
        lines.next();
        truefalse found = tf_false;
        // The end word is tested before counting, so items on that line are left out. It must be
        // the first word of its line.
        check_word_1(lines.chars.data(), lines.offs.data(), lines.n_words, 0, end, found);
        if (found)
            return;
        int pairs = 0;
        count_words_1(lines.chars.data(), lines.offs.data(), lines.n_words, item, found, pairs);
        count += pairs;
    }
}

// Takes file names from the first word of each line in the list, and prints those files in which a
// line starting with the keyword is directly followed by a line whose first word is "+".
void find_keyword_plus(const char* list_name, const char* keyword)
{
    std::ifstream list = open_or_halt("find_keyword_plus", list_name);
    std::string entry;
    std::string name;
    while (std::getline(list, entry)) {
        if (!gnrl1_util::first_word(entry, name))
            continue;
        std::ifstream in = open_or_halt("find_keyword_plus", name.c_str());
        std::string line;
        // Raw lines are read here instead of logical_lines, so a "+" line is seen as a line of its
        // own.
        while (std::getline(in, line)) {
            const word_list words(line);
            if (words.n_words == 0 || !gnrl1_util::word_equals(words.chars.data(), words.offs.data(), 0, keyword,
                                          std::string(keyword).size()))
                continue;
            if (!std::getline(in, line))
                break;
            const word_list next(line);
            if (next.n_words > 0 && gnrl1_util::word_equals(next.chars.data(), next.offs.data(), 0, "+", 1)) {
                std::cout << name << "\n" << std::flush;
                // One hit settles the file, so a name is printed at most once for its entry in the
                // list.
                break;
            }
        }
    }
}
