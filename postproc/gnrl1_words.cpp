// Word search and comparison.
#include "gnrl1.h"
#include "gnrl1_util.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>

using gnrl1_util::is_separator;
using gnrl1_util::word_at;

namespace
{
// Compares by the length of word, so it is an exact match of the whole list word. The index k is
// not checked here; callers do that first.
bool equals(const char* chr_in, const int* offs, int k, const char* word)
{
    return gnrl1_util::word_equals(chr_in, offs, k, word, std::strlen(word));
}

bool is_comment(const char* line)
{
    // Looks at the very first character, so a line with blanks before the sign does not count.
    return line[0] == '#' || line[0] == '+';
}

const char* skip_separators(const char* line)
{
    // The test for the terminating null comes first, which ends the scan on a line made up of
    // separators.
    while (*line && is_separator(*line))
        ++line;
    return line;
}

// Whether the first word of the line begins with keyword.
bool first_word_begins(const char* line, const char* keyword)
{
    const char* word = skip_separators(line);
    size_t length = 0;
    while (word[length] && !is_separator(word[length]))
        ++length;
    // The length test keeps memcmp within the first word, so a keyword holding a separator cannot
    // match. "beginning" matches the keyword "begin", and an empty keyword matches any line.
    const size_t key_length = std::strlen(keyword);
    return key_length <= length && std::memcmp(word, keyword, key_length) == 0;
}

std::string from_caller(const char* message)
{
    return std::string("   message from calling routine:\n   ") + message + "\n";
}

void check_position(const char* name, int n_words, int position)
{
    // Valid positions run from 0 to n_words - 1, so an empty list halts for each position.
    if (position < 0 || position >= n_words) {
        halt(std::string(name) + ": position not in valid range. position = " + std::to_string(position)
            + "\n Halting...\n");
    }
}

void check_index(const char* name, int n_words, int index_word)
{
    if (index_word < 0) {
        halt(std::string(name) + ": index_word = " + std::to_string(index_word) + " is negative. Halting...\n");
    }
    if (index_word >= n_words) {
        halt(std::string(name) + ": index_word is too large! Halting..\nindex_word = " + std::to_string(index_word)
            + "\nn_words_in = " + std::to_string(n_words) + "\n");
    }
}

// The first word among the admitted positions equal to word; index 0 when absent.
bool find_admitted(
    const char* name, const char* chr_in, const int* offs, int n_words, const char* word, evenodd flag_eo, int& index)
{
    // An enum variable can hold a value outside its named ones, so the flag is checked before it
    // picks the positions.
    if (flag_eo != eo_both && flag_eo != eo_even && flag_eo != eo_odd) {
        halt(std::string(" ") + name + ": flag_eo = " + std::to_string(static_cast<int>(flag_eo))
            + " Halting..\n");
    }
    index = 0;
    // Odd positions are 1, 3, 5 and even ones 0, 2, 4. For the words "r1 p n n out", a search for
    // "n" finds index 2 with eo_both and eo_even, but index 3 with eo_odd.
    const int first = flag_eo == eo_odd ? 1 : 0;
    const int step = flag_eo == eo_both ? 1 : 2;
    for (int k = first; k < n_words; k += step) {
        // Duplicates are settled by position: the search ends at the lowest index that matches.
        if (equals(chr_in, offs, k, word)) {
            index = k;
            return true;
        }
    }
    return false;
}

// Like find_admitted over all positions, but the caller supplies the comparison. Word k lies
// between offs[k] and offs[k + 1], so offs needs n_words + 1 entries.
template <class Equal> bool find_in_list(const char* chr_in, const int* offs, int n_words, Equal equal, int& index)
{
    index = 0;
    for (int k = 0; k < n_words; ++k) {
        if (equal(std::string(chr_in + offs[k], static_cast<size_t>(offs[k + 1] - offs[k])))) {
            index = k;
            return true;
        }
    }
    return false;
}

// Equal lengths are required first, so the loop can index both texts with the same i.
bool equal_ci(const char* a, const char* b)
{
    const size_t length = std::strlen(a);
    if (std::strlen(b) != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (!compare_chr_1(a[i], b[i]))
            return false;
    }
    return true;
}

void halt_repeated(const char* name, const std::string& text, int i, int j, const char* message)
{
    halt(std::string(name) + ": \n   The string <" + text + "> is repeated.\n   i = " + std::to_string(i)
        + "  j = " + std::to_string(j) + "\n   Message from the calling routine:\n     " + message
        + "\n   Halting...\n");
}

// Sets flag_3 when a sorts first and flag_2 when b does, and halts when they are equal. The shown
// texts appear just in the message, which lets compare_word_4a compare shortened words yet report
// the full ones.
void order(const char* name, const std::string& a, const std::string& b, const std::string& shown_1,
    const std::string& shown_2, truefalse& flag_1, truefalse& flag_2, truefalse& flag_3)
{
    flag_1 = flag_2 = flag_3 = tf_false;
    // An empty word gives no order: the flags stay false, and two empty words do not reach the
    // halt for equal words.
    if (a.empty() || b.empty())
        return;
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // The casts fix the order whatever the signedness of char on the platform; bytes above 127
        // become negative and sort before the ASCII characters.
        const signed char ca = static_cast<signed char>(a[i]);
        const signed char cb = static_cast<signed char>(b[i]);
        if (ca != cb) {
            (cb < ca ? flag_2 : flag_3) = tf_true;
            return;
        }
    }
    // One word is now a prefix of the other or they are equal. The shorter sorts first, so "ab"
    // against "abc" sets flag_3.
    if (a.size() == b.size()) {
        halt(std::string(name) + ": the two words are the same!\n   word_1=" + shown_1 + ", word_2=" + shown_2
            + "\n   Halting...\n");
    }
    (a.size() < b.size() ? flag_3 : flag_2) = tf_true;
}

bool ends_with(const std::string& text, const std::string& ending)
{
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}
} // namespace

void find_word_first(const char* line, const char* keyword, truefalse& found)
{
    found = bool_to_tf(!is_comment(line) && first_word_begins(line, keyword));
}

// Unlike find_word_first, this neither skips leading separators nor leaves out lines that begin
// with a comment sign. An empty line is false even for an empty keyword.
truefalse word_first_1(const char* line, const char* keyword)
{
    if (!*line)
        return tf_false;
    return bool_to_tf(std::strncmp(line, keyword, std::strlen(keyword)) == 0);
}

void find_word_first_1(const char* line, const char* keyword_1, const char* keyword_2, truefalse& found)
{
    found = tf_false;
    if (is_comment(line))
        return;
    const char* start = skip_separators(line);
    // keyword_1 is compared with the rest of the line, so it may span several words and
    // separators, while keyword_2 has to fit within the first word. An empty keyword_1 is passed
    // over, as it would match each line.
    if (*keyword_1 && *start == *keyword_1 && std::strncmp(start, keyword_1, std::strlen(keyword_1)) == 0)
        found = tf_true;
    else
        found = bool_to_tf(first_word_begins(line, keyword_2));
}

// Only the blank separates words here, not the wider set of is_separator, so a tab or line feed
// stays part of the word. A line without a word gives an empty text and length 0.
void get_word_first(const char* line, std::string& word, int& length)
{
    while (*line == ' ')
        ++line;
    const char* end = line;
    while (*end && *end != ' ')
        ++end;
    word.assign(line, end);
    length = static_cast<int>(word.size());
}

// When the word is absent the index is 0, which is also a valid position, so callers must test
// found before using it.
void find_word_1(const char* chr_in, const int* offs, int n_words, const char* word, truefalse& found, int& index)
{
    found = bool_to_tf(find_admitted("find_word_1", chr_in, offs, n_words, word, eo_both, index));
}

void find_word_1_ci(const char* chr_in, const int* offs, int n_words, const char* word, truefalse& found,
    int& index)
{
    found = bool_to_tf(find_in_list(
        chr_in, offs, n_words, [word](const std::string& w) { return equal_ci(w.c_str(), word); }, index));
}

// Tests one given position instead of searching; a position outside the list halts rather than
// giving false.
void find_word_2(const char* chr_in, const int* offs, int n_words, const char* word, int position,
    truefalse& found)
{
    check_position("find_word_2", n_words, position);
    found = bool_to_tf(equals(chr_in, offs, position, word));
}

truefalse find_word_2a(const char* chr_in, const int* offs, int n_words, const char* word, int position)
{
    check_position("find_word_2a", n_words, position);
    return bool_to_tf(equals(chr_in, offs, position, word));
}

// Returns what find_word_2 finds, so a bad position halts under the name find_word_2. The same
// goes for find_word_4, which calls this.
truefalse find_word_5(const char* chr_in, const int* offs, int n_words, const char* word, int position)
{
    truefalse found = tf_false;
    find_word_2(chr_in, offs, n_words, word, position, found);
    return found;
}

void find_word_7(const char* chr_in, const int* offs, int n_words, const char* word_1, const char* word_2,
    int position, truefalse& found)
{
    check_position("find_word_7", n_words, position);
    found = bool_to_tf(equals(chr_in, offs, position, word_1) || equals(chr_in, offs, position, word_2));
}

void find_word_3(const char* chr_in, const int* offs, int n_words, const char* word, int& index,
    const char* message)
{
    if (!find_admitted("find_word_3", chr_in, offs, n_words, word, eo_both, index)) {
        halt("find_word_3: word not found.\n   word is: " + std::string(word) + "\n" + from_caller(message)
            + "   Halting...\n");
    }
}

void find_word_3a(const char* chr_in, const int* offs, int n_words, const char* word, int& index,
    const char* message, std::string& next_word, int& next_length)
{
    if (!find_admitted("find_word_3a", chr_in, offs, n_words, word, eo_both, index)) {
        halt("find_word_3a: word not found.\n   word is: " + std::string(word) + "\n" + from_caller(message)
            + "   Halting...\n");
    }
    // The word after the match is required: word_at halts when the match is the last word.
    next_word = word_at(chr_in, offs, n_words, index + 1);
    next_length = static_cast<int>(next_word.size());
}

void find_word_4(const char* chr_in, const int* offs, int n_words, const char* word, int position,
    const char* message)
{
    if (!find_word_5(chr_in, offs, n_words, word, position))
        halt("find_word_4: word not found.\n" + from_caller(message) + "   Halting...\n");
}

void find_word_EO_1(const char* chr_in, const int* offs, int n_words, const char* word, evenodd flag_eo,
    int& index, truefalse& found)
{
    found = bool_to_tf(find_admitted("find_word_EO_1", chr_in, offs, n_words, word, flag_eo, index));
}

void find_word_EO_2(const char* chr_in, const int* offs, int n_words, const char* word, evenodd flag_eo,
    int& index, const char* message)
{
    if (!find_admitted("find_word_EO_2", chr_in, offs, n_words, word, flag_eo, index)) {
        halt("find_word_EO_2: word not found.\n" + from_caller(message) + "   word_in=" + word
            + "\n   Halting...\n");
    }
}

void count_words_1(const char* chr_in, const int* offs, int n_words, const char* keyword, truefalse& found,
    int& n_pairs)
{
    check_word_1(chr_in, offs, n_words, 0, keyword, found);
    // Word 0 is the keyword and the rest are pairs: 7 words give 3. The integer division drops a
    // last word without a partner, so 6 words give 2.
    n_pairs = found ? (n_words - 1) / 2 : 0;
}

// Checks the index before comparing, so an empty list halts even for index 0. A differing word
// just gives false, unlike in check_word_2 and check_word_3, where it halts.
void check_word_1(const char* chr_in, const int* offs, int n_words, int index_word, const char* word,
    truefalse& found)
{
    check_index("check_word_1", n_words, index_word);
    found = bool_to_tf(equals(chr_in, offs, index_word, word));
}

truefalse check_word_1a(const char* chr_in, const int* offs, int n_words, int index_word, const char* word)
{
    check_index("check_word_1a", n_words, index_word);
    return bool_to_tf(equals(chr_in, offs, index_word, word));
}

void check_word_2(const char* chr_in, const int* offs, int n_words, int index_word, const char* word,
    const char* message)
{
    check_index("check_word_2", n_words, index_word);
    if (!equals(chr_in, offs, index_word, word)) {
        halt("check_word_2:\n   word_out is: " + word_at(chr_in, offs, n_words, index_word)
            + "\n   word_given is: " + word + "\n" + from_caller(message) + "   Halting...\n");
    }
}

void check_word_3(const char* chr_in, const int* offs, int n_words, int index_word, const char* word_1,
    const char* word_2, const char* message)
{
    check_index("check_word_3", n_words, index_word);
    if (!equals(chr_in, offs, index_word, word_1) && !equals(chr_in, offs, index_word, word_2)) {
        halt("check_word_3:\n   word_out is: " + word_at(chr_in, offs, n_words, index_word)
            + "\n   given words are: " + word_1 + "," + word_2 + "\n" + from_caller(message) + "   Halting...\n");
    }
}

// Searches an array of strings instead of a packed word list. Here an absent word gives index -1,
// where find_word_1 gives 0.
void find_word_6(const std::string* texts, int n, const char* word, truefalse& found, int& index)
{
    found = tf_false;
    index = -1;
    for (int k = 0; k < n; ++k) {
        if (texts[k] == word) {
            found = tf_true;
            index = k;
            return;
        }
    }
}

void check_word_repeat_1(const std::string* texts, int n, const char* message)
{
    for (int i = 0; i < n; ++i) {
        // Empty texts are treated as unset, so several of them are no repetition.
        if (texts[i].empty())
            continue;
        for (int j = i + 1; j < n; ++j) {
            if (texts[i] == texts[j])
                halt_repeated("check_word_repeat_1", texts[i], i, j, message);
        }
    }
}

void check_word_repeat_2(const std::string* texts_1, int n_1, const std::string* texts_2, int n_2,
    const char* message)
{
    for (int i = 0; i < n_1; ++i) {
        // Skipping the empty texts of the first array is enough, since an empty text in the second
        // could match nothing else.
        if (texts_1[i].empty())
            continue;
        for (int j = 0; j < n_2; ++j) {
            if (texts_1[i] == texts_2[j])
                halt_repeated("check_word_repeat_2", texts_1[i], i, j, message);
        }
    }
}

// Appends to a packed list: characters without gaps, and n_words + 1 offsets with the end of the
// last word as the final one. Appending "de" to "abc" with offsets 0, 3 gives "abcde" with 0, 3,
// 5. The word must not point into chars, because growing the vector can move its storage.
void append_word_1(std::vector<char>& chars, std::vector<int>& offs, int& n_words, int& n_chars, const char* word)
{
    const size_t length = std::strlen(word);
    const size_t end = static_cast<size_t>(n_chars) + length;
    // The vectors grow but do not shrink, so n_words and n_chars, not the vector sizes, tell how
    // much is in use.
    if (chars.size() < end)
        chars.resize(end);
    if (offs.size() < static_cast<size_t>(n_words) + 2)
        offs.resize(static_cast<size_t>(n_words) + 2);
    // An empty word copies nothing; the test avoids calling memcpy with the null pointer an empty
    // vector may return.
    if (length > 0)
        std::memcpy(chars.data() + n_chars, word, length);
    offs[static_cast<size_t>(n_words)] = n_chars;
    ++n_words;
    n_chars = static_cast<int>(end);
    // Closes the new word and is also the start of the next one, which the next call writes again
    // with the same value.
    offs[static_cast<size_t>(n_words)] = n_chars;
}

void append_word_2(const char* chr_src, const int* offs_src, int n_src, int index, std::vector<char>& chars,
    std::vector<int>& offs, int& n_words, int& n_chars)
{
    // word_at returns a string of its own, so the source may be the very list being extended.
    append_word_1(chars, offs, n_words, n_chars, word_at(chr_src, offs_src, n_src, index).c_str());
}

// Adds a word just once: index ends up as its position whether it was there or is new, and found
// is false for a new one.
void add_word_1(std::vector<char>& chars, std::vector<int>& offs, int& n_words, int& n_chars, const char* word,
    truefalse& found, int& index)
{
    find_word_1(chars.data(), offs.data(), n_words, word, found, index);
    if (found)
        return;
    // Must precede the append, which raises n_words. It also replaces the 0 that find_word_1
    // leaves for an absent word.
    index = n_words;
    append_word_1(chars, offs, n_words, n_chars, word);
}

void compare_word_1(const char* word_1, const char* word_2, truefalse& equal)
{
    equal = bool_to_tf(std::strcmp(word_1, word_2) == 0);
}

truefalse compare_word_1a(const char* word_1, const char* word_2)
{
    truefalse equal = tf_false;
    compare_word_1(word_1, word_2, equal);
    return equal;
}

void compare_word_1b(const char* word_1, const char* word_2, const char* message)
{
    if (!compare_word_1a(word_1, word_2)) {
        halt(std::string("compare_word_1b: strings do not match.\n   word_1 is ") + word_1 + "\n   word_2 is "
            + word_2 + "\n" + from_caller(message) + "   Halting...\n");
    }
}

// The order of the arguments matters: word_1 must be the beginning of word_2. "ab" is a prefix of
// "abc" but not the reverse, and an empty word_1 fits any word.
void compare_word_2(const char* word_1, const char* word_2, truefalse& prefix)
{
    const size_t length = std::strlen(word_1);
    prefix = bool_to_tf(std::strlen(word_2) >= length && std::memcmp(word_1, word_2, length) == 0);
}

truefalse compare_word_2a(const char* word_1, const char* word_2)
{
    truefalse prefix = tf_false;
    compare_word_2(word_1, word_2, prefix);
    return prefix;
}

void compare_word_3(const char* text, int first, int last, const char* word, truefalse& flag)
{
    const size_t length = std::strlen(text);
    flag = tf_false;
    // A range that does not fit the text gives false and does not halt. The negative test comes
    // before the cast to size_t, which would turn it into a huge number.
    if (first < 0 || last < first || static_cast<size_t>(last) >= length)
        return;
    // Both ends are included: 2 to 4 of "abcdef" is "cde", three characters, and word must have
    // exactly that length.
    const size_t count = static_cast<size_t>(last - first) + 1;
    flag = bool_to_tf(std::strlen(word) == count && std::memcmp(text + first, word, count) == 0);
}

truefalse compare_word_3a(const char* text, int first, int last, const char* word)
{
    truefalse flag = tf_false;
    compare_word_3(text, first, last, word, flag);
    return flag;
}

// Reports the order of two words through order: flag_3 for word_1 first, flag_2 for word_2 first.
// Digits compare as characters, so "r10" sorts before "r9".
void compare_word_4(const char* word_1, const char* word_2, truefalse& flag_1, truefalse& flag_2, truefalse& flag_3)
{
    order("compare_word_4", word_1, word_2, word_1, word_2, flag_1, flag_2, flag_3);
}

void compare_word_4a(const char* word_1, const char* word_2, const char* keyword_end, truefalse& flag_1,
    truefalse& flag_2, truefalse& flag_3)
{
    const std::string a(word_1);
    const std::string b(word_2);
    const std::string ending(keyword_end);
    // Both words must carry the ending before it is cut off below; otherwise the subtraction of
    // sizes could wrap.
    for (int w = 1; w <= 2; ++w) {
        const std::string& text = w == 1 ? a : b;
        if (!ends_with(text, ending)) {
            const std::string which = "word_" + std::to_string(w);
            halt("\ncompare_word_4a: keyword_end does not appear in " + which + ".\n  " + which + "=" + text
                + "\n  keyword_end=" + ending + "\n  Halting...\n");
        }
    }
    // Compares what precedes the ending, so that it cannot affect the order: with the ending "_x",
    // "a_x" and "ab_x" compare as "a" and "ab". A word that is nothing but the ending becomes
    // empty and leaves the flags false.
    order("compare_word_4a", a.substr(0, a.size() - ending.size()), b.substr(0, b.size() - ending.size()), a, b,
        flag_1, flag_2, flag_3);
}

truefalse compare_word_5a(const char* word_1, const char* word_2)
{
    return bool_to_tf(equal_ci(word_1, word_2));
}

truefalse compare_word_5b(const char* word_1, const char* word_2)
{
    return compare_word_5a(word_1, word_2);
}

truefalse compare_chr_1(char a, char b)
{
    if (a == b)
        return tf_true;
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    // The cases of an ASCII letter are 32 apart. The range tests are needed because other
    // characters are too, such as '[' and '{', which must not count as equal.
    return bool_to_tf((lower(a) && upper(b) && a - b == 32) || (upper(a) && lower(b) && b - a == 32));
}

void extract_2D_chr_1a(const char* chars, const int* offs, int j, std::string& word)
{
    word.assign(chars + offs[j], chars + offs[j + 1]);
}

// The words of group i start at off1[i] in chars, and the offsets in off2[i] count from there.
// With off1[1] = 6 and off2[1] = 0, 2, 5, word 1 of group 1 is characters 8 to 10.
void extract_2D_chr_1(const char* chars, const int* off1, const int* const* off2, int i, int j, std::string& word)
{
    extract_2D_chr_1a(chars + off1[i], off2[i], j, word);
}

void find_word_2D_chr_1(const char* chars, const int* off1, const int* const* off2, int i, int n_words,
    const char* word, int& index, truefalse& found)
{
    found = bool_to_tf(find_admitted("find_word_2D_chr_1", chars + off1[i], off2[i], n_words, word, eo_both, index));
    // Replaces the 0 that find_admitted leaves, so an absent word can be told from a match at
    // position 0 by the index alone.
    if (!found)
        index = -1;
}

void find_word_2D_chr_1a(const char* chars, const int* off1, const int* const* off2, int i, int n_words,
    const char* word, int& index, const char* message)
{
    truefalse found = tf_false;
    find_word_2D_chr_1(chars, off1, off2, i, n_words, word, index, found);
    if (!found) {
        halt("find_word_2D_chr_1a: word not found.\n   word_given=<" + std::string(word) + ">\n   message:" + message
            + "\n   Halting...\n");
    }
}

void print_words_2D_chr_1(const char* chars, const int* off1, const int* const* off2, int i, int n_words)
{
    std::cout << "print_words_2D_chr_1:\n";
    std::string word;
    for (int j = 0; j < n_words; ++j) {
        extract_2D_chr_1(chars, off1, off2, i, j, word);
        std::cout << "  i = " << i << " j = " << j << " word = " << word << "\n";
    }
    std::cout.flush();
}

void print_words_2D_chr_2(const char* chars, const int* off1, const int* const* off2, int n_groups,
    const int* n_words)
{
    std::cout << "print_words_2D_chr_2:\n";
    std::string word;
    for (int i = 0; i < n_groups; ++i) {
        std::cout << "  i = " << i << "\n";
        for (int j = 0; j < n_words[i]; ++j) {
            extract_2D_chr_1(chars, off1, off2, i, j, word);
            std::cout << "    j = " << j << " word = " << word << "\n";
        }
        std::cout << " \n";
    }
    std::cout.flush();
}
