// Text splitting and expressions.
#include "gnrl1.h"
#include "gnrl1_util.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace
{
// Leftmost occurrence of sub in text; an empty sub is never found.
bool locate(const char* text, const char* sub, int& first, int& last)
{
    // strstr would find an empty sub at position 0, and last would then come out as -1.
    if (!*sub)
        return false;
    const char* at = std::strstr(text, sub);
    if (!at)
        return false;
    // Both positions are inclusive: "bc" in "abcd" gives 1 and 2. If nothing is found, the
    // caller's values stay untouched.
    first = static_cast<int>(at - text);
    last = first + static_cast<int>(std::strlen(sub)) - 1;
    return true;
}

// The first "(" at positions 0 to length - 3 and the last ")" after it.
bool brackets(const char* word, std::string& inside, std::string& before, const char*& missing)
{
    const std::string text(word);
    inside.clear();
    before.clear();
    size_t open = std::string::npos;
    // Written as i + 2 < size because size - 2 would wrap round for words shorter than two
    // characters.
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] == '(') {
            open = i;
            break;
        }
    }
    if (open == std::string::npos) {
        missing = "left";
        return false;
    }
    // Taking the last ")" keeps nested brackets together: "f(a(b))" gives "a(b)" inside and "f"
    // before. Text after that bracket is dropped.
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close <= open) {
        missing = "right";
        return false;
    }
    inside = text.substr(open + 1, close - open - 1);
    before = text.substr(0, open);
    return true;
}

void brackets_or_halt(const char* name, const char* word, std::string& inside, std::string& before,
    const char* message)
{
    const char* missing = "";
    if (!brackets(word, inside, before, missing)) {
        halt(std::string(name) + ": " + missing + " bracket not found. Halting...\n   word_in is " + word + "\n   "
            + message + "\n");
    }
}

// Halts, under the routine's name, for a word too long or holding a blank or tab.
void check_middle_word(const char* name, const std::string& word, int max_length)
{
    // A negative limit counts as 0, so that the cast does not turn it into a huge one; then only
    // an empty word passes.
    if (word.size() > static_cast<size_t>(max_length < 0 ? 0 : max_length))
        halt(std::string(name) + ": input string too long. Halting...\n");
    for (char c : word) {
        if (c == ' ')
            halt(std::string(name) + ": space not allowed in input string. Halting...\n");
        if (c == '\t')
            halt(std::string(name) + ": tab not allowed in input string. Halting...\n");
    }
}

double scale_with_tera(char letter)
{
    // Adds a capital T, for 1e12, to the letters that scale_of handles.
    return letter == 'T' ? 1e12 : gnrl1_util::scale_of(letter);
}

// One part of expr_eval_2: the text from position from up to the stop character,
// which it returns the position of; blanks and tabs halt.
size_t expr_part(const std::string& text, size_t from, char stop, bool show_input, const char* missing, int error)
{
    const std::string shown = show_input ? "  input string is: " + text + "\n" : std::string();
    for (size_t i = from; i < text.size(); ++i) {
        // The stop character is tested first, so blanks behind it are not seen by this call; they
        // matter only if a later part starts there.
        if (text[i] == stop)
            return i;
        if (text[i] == ' ' || text[i] == '\t') {
            halt(std::string("expr_eval_2: a ") + (text[i] == ' ' ? "space" : "tab") + " was found in the string.\n"
                + shown + "  Halting...\n");
        }
    }
    // No return follows, so this relies on halt not coming back. The input string is added to the
    // message for errors 1 and 2 only.
    halt(std::string("expr_eval_2: ") + missing + " bracket was not found.\n" + (error <= 2 ? shown : std::string())
        + "  Error " + std::to_string(error) + ". Halting...\n");
}
} // namespace

void find_sub_word(const char* text, const char* sub, int& first, int& last, const char* message)
{
    if (!locate(text, sub, first, last)) {
        halt("find_sub_word: " + std::string(sub) + " was not found.\nMessage from calling routine:\n" + message
            + "\n");
    }
}

void find_sub_word_1(const char* text, const char* sub, int& first, int& last, truefalse& found)
{
    found = bool_to_tf(locate(text, sub, first, last));
}

// Splits at the leftmost occurrence and drops sub itself: "a=b=c" at "=" gives "a" and "b=c". The
// text must not point into left, because it is read again after left has been rewritten.
void extract_l_r_1(const char* text, const char* sub, std::string& left, std::string& right, const char* message)
{
    int first = 0;
    int last = 0;
    find_sub_word(text, sub, first, last, message);
    left.assign(text, static_cast<size_t>(first));
    right.assign(text + last + 1);
}

void extract_l_r_2(const char* text, const char* sub, std::string& left, std::string& right, truefalse& found)
{
    int first = 0;
    int last = 0;
    find_sub_word_1(text, sub, first, last, found);
    if (found) {
        left.assign(text, static_cast<size_t>(first));
        right.assign(text + last + 1);
    } else {
        left.clear();
        right.assign(*text ? text + 1 : text);
    }
}

void extract_l_r_3a(const char* text, const char* sub, std::string& left, std::string& right, truefalse& found,
    truefalse& has_left, truefalse& has_right)
{
    int first = 0;
    int last = 0;
    find_sub_word_1(text, sub, first, last, found);
    has_left = has_right = tf_false;
    if (!found) {
        left.clear();
        right.assign(*text ? text + 1 : text);
        return;
    }
    has_left = bool_to_tf(first != 0);
    has_right = bool_to_tf(text[last + 1] != '\0' && last != 0);
    // A side that is absent keeps whatever its string held before, so the caller must look at
    // has_left and has_right before using the strings.
    if (has_left)
        left.assign(text, static_cast<size_t>(first));
    if (has_right)
        right.assign(text + last + 1);
}

// Tests whether word is the keyword followed directly by number. The keyword must open the word
// and something must follow it, or the routine halts; a different number only clears match.
void extract_l_r_3b(const char* word, const char* keyword, int number, truefalse& match)
{
    int first = 0;
    int last = 0;
    truefalse found = tf_false;
    find_sub_word_1(word, keyword, first, last, found);
    if (!found) {
        halt("extract_l_r_3b: " + std::string(keyword) + " not found.\n  word given was " + word
            + "\n  Halting...\n");
    }
    if (first != 0)
        halt("extract_l_r_3b: flag_l = T?\n  word given was " + std::string(word) + "\n  Halting...\n");
    const char* rest = word + last + 1;
    if (!*rest)
        halt("extract_l_r_3b: keyword " + std::string(keyword) + " not found.\n  Halting...\n");
    // Compared as text, not by value: with number 12, "node12" matches the keyword "node" but
    // "node012" does not.
    match = bool_to_tf(IntToString(number) == rest);
}

void extract_brckt_1(const char* word, std::string& inside, const char* message)
{
    std::string before;
    brackets_or_halt("extract_brckt_1", word, inside, before, message);
}

void extract_brckt_2(const char* word, std::string& inside, truefalse& found)
{
    std::string before;
    // brackets needs a place to name the missing side; here the caller gets just the flag, with
    // inside left empty on failure.
    const char* missing = "";
    found = bool_to_tf(brackets(word, inside, before, missing));
}

void extract_brckt_3(const char* word, std::string& inside, std::string& before, const char* message)
{
    brackets_or_halt("extract_brckt_3", word, inside, before, message);
}

void extract_brckt_4(const char* word, std::string& inside, std::string& before, truefalse& found)
{
    const char* missing = "";
    found = bool_to_tf(brackets(word, inside, before, missing));
}

void extract_middle_1(const char* word, char keychar, std::string& middle, int max_length)
{
    const std::string text(word);
    check_middle_word("extract_middle_1", text, max_length);
    // The size test keeps a lone keychar from serving as both ends. Two of them in a row are
    // accepted and give an empty middle.
    if (text.size() < 2 || text.front() != keychar || text.back() != keychar)
        halt("extract_middle_1: keychar not found. Halting...\n");
    middle = text.substr(1, text.size() - 2);
}

// Reads either a quoted text or a number and tells which through quoted. The output that does not
// apply is left empty or 0.
void extract_middle_2(const char* word, char keychar, truefalse& quoted, std::string& middle, double& value,
    int max_length)
{
    const std::string text(word);
    check_middle_word("extract_middle_2", text, max_length);
    middle.clear();
    value = 0;
    if (!text.empty() && text.front() == keychar) {
        if (text.size() < 2 || text.back() != keychar)
            halt("extract_middle_2: keychar found on the left but not on the right. Halting...\n");
        quoted = tf_true;
        middle = text.substr(1, text.size() - 2);
        return;
    }
    quoted = tf_false;
    // A trailing scale letter is cut off and applied afterwards, so 2.5T gives 2.5e12; 0.0 again
    // means that there is no such letter.
    const double scale = text.empty() ? 0.0 : scale_with_tera(text.back());
    const std::string number = scale != 0.0 ? text.substr(0, text.size() - 1) : text;
    value = std::strtod(number.c_str(), nullptr);
    if (scale != 0.0)
        value *= scale;
}

void copy_chr_1(const char* source, std::string& destination)
{
    destination = source;
}

void copy_chr_1a(const char* source, std::string& destination, int& length)
{
    copy_chr_1(source, destination);
    length = static_cast<int>(destination.size());
}

// Copies positions first to last, both included: 1 to 3 of "abcdef" gives "bcd". A range that does
// not lie within the source halts.
void copy_chr_2(const char* source, int first, int last, std::string& destination)
{
    if (last < first) {
        halt("copy_chr_2: i_begin >= i_end?\n  i_begin = " + std::to_string(first) + "\n  i_end = "
            + std::to_string(last) + "\n  Halting...\n");
    }
    if (first < 0)
        halt("copy_chr_2: i_begin < 0?\n  i_begin = " + std::to_string(first) + "\n  Halting...\n");
    // The two tests above ensure that last is not negative, which this cast depends on.
    if (static_cast<size_t>(last) >= std::strlen(source))
        halt("copy_chr_2: i_end >= l?\n  i_end = " + std::to_string(last) + "\n  Halting...\n");
    destination.assign(source + first, static_cast<size_t>(last - first) + 1);
}

// The length handed back is that of the whole joined text, not of the added part.
void join_strings_post(std::string& text, const char* added, int& length)
{
    text += added;
    length = static_cast<int>(text.size());
}

void join_strings_pre(std::string& text, const char* added, int& length)
{
    text.insert(0, added);
    length = static_cast<int>(text.size());
}

void remove_space_pre(std::string& text)
{
    // If there is nothing but blanks, the search gives npos and the whole text is erased. Tabs are
    // not removed.
    text.erase(0, text.find_first_not_of(' '));
}

void remove_space_post(std::string& text)
{
    const size_t last = text.find_last_not_of(' ');
    // A text made up of blanks alone is left as it is, whereas remove_space_pre empties it.
    if (last != std::string::npos)
        text.erase(last + 1);
}

std::string IntToString(int i)
{
    return std::to_string(i);
}

// The caller must supply enough room: for a 32-bit int that is 12 characters, as -2147483648 takes
// 11 and the terminator one more.
void IntToChar(int i, char* buffer)
{
    const std::string text = std::to_string(i);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

void strcpy_chk(char* destination, const char* source, int M)
{
    const size_t length = std::strlen(source);
    // M is the full size of the destination, terminator included, so a source of 4 characters
    // needs M of at least 5. The negative case is tested first because the cast would make it look
    // large.
    if (M < 0 || length >= static_cast<size_t>(M)) {
        halt("strcpy_chk: M is too small. l=" + std::to_string(length) + ", M=" + std::to_string(M)
            + "\n  a_src=" + source + "\n  Halting...\n");
    }
    std::memcpy(destination, source, length + 1);
}

void expr_eval_1(const char* text, std::string& name, truefalse& found)
{
    const std::string t(text);
    name.clear();
    // A bare "$(" is too short and counts as not found, without a halt. Text that does not start
    // with "$(" leaves name empty.
    found = bool_to_tf(t.size() > 2 && t.compare(0, 2, "$(") == 0);
    if (!found)
        return;
    if (t.back() != ')')
        halt("expr_eval_1: $( was found, but closing bracket\n  was not found. Halting...\n");
    // Drops the two opening characters and the closing bracket, 3 in all: "$(abc)" gives "abc",
    // and "$()" gives an empty name.
    name = t.substr(2, t.size() - 3);
    for (char c : name) {
        if (c == ' ' || c == '\t') {
            halt(std::string("expr_eval_1: a ") + (c == ' ' ? "space" : "tab") + " was found in $(xxx).\n"
                + "  Halting...\n");
        }
    }
}

// Splits two forms: "(a)b(c)" into three parts and "f(x)" into two, chosen by whether the text
// opens with a bracket. Parts may be empty, and text after the final closing bracket is ignored.
void expr_eval_2(const char* text, std::string& s1, std::string& s2, std::string& s3, int& n1, int& n2, int& n3,
    int& n_parts)
{
    const std::string t(text);
    s1.clear();
    s2.clear();
    s3.clear();
    if (!t.empty() && t[0] == '(') {
        // Each search starts right behind the bracket found before, so the calls must keep this
        // order. For "(a)b(c)" they return 2, 4 and 6, which cuts out a, b and c.
        const size_t close_1 = expr_part(t, 1, ')', true, "closing", 1);
        const size_t open_2 = expr_part(t, close_1 + 1, '(', true, "opening", 2);
        const size_t close_2 = expr_part(t, open_2 + 1, ')', false, "closing", 3);
        s1 = t.substr(1, close_1 - 1);
        s2 = t.substr(close_1 + 1, open_2 - close_1 - 1);
        s3 = t.substr(open_2 + 1, close_2 - open_2 - 1);
        n_parts = 3;
    } else {
        const size_t open = expr_part(t, 0, '(', false, "opening", 4);
        const size_t close = expr_part(t, open + 1, ')', false, "closing", 5);
        s1 = t.substr(0, open);
        s2 = t.substr(open + 1, close - open - 1);
        std::cout << "nchr_s2 = " << s2.size() << "\n" << std::flush;
        n_parts = 2;
    }
    // Taken after both branches, so n3 is 0 for the two-part form, where s3 stays empty.
    n1 = static_cast<int>(s1.size());
    n2 = static_cast<int>(s2.size());
    n3 = static_cast<int>(s3.size());
}
