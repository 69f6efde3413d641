// Element block copying.
#include "gnrl1.h"
#include "gnrl1_util.h"

#include <fstream>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

using gnrl1_util::open_or_halt;
using gnrl1_util::word_at;
using gnrl1_util::word_list;

namespace
{
// Copies named blocks of text, each running from a begin line to an end line, out of an input. The
// extracting functions scan for begin lines, look their names up in a word list held as characters
// and offsets, and let copy_block take the rest of the block. The ordering function goes over its
// input repeatedly and writes a block once the elements it depends on are written. The stream
// position ties the helpers together: each leaves it just past the last line it used. Code after a
// halt call relies on halt not returning.
const int max_block_lines = 10000;

bool begins_with(const std::string& line, const char* keyword)
{
    truefalse found = tf_false;
    find_word_first(line.c_str(), keyword, found);
    return found;
}

// Compares raw characters from the first column, so an indented "#define" does not match. A line
// shorter than start is compared as it is and fails without an error.
bool starts_with(const std::string& line, const char* start)
{
    return line.compare(0, std::char_traits<char>::length(start), start) == 0;
}

// Word k of the line (pick_word_1 halts for a shorter line).
std::string word_of(const std::string& line, int k)
{
    const word_list words(line);
    return word_at(words.chars.data(), words.offs.data(), words.n_words, k);
}

// The element a begin line names, or false for any other line.
bool begin_line(const std::string& line, const char* begin, std::string& name)
{
    // For any other line name keeps its earlier value, so callers use it only after a true result.
    if (!begins_with(line, begin))
        return false;
    // Words count from 0, so the name is the third word: a line of words A B C gives C.
    name = word_of(line, 2);
    return true;
}

// Copies the block's lines after its begin line up to and including the end
// line: "#" lines are dropped (but for the directives when they are kept) and
// blank lines too.
void copy_block(const char* routine, std::istream& in, std::ostream& out, const char* end, bool directives)
{
    std::string line;
    // Dropped lines count towards the limit too. The end line may be at most the 10000th line
    // after the begin line; message (1) means the input ran out first, message (2) that the limit
    // did.
    for (int read = 0; read < max_block_lines; ++read) {
        if (!std::getline(in, line))
            halt(std::string(routine) + ": " + end + " not found (1). Halting...\n");
        if (!line.empty() && line[0] == '#') {
            if (!(directives
                    && (starts_with(line, "#ifndef") || starts_with(line, "#define") || starts_with(line, "#endif"))))
                continue;
        }
        truefalse blank = tf_false;
        check_blank_line(line.c_str(), blank);
        if (blank)
            continue;
        // Written before the end test, so that the end line itself reaches the output.
        out << line << '\n';
        if (begins_with(line, end))
            return;
    }
    halt(std::string(routine) + ": " + end + " not found (2). Halting...\n");
}

// Positions count from 0, which leaves -1 free to mean that the name is not listed.
int list_index(const char* chr_list, const int* offs_list, int n_list, const std::string& name)
{
    truefalse found = tf_false;
    int index = -1;
    find_word_1(chr_list, offs_list, n_list, name.c_str(), found, index);
    return found ? index : -1;
}

// Copies the blocks of the listed elements from position first on; returns
// which of them were met.
std::vector<bool> copy_listed(const char* routine, std::istream& in, std::ostream& out, const char* begin,
    const char* end, const char* chr_list, const int* offs_list, int n_list, int first, bool directives)
{
    // A negative n_list must not reach the cast, where it would become a huge size.
    std::vector<bool> found(static_cast<size_t>(n_list > 0 ? n_list : 0), false);
    std::string line;
    std::string name;
    while (std::getline(in, line)) {
        if (!begin_line(line, begin, name))
            continue;
        const int index = list_index(chr_list, offs_list, n_list, name);
        // Only the begin line is passed over here; the lines of the unwanted block are then
        // scanned like any others. With first = 3, a name at position 2 is ignored and one at
        // position 3 is copied.
        if (index < 0 || index < first)
            continue;
        out << line << '\n';
        // The flag only records that the name was met: a second block of the same name is copied
        // as well.
        found[static_cast<size_t>(index)] = true;
        // Consumes the input through the end line, so the outer loop resumes after the block and
        // begin lines inside it are not looked up.
        copy_block(routine, in, out, end, directives);
    }
    return found;
}

// The closing empty line is written even when n is 0.
void write_extended(const char* chr, const int* offs, int n, const char* extn, std::ostream& out)
{
    for (int k = 0; k < n; ++k)
        out << word_at(chr, offs, n, k) << extn << '\n';
    out << '\n';
}
} // namespace

// Blocks come out in the order of file_in, not of the list, and keep their "#ifndef", "#define"
// and "#endif" lines. Names are checked only after the output is closed, so a missing element
// halts with the other blocks already written.
void extract_elements_1(const char* file_in, const char* file_out, const char* begin, const char* end,
    const char* chr_list, const int* offs_list, int n_list)
{
    std::ifstream in = open_or_halt("extract_elements_1", file_in);
    std::fstream out = gnrl1_util::open_output("extract_elements_1", file_out, no_new);
    const std::vector<bool> found
        = copy_listed("extract_elements_1", in, out, begin, end, chr_list, offs_list, n_list, 0, true);
    gnrl1_util::close_output("extract_elements_1", file_out, out);
    for (int i = 0; i < n_list; ++i) {
        if (!found[static_cast<size_t>(i)]) {
            halt("extract_elements_1: element no. " + std::to_string(i) + " in the input list was not found.\n"
                + "  element name: " + word_at(chr_list, offs_list, n_list, i) + "\n  file_in: " + file_in
                + "\nextract_elements_1: Halting...\n");
        }
    }
}

// Treats the first n_done names as dealt with: for n_list = 5 and n_done = 3 only positions 3 and
// 4 are copied and checked. Directive lines are dropped here, unlike in extract_elements_1.
void extract_elements_2(const char* file_in, const char* file_out, const char* begin, const char* end,
    const char* chr_list, const int* offs_list, int n_list, int n_done)
{
    // Nothing is left to do, so neither file is opened.
    if (n_done == n_list)
        return;
    std::ifstream in = open_or_halt("extract_elements_2", file_in);
    std::fstream out = gnrl1_util::open_output("extract_elements_2", file_out, no_old);
    const std::vector<bool> found
        = copy_listed("extract_elements_2", in, out, begin, end, chr_list, offs_list, n_list, n_done, false);
    gnrl1_util::close_output("extract_elements_2", file_out, out);
    // A negative n_done would index before the start of found, so the check starts at 0;
    // copy_listed then lets every listed name through as well.
    for (int i = n_done < 0 ? 0 : n_done; i < n_list; ++i) {
        if (!found[static_cast<size_t>(i)]) {
            halt("extract_elements_2: element no. " + std::to_string(i)
                + " in the input list was not found. Halting...\n file_in=" + file_in + "\nelement name: "
                + word_at(chr_list, offs_list, n_list, i) + "\n");
        }
    }
}

// Searches from the current position of in, not from its start, which lets order_elements_1 choose
// the block by seeking first. On return in stands just past the end line.
void extract_elements_3(std::istream& in, std::ostream& out, const char* begin, const char* end, const char* name)
{
    std::string line;
    std::string met;
    for (;;) {
        if (!std::getline(in, line)) {
            halt(std::string("extract_elements_3: end_of_file reached, but ") + name
                + " was not found. Halting...\n");
        }
        if (begin_line(line, begin, met) && met == name)
            break;
    }
    out << line << '\n';
    copy_block("extract_elements_3", in, out, end, false);
}

// Writes each block after those it depends on, going over the file at most n_list times. If A
// needs B, B needs C and the file holds A, B, C, the first pass writes C, the second B and the
// third A. Blocks that depend on each other in a circle are never written, which the final check
// turns into a halt.
void order_elements_1(const char* file_in, const char* file_out, const char* begin, const char* end,
    const char* dependency, const char* chr_list, const int* offs_list, int n_list)
{
    std::ifstream in = open_or_halt("order_elements_1", file_in);
    std::fstream out = gnrl1_util::open_output("order_elements_1", file_out, no_new);
    const std::string who = "order_elements_1: ";
    // The halt keeps -1 from being cast to an index; it also means that a dependency outside the
    // list stops the run.
    auto listed = [&](const std::string& name) {
        const int index = list_index(chr_list, offs_list, n_list, name);
        if (index < 0)
            halt(who + name + " not found. Halting...\n");
        return static_cast<size_t>(index);
    };
    std::vector<bool> written(static_cast<size_t>(n_list > 0 ? n_list : 0), false);
    auto all_written = [&] {
        for (bool w : written) {
            if (!w)
                return false;
        }
        return true;
    };
    std::string line;
    std::string name;
    for (int pass = 0; pass < n_list && !all_written(); ++pass) {
        for (int block = 0; block < n_list; ++block) {
            // Taken before the begin line is read, because a block is scanned once for its
            // dependencies and read again from here to be copied.
            const std::istream::pos_type start = in.tellg();
            // The n_list blocks must follow one another directly: even a blank line between an end
            // line and the next begin line halts.
            if (!std::getline(in, line) || !begin_line(line, begin, name))
                halt(who + begin + " not found. Halting...\n");
            const size_t index = listed(name);
            if (written[index]) {
                read_until_word(in, end);
                continue;
            }
            for (int read = 0;; ++read) {
                if (read == max_block_lines || !std::getline(in, line))
                    halt(who + end + " not found. Halting...\n");
                if (begins_with(line, dependency)) {
                    // The name is the second word of the dependency line. Nothing of the block has
                    // been written yet, so it can be left for a later pass by skipping to its end
                    // line.
                    if (!written[listed(word_of(line, 1))]) {
                        read_until_word(in, end);
                        break;
                    }
                } else if (begins_with(line, end)) {
                    // The block just read, not an earlier begin line of the name
                    // inside another block.
                    in.seekg(start);
                    extract_elements_3(in, out, begin, end, name.c_str());
                    written[index] = true;
                    break;
                }
            }
        }
        // Rewinds for the next pass. The state is cleared first because seekg does nothing on a
        // failed stream.
        in.clear();
        in.seekg(0);
    }
    gnrl1_util::close_output("order_elements_1", file_out, out);
    if (!all_written())
        halt("order_elements_1: All elements have not been written. Halting...\n");
}

// Leaves the stream just past the line found. There is no line limit as in copy_block; only the
// end of the input stops the search.
void read_until_word(std::istream& in, const char* keyword)
{
    std::string line;
    while (std::getline(in, line)) {
        if (begins_with(line, keyword))
            return;
    }
    halt(std::string("read_until_word: end_of_file reached,\nbut ") + keyword + " was not found. Halting...\n");
}

void add_extn_1(const char* chr, const int* offs, int n, const char* extn, std::ostream& out)
{
    write_extended(chr, offs, n, extn, out);
}

void add_extn_2(const char* chr, const int* offs, int n, const char* extn, const char* file_name, newold mode)
{
    std::fstream out = gnrl1_util::open_output("add_extn_2", file_name, mode);
    write_extended(chr, offs, n, extn, out);
    gnrl1_util::close_output("add_extn_2", file_name, out);
}

void write_dummy_file_1(const char* file_name)
{
    gnrl1_util::write_lines("write_dummy_file_1", file_name, {"#"});
}
