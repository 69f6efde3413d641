/*
 * Splits text lines into words, converts number words to doubles, opens and closes files, and
 * carries the halt mechanism that failures end in. Words are held as one run of characters plus
 * start offsets, written by parse_line_2 and read back by pick_word_1, word_at and word_equals.
 * The installed handler and the message lead are process-wide variables without locking. A failing
 * routine builds its text and calls halt, which puts the lead in front and passes the whole to the
 * handler.
 */
#include "gnrl1.h"
#include "gnrl1_util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

using gnrl1_util::is_separator;

namespace
{
[[noreturn]] void print_and_exit(const std::string& message)
{
    std::fputs(message.c_str(), stdout);
    std::fflush(stdout);
    std::exit(1);
}

halt_handler current_handler = print_and_exit;
std::string current_lead;

} // namespace

namespace gnrl1_util
{
bool is_separator(char c)
{
    return c == ' ' || c == '\t' || c == '=';
}

// Case matters: M is 1e6 but m is 1e-3, while K and k are the same. 0.0 means "not a scale
// letter", which chr_to_double tests for.
double scale_of(char letter)
{
    switch (letter) {
    case 'G': return 1e9;
    case 'M': return 1e6;
    case 'K':
    case 'k': return 1e3;
    case 'm': return 1e-3;
    case 'u': return 1e-6;
    case 'n': return 1e-9;
    case 'p': return 1e-12;
    case 'f': return 1e-15;
    default: return 0.0;
    }
}

std::string bad_double_message(const char* word)
{
    return "check double string: <" + std::string(word) + ">\n  (brackets are not part of the string)\n  Halting...\n";
}

// Uses the default stream format of six significant digits, so 1234567.0 becomes 1.23457e+06.
std::string num(double value)
{
    std::ostringstream s;
    s << value;
    return s.str();
}

std::string word_at(const char* chr_in, const int* offs, int n_words, int index)
{
    if (index < 0 || index >= n_words) {
        // One character is enough here: for a bad index pick_word_1 writes only the terminator
        // before it halts.
        char none[1];
        int length = 0;
        pick_word_1(chr_in, offs, n_words, index, none, length);
    }
    return std::string(chr_in + offs[index], static_cast<size_t>(offs[index + 1] - offs[index]));
}

// Exact, case-sensitive match; the index is not checked. Lengths are compared first, so memcmp
// never reads past the word.
bool word_equals(const char* chr_in, const int* offs, int index, const char* word, size_t length)
{
    const int begin = offs[index];
    return static_cast<size_t>(offs[index + 1] - begin) == length
        && (length == 0 || std::memcmp(chr_in + begin, word, length) == 0);
}

std::ifstream open_or_halt(const char* routine, const char* file_name)
{
    std::ifstream in(file_name, std::ios::binary);
    if (!in)
        halt(std::string(routine) + ": \nfile " + file_name + " does not exist. Halting...\n");
    return in;
}

void write_lines(const char* routine, const char* file_name, const std::vector<std::string>& lines)
{
    std::fstream out = open_output(routine, file_name, no_new);
    for (const std::string& line : lines)
        out << line << '\n';
    close_output(routine, file_name, out);
}

namespace
{
[[noreturn]] void not_created(const char* routine, const char* file_name)
{
    halt(std::string(routine) + ": file " + file_name + " cannot be created. Halting...\n");
}
} // namespace

std::fstream open_output(const char* routine, const char* file_name, newold mode)
{
    std::fstream out;
    if (mode == no_new)
        out.open(file_name, std::ios::out | std::ios::binary | std::ios::trunc);
    else
        out.open(file_name, std::ios::in | std::ios::out | std::ios::binary | std::ios::ate);
    if (!out)
        not_created(routine, file_name);
    return out;
}

void close_output(const char* routine, const char* file_name, std::fstream& out)
{
    // Buffered output may fail only when it reaches the file, so the stream is tested after the
    // flush and again after the close.
    out.flush();
    if (!out)
        not_created(routine, file_name);
    out.close();
    if (out.fail())
        not_created(routine, file_name);
}

bool first_word(const std::string& line, std::string& word)
{
    const word_list words(line);
    if (words.n_words == 0)
        return false;
    word.assign(words.chars.data(), static_cast<size_t>(words.offs[1]));
    return true;
}

// Leads nest: each object appends its text and keeps the earlier lead, so objects must be
// destroyed in reverse order of creation. Scoped locals do this even when a handler throws.
halt_lead::halt_lead(const std::string& text) : previous(current_lead)
{
    current_lead += text;
}

halt_lead::~halt_lead()
{
    current_lead = previous;
}

// Words need a separator between them, so a line of n characters has at most (n + 1) / 2 words,
// plus the closing offset; 5 characters give at most 3 words.
word_list::word_list(const std::string& line)
    : chars(line.size() + 1), offs((line.size() + 1) / 2 + 2)
{
    parse_line_2(line.c_str(), chars.data(), offs.data(), n_words, n_chars);
}
} // namespace gnrl1_util

halt_handler set_halt_handler(halt_handler handler)
{
    halt_handler previous = current_handler;
    // A null handler brings back the default one.
    current_handler = handler ? handler : print_and_exit;
    return previous;
}

void halt(const std::string& message)
{
    const std::string whole = current_lead + message;
    current_handler(whole);
    // Reached only if the handler returns; it keeps the promise that halt never does.
    print_and_exit(whole);
}

void check_blank_line(const char* line, truefalse& blank)
{
    blank = tf_true;
    for (const char* c = line; *c; ++c) {
        if (!is_separator(*c)) {
            blank = tf_false;
            return;
        }
    }
}

// "r1 a=10" gives the characters "r1a10", the offsets 0, 2, 3, 5 and a word count of 3. Runs of
// separators count as one, so no word is empty.
void parse_line_2(const char* line, char* word_chars, int* start_offsets, int& word_count, int& char_count)
{
    word_count = 0;
    char_count = 0;
    bool in_word = false;
    for (const char* c = line; *c; ++c) {
        if (is_separator(*c)) {
            in_word = false;
            continue;
        }
        if (!in_word)
            start_offsets[word_count++] = char_count;
        word_chars[char_count++] = *c;
        in_word = true;
    }
    // The closing offset lets the last word's length be computed like the others; an empty line
    // gives just the offset 0.
    start_offsets[word_count] = char_count;
}

void pick_word_1(const char* chr_in, const int* start_offsets, int word_count, int index_word, char* word,
    int& length)
{
    length = 0;
    // The outputs are set before the checks, so they hold an empty word if the handler throws.
    word[0] = '\0';
    if (index_word < 0)
        halt("pick_word_1: index_word = " + std::to_string(index_word) + " is negative. Halting...\n");
    if (index_word >= word_count) {
        halt("pick_word_1: index_word is too large! Halting..\n  chr_in = "
            + std::string(chr_in, static_cast<size_t>(start_offsets[word_count])) + "\n  index_word = "
            + std::to_string(index_word) + "\n");
    }
    const int begin = start_offsets[index_word];
    length = start_offsets[index_word + 1] - begin;
    std::memcpy(word, chr_in + begin, static_cast<size_t>(length));
    word[length] = '\0';
}

double chr_to_double(const char* word_in)
{
    const size_t size = std::strlen(word_in);
    if (size == 0)
        halt("chr_to_double: word_in is empty!\n Halting...\n");
    for (size_t i = 0; i < size; ++i) {
        if (word_in[i] == ' ')
            halt("chr_to_double: space not allowed in input string. Halting...\n");
        if (word_in[i] == '\t')
            halt("chr_to_double: tab not allowed in input string. Halting...\n");
    }
    // For "10k" the scale is 1e3 and "10" is converted, giving 10000. A lone "k" leaves an empty
    // number part and halts below.
    const double scale = gnrl1_util::scale_of(word_in[size - 1]);
    // The number part is copied whole, so a part of any length is read.
    const std::string number(word_in, scale != 0.0 ? size - 1 : size);
    const char* begin = number.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // The conversion must use up the whole number part, so "1.5x" halts rather than giving 1.5.
    if (end == begin || end != begin + number.size()) {
        halt(gnrl1_util::bad_double_message(word_in));
    }
    return scale != 0.0 ? value * scale : value;
}
