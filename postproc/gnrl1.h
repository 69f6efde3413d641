#pragma once
// Word-list and number routines shared by the post-processor programs.
//
// Plain free functions keeping no state. Text comes as terminated strings; every
// buffer belongs to the caller, who sizes it for its input. A routine that meets
// input it cannot handle halts: it writes its message to standard output and ends
// the process with exit status 1.
//
// A word list holds the words of a line in two arrays: the characters of all words
// run together (not terminated) and the start offsets, one entry more than there
// are words; word k runs from offset k up to offset k + 1. Words are separated by
// blanks, tabs and "="; every other character belongs to a word.

#include <string>

enum truefalse { tf_false = 0, tf_true = 1 };

// Receives a halt's message (lines ended by line feeds). The default handler
// writes it to standard output and exits with status 1; a handler installed in
// its place must not return normally (it may throw). Returns the previous handler.
using halt_handler = void (*)(const std::string& message);
halt_handler set_halt_handler(halt_handler handler);

// Hands the message to the halt handler and ends the process if that returns.
[[noreturn]] void halt(const std::string& message);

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
