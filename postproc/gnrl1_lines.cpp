// Logical-line readers.
#include "gnrl1.h"
#include "gnrl1_util.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>

namespace
{
// Joins physical lines into logical lines: blank and comment lines are skipped and "+" lines are
// added to the line before them. The next_line functions differ only in the reader settings they
// hand to read_logical_line, which returns the words as characters with offsets. The stream
// position carries over between calls, since a logical line ends only when the next one is seen,
// and that one must stay unread. logical_line_text uses next_line to skip ahead and then collects
// raw text.
enum class continuation { none, without_first_word, without_plus };

struct reader
{
    const char* name;
    // Applied before the tests of the first character, so those see the line as remove_space_pre
    // leaves it.
    bool strip_blanks;
    // With none, a "+" line is an ordinary line. For "+a b", without_first_word adds only b, since
    // "+a" is the first word, while without_plus adds a and b; for "+ a b" both add a and b.
    continuation plus;
    bool directives; // "#ifndef", "#define" and "#endif" lines are ordinary
};

bool starts_with(const std::string& line, const char* start)
{
    return line.compare(0, std::char_traits<char>::length(start), start) == 0;
}

// Whether a line starting with c is surely an ordinary line, so that it can be
// left unread.
bool surely_ordinary(const reader& r, int c)
{
    // A line is read up to its first zero byte, so one that starts with it is blank.
    return c != ' ' && c != '\t' && c != '=' && c != '#' && c != '\n' && c != '\0'
        && (c != '+' || r.plus == continuation::none);
}

// Whether a line starting with c may turn out ordinary once read: only then is
// its start asked for (asking costs a system call and the stream's buffer).
bool maybe_ordinary(const reader& r, int c)
{
    // Other starts that are not surely ordinary, such as a newline or a continuing "+", belong to
    // lines that are skipped or appended, so no way back is needed.
    return c == ' ' || c == '\t' || c == '=' || (c == '#' && r.directives);
}

// Appends the words of the line from word first on (the line's own word list is
// made in place at the end of the lists).
void append_words(const std::string& line, int first, std::vector<char>& chars, std::vector<int>& offs,
    int& n_words, int& n_chars)
{
    const size_t base_chars = static_cast<size_t>(n_chars);
    const size_t base_words = static_cast<size_t>(n_words);
    if (chars.size() < base_chars + line.size() + 1)
        chars.resize(base_chars + line.size() + 1);
    // Words are at least one separator apart, so a line of 5 characters such as "a b c" has at
    // most 3 words. The extra 2 leave room for the closing offset.
    if (offs.size() < base_words + (line.size() + 1) / 2 + 2)
        offs.resize(base_words + (line.size() + 1) / 2 + 2);
    int words = 0;
    int count = 0;
    parse_line_2(line.c_str(), chars.data() + base_chars, offs.data() + base_words, words, count);
    // Drop the words before first, then make the offsets absolute.
    const int skip = first < words ? first : words;
    // Offset of the first word kept. If the parsed offsets are 0, 1, 3, 4, first is 1 and n_chars
    // is 10, the stored offsets become 10, 12, 13 and n_chars becomes 13.
    const int skipped_chars = offs[base_words + static_cast<size_t>(skip)];
    if (skip > 0) {
        // The ranges may overlap; copying forward is right because the target lies before the
        // source.
        std::copy(chars.begin() + static_cast<std::ptrdiff_t>(base_chars) + skipped_chars,
            chars.begin() + static_cast<std::ptrdiff_t>(base_chars) + count,
            chars.begin() + static_cast<std::ptrdiff_t>(base_chars));
    }
    // Runs up to and including words, to carry over the closing offset where the next append
    // starts.
    for (int k = skip; k <= words; ++k) {
        offs[base_words + static_cast<size_t>(k - skip)]
            = n_chars + offs[base_words + static_cast<size_t>(k)] - skipped_chars;
    }
    n_words += words - skip;
    n_chars += count - skipped_chars;
}

void read_logical_line(const reader& r, std::istream& in, truefalse& eof, std::vector<char>& chars,
    std::vector<int>& offs, int& n_words, int& n_chars)
{
    // Counts physical lines, skipped ones included.
    const int max_lines = 5000;
    n_words = 0;
    n_chars = 0;
    eof = tf_false;
    // Even an empty result has offset 0 in place.
    if (offs.empty())
        offs.resize(1);
    offs[0] = 0;
    std::string line;
    for (int read = 0; read < max_lines; ++read) {
        const int c = in.peek();
        // The end-of-file value of peek also passes as surely ordinary, so the last logical line
        // is returned with eof false and the next call reports the end.
        if (n_words > 0 && surely_ordinary(r, c)) {
            in.clear(); // a peek at the end sets eofbit
            return;
        }
        const bool may_return = n_words > 0 && maybe_ordinary(r, c);
        const std::istream::pos_type start = may_return ? in.tellg() : std::istream::pos_type(-1);
        if (!std::getline(in, line)) {
            // Words already collected are still a valid line, so eof is set only when there are
            // none.
            if (n_words == 0)
                eof = tf_true;
            in.clear();
            return;
        }
        truefalse blank = tf_false;
        check_blank_line(line.c_str(), blank);
        if (blank)
            continue;
        if (r.strip_blanks)
            remove_space_pre(line);
        if (line[0] == '#' && !(r.directives
                && (starts_with(line, "#ifndef") || starts_with(line, "#define") || starts_with(line, "#endif"))))
            continue;
        if (line[0] == '+' && r.plus != continuation::none) {
            // There is no earlier line that this one could continue.
            if (n_words == 0)
                halt(std::string(r.name) + ": a new line cannot start with +. Halting...\n");
            if (r.plus == continuation::without_plus)
                append_words(line.substr(1), 0, chars, offs, n_words, n_chars);
            else
                append_words(line, 1, chars, offs, n_words, n_chars);
            continue;
        }
        // This line begins the next logical line, so the stream goes back to its start for the
        // next call. Clearing comes first because reading a last line without a newline sets
        // eofbit.
        if (n_words > 0) {
            in.clear();
            in.seekg(start);
            return;
        }
        // First line of the logical line; the loop goes on to look for continuations.
        append_words(line, 0, chars, offs, n_words, n_chars);
    }
    halt(std::string(r.name) + ": eof not reached in MAXLINES? Halting...\n");
}
} // namespace

void next_line(std::istream& in, truefalse& eof, std::vector<char>& chars, std::vector<int>& offs, int& n_words,
    int& n_chars)
{
    read_logical_line({"next_line", true, continuation::without_first_word, false}, in, eof, chars, offs, n_words,
        n_chars);
}

// "+" has no special meaning here, so each logical line is a single physical line.
void next_line_1(std::istream& in, truefalse& eof, std::vector<char>& chars, std::vector<int>& offs, int& n_words,
    int& n_chars)
{
    read_logical_line({"next_line_1", false, continuation::none, false}, in, eof, chars, offs, n_words, n_chars);
}

void next_line_2(std::istream& in, truefalse& eof, std::vector<char>& chars, std::vector<int>& offs, int& n_words,
    int& n_chars)
{
    read_logical_line({"next_line_2", false, continuation::without_plus, false}, in, eof, chars, offs, n_words,
        n_chars);
}

// Like next_line, drops the first word of a "+" line, but does not strip blanks first and returns
// directive lines as lines of their own.
void next_line_3(std::istream& in, truefalse& eof, std::vector<char>& chars, std::vector<int>& offs, int& n_words,
    int& n_chars)
{
    read_logical_line({"next_line_3", false, continuation::without_first_word, true}, in, eof, chars, offs, n_words,
        n_chars);
}

// Skips k logical lines, then returns the next physical line as it stands and the "+" lines that
// follow it. After the skipped lines, "a b", "# c", "+ d", "e" gives "a b" and "+ d", each with
// its newline. The result is empty if nothing is left.
std::string gnrl1_util::logical_line_text(const char* file_name, int k)
{
    // Binary mode keeps the bytes as they are and the positions that next_line seeks to exact.
    std::ifstream in(file_name, std::ios::binary);
    if (!in)
        halt("write_line_1: \nfile " + std::string(file_name) + " does not exist. Halting...\n");
    std::vector<char> chars;
    std::vector<int> offs;
    int n_words = 0;
    int n_chars = 0;
    truefalse eof = tf_false;
    for (int i = 0; i < k; ++i)
        next_line(in, eof, chars, offs, n_words, n_chars);
    std::string line;
    if (!std::getline(in, line))
        return std::string();
    std::string text = line + "\n";
    // Looks at no more than 500 further lines, dropped ones included.
    for (int i = 0; i < 500 && std::getline(in, line); ++i) {
        if (line.empty() || line[0] == '\0' || line[0] == '#')
            continue;
        if (line[0] != '+')
            break;
        text += line + "\n";
    }
    return text;
}

void write_line_1(const char* file_name, int k)
{
    std::cout << gnrl1_util::logical_line_text(file_name, k);
    std::cout.flush();
}
