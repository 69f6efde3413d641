#pragma once
// The routine library the post-processor programs are built from.
//
// Plain free functions keeping no state. Texts come in as terminated strings;
// text results and texts changed in place are std::string; arrays passed with a
// count belong to the caller, who sizes them for the count (indices into arrays
// passed without a count are the caller's to keep inside). A routine that meets
// input it cannot handle halts: it hands its whole message (lines ended by line
// feeds) once to halt(), whose default handler writes it to standard output and
// ends the process with exit status 1. Working arrays are owned by the call, so a
// handler that throws leaks nothing.
//
// A word list holds the words of a line in two arrays: the characters of all words
// run together (not terminated) and the start offsets, one entry more than there
// are words; word k runs from offset k up to offset k + 1. Words are separated by
// blanks, tabs and "="; every other character belongs to a word. A word list is
// passed as (chr_in, start_offsets, word_count).

#include <complex>
#include <iosfwd>
#include <string>
#include <vector>

enum truefalse : int { tf_false = 0, tf_true = 1 };
// Word positions a search admits: every word, the words at 0, 2, 4, ... or the
// words at 1, 3, 5, ...; any other value halts.
enum evenodd : int { eo_odd = 0, eo_even = 1, eo_both = 2 };
// File opening: create anew, or open an existing file and append.
enum newold : int { no_old = 0, no_new = 1 };

using complex_t = std::complex<double>;

// Receives a halt's message (lines ended by line feeds). The default handler
// writes it to standard output and exits with status 1; a handler installed in
// its place must not return normally (it may throw). Returns the previous handler.
using halt_handler = void (*)(const std::string& message);
halt_handler set_halt_handler(halt_handler handler);

// Hands the message to the halt handler and ends the process if that returns.
[[noreturn]] void halt(const std::string& message);

// ---------------------------------------------------------------------------
// Line words and numbers

// blank becomes true when the line holds nothing but blanks, tabs and "=".
void check_blank_line(const char* line, truefalse& blank);

// Splits the line into its word list. word_chars needs room for the line's
// characters, start_offsets for (length + 1) / 2 + 1 entries.
void parse_line_2(const char* line, char* word_chars, int* start_offsets, int& word_count, int& char_count);

// Copies word index_word (from 0) of the word list into word, terminated, and sets
// its length. Halts on an index outside the list.
void pick_word_1(const char* chr_in, const int* start_offsets, int word_count, int index_word, char* word,
    int& length);

// The value of a number word in C-locale notation, optionally ended by one scale
// letter: G 1e9, M 1e6, K and k 1e3, m 1e-3, u 1e-6, n 1e-9, p 1e-12, f 1e-15.
// Halts on an empty word, a blank or tab in it, or a word that is no number.
double chr_to_double(const char* word_in);

// ---------------------------------------------------------------------------
// Flags, fills and checks. Only 1 is true for the logic; a check that halts
// prints the caller's message under its own heading.

int tf_to_int(truefalse tf); // halts unless 0 or 1
truefalse int_to_tf(int i); // halts unless 0 or 1
truefalse bool_to_tf(bool b);
truefalse not_1(truefalse a);
truefalse or_2(truefalse a, truefalse b);
truefalse or_3(truefalse a, truefalse b, truefalse c);
truefalse or_4(truefalse a, truefalse b, truefalse c, truefalse d);
truefalse and_2(truefalse a, truefalse b);
truefalse and_3(truefalse a, truefalse b, truefalse c);
truefalse and_4(truefalse a, truefalse b, truefalse c, truefalse d);

// all_true: every element non-zero; else false and index is the first zero one.
void check_all_true(const truefalse* a, int n, int& index, truefalse& all_true);
void check_all_true_1(const int* a, int n, int& index, truefalse& all_true);
void check_all_true_a(const truefalse* a, int n, const char* message);
void check_all_true_1a(const int* a, int n, const char* message);
void check_all_int_1(const int* a, int n, int value, const char* message); // halts at an element == value
void compare_int_1(int m, int n, const char* message); // halts when n > m
void check_m_gt_n(int n, int m, const char* message); // halts unless m > n
void check_array_for_nan_1(int n, const double* a, const char* message);
void check_array_for_nan_2(int n, const double* a, truefalse& found);

void assign_all_false_1(int* a, int n);
void assign_all_zero_1(int* a, int n);
void assign_all_true_1(int* a, int n);
void assign_all_int_1(int* a, int n, int value);
void assign_all_double_1(double* a, int n, double value);
void assign_all_complex_1(complex_t* a, int n, complex_t value);

// ---------------------------------------------------------------------------
// Vectors, grids and waveform measures

void vector_neg_double_1(double* a, int n);
void vector_neg_complex_1(complex_t* a, int n);
void vector_neg_double_2(const double* source, double* destination, int n);
void vector_neg_complex_2(const complex_t* source, complex_t* destination, int n);
void diff_double_1(int n, const double* a, const double* b, double* c); // c = b - a
void add_double_vec_1(const double* a, double* b, int n); // b += a
void add_double_vec_2(const double* a, double* b, double factor, int n); // b = a * factor + b
void add_double_vec_3(const double* a, const double* b, double* c, int n); // c = b + a
void add_complex_vec_1(const complex_t* a, complex_t* b, int n); // b += a
void mult_vec_1(const double* source, double* destination, double factor, int n);
void mult_vec_2(double* a, double factor, int n);
void map_a_b_c(int n, const int* map, const int* source, int* destination); // destination[i] = source[map[i]]
void set_vector_1(double* a, int n, int k); // unit vector k; halts for k outside 0..n-1
void norm_abs_diff_int(int n, const int* a, const int* b, int& result);
void norm_abs_diff_double(int n, const double* a, const double* b, double& result);
void norm_inf(int n, const double* a, double& result);
void norm_2_avg(int n, const double* a, double& result); // sqrt(sum a^2 / n), 0 for n = 0
double rand_DoubleRange(double low, double high);

// Grids of n divisions (n + 1 points written) and point i of n spaced points.
void divide_linear(double x_start, double x_end, int n, double* x);
void divide_log(double x_start, double x_end, int n, double* x); // ends above 0
void interp_linear(double x_start, double x_end, int i, int n, double& x);
void interp_log(double x_start, double x_end, int i, int n, double& x);
void interp_linear_1(double x1, double y1, double x2, double y2, double x, double& y);

// Measures of the waveform (t ascending, n samples; the two leading arguments are
// unused). They halt for n < 2 and for t[n-1] <= t[0]; a NaN sample gives NaN.
void postproc_avg(double, double, int n, const double* t, const double* y, double& result);
void postproc_rms(double, double, int n, const double* t, const double* y, double& result);
void postproc_pavg(double, double, int n, const double* t, const double* v, const double* i, double& result);
// Harmonics k = 0..39 of 1/span; harmonics 2..39 over harmonic 1, which must be
// above 1e-12 times the largest of harmonics 1..39.
void postproc_thd(double, double, int n, const double* t, const double* y, double& result);

// ---------------------------------------------------------------------------
// Ragged arrays and index maps. Two-dimensional: element (i, j) is a[off[i] + j].
// Three-dimensional: element (i, j, k) is a[off1[i] + off2[i][j] + k]. The _a
// forms take the array advanced by off1[i] and the row off2[i]; the _b forms the
// array advanced to the row (i, j). Indices are not checked.

void get_int_2d_1(int i, int j, const int* off, const int* a, int& value);
void get_double_2d_1(int i, int j, const int* off, const double* a, double& value);
int int_2d_1(const int* a, const int* off, int i, int j);
double double_2d_1(const double* a, const int* off, int i, int j);
int int_2d_1a(const int* row, int j);
double double_2d_1a(const double* row, int j);
void assign_int_2d_1(int i, int j, const int* off, int* a, int value);
void assign_double_2d_1(int i, int j, const int* off, double* a, double value);
void set_int_2d_1(int* a, const int* off, int i, int j, int value);
void set_double_2d_1(double* a, const int* off, int i, int j, double value);
void set_int_2d_1a(int* row, int j, int value);
void set_double_2d_1a(double* row, int j, double value);
void char_2d_1a(const std::string* a, int k, std::string& text);
void char_2d_1(const std::string* a, const int* off, int i, int j, std::string& text);

void extract_3D_int(const int* a, const int* off1, const int* const* off2, int i, int j, int k, int& value);
void extract_3D_int_a(const int* a, const int* off2_i, int j, int k, int& value);
void extract_3D_int_b(const int* row, int k, int& value);
void extract_3D_double(const double* a, const int* off1, const int* const* off2, int i, int j, int k, double& value);
void extract_3D_double_a(const double* a, const int* off2_i, int j, int k, double& value);
void extract_3D_double_b(const double* row, int k, double& value);
void extract_3D_char(const std::string* a, const int* off1, const int* const* off2, int i, int j, int k,
    std::string& value);
void extract_3D_char_a(const std::string* a, const int* off2_i, int j, int k, std::string& value);
void extract_3D_char_b(const std::string* row, int k, std::string& value);
void set_3D_int(int* a, const int* off1, const int* const* off2, int i, int j, int k, int value);
void set_3D_int_a(int* a, const int* off2_i, int j, int k, int value);
void set_3D_int_b(int* row, int k, int value);
void set_3D_double(double* a, const int* off1, const int* const* off2, int i, int j, int k, double value);
void set_3D_double_a(double* a, const int* off2_i, int j, int k, double value);
void set_3D_double_b(double* row, int k, double value);
void set_3D_char(std::string* a, const int* off1, const int* const* off2, int i, int j, int k, const char* value);
void set_3D_char_a(std::string* a, const int* off2_i, int j, int k, const char* value);
void set_3D_char_b(std::string* row, int k, const char* value);

void copy_int_arr_1(int n, const int* source, int* destination);
void copy_double_arr_1(int n, const double* source, double* destination);
void copy_complex_arr_1(int n, const complex_t* source, complex_t* destination);
void copy_char_arr_1(int n, const std::string* source, std::string* destination);
void copy_double_a_to_b_1(int n, const double* source, double* destination, const int* map); // dst[map[i]] = src[i]
void copy_complex_a_to_b_1(int n, const complex_t* source, complex_t* destination, const int* map);
// Row i of a ragged array: out[j] = a[off[i] + j], j < n.
void copy_int_2d_2(int n, const int* a, const int* off, int i, int* out);
void copy_double_2d_2(int n, const double* a, const int* off, int i, double* out);
void copy_char_2d_2(int n, const std::string* a, const int* off, int i, std::string* out);
// Rectangular copy between arrays of rows.
void copy_int_2d_3(int rows, int columns, const int* const* source, int* const* destination);
void copy_double_2d_3(int rows, int columns, const double* const* source, double* const* destination);
// Row i_a of ragged a into row (i, j) of three-dimensional b; the _1a form takes b
// advanced to the row, the _1b form both sides advanced.
void copy_3D_int_1(int n, const int* a, const int* off_a, int i_a, int* b, const int* off1_b,
    const int* const* off2_b, int i, int j);
void copy_3D_int_1a(int n, const int* a, const int* off_a, int i_a, int* b_row);
void copy_3D_int_1b(int n, const int* a_row, int* b_row);
void copy_3D_double_1(int n, const double* a, const int* off_a, int i_a, double* b, const int* off1_b,
    const int* const* off2_b, int i, int j);
void copy_3D_double_1a(int n, const double* a, const int* off_a, int i_a, double* b_row);
void copy_3D_double_1b(int n, const double* a_row, double* b_row);
void copy_3D_char_1(int n, const std::string* a, const int* off_a, int i_a, std::string* b, const int* off1_b,
    const int* const* off2_b, int i, int j);
void copy_3D_char_1a(int n, const std::string* a, const int* off_a, int i_a, std::string* b_row);
void copy_3D_char_1b(int n, const std::string* a_row, std::string* b_row);
// n elements from (i_a, j_a) of ragged a to (i_b, j_b) of ragged b.
void copy_3D_int_2(int n, const int* a, const int* off_a, int i_a, int j_a, int* b, const int* off_b, int i_b,
    int j_b);
// Row (i, j) of three-dimensional a into out; the _3a form takes a advanced by
// off1[i] and the row off2[i], the _3b form a advanced to the row.
void copy_3D_int_3(int n, const int* a, const int* off1, const int* const* off2, int i, int j, int* out);
void copy_3D_int_3a(int n, const int* a, const int* off2_i, int j, int* out);
void copy_3D_int_3b(int n, const int* row, int* out);
void copy_3D_double_3(int n, const double* a, const int* off1, const int* const* off2, int i, int j, double* out);
void copy_3D_double_3a(int n, const double* a, const int* off2_i, int j, double* out);
void copy_3D_double_3b(int n, const double* row, double* out);
// The rows one after another into flat; the _1 forms also write off (rows + 1).
void int_2d_to_1d(const int* const* rows, const int* lengths, int row_count, int* flat, int& total);
void int_2d_to_1d_1(const int* const* rows, const int* lengths, int row_count, int* flat, int* off, int& total);
void double_2d_to_1d(const double* const* rows, const int* lengths, int row_count, double* flat, int& total);
void double_2d_to_1d_1(const double* const* rows, const int* lengths, int row_count, double* flat, int* off,
    int& total);

// Grids of n dimensions with sizes m[0..n-1], flat indices in row-major order.
void indx_to_ijk_nttl(int n, const int* m, int& total);
void indx_to_ijk(int n, const int* m, int indx, int* ijk); // halts for n or a size below 1
void ijk_to_indx(int n, const int* m, const int* ijk, int& indx); // halts for a component out of range
// Sweep plan over the grid: parent (filled with -1 by the caller) and n_child
// (filled with 0) are written for every point; slot[l] is the slot a point with
// children keeps its state in, -1 for the others; n_slots the slots needed.
// Halts for n or a size below 1.
void ijk_init_vec(int n, const int* m, int* parent, int* slot, int& n_slots, int* n_child);

// ---------------------------------------------------------------------------
// Word search and comparison. A line starting with "#" or "+" has no first word.

void find_word_first(const char* line, const char* keyword, truefalse& found);
truefalse word_first_1(const char* line, const char* keyword);
void find_word_first_1(const char* line, const char* keyword_1, const char* keyword_2, truefalse& found);
void get_word_first(const char* line, std::string& word, int& length); // blanks separate

void find_word_1(const char* chr_in, const int* offs, int n_words, const char* word, truefalse& found, int& index);
void find_word_1_ci(const char* chr_in, const int* offs, int n_words, const char* word, truefalse& found,
    int& index);
void find_word_2(const char* chr_in, const int* offs, int n_words, const char* word, int position,
    truefalse& found);
truefalse find_word_2a(const char* chr_in, const int* offs, int n_words, const char* word, int position);
truefalse find_word_5(const char* chr_in, const int* offs, int n_words, const char* word, int position);
void find_word_7(const char* chr_in, const int* offs, int n_words, const char* word_1, const char* word_2,
    int position, truefalse& found);
void find_word_3(const char* chr_in, const int* offs, int n_words, const char* word, int& index,
    const char* message);
void find_word_3a(const char* chr_in, const int* offs, int n_words, const char* word, int& index,
    const char* message, std::string& next_word, int& next_length);
void find_word_4(const char* chr_in, const int* offs, int n_words, const char* word, int position,
    const char* message);
void find_word_EO_1(const char* chr_in, const int* offs, int n_words, const char* word, evenodd flag_eo,
    int& index, truefalse& found);
void find_word_EO_2(const char* chr_in, const int* offs, int n_words, const char* word, evenodd flag_eo,
    int& index, const char* message);
void count_words_1(const char* chr_in, const int* offs, int n_words, const char* keyword, truefalse& found,
    int& n_pairs);
void check_word_1(const char* chr_in, const int* offs, int n_words, int index_word, const char* word,
    truefalse& found);
truefalse check_word_1a(const char* chr_in, const int* offs, int n_words, int index_word, const char* word);
void check_word_2(const char* chr_in, const int* offs, int n_words, int index_word, const char* word,
    const char* message);
void check_word_3(const char* chr_in, const int* offs, int n_words, int index_word, const char* word_1,
    const char* word_2, const char* message);

void find_word_6(const std::string* texts, int n, const char* word, truefalse& found, int& index);
void check_word_repeat_1(const std::string* texts, int n, const char* message);
void check_word_repeat_2(const std::string* texts_1, int n_1, const std::string* texts_2, int n_2,
    const char* message);

// Growing word lists: the vectors grow as needed (offs to n_words + 1 entries).
void append_word_1(std::vector<char>& chars, std::vector<int>& offs, int& n_words, int& n_chars, const char* word);
void append_word_2(const char* chr_src, const int* offs_src, int n_src, int index, std::vector<char>& chars,
    std::vector<int>& offs, int& n_words, int& n_chars);
void add_word_1(std::vector<char>& chars, std::vector<int>& offs, int& n_words, int& n_chars, const char* word,
    truefalse& found, int& index);

void compare_word_1(const char* word_1, const char* word_2, truefalse& equal);
truefalse compare_word_1a(const char* word_1, const char* word_2);
void compare_word_1b(const char* word_1, const char* word_2, const char* message);
void compare_word_2(const char* word_1, const char* word_2, truefalse& prefix); // word_1 starts word_2
truefalse compare_word_2a(const char* word_1, const char* word_2);
// Characters first..last of text equal word; false for a range outside the text.
void compare_word_3(const char* text, int first, int last, const char* word, truefalse& flag);
truefalse compare_word_3a(const char* text, int first, int last, const char* word);
// Order by signed bytes: flag_2 when word_1 sorts after word_2, flag_3 when before;
// flag_1 is never set, none is for an empty word; equal words halt.
void compare_word_4(const char* word_1, const char* word_2, truefalse& flag_1, truefalse& flag_2, truefalse& flag_3);
void compare_word_4a(const char* word_1, const char* word_2, const char* keyword_end, truefalse& flag_1,
    truefalse& flag_2, truefalse& flag_3);
truefalse compare_word_5a(const char* word_1, const char* word_2);
truefalse compare_word_5b(const char* word_1, const char* word_2);
truefalse compare_chr_1(char a, char b); // ASCII letters fold, nothing else

// Two-level word lists: word (i, j) runs from off1[i] + off2[i][j] to
// off1[i] + off2[i][j + 1].
void extract_2D_chr_1a(const char* chars, const int* offs, int j, std::string& word);
void extract_2D_chr_1(const char* chars, const int* off1, const int* const* off2, int i, int j, std::string& word);
void find_word_2D_chr_1(const char* chars, const int* off1, const int* const* off2, int i, int n_words,
    const char* word, int& index, truefalse& found);
void find_word_2D_chr_1a(const char* chars, const int* off1, const int* const* off2, int i, int n_words,
    const char* word, int& index, const char* message);
void print_words_2D_chr_1(const char* chars, const int* off1, const int* const* off2, int i, int n_words);
void print_words_2D_chr_2(const char* chars, const int* off1, const int* const* off2, int n_groups,
    const int* n_words);

// ---------------------------------------------------------------------------
// Text splitting and expressions. Positions count from 0; an empty sub-text is
// never found.

void find_sub_word(const char* text, const char* sub, int& first, int& last, const char* message);
void find_sub_word_1(const char* text, const char* sub, int& first, int& last, truefalse& found);
void extract_l_r_1(const char* text, const char* sub, std::string& left, std::string& right, const char* message);
// Absent: left empty, right the text from its second character.
void extract_l_r_2(const char* text, const char* sub, std::string& left, std::string& right, truefalse& found);
void extract_l_r_3a(const char* text, const char* sub, std::string& left, std::string& right, truefalse& found,
    truefalse& has_left, truefalse& has_right);
// word must be keyword followed by more text; match when that is number in decimal.
void extract_l_r_3b(const char* word, const char* keyword, int number, truefalse& match);
// Inside the first "(" (positions 0 to length - 3) and the last ")" after it.
void extract_brckt_1(const char* word, std::string& inside, const char* message);
void extract_brckt_2(const char* word, std::string& inside, truefalse& found);
void extract_brckt_3(const char* word, std::string& inside, std::string& before, const char* message);
void extract_brckt_4(const char* word, std::string& inside, std::string& before, truefalse& found);
void extract_middle_1(const char* word, char keychar, std::string& middle, int max_length);
void extract_middle_2(const char* word, char keychar, truefalse& quoted, std::string& middle, double& value,
    int max_length);
void copy_chr_1(const char* source, std::string& destination);
void copy_chr_1a(const char* source, std::string& destination, int& length);
void copy_chr_2(const char* source, int first, int last, std::string& destination);
void join_strings_post(std::string& text, const char* added, int& length);
void join_strings_pre(std::string& text, const char* added, int& length);
void remove_space_pre(std::string& text); // a text of blanks becomes empty
void remove_space_post(std::string& text); // a text of blanks stays
std::string IntToString(int i);
void IntToChar(int i, char* buffer); // buffer of at least 12 characters
void strcpy_chk(char* destination, const char* source, int M); // destination of M characters
void expr_eval_1(const char* text, std::string& name, truefalse& found); // "$(name)"
// "(a)op(b)": three parts; "f(a)": two parts, and "nchr_s2 = " and the length of
// part 2 on standard output.
void expr_eval_2(const char* text, std::string& s1, std::string& s2, std::string& s3, int& n1, int& n2, int& n3,
    int& n_parts);

// ---------------------------------------------------------------------------
// Number words. The stream readers take the next line (any length; a last line
// without a line feed counts) and halt at the end of the input.

int chr_to_int(const char* word); // optional "-" and digits; "" and "-" give 0
void chr_to_int_2(const char* chr_in, const int* offs, int n_words, int index, int& value);
int chr_to_int_3(const char* chr_in, const int* offs, int n_words, int index);
void chr_to_double_2(const char* chr_in, const int* offs, int n_words, int index, double& value);
double chr_to_double_3(const char* chr_in, const int* offs, int n_words, int index);
double chr_to_double_4(const char* word); // chr_to_double without scale letters
void chr_to_double_1(const char* word, double& value); // lenient: no number gives 0
int file_chr_to_int(std::istream& in, int index);
int file_chr_to_int_1(std::istream& in, int index); // passes over lines starting with "#"
double file_chr_to_double(std::istream& in, int index);
int read_file_int(std::istream& in);
double read_file_double(std::istream& in);
void read_file_string(std::istream& in);
void real_spice_to_tarvel(const char* word, std::string& translated);

// ---------------------------------------------------------------------------
// Logical lines: blank and comment lines are passed over and lines starting with
// "+" continue the line before. Each reader sets eof (and an empty list) at the
// end of the input, else gives the next logical line's words in the list (which
// grows as needed) and leaves the stream at the start of the logical line after
// it. Lines of any length; a last line without a line feed is read. More than
// 5000 physical lines in one call halt.

// "#" lines and, after leading blanks, "+" lines continue without their first word.
void next_line(std::istream& in, truefalse& eof, std::vector<char>& chars, std::vector<int>& offs, int& n_words,
    int& n_chars);
// No continuation lines; leading blanks kept.
void next_line_1(std::istream& in, truefalse& eof, std::vector<char>& chars, std::vector<int>& offs, int& n_words,
    int& n_chars);
// A "+" line continues with every word after the "+"; leading blanks kept.
void next_line_2(std::istream& in, truefalse& eof, std::vector<char>& chars, std::vector<int>& offs, int& n_words,
    int& n_chars);
// As next_line with leading blanks kept; "#ifndef", "#define" and "#endif" lines are ordinary.
void next_line_3(std::istream& in, truefalse& eof, std::vector<char>& chars, std::vector<int>& offs, int& n_words,
    int& n_chars);
// Prints logical line k (from 0) of the file as it stands there, continuation
// lines included, on standard output.
void write_line_1(const char* file_name, int k);

// ---------------------------------------------------------------------------
// Result-file readers: a result file holds lines of blank-separated numbers read
// as logical lines, word 0 the time (or first column), word k column k. Files are
// read whole, of any length; a missing file halts.

void file_count_lines(const char* file_name, int& count); // physical lines
void file_count_lines_1(const char* file_name, int& count); // logical lines
void file_count_non_blank_lines(const char* file_name, int& count);
// Points file_trns_get_col writes at most: the lines with a time in
// [t_start, t_end] up to the first at t_end or later, plus 2.
void file_count_lines_trns(const char* file_name, int& count, double t_start, double t_end);
void file_count_lines_trns_1(const char* file_name, int& count, int& n_cols, double t_start, double t_end);
void file_count_rows_cols(const char* file_name, int& rows, int& cols);
// Halts unless 10 samples or more cover the window to a tenth of its span.
void check_trns_1(double t_start, double t_end, const double* t, int n);
// Column k cut to the window: the samples inside it and points interpolated at
// t_start and t_end. Halts for fewer than two samples, t_end not above t_start
// and a window wholly before or after the samples.
void file_trns_get_col(const char* file_name, double t_start, double t_end, std::vector<double>& t, int k,
    std::vector<double>& y, int& n);
void file_ac_get_col(const char* file_name, int k, double& value); // column k of the first line
void file_count_keyword_1(const char* file_name, const char* keyword, int& count);
// Logical lines of two words or more, fewer than max_lines of them.
void read_data_2col_1(const char* file_name, int& count, int max_lines);
void read_data_2col_2(const char* file_name, int& count, int max_lines, std::vector<double>& x,
    std::vector<double>& y);
// Name-value pairs of the item lines between a begin and an end line.
void count_words_2(const char* file_name, const char* item, const char* begin, const char* end, int& count);
// Prints each file named in the list whose keyword line is continued by a "+" line.
void find_keyword_plus(const char* list_name, const char* keyword);

// ---------------------------------------------------------------------------
// Name lists from files. A line of a kind is one whose first word begins with
// the kind's keyword. The word lists are made anew, each name held once; output
// files are created anew and a file that cannot be created or written halts.

// For every line of the kind, the word after the name keyword.
void make_chrarray_1(const char* file_name, const char* kind, const char* name_key, std::vector<char>& chars,
    std::vector<int>& offs, int& n_words, int& n_chars);
// The same between the begin and the end line, without the connector and
// ground-dummy names.
void make_chrarray_2(const char* file_name, const char* kind, const char* name_key, const char* begin,
    const char* end, std::vector<char>& chars, std::vector<int>& offs, int& n_words, int& n_chars);
// For every line of the kind, its second word.
void make_chrarray_3(const char* file_name, const char* kind, std::vector<char>& chars, std::vector<int>& offs,
    int& n_words, int& n_chars);
// The base names of the files listed as "<base>.<extension>".
void make_chrarray_4(const char* list_name, const char* extension, std::vector<char>& chars, std::vector<int>& offs,
    int& n_words, int& n_chars);
// positions[i]: where given word i stands among those base names.
void make_chrarray_5(const char* list_name, const char* extension, const char* chr_given, const int* offs_given,
    int n_given, int* positions);
// The first words of the input's lines (blank and "#" lines passed over), into
// the output one a line: distinct in order of appearance, or sorted.
void find_unique_strings_1(const char* in_name, const char* out_name);
void order_strings_1(const char* in_name, const char* out_name);
void order_strings_2(const char* in_name, const char* out_name, const char* ending); // sorted without the ending

// ---------------------------------------------------------------------------
// Element blocks. A block runs from a begin line (first word beginning with the
// begin keyword, word 2 the element's name) to an end line (first word beginning
// with the end keyword). Element lists are word lists matched exactly. A block
// longer than 10000 lines halts; output files that cannot be created, opened or
// written halt.

// The blocks of the listed elements into the output, created anew: blank and "#"
// lines dropped, "#ifndef", "#define" and "#endif" lines kept. Every listed
// element must be met.
void extract_elements_1(const char* file_in, const char* file_out, const char* begin, const char* end,
    const char* chr_list, const int* offs_list, int n_list);
// The same for the elements from n_done on, appended to the existing output, every
// "#" line dropped; nothing at all when n_done equals n_list.
void extract_elements_2(const char* file_in, const char* file_out, const char* begin, const char* end,
    const char* chr_list, const int* offs_list, int n_list, int n_done);
// The first block of the element from the input's position on; the input is left
// after the block's end line.
void extract_elements_3(std::istream& in, std::ostream& out, const char* begin, const char* end, const char* name);
// Every block of the input (one per listed element, back to back) into the output,
// each after the blocks its dependency lines name (word 1).
void order_elements_1(const char* file_in, const char* file_out, const char* begin, const char* end,
    const char* dependency, const char* chr_list, const int* offs_list, int n_list);
// Reads up to and including the first line whose first word begins with keyword.
void read_until_word(std::istream& in, const char* keyword);
// Each word with the extension as a line, then an empty line.
void add_extn_1(const char* chr, const int* offs, int n, const char* extn, std::ostream& out);
void add_extn_2(const char* chr, const int* offs, int n, const char* extn, const char* file_name, newold mode);
void write_dummy_file_1(const char* file_name); // the single line "#"

// ---------------------------------------------------------------------------
// Printing and declaration writers. Numbers in the stream's current format unless
// said otherwise; listings on standard output are flushed.

void print_all_words(const char* chr, const int* offs, int n);
void print_all_words_1(const std::string* texts, int n);
void print_all_int(const int* a, int n, const char* label);
void print_all_double(const double* a, int n, const char* label);
void print_all_2D_int(const int* const* a, int rows, int columns, const char* label);
void print_all_2D_double(const double* const* a, int rows, int columns, const char* label);
void print_2D_double_1(const int* off, const double* a, int first, int last, const char* label);
// Row i holds lengths[map[i]] values.
void print_2D_double_2(const double* const* a, int first, int last, const int* map, const int* lengths,
    const char* label);
void print_all_complex(const complex_t* a, int n, const char* label);
// Elements first..last; with all true elements 0 and 1 (element 0 alone for double).
void print_array_int_1(const int* a, truefalse all, int first, int last, const char* label);
void print_array_double_1(const double* a, truefalse all, int first, int last, const char* label);
void print_array_float_1(const float* a, truefalse all, int first, int last, const char* label);
void print_array_truefalse_1(const truefalse* a, truefalse all, int first, int last, const char* label);
void print_array_truefalse_2(const int* a, truefalse all, int first, int last, const char* label);
void print_array_console_double_1(int n, const double* a);
void print_array_console_int_1(int n, const int* a);
void print_array_console_complex_1(int n, const complex_t* a);
// Into an open file, values right-aligned in width.
void print_array_file_double_1(std::ostream& out, int width, int n, const double* a);
void print_array_file_int_1(std::ostream& out, int width, int n, const int* a);
void print_array_file_double_2(std::ostream& out, int width, int n, const double* a);
void print_array_file_int_2(std::ostream& out, int width, int n, const int* a);
void print_array_file_complex_1(std::ostream& out, int width, int n, const complex_t* a);
// The file created anew: the label, then index (3 wide) and value (%11.4e) lines.
void print_all_double_1(const char* file_name, const double* a, int n, const char* label);

// The words as a list wrapped to width: head, words with the separator after
// each but the last, the tail after the last; further lines begin with the
// continuation.
void write_chr_array_1(std::ostream& out, const char* head, const char* separator, const char* tail,
    const char* continuation, int width, const char* chr, const int* offs, int n);
void write_chr_array_2(std::ostream& out, const char* head, const char* separator, const char* tail,
    const char* continuation, int width, const char* chars, const int* off1, const int* const* off2, int group,
    int n_words);
// Lines "   <head> a,b,c;" (write_list_1) or "  a;b;c;" (write_list_1a) kept
// below width; a text too wide for any line stands on a line of its own.
void write_list_1(std::ostream& out, const char* head, int width, int n, const std::string* texts);
void write_list_1a(std::ostream& out, int width, int n, const std::string* texts);
// " <prefix><name k>=k" of the group's names through write_list_1a.
void write_list_2(std::ostream& out, int width, const char* prefix, const char* chars, const int* off1,
    const int* const* off2, int group, int n);
// Lines "   const int <prefix><name k>=k;"; write_list_3a for the names from
// first on, numbered from 0; write_list_4 with the names of names[group].
void write_list_3(std::ostream& out, const char* prefix, const char* chars, const int* off1, const int* const* off2,
    int group, int n);
void write_list_3a(std::ostream& out, const char* prefix, const char* chars, const int* off1, const int* const* off2,
    int group, int n, int first);
void write_list_4(std::ostream& out, const char* prefix, const std::string* const* names, int group, int n);

// ---------------------------------------------------------------------------
// Solver-input vocabulary. An element line is a word list: type, then name-value
// pairs. Parameter names of model m are group m of a two-level word list; the
// defaults are a ragged array (row m for model m). Used flags hold one entry per
// word of the line; a consumed pair sets both. "yes" is the only true word.

// Model m's parameters: the defaults, overridden by the line's pairs.
void element_to_model_int_1(const char* chr, const int* offs, int n_words, const char* p_chars, const int* p_off1,
    const int* const* p_off2, int m, int n_parms, const int* defaults, const int* def_off, int* values);
void element_to_model_double_1(const char* chr, const int* offs, int n_words, const char* p_chars,
    const int* p_off1, const int* const* p_off2, int m, int n_parms, const double* defaults, const int* def_off,
    double* values);
void element_to_model_char_1(const char* chr, const int* offs, int n_words, const char* p_chars, const int* p_off1,
    const int* const* p_off2, int m, int n_parms, const std::string* defaults, const int* def_off,
    std::string* values);
// The same; a value word naming a global parameter stands for its value.
void element_to_model_int_2(const char* chr, const int* offs, int n_words, const char* p_chars, const int* p_off1,
    const int* const* p_off2, int m, int n_parms, const int* defaults, const int* def_off, int* values,
    const int* g_values, const char* g_chr, const int* g_offs, int n_g);
void element_to_model_double_2(const char* chr, const int* offs, int n_words, const char* p_chars,
    const int* p_off1, const int* const* p_off2, int m, int n_parms, const double* defaults, const int* def_off,
    double* values, const double* g_values, const char* g_chr, const int* g_offs, int n_g);
void element_to_model_char_2(const char* chr, const int* offs, int n_words, const char* p_chars, const int* p_off1,
    const int* const* p_off2, int m, int n_parms, const std::string* defaults, const int* def_off,
    std::string* values, const std::string* g_values, const char* g_chr, const int* g_offs, int n_g);
// The global's value when the word names one, else the word converted.
void extract_int_gparm_1(const char* g_chr, const int* g_offs, int n_g, const char* word, truefalse& found,
    int& index, const int* g_values, int& value);
void extract_double_gparm_1(const char* g_chr, const int* g_offs, int n_g, const char* word, truefalse& found,
    int& index, const double* g_values, double& value);
void extract_char_gparm_1(const char* g_chr, const int* g_offs, int n_g, const char* word, truefalse& found,
    int& index, const std::string* g_values, std::string& value);
// When the keyword is on the line: flags[k] = (the word after it is "yes").
void assign_yes_no_1(const char* chr, const int* offs, int n_words, const char* keyword, int* used, int* flags,
    int k);
// True when word_1 is the name, and then flag = (word_2 is "yes").
truefalse word_pair_flag_1(const char* word_1, const char* word_2, const char* name, truefalse& flag);
void assign_flag_1(const char* word, truefalse& flag);
void assign_flag_1a(const char* word, int& flag);
// node_table[element][j] = the circuit number of the node that node keyword j of
// the type names (keywords at odd positions). A missing keyword or node halts,
// showing logical line line_number of the circuit file. The _1 form first
// replaces an alias by the standing name.
void assign_elu_nodes(const char* chr, const int* offs, int n_words, const char* nk_chars, const int* nk_off1,
    const int* const* nk_off2, int type, int n_nodes, const std::string* node_names, int n_names, int* used,
    const char* file_name, int line_number, const int* node_numbers, int* const* node_table, int element);
void assign_elu_nodes_1(const char* chr, const int* offs, int n_words, const char* nk_chars, const int* nk_off1,
    const int* const* nk_off2, int type, int n_nodes, const std::string* node_names, int n_names, int* used,
    const char* file_name, int line_number, const int* node_numbers, int* const* node_table, int element,
    const std::string* aliases, int n_aliases, const char* standing);
// destination[i] = source[map[i]]; a map entry -1 halts (ect_to_ebeu_nd) or gives -1.
void ect_to_ebeu_nd(const int* map, const int* source, int* destination, int n, const char* message);
void ebeu_to_ect_nd(const int* map, const int* source, int* destination, int n);
// Halts unless the numbers are within 0..n_nodes-1 and each of them occurs.
void check_nodes_1(int n_nodes, int n, const int* nodes, const char* message);
// When word (word k of the line) is the SPICE name in any case: the line
// "+ <own>=<word k+1 translated>" (spice_mdl_2: " <own>=<value>" without a line end).
void spice_mdl_1(std::ostream& out, const char* word, int* used, int k, const char* chr, const int* offs,
    int n_words, truefalse& found, const char* spice_name, const char* own_name);
void spice_mdl_2(std::ostream& out, const char* word, int* used, int k, const char* chr, const int* offs,
    int n_words, truefalse& found, const char* spice_name, const char* own_name);
// Derived parameters first..first+count-1 of set s for row r. Operands: kind 2 a
// value of row r at the index, kind 1 the entry's constant, another kind keeps
// the previous operand; operations 1 + 2 - 3 * 4 / 5 pow (two operands), 6 exp 7
// sin 8 cos (one); another code keeps the previous result. Both start at 0.
void eval_rprm_1(int r, int s, int first, int count, double* const* values, const int* const* op,
    const int* const* kind_1, const int* const* kind_2, const int* const* index_1, const int* const* index_2,
    const int* const* n_operands, const double* const* constant_1, const double* const* constant_2);
