// The post-processor library's readers of words and texts: any input gets a
// result or a halt (thrown here), and no result holds more than the input did.
#include "Gnrl1Fuzz.h"
#include "gnrl1.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Gnrl1Fuzz::check;
using Gnrl1Fuzz::guarded;
using Gnrl1Fuzz::Halted;

// The input's line k (0 first), "" past the last.
std::string part(const std::string& text, int k)
{
    size_t begin = 0;
    // Steps past k newlines: for "a\nb", k = 1 starts at offset 2 and gives "b", while k = 2 finds
    // no second newline and gives "".
    for (int i = 0; i < k; ++i) {
        begin = text.find('\n', begin);
        if (begin == std::string::npos)
            return std::string();
        ++begin;
    }
    const size_t end = text.find('\n', begin);
    // After a final newline begin equals the text's size, which substr accepts and answers with an
    // empty string.
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// A text in a heap block of exactly its size, so a reach past it is seen.
struct Exact
{
    std::vector<char> room;
    // Keeps the characters up to the first NUL and one terminator, so "abc\0d" takes 4 bytes. A
    // std::string could have spare room behind its text, where a reach too far would go unnoticed.
    explicit Exact(const std::string& text) : room(text.c_str(), text.c_str() + std::string(text.c_str()).size() + 1) {}
    const char* c() const { return room.data(); }
};

// The byte at the given place as a number from -128 to 127, or 0 past the end, so short inputs
// need no check by the caller.
int small(const std::string& text, size_t at)
{
    return at < text.size() ? static_cast<int>(static_cast<signed char>(text[at])) : 0;
}

// One line split by parse_line_2 into the packed form the searches take: characters without
// terminators, and n + 1 offsets of which the last closes the last word.
struct Words
{
    std::vector<char> chars;
    std::vector<int> offs;
    int n = 0;

    explicit Words(const std::string& line)
    {
        const std::string l(line.c_str());
        std::vector<char> c(l.size() + 1);
        std::vector<int> o((l.size() + 1) / 2 + 1);
        int count = 0;
        parse_line_2(l.c_str(), c.data(), o.data(), n, count);
        // The working arrays have worst-case size; only the part in use is copied, so that a
        // search reading past the last word or offset leaves the block.
        chars.assign(c.begin(), c.begin() + count);
        offs.assign(o.begin(), o.begin() + n + 1);
    }

    // A position outside the list gives "w" rather than failing, so callers may pass negative
    // positions or ones past the end.
    std::string word(int k) const
    {
        return k >= 0 && k < n ? std::string(chars.data() + offs[k], static_cast<size_t>(offs[k + 1] - offs[k]))
                               : std::string("w");
    }
};

// The first three lines are the text and two keys. None of these calls is wrapped in guarded, so a
// halt in one of them would not be caught in this function: they must accept any text.
void firstWords(const std::string& rest)
{
    const std::string line = part(rest, 0);
    const std::string key = part(rest, 1);
    const std::string key2 = part(rest, 2);
    truefalse found = tf_false;
    find_word_first(line.c_str(), key.c_str(), found);
    word_first_1(line.c_str(), key.c_str());
    find_word_first_1(line.c_str(), key.c_str(), key2.c_str(), found);
    std::string word;
    int length = 0;
    get_word_first(line.c_str(), word, length);
    check(word.size() <= line.size() && length == static_cast<int>(word.size()));
}

// Runs every search on one word list. Position is -7 to 7 and so is often outside the list. Each
// call has its own guard, so a halt in one does not keep the next from running.
void searches(const std::string& rest, int position, int selector)
{
    const Words list(part(rest, 0));
    const char* c = list.chars.data();
    const int* o = list.offs.data();
    const int n = list.n;
    // With an empty second line the key is taken from the list itself, so that searches also meet
    // words that are there.
    const std::string w = part(rest, 1).empty() ? list.word(position) : part(rest, 1);
    const std::string w2 = list.word(position + 1);
    truefalse found = tf_false;
    int index = 0;
    std::string next;
    int length = 0;
    guarded([&] { find_word_1(c, o, n, w.c_str(), found, index); });
    guarded([&] { find_word_1_ci(c, o, n, w.c_str(), found, index); });
    guarded([&] { find_word_2(c, o, n, w.c_str(), position, found); });
    guarded([&] { find_word_2a(c, o, n, w.c_str(), position); });
    guarded([&] { find_word_5(c, o, n, w.c_str(), position); });
    guarded([&] { find_word_7(c, o, n, w.c_str(), w2.c_str(), position, found); });
    guarded([&] { find_word_3(c, o, n, w.c_str(), index, "m"); });
    guarded([&] {
        find_word_3a(c, o, n, w.c_str(), index, "m", next, length);
        check(next.size() <= list.chars.size());
    });
    guarded([&] { find_word_4(c, o, n, w.c_str(), position, "m"); });
    // The selector, -16 to 15, is cast to evenodd without a range check.
    guarded([&] { find_word_EO_1(c, o, n, w.c_str(), static_cast<evenodd>(selector), index, found); });
    guarded([&] { find_word_EO_2(c, o, n, w.c_str(), static_cast<evenodd>(selector), index, "m"); });
    guarded([&] { count_words_1(c, o, n, w.c_str(), found, index); });
    guarded([&] { check_word_1(c, o, n, position, w.c_str(), found); });
    guarded([&] { check_word_1a(c, o, n, position, w.c_str()); });
    guarded([&] { check_word_2(c, o, n, position, w.c_str(), "m"); });
    guarded([&] { check_word_3(c, o, n, position, w.c_str(), w2.c_str(), "m"); });

    std::vector<std::string> texts;
    for (int k = 0; k < n; ++k)
        texts.push_back(list.word(k));
    const int count = static_cast<int>(texts.size());
    guarded([&] { find_word_6(texts.data(), count, w.c_str(), found, index); });
    guarded([&] { check_word_repeat_1(texts.data(), count, "m"); });
    // The list is cut in two without overlap; five words give halves of 2 and 3.
    guarded([&] { check_word_repeat_2(texts.data(), count / 2, texts.data() + count / 2, count - count / 2, "m"); });

    std::vector<char> chars;
    std::vector<int> offs;
    int words = 0;
    int n_chars = 0;
    for (int k = 0; k < n; ++k) {
        guarded([&] { add_word_1(chars, offs, words, n_chars, texts[static_cast<size_t>(k)].c_str(), found, index); });
        // k + position may be below 0 or past the last word, so the routine also gets positions
        // that name no word.
        guarded([&] { append_word_2(c, o, n, k + position, chars, offs, words, n_chars); });
    }
    // Each of the two routines is offered a given word of the list at most once, so together they
    // can at most double its words and characters.
    check(n_chars <= 2 * static_cast<int>(list.chars.size()) && words <= 2 * n);

    truefalse f1 = tf_false, f2 = tf_false, f3 = tf_false;
    guarded([&] { compare_word_1b(w.c_str(), w2.c_str(), "m"); });
    compare_word_2a(w.c_str(), w2.c_str());
    compare_word_5a(w.c_str(), w2.c_str());
    guarded([&] { compare_word_4(w.c_str(), w2.c_str(), f1, f2, f3); });
    guarded([&] { compare_word_4a(w.c_str(), w2.c_str(), list.word(position + 2).c_str(), f1, f2, f3); });
    // Runs even if one of the comparisons halted, so flags left half set are checked too.
    check(!f1 && !(f2 && f3));
}

// The first line is the text to split and the second the separator. The strings are shared by
// successive calls, so a call that halts may leave an earlier call's result in them, which must
// still fit the bound.
void splitting(const std::string& rest, int number)
{
    const Exact exact(part(rest, 0));
    // The text as the routines see it, ended at the first NUL, so that the size checks do not
    // count characters they never got.
    const std::string t = exact.c();
    const std::string sub = part(rest, 1);
    // The middle extractors take a single character, an apostrophe when the second line is empty.
    const char key = sub.empty() ? '\'' : sub[0];
    std::string left, right, inside, before;
    truefalse found = tf_false, has_left = tf_false, has_right = tf_false;
    int first = 0, last = 0;
    double value = 0;
    guarded([&] { find_sub_word(exact.c(), sub.c_str(), first, last, "m"); });
    guarded([&] { extract_l_r_1(exact.c(), sub.c_str(), left, right, "m"); });
    guarded([&] { extract_l_r_2(exact.c(), sub.c_str(), left, right, found); });
    check(left.size() + right.size() <= t.size());
    guarded([&] { extract_l_r_3a(exact.c(), sub.c_str(), left, right, found, has_left, has_right); });
    guarded([&] { extract_l_r_3b(exact.c(), sub.c_str(), number, found); });
    guarded([&] { extract_brckt_1(exact.c(), inside, "m"); });
    guarded([&] { extract_brckt_4(exact.c(), inside, before, found); });
    check(inside.size() + before.size() <= t.size());
    guarded([&] { extract_middle_1(exact.c(), key, inside, number); });
    guarded([&] { extract_middle_2(exact.c(), key, found, inside, value, number); });
    // The two numbers may be negative, reversed or past the end: number 2 and a first byte 'A'
    // (65) give 2 and 67.
    guarded([&] { copy_chr_2(exact.c(), number, number + small(rest, 0), left); });
    std::string trimmed = t;
    remove_space_pre(trimmed);
    remove_space_post(trimmed);
    check(trimmed.size() <= t.size());
    // Room for number characters and a terminator, 4 bytes for number 3, and a single byte when
    // number is 0 or negative.
    std::vector<char> buffer(static_cast<size_t>(number > 0 ? number : 0) + 1);
    guarded([&] { strcpy_chk(buffer.data(), exact.c(), number); });
}

void expressions(const std::string& rest)
{
    const std::string t = part(rest, 0);
    std::string name, s1, s2, s3;
    truefalse found = tf_false;
    int n1 = 0, n2 = 0, n3 = 0, parts = 0;
    guarded([&] { expr_eval_1(t.c_str(), name, found); });
    // Checked after a halt as well, while the check on the three parts below runs only if
    // expr_eval_2 returns.
    check(name.size() <= t.size());
    std::ostringstream out;
    // The evaluator's printing is collected in out, and the old buffer is put back before out is
    // destroyed.
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    guarded([&] {
        expr_eval_2(t.c_str(), s1, s2, s3, n1, n2, n3, parts);
        check(s1.size() + s2.size() + s3.size() <= t.size());
    });
    std::cout.rdbuf(old);
}

void ranges(const std::string& rest)
{
    // The first two bytes are the two numbers and the text starts after them: bytes 1 and 3
    // followed by "abc\nbc" compare "abc" with "bc" for the numbers 1 and 3. A rest shorter than
    // two bytes gives an empty text.
    const Exact t(part(rest.substr(rest.size() < 2 ? rest.size() : 2), 0));
    const std::string w = part(rest, 1);
    // Not guarded: the comparison must take any pair of numbers, negative or past the text,
    // without a halt.
    compare_word_3a(t.c(), small(rest, 0), small(rest, 1), w.c_str());
}

// The first line is read once as a single number and once as a word list, from which the word at
// index, -7 to 7, is converted.
void numberWords(const std::string& rest, int index)
{
    const std::string w = part(rest, 0);
    std::string translated;
    double value = 0;
    guarded([&] { chr_to_int(w.c_str()); });
    guarded([&] { chr_to_double_4(w.c_str()); });
    guarded([&] { chr_to_double_1(w.c_str(), value); });
    guarded([&] { chr_to_double(w.c_str()); });
    guarded([&] {
        real_spice_to_tarvel(w.c_str(), translated);
        // Measured against the text up to its first NUL, which is all the routine was given.
        check(translated.size() <= std::string(w.c_str()).size());
    });
    const Words list(w);
    guarded([&] { chr_to_int_3(list.chars.data(), list.offs.data(), list.n, index); });
    guarded([&] { chr_to_double_3(list.chars.data(), list.offs.data(), list.n, index); });
}

// The first line is a list of calls, one per character, and what follows it is the stream they all
// read in turn.
void streams(const std::string& rest)
{
    const std::string calls = part(rest, 0);
    // Skips the newline after the list; without one the stream is empty, and the readers start at
    // its end.
    std::istringstream in(rest.substr(calls.size() < rest.size() ? calls.size() + 1 : rest.size()));
    for (char call : calls) {
        // One byte holds both choices: 'Z' is 90, so 90 % 6 = 0 picks file_chr_to_int, and 90 >> 3
        // = 11, 11 % 4 = 3 gives index 3.
        const int index = (static_cast<unsigned char>(call) >> 3) % 4;
        // The guard is inside the loop, so after a halt the next reader goes on with the stream in
        // whatever state it was left.
        guarded([&] {
            switch (static_cast<unsigned char>(call) % 6) {
            case 0: file_chr_to_int(in, index); break;
            case 1: file_chr_to_int_1(in, index); break;
            case 2: file_chr_to_double(in, index); break;
            case 3: read_file_int(in); break;
            case 4: read_file_double(in); break;
            default: read_file_string(in);
            }
        });
    }
}
} // namespace

// The first byte picks the group of routines, the second is a signed number, and the rest is the
// text the group cuts into lines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_halt_handler(Gnrl1Fuzz::throwHalt);
    if (size < 2)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    // From -128 to 127. Remainder and quotient by 8 both keep the sign: -13 gives position -5 and
    // selector -1.
    const int small_number = static_cast<signed char>(input[1]);
    const std::string rest = input.substr(2);
    switch (static_cast<unsigned char>(input[0]) % 7) {
    case 0: firstWords(rest); break;
    case 1: searches(rest, small_number % 8, small_number / 8); break;
    case 2: splitting(rest, small_number); break;
    case 3: expressions(rest); break;
    case 4: ranges(rest); break;
    case 5: numberWords(rest, small_number % 8); break;
    default: streams(rest);
    }
    return 0;
}
