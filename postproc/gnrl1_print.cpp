// Printing and declaration writers.
#include "gnrl1.h"
#include "gnrl1_util.h"

#include <iomanip>
#include <iostream>
#include <ostream>
#include <string>

using gnrl1_util::word_at;

namespace
{
// Lines end in '\n' and the stream is flushed once at the end, which spares a flush for each
// element.
template <class T> void print_labelled(const T* a, int n, const char* label)
{
    std::cout << label << '\n';
    for (int i = 0; i < n; ++i)
        std::cout << i << "  " << a[i] << '\n';
    std::cout.flush();
}

// Expects an array of row pointers, with at least columns elements behind each of the first rows
// pointers.
template <class T> void print_2D(const T* const* a, int rows, int columns, const char* label)
{
    std::cout << label << '\n';
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j)
            std::cout << i << "  " << j << "  " << a[i][j] << '\n';
    }
    std::cout.flush();
}

// Elements first to last, or the first all_count elements with the all flag.
template <class T>
void print_array(const T* a, truefalse all, int first, int last, const char* label, int all_count)
{
    // The range includes both ends, so all_count elements stop at all_count - 1. With the flag
    // set, the caller's first and last are ignored.
    if (all == tf_true) {
        first = 0;
        last = all_count - 1;
    }
    std::cout << label << ":\n";
    for (int i = first; i <= last; ++i)
        std::cout << "i = " << i << " array = " << a[i] << '\n';
    std::cout.flush();
}

template <class T> void print_console(int n, const T* a)
{
    for (int i = 0; i < n; ++i)
        std::cout << i << ' ' << a[i] << '\n';
    std::cout.flush();
}

template <class T> void print_file_1(std::ostream& out, int width, int n, const T* a)
{
    // The width holds for the next output only, so it has to be set again for each element.
    for (int i = 0; i < n; ++i)
        out << std::setw(width) << a[i] << '\n';
}

template <class T> void print_file_2(std::ostream& out, int width, int n, const T* a)
{
    // The index is written unpadded and the width goes to the value alone, so the values shift
    // right by one when the index gains a digit.
    for (int i = 0; i < n; ++i)
        out << i << "  " << std::setw(width) << a[i] << '\n';
}

// A wrapped list of lines head + text + separator + text ..., each ended by ";";
// a text that does not fit goes on the next line unless it would stand first.
void write_wrapped(std::ostream& out, const std::string& head, char separator, int width, int n,
    const std::string* texts)
{
    // Without texts nothing is written, not even the head or a lone ";".
    if (n < 1)
        return;
    std::string line = head;
    bool first = true;
    for (int i = 0; i < n; ++i) {
        const std::string& text = texts[i];
        // The 1 counts the separator, and the >= keeps room for the closing ";". With width 20 and
        // 12 characters in the line, a text of 6 gives 19 and stays, ending at 20 with the ";",
        // while a text of 7 gives 20 and wraps. A negative width counts as 0, since the cast would
        // turn it into a huge one.
        if (!first && line.size() + text.size() + 1 >= static_cast<size_t>(width < 0 ? 0 : width)) {
            // The full line is closed with ";" and the next one starts from the head again, so
            // each output line can stand as a statement of its own.
            out << line << ";\n";
            line = head;
            first = true;
        }
        if (!first)
            line += separator;
        line += text;
        first = false;
    }
    // The loop leaves at least one text in line that has not been written, so this last write is
    // always needed.
    out << line << ";\n";
}

// The word list's words as a wrapped list.
template <class Word>
void write_chr_array(std::ostream& out, const char* head, const char* separator, const char* tail,
    const char* continuation, int width, int n, Word word)
{
    // The strings around the words are measured once, before the loop; length then follows how
    // many characters the current output line holds.
    const size_t sep = std::char_traits<char>::length(separator);
    const size_t cont = std::char_traits<char>::length(continuation);
    const size_t limit = static_cast<size_t>(width < 0 ? 0 : width);
    out << head;
    size_t length = std::char_traits<char>::length(head);
    for (int k = 0; k < n; ++k) {
        const std::string w = word(k);
        const bool last = k == n - 1;
        // The last word is followed by the tail instead of the separator, so its fit is judged by
        // the length of the tail.
        const size_t after = last ? std::char_traits<char>::length(tail) : sep;
        // With width 20, length 12 and a separator of 2, a word of 6 just fits, while a word of 7
        // moves to a continuation line. The separator of the word before has already been written
        // and stays at the end of the old line. The first word can move too, which leaves the head
        // alone on its line, and a word wider than the limit is written whole.
        if (length + w.size() + after > limit) {
            out << '\n' << continuation;
            length = cont;
        }
        out << w << (last ? tail : separator);
        length += w.size() + after;
    }
    // With no words the output is the head and this newline.
    out << '\n';
}

// "   const int " + prefix + name + "=" + k + ";" for the names first..n-1,
// numbered from 0.
template <class Name> void write_declarations(std::ostream& out, const char* prefix, int first, int n, Name name)
{
    // With first 3 and n 5, names 3 and 4 are declared with the values 0 and 1. A negative first
    // counts as 0, both for the start and for the numbering.
    for (int k = first < 0 ? 0 : first; k < n; ++k)
        out << "   const int " << prefix << name(k) << '=' << k - (first < 0 ? 0 : first) << ";\n";
}

// Turns the output argument of extract_2D_chr_1 into a return value, so that the word callbacks
// below can be single expressions.
std::string word_2D(const char* chars, const int* off1, const int* const* off2, int group, int k)
{
    std::string w;
    extract_2D_chr_1(chars, off1, off2, group, k, w);
    return w;
}
} // namespace

void print_all_words(const char* chr, const int* offs, int n)
{
    for (int i = 0; i < n; ++i)
        std::cout << "i = " << i << ' ' << word_at(chr, offs, n, i) << '\n';
    std::cout.flush();
}

void print_all_words_1(const std::string* texts, int n)
{
    std::cout << "print_all_words_1:\n";
    for (int i = 0; i < n; ++i)
        std::cout << "i = " << i << ' ' << texts[i] << '\n';
    std::cout.flush();
}

void print_all_int(const int* a, int n, const char* label)
{
    print_labelled(a, n, label);
}

void print_all_double(const double* a, int n, const char* label)
{
    print_labelled(a, n, label);
}

void print_all_2D_int(const int* const* a, int rows, int columns, const char* label)
{
    print_2D(a, rows, columns, label);
}

void print_all_2D_double(const double* const* a, int rows, int columns, const char* label)
{
    print_2D(a, rows, columns, label);
}

// The rows lie one after the other in a, and row i fills positions off[i] to off[i + 1] - 1. With
// off = 0, 2, 5, row 1 has three values, a[2] to a[4]. The entry off[last + 1] must exist, as it
// ends the last row.
void print_2D_double_1(const int* off, const double* a, int first, int last, const char* label)
{
    std::cout << label << '\n';
    for (int i = first; i <= last; ++i) {
        for (int k = 0; k < off[i + 1] - off[i]; ++k)
            std::cout << "  i=" << i << " k=" << k << " val=" << a[off[i] + k] << '\n';
    }
    std::cout.flush();
}

// The length of a row is looked up in two steps: map[i] gives an entry of lengths, so rows may
// share one length.
void print_2D_double_2(const double* const* a, int first, int last, const int* map, const int* lengths,
    const char* label)
{
    std::cout << label << '\n';
    for (int i = first; i <= last; ++i) {
        for (int j = 0; j < lengths[map[i]]; ++j)
            std::cout << "  i=" << i << " j=" << j << " val=" << a[i][j] << '\n';
    }
    std::cout.flush();
}

void print_all_complex(const complex_t* a, int n, const char* label)
{
    std::cout << label << '\n';
    for (int i = 0; i < n; ++i)
        std::cout << '(' << a[i].real() << ',' << a[i].imag() << ")\n";
    std::cout.flush();
}

void print_array_int_1(const int* a, truefalse all, int first, int last, const char* label)
{
    print_array(a, all, first, last, label, 2);
}

void print_array_double_1(const double* a, truefalse all, int first, int last, const char* label)
{
    print_array(a, all, first, last, label, 1);
}

void print_array_float_1(const float* a, truefalse all, int first, int last, const char* label)
{
    print_array(a, all, first, last, label, 2);
}

void print_array_truefalse_1(const truefalse* a, truefalse all, int first, int last, const char* label)
{
    print_array(a, all, first, last, label, 2);
}

void print_array_truefalse_2(const int* a, truefalse all, int first, int last, const char* label)
{
    print_array(a, all, first, last, label, 2);
}

void print_array_console_double_1(int n, const double* a)
{
    print_console(n, a);
}

void print_array_console_int_1(int n, const int* a)
{
    print_console(n, a);
}

void print_array_console_complex_1(int n, const complex_t* a)
{
    // The pairs are written as bare numbers separated by blanks, without the brackets and comma
    // that print_all_complex uses.
    for (int i = 0; i < n; ++i)
        std::cout << i << ' ' << a[i].real() << ' ' << a[i].imag() << '\n';
    std::cout.flush();
}

void print_array_file_double_1(std::ostream& out, int width, int n, const double* a)
{
    print_file_1(out, width, n, a);
}

void print_array_file_int_1(std::ostream& out, int width, int n, const int* a)
{
    print_file_1(out, width, n, a);
}

void print_array_file_double_2(std::ostream& out, int width, int n, const double* a)
{
    print_file_2(out, width, n, a);
}

void print_array_file_int_2(std::ostream& out, int width, int n, const int* a)
{
    print_file_2(out, width, n, a);
}

void print_array_file_complex_1(std::ostream& out, int width, int n, const complex_t* a)
{
    // The width applies to the real part alone; the imaginary part follows after one blank without
    // padding.
    for (int i = 0; i < n; ++i)
        out << std::setw(width) << a[i].real() << ' ' << a[i].imag() << '\n';
}

// Unlike the other file printers, this one opens and closes its file itself, and hands its own
// name to both helpers.
void print_all_double_1(const char* file_name, const double* a, int n, const char* label)
{
    std::fstream out = gnrl1_util::open_output("print_all_double_1", file_name, no_new);
    // The number format and precision stay in force on the stream, so setting them once covers all
    // the values.
    out << label << '\n' << std::scientific << std::setprecision(4);
    // Width 11 fits a negative value with a two-digit exponent exactly: -1.2346e+00 has 11
    // characters. Indexes line up as far as 999.
    for (int i = 0; i < n; ++i)
        out << std::setw(3) << i << "  " << std::setw(11) << a[i] << '\n';
    gnrl1_util::close_output("print_all_double_1", file_name, out);
}

void write_chr_array_1(std::ostream& out, const char* head, const char* separator, const char* tail,
    const char* continuation, int width, const char* chr, const int* offs, int n)
{
    // Capturing by reference is fine because the callback is used up before this call returns.
    write_chr_array(out, head, separator, tail, continuation, width, n,
        [&](int k) { return word_at(chr, offs, n, k); });
}

void write_chr_array_2(std::ostream& out, const char* head, const char* separator, const char* tail,
    const char* continuation, int width, const char* chars, const int* off1, const int* const* off2, int group,
    int n_words)
{
    // A group without words writes nothing here, whereas write_chr_array_1 would still put out the
    // head and a newline.
    if (n_words < 1)
        return;
    write_chr_array(out, head, separator, tail, continuation, width, n_words,
        [&](int k) { return word_2D(chars, off1, off2, group, k); });
}

// Builds declarations such as "   int a,b;" from the head "int", with the type repeated at the
// start of each wrapped line.
void write_list_1(std::ostream& out, const char* head, int width, int n, const std::string* texts)
{
    write_wrapped(out, "   " + std::string(head) + " ", ',', width, n, texts);
}

// Uses ";" between the texts as well as at the end of a line, so each text becomes a statement and
// wrapping cannot split one.
void write_list_1a(std::ostream& out, int width, int n, const std::string* texts)
{
    write_wrapped(out, "  ", ';', width, n, texts);
}

// Writes numbered assignments. With the prefix p_ and the words x and y, the texts are " p_x=0"
// and " p_y=1", and the line reads "   p_x=0; p_y=1;".
void write_list_2(std::ostream& out, int width, const char* prefix, const char* chars, const int* off1,
    const int* const* off2, int group, int n)
{
    // The texts are built in full first, because the wrapping needs a plain array of strings and
    // the length of each before it is written.
    std::vector<std::string> texts;
    for (int k = 0; k < n; ++k)
        texts.push_back(" " + std::string(prefix) + word_2D(chars, off1, off2, group, k) + "=" + std::to_string(k));
    write_list_1a(out, width, n, texts.data());
}

void write_list_3(std::ostream& out, const char* prefix, const char* chars, const int* off1, const int* const* off2,
    int group, int n)
{
    write_list_3a(out, prefix, chars, off1, off2, group, n, 0);
}

// Names before first are left out and the count restarts at 0 with name first, so a value is the
// distance from first and not the word's index.
void write_list_3a(std::ostream& out, const char* prefix, const char* chars, const int* off1, const int* const* off2,
    int group, int n, int first)
{
    write_declarations(out, prefix, first, n, [&](int k) { return word_2D(chars, off1, off2, group, k); });
}

// Writes the same declarations as write_list_3, but takes the names from ready strings in row
// group of a table, not from packed characters and offsets.
void write_list_4(std::ostream& out, const char* prefix, const std::string* const* names, int group, int n)
{
    write_declarations(out, prefix, 0, n, [&](int k) { return names[group][k]; });
}
