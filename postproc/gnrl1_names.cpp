// Name lists from files.
#include "gnrl1.h"
#include "gnrl1_util.h"

#include <fstream>
#include <string>
#include <vector>

using gnrl1_util::open_or_halt;
using gnrl1_util::word_at;
using gnrl1_util::word_list;

namespace
{
// Collects names from text files into word lists, and writes word files without repeats or in
// sorted order. The make_chrarray functions that return a list reset it through start_list and let
// add_word_1 extend the characters, offsets and counts together. The string functions read all
// first words into a vector before they write anything. Input that lacks an expected keyword,
// extension or name halts with the name of the calling routine.
bool of_kind(const std::string& line, const char* kind)
{
    truefalse found = tf_false;
    find_word_first(line.c_str(), kind, found);
    return found;
}

// Must run before the first add: the single offset 0 is where the first word starts, and old
// contents of the caller's vectors would otherwise mix with the new counts.
void start_list(std::vector<char>& chars, std::vector<int>& offs, int& n_words, int& n_chars)
{
    n_words = 0;
    n_chars = 0;
    offs.assign(1, 0);
    chars.clear();
}

// The found flag is ignored, so a repeated name is no error here, whereas base_names halts on one.
void add_name(const std::string& name, std::vector<char>& chars, std::vector<int>& offs, int& n_words, int& n_chars)
{
    truefalse found = tf_false;
    int index = 0;
    add_word_1(chars, offs, n_words, n_chars, name.c_str(), found, index);
}

// The word after the name keyword on a line of the kind.
std::string named(const char* routine, const std::string& line, const char* name_key)
{
    const word_list words(line);
    truefalse found = tf_false;
    int index = 0;
    find_word_1(words.chars.data(), words.offs.data(), words.n_words, name_key, found, index);
    if (!found)
        halt(std::string(routine) + ": " + name_key + " not found. Halting...\n");
    // The name is the word right behind the keyword: for the words K A N B and keyword N, index is
    // 2 and the result is B.
    return word_at(words.chars.data(), words.offs.data(), words.n_words, index + 1);
}

// Reads one file name per line and keeps the part left of the dot: "a.x" with extension "x" gives
// "a". The right part must equal extension exactly, so extension is passed without the dot.
void base_names(const char* routine, const char* list_name, const char* extension, std::vector<char>& chars,
    std::vector<int>& offs, int& n_words, int& n_chars)
{
    std::ifstream in = open_or_halt(routine, list_name);
    start_list(chars, offs, n_words, n_chars);
    const std::string who(routine);
    std::string line;
    std::string first;
    while (std::getline(in, line)) {
        // Only lines without a first word are passed over. Unlike in first_words, a "#" line is
        // not skipped and has to meet the format too.
        if (!gnrl1_util::first_word(line, first))
            continue;
        std::string base, ext;
        truefalse found = tf_false;
        extract_l_r_2(first.c_str(), ".", base, ext, found);
        if (!found) {
            halt(who + ": wrong format in the input file?\n  . (dot) not found. Check input file.\n  input file is: "
                + list_name + "\n  Halting...\n");
        }
        if (ext != extension) {
            halt(who + ": wrong format in the input file?\n  " + extension + " not found in input file.\n  input file is: "
                + list_name + "\n  word_r is: " + ext + "\n  Halting...\n");
        }
        int index = 0;
        // A base name must be unique in the file, so that its position in the list identifies it.
        add_word_1(chars, offs, n_words, n_chars, base.c_str(), found, index);
        if (found)
            halt(who + ": in file " + list_name + ",\n  " + base + " is appearing more than once!\n  Halting...\n");
    }
}

// The first words of the lines that are neither blank nor comments.
std::vector<std::string> first_words(const char* routine, const char* in_name)
{
    std::ifstream in = open_or_halt(routine, in_name);
    std::vector<std::string> words;
    std::string line;
    while (std::getline(in, line)) {
        std::string first;
        // The empty test guards the look at the first character. Only a "#" in the first column
        // marks a comment.
        if ((line.empty() || line[0] != '#') && gnrl1_util::first_word(line, first))
            words.push_back(first);
    }
    return words;
}

// Insertion by the order comparison: before the first word it sorts before.
template <class Compare> std::vector<std::string> sorted(const std::vector<std::string>& words, Compare compare)
{
    // Builds the result one word at a time. A word equal to one already placed does not sort
    // before it and goes behind it, so equal words keep their input order: b, a, b grows as b,
    // then a b, then a b b.
    std::vector<std::string> out;
    for (const std::string& w : words) {
        // Stays at the end unless some placed word has to come after w.
        size_t at = out.size();
        for (size_t i = 0; i < out.size(); ++i) {
            truefalse f1 = tf_false, f2 = tf_false, f3 = tf_false;
            compare(w, out[i], f1, f2, f3);
            if (f3) {
                at = i;
                break;
            }
        }
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), w);
    }
    return out;
}
} // namespace

// Takes one name from every line of the kind in the whole file; a line of the kind without
// name_key halts in named.
void make_chrarray_1(const char* file_name, const char* kind, const char* name_key, std::vector<char>& chars,
    std::vector<int>& offs, int& n_words, int& n_chars)
{
    std::ifstream in = open_or_halt("make_chrarray_1", file_name);
    start_list(chars, offs, n_words, n_chars);
    std::string line;
    while (std::getline(in, line)) {
        if (of_kind(line, kind))
            add_name(named("make_chrarray_1", line, name_key), chars, offs, n_words, n_chars);
    }
}

// Like make_chrarray_1, but limited to the lines between the first begin line and the next end
// line, and without the names in left_out. Both marker lines must be present, or the run halts.
void make_chrarray_2(const char* file_name, const char* kind, const char* name_key, const char* begin,
    const char* end, std::vector<char>& chars, std::vector<int>& offs, int& n_words, int& n_chars)
{
    // Compared as whole names, so a name that merely contains one of these is kept.
    static const char* const left_out[] = {"connector_e", "connector_g", "connector_d", "connector_t",
        "connector_p", "ground_dummy", "e_ground_dummy"};
    std::ifstream in = open_or_halt("make_chrarray_2", file_name);
    start_list(chars, offs, n_words, n_chars);
    std::string line;
    // The begin line is used up here and is not itself tested for kind.
    do {
        if (!std::getline(in, line))
            halt("make_chrarray_2: " + std::string(begin) + " not found. Halting...\n");
    } while (!of_kind(line, begin));
    for (;;) {
        if (!std::getline(in, line))
            halt("make_chrarray_2: " + std::string(end) + " not found. Halting...\n");
        // Tested before kind, so an end line gives no name; this is the only normal way out of the
        // loop.
        if (of_kind(line, end))
            return;
        if (!of_kind(line, kind))
            continue;
        const std::string name = named("make_chrarray_2", line, name_key);
        bool kept = true;
        for (const char* out : left_out)
            kept = kept && name != out;
        if (kept)
            add_name(name, chars, offs, n_words, n_chars);
    }
}

// Takes the second word of each line of the kind, with no keyword in front of the name.
void make_chrarray_3(const char* file_name, const char* kind, std::vector<char>& chars, std::vector<int>& offs,
    int& n_words, int& n_chars)
{
    std::ifstream in = open_or_halt("make_chrarray_3", file_name);
    start_list(chars, offs, n_words, n_chars);
    std::string line;
    while (std::getline(in, line)) {
        if (!of_kind(line, kind))
            continue;
        const word_list words(line);
        add_name(word_at(words.chars.data(), words.offs.data(), words.n_words, 1), chars, offs, n_words, n_chars);
    }
}

void make_chrarray_4(const char* list_name, const char* extension, std::vector<char>& chars, std::vector<int>& offs,
    int& n_words, int& n_chars)
{
    base_names("make_chrarray_4", list_name, extension, chars, offs, n_words, n_chars);
}

// Sets positions[i] to the place, counted from 0, of given word i among the file's base names. If
// the file lists a.x, b.x, c.x and the given words are c, a, positions becomes 2, 0. The caller
// provides room for n_given entries; names in the file that were not given are no error.
void make_chrarray_5(const char* list_name, const char* extension, const char* chr_given, const int* offs_given,
    int n_given, int* positions)
{
    std::vector<char> chars;
    std::vector<int> offs;
    int n_words = 0;
    int n_chars = 0;
    base_names("make_chrarray_5", list_name, extension, chars, offs, n_words, n_chars);
    for (int i = 0; i < n_given; ++i) {
        const std::string word = word_at(chr_given, offs_given, n_given, i);
        truefalse found = tf_false;
        find_word_1(chars.data(), offs.data(), n_words, word.c_str(), found, positions[i]);
        if (!found)
            halt("make_chrarray_5: in file " + std::string(list_name) + ",\n  " + word + " is not found.\n  Halting...\n");
    }
}

// Keeps the first occurrence of each word in input order: b, a, b is written as b, a.
void find_unique_strings_1(const char* in_name, const char* out_name)
{
    std::vector<std::string> kept;
    for (const std::string& w : first_words("find_unique_strings_1", in_name)) {
        truefalse found = tf_false;
        int index = 0;
        find_word_6(kept.data(), static_cast<int>(kept.size()), w.c_str(), found, index);
        if (!found)
            kept.push_back(w);
    }
    gnrl1_util::write_lines("find_unique_strings_1", out_name, kept);
}

// Repeated words are all kept. The order is that of compare_word_4, whose third flag tells sorted
// that the first word goes before the second.
void order_strings_1(const char* in_name, const char* out_name)
{
    const std::vector<std::string> words = first_words("order_strings_1", in_name);
    gnrl1_util::write_lines("order_strings_1", out_name,
        sorted(words, [](const std::string& a, const std::string& b, truefalse& f1, truefalse& f2, truefalse& f3) {
            compare_word_4(a.c_str(), b.c_str(), f1, f2, f3);
        }));
}

// Works like order_strings_1, with ending passed on to compare_word_4a for each comparison.
void order_strings_2(const char* in_name, const char* out_name, const char* ending)
{
    const std::vector<std::string> words = first_words("order_strings_2", in_name);
    gnrl1_util::write_lines("order_strings_2", out_name,
        sorted(words, [ending](const std::string& a, const std::string& b, truefalse& f1, truefalse& f2,
                          truefalse& f3) { compare_word_4a(a.c_str(), b.c_str(), ending, f1, f2, f3); }));
}
