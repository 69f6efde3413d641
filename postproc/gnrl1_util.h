#pragma once
// Helpers the library's sources share; not part of the library's interface.

#include "gnrl1.h"

#include <fstream>
#include <string>
#include <vector>

namespace gnrl1_util
{
bool is_separator(char c);
// The factor of a scale letter of chr_to_double, 0 for any other character.
double scale_of(char letter);
// The three lines chr_to_double halts with for a word that is no number.
std::string bad_double_message(const char* word);
// A number's text as the messages write it.
std::string num(double value);
// Word index of the list, picked through pick_word_1 (which halts outside it).
std::string word_at(const char* chr_in, const int* offs, int n_words, int index);
// Whether word index of the list equals word (index inside the list).
bool word_equals(const char* chr_in, const int* offs, int index, const char* word, size_t length);

// The file opened for reading; halts under the routine's name when it is missing.
std::ifstream open_or_halt(const char* routine, const char* file_name);
// Writes the lines into the file, created anew; halts under the routine's name
// when it cannot be created or written.
void write_lines(const char* routine, const char* file_name, const std::vector<std::string>& lines);
// The file opened for writing: created anew (no_new), or an existing file opened
// at its end (no_old). Halts under the routine's name when it cannot be opened.
std::fstream open_output(const char* routine, const char* file_name, newold mode);
// Flushes the output; halts under the routine's name when a write failed.
void close_output(const char* routine, const char* file_name, std::fstream& out);
// Logical line k (from 0) of the file as it stands there, continuation lines
// included, each line ended by a line feed; a missing file halts under write_line_1.
std::string logical_line_text(const char* file_name, int k);

// While it lives, every halt's message begins with its text: the lines a routine
// has to show before those of a routine it calls that may halt.
class halt_lead
{
public:
    explicit halt_lead(const std::string& text);
    ~halt_lead();
    halt_lead(const halt_lead&) = delete;
    halt_lead& operator=(const halt_lead&) = delete;

private:
    std::string previous;
};

// Word 0 of the line's word list; false for a line without words.
bool first_word(const std::string& line, std::string& word);

// A line's word list, sized for the line.
struct word_list
{
    std::vector<char> chars;
    std::vector<int> offs;
    int n_words = 0;
    int n_chars = 0;
    explicit word_list(const std::string& line);
};
} // namespace gnrl1_util
