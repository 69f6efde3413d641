// Number words.
#include "gnrl1.h"
#include "gnrl1_util.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <string>

using gnrl1_util::word_at;
using gnrl1_util::word_list;

namespace
{
// Marked noreturn, so callers carry on as if the bad word were gone; this holds as long as halt
// itself does not come back.
[[noreturn]] void bad_integer(const char* word)
{
    halt("check integer string: <" + std::string(word) + ">\n  (brackets are not part of the string)\n  Halting...\n");
}

// Halts, under the routine's name, for a blank or a tab in the word.
void check_no_blank(const char* name, const char* word)
{
    for (const char* c = word; *c; ++c) {
        if (*c == ' ')
            halt(std::string(name) + ": space not allowed in input string. Halting...\n");
        if (*c == '\t')
            halt(std::string(name) + ": tab not allowed in input string. Halting...\n");
    }
}

// The next line of the stream; halts with the message at its end.
std::string next_line(std::istream& in, const char* end_message)
{
    // An empty line comes back as an empty string and does not count as the end. A last line
    // without a newline is still delivered, since getline fails only when it could read nothing.
    std::string line;
    if (!std::getline(in, line))
        halt(end_message);
    return line;
}

std::string line_word(const std::string& line, int index)
{
    // The split words must stay in a named variable, because word_at reads through pointers into
    // its buffers. The index counts from 0.
    const word_list words(line);
    return word_at(words.chars.data(), words.offs.data(), words.n_words, index);
}

std::string first_blank_word(const std::string& line)
{
    std::string word;
    int length = 0;
    get_word_first(line.c_str(), word, length);
    return word;
}
} // namespace

// Reads an optional minus and then decimal digits up to the end of the word. A plus sign, a blank,
// a point or an exponent halts, and an empty word gives 0 because the loop has no character to
// look at.
int chr_to_int(const char* word)
{
    const bool negative = word[0] == '-';
    long long value = 0;
    for (const char* c = word + (negative ? 1 : 0); *c; ++c) {
        if (*c < '0' || *c > '9')
            bad_integer(word);
        value = value * 10 + (*c - '0');
        // Tested after each digit, so value is at most 2147483648 before the next multiplication
        // and the long long cannot overflow. The one extra above INT_MAX lets the digits of
        // INT_MIN through before the sign is applied.
        if (value > static_cast<long long>(INT_MAX) + 1)
            bad_integer(word);
    }
    if (negative)
        value = -value;
    // Needed for the case the loop lets pass: 2147483648 without a minus stops here, while
    // -2147483648 is accepted.
    if (value > INT_MAX || value < INT_MIN)
        bad_integer(word);
    return static_cast<int>(value);
}

void chr_to_int_2(const char* chr_in, const int* offs, int n_words, int index, int& value)
{
    value = chr_to_int(word_at(chr_in, offs, n_words, index).c_str());
}

int chr_to_int_3(const char* chr_in, const int* offs, int n_words, int index)
{
    int value = 0;
    chr_to_int_2(chr_in, offs, n_words, index, value);
    return value;
}

void chr_to_double_2(const char* chr_in, const int* offs, int n_words, int index, double& value)
{
    value = chr_to_double(word_at(chr_in, offs, n_words, index).c_str());
}

double chr_to_double_3(const char* chr_in, const int* offs, int n_words, int index)
{
    double value = 0;
    chr_to_double_2(chr_in, offs, n_words, index, value);
    return value;
}

double chr_to_double_4(const char* word)
{
    if (!*word)
        halt("chr_to_double_4: word_in is empty!\n Halting...\n");
    check_no_blank("chr_to_double_4", word);
    char* end = nullptr;
    const double value = std::strtod(word, &end);
    // end == word means that no number was found at the start; a character other than the
    // terminator at end means that text is left over behind the number.
    if (end == word || *end != '\0')
        halt("chr_to_double_4: \n" + gnrl1_util::bad_double_message(word));
    return value;
}

// Takes the last character as a scale letter if scale_of knows it, and reads the number from the
// characters before it. The strtod result is not checked for leftover text, unlike in
// chr_to_double_4.
void chr_to_double_1(const char* word, double& value)
{
    check_no_blank("chr_to_double_1", word);
    const size_t length = std::strlen(word);
    const double scale = length > 0 ? gnrl1_util::scale_of(word[length - 1]) : 0.0;
    const std::string number(word, scale != 0.0 ? length - 1 : length);
    value = std::strtod(number.c_str(), nullptr);
    // A scale of 0.0 stands for "no scale letter", so multiplying without this test would turn
    // plain numbers into 0.
    if (scale != 0.0)
        value *= scale;
}

// Uses up one line of the stream per call, so repeated calls walk down the file. The temporary
// strings live until the whole expression ends, which keeps the c_str pointers valid.
int file_chr_to_int(std::istream& in, int index)
{
    return chr_to_int(line_word(next_line(in, "file_chr_to_int: end of file reached! Halting...\n"), index).c_str());
}

// Like file_chr_to_int, but first passes over lines that begin with '#', reading at most 100 lines
// in a call.
int file_chr_to_int_1(std::istream& in, int index)
{
    const int max_lines = 100;
    for (int read = 0; read < max_lines; ++read) {
        const std::string line = next_line(in, "file_chr_to_int_1: end of file reached! Halting...\n");
        // An empty line is treated as data, not as a comment, and so goes on to the word lookup.
        if (line.empty() || line[0] != '#')
            return chr_to_int(line_word(line, index).c_str());
    }
    // Reached after 100 lines in a row that began with '#'; the result is then 0 and not a halt.
    return 0;
}

double file_chr_to_double(std::istream& in, int index)
{
    return chr_to_double(
        line_word(next_line(in, "file_chr_to_double: end of file reached! Halting...\n"), index).c_str());
}

int read_file_int(std::istream& in)
{
    return chr_to_int(first_blank_word(next_line(in, "read_file_int: eof reached! Halting...\n")).c_str());
}

double read_file_double(std::istream& in)
{
    return chr_to_double_4(first_blank_word(next_line(in, "read_file_double: eof reached! Halting...\n")).c_str());
}

// Steps over one line: the text is read and dropped, and the caller gets nothing back.
void read_file_string(std::istream& in)
{
    next_line(in, "read_file_string: eof reached! Halting...\n");
}

// Rewrites the scale suffix at the end of a word and leaves the digits alone: 10MEG becomes 10M,
// 3K becomes 3k and 5g becomes 5G.
void real_spice_to_tarvel(const char* word, std::string& translated)
{
    translated = word;
    if (translated.empty())
        return;
    const size_t last = translated.size() - 1;
    // Compares without regard to case; letter must be given in lower case, as 32 is the distance
    // down to the ASCII capital.
    const auto is = [](char c, char letter) { return c == letter || c == letter - 32; };
    const char c = translated[last];
    if (is(c, 'g')) {
        // A word ending in "eg" has to end in "meg", or it halts. For 10meg, last is 4, so the
        // three characters from position 2 are replaced by M.
        if (last >= 1 && is(translated[last - 1], 'e')) {
            if (last < 2 || !is(translated[last - 2], 'm'))
                halt("real_spice_to_tarvel: something wrong?\n  Check this word: " + translated + "\n");
            translated.replace(last - 2, 3, "M");
        } else {
            translated[last] = 'G';
        }
        return;
    }
    // Mega was dealt with above through "meg", so a lone M is lowered to m here, in line with
    // SPICE, where both cases of that letter mean milli.
    const char folded = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    if (folded == 't')
        translated[last] = 'T';
    else if (folded != '\0' && std::strchr("kmunpf", folded))
        translated[last] = folded;
}
