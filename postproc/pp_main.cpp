/*
 * Computes one result per point of an input table, with a formula picked by program name from a
 * fixed table. pp_main checks what stands under both file names, opens the files and hands the
 * streams to pp_process. That loop takes one line at a time from next_line, splits it into words,
 * converts them and writes the result before it reads on. next_line leaves the cause of its end in
 * the stream state, which pp_process examines after the loop.
 */
#include "pp_main.h"

#include "gnrl1.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// The word count includes x, so it is one more than the highest index the formula reads: pp_sum4
// reads v[4] and needs 5. A count above 5 would overrun the values array in pp_process.
const pp_program programs[] = {
    {"pp_sum4", 5, 0, [](const double* v) { return ((v[1] + v[2]) + v[3]) + v[4]; }},
    {"pp_ratio21", 3, 1, [](const double* v) { return v[2] / v[1]; }},
    {"pp_ratio12", 3, 2, [](const double* v) { return v[1] / v[2]; }},
    {"pp_sum2", 3, 0, [](const double* v) { return v[1] + v[2]; }},
    {"pp_diff12", 3, 0, [](const double* v) { return v[1] - v[2]; }},
    {"pp_diff21", 3, 0, [](const double* v) { return v[2] - v[1]; }},
    {"pp_prod2", 3, 0, [](const double* v) { return v[1] * v[2]; }},
    {"pp_power2", 2, 0, [](const double* v) { return v[1] * v[1]; }},
};

const char* const input_name = "pp_input.dat";
const char* const output_name = "pp_output.dat";

void halt_unwritable()
{
    halt(std::string("file ") + output_name + " could not be written. Halting...\n");
}

// What stands under the name when it is there and no regular file (a pipe would block
// the open), else empty. An input is opened without waiting to be sure of it.
std::string odd_entry(const char* name, bool input)
{
    struct stat st;
    bool there = false;
    if (input) {
        const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        there = fd >= 0 && ::fstat(fd, &st) == 0;
        if (fd >= 0)
            ::close(fd);
    } else {
        there = ::stat(name, &st) == 0;
    }
    // A missing or unreadable entry counts as ordinary here, so that the caller's own open reports
    // it.
    if (!there || S_ISREG(st.st_mode))
        return std::string();
    if (S_ISFIFO(st.st_mode))
        return "a named pipe";
    // An output device passes, so results can go to one such as /dev/null.
    if (!input || S_ISDIR(st.st_mode))
        return std::string(); // a folder is met by the open's own refusal
    return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device" : "not a regular file";
}

// The next line of in without its line feed, of at most max_line bytes; false at the end.
bool next_line(std::istream& in, std::string& line, bool& too_long)
{
    line.clear();
    too_long = false;
    std::streambuf* buffer = in.rdbuf();
    // any turns true once a byte has been taken. A last line without a line feed is thus still
    // delivered, while a file ending in a line feed yields no extra empty line.
    for (bool any = false;; any = true) {
        int c;
        try {
            c = buffer->sbumpc();
        } catch (...) { // the file buffer's read error (a folder, an I/O error)
            in.setstate(std::ios::badbit);
            return false;
        }
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return any;
        }
        if (c == '\n')
            return true;
        // Tested after the line feed, so a line of exactly max_pp_line bytes is accepted. The rest
        // of a longer line stays unread, so the caller must stop there.
        if (line.size() == max_pp_line) {
            too_long = true;
            return true;
        }
        line.push_back(char(c));
    }
}
} // namespace

const pp_program* find_pp_program(const char* name)
{
    for (const pp_program& p : programs) {
        if (std::strcmp(p.name, name) == 0)
            return &p;
    }
    return nullptr;
}

const pp_program* pp_programs_begin()
{
    return std::begin(programs);
}

const pp_program* pp_programs_end()
{
    return std::end(programs);
}

void pp_process(const pp_program& program, std::istream& in, std::ostream& out)
{
    const std::string name = program.name;
    std::string line;
    std::vector<char> chars;
    std::vector<int> offsets;
    std::vector<char> word;
    bool too_long = false;
    for (long long number = 1; next_line(in, line, too_long); ++number) {
        if (too_long)
            halt(name + ": line " + std::to_string(number) + " of " + input_name + " is longer than " +
                 std::to_string(max_pp_line) + " bytes. Halting...\n");
        // The parsing calls take C strings, which would end at a zero byte and silently drop the
        // rest of the line.
        if (line.find('\0') != std::string::npos)
            halt(name + ": " + input_name + " holds a zero byte. Halting...\n");
        truefalse blank;
        check_blank_line(line.c_str(), blank);
        if (blank)
            continue;
        chars.resize(line.size());
        // Words set apart by at least one byte number at most (n + 1) / 2 in n bytes: the 5 bytes
        // "1 2 3" hold 3 words and get 4 slots.
        offsets.resize(line.size() / 2 + 2);
        word.resize(line.size() + 1);
        int word_count = 0;
        int char_count = 0;
        parse_line_2(line.c_str(), chars.data(), offsets.data(), word_count, char_count);
        if (word_count < program.words)
            halt(name + ": nw_p1 < " + std::to_string(program.words) + "? Halting...\n");
        double values[5] = {};
        for (int i = 0; i < program.words; ++i) {
            int length = 0;
            pick_word_1(chars.data(), offsets.data(), word_count, i, word.data(), length);
            values[i] = chr_to_double(word.data());
        }
        // Tested before the formula runs. For pp_ratio21 the divisor is y1: with y1 = 4 and y2 =
        // 10 the result is 2.5, while y1 = 0 halts.
        if (program.divisor > 0 && std::fabs(values[program.divisor]) < 1e-20)
            halt(name + ": y" + std::to_string(program.divisor) + " is too small. Halting...\n");
        char text[64];
        std::snprintf(text, sizeof text, "%.5e  %.5e\n", values[0], program.formula(values));
        // Flushing per line keeps the earlier results in the file when a later line halts, and
        // lets a failed write show at once.
        out << text << std::flush;
        if (!out)
            halt_unwritable();
    }
    // The loop ends the same way at the end of the file and on a read error; only badbit tells
    // them apart.
    if (in.bad())
        halt(std::string("file ") + input_name + " could not be read. Halting...\n");
}

int pp_main(const pp_program& program)
{
    // Neither is opened when it is a pipe (or the input a device): the open would wait.
    const auto refuse = [](const char* name, const std::string& odd) {
        halt(std::string("file ") + name + " is " + odd + ", not a regular file. Halting...\n");
    };
    // Both checks come before the output is opened, since that open truncates; an odd output halts
    // with nothing changed.
    const std::string odd_output = odd_entry(output_name, false);
    if (!odd_output.empty())
        refuse(output_name, odd_output);
    const std::string odd_input = odd_entry(input_name, true);
    // Both files are opened first, so a missing or refused input still leaves an empty result.
    std::ofstream out(output_name, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!odd_input.empty())
        refuse(input_name, odd_input);
    std::ifstream in(input_name, std::ios::in | std::ios::binary);
    if (!in)
        halt(std::string("file ") + input_name + " is not found. Halting... \n");
    if (!out)
        halt(std::string("file ") + output_name + " cannot be created. Halting...\n");
    pp_process(program, in, out);
    // Closed by hand because the destructor would swallow an error from the final write.
    out.close();
    if (out.fail())
        halt_unwritable();
    return 0;
}
