#pragma once
// The main routine that every post-processor program shares: it reads the point
// file pp_input.dat (a point's x and its curves' values on each line) and writes
// one line "x  result" per non-blank input line to pp_output.dat.

#include <cstddef>
#include <iosfwd>

struct pp_program
{
    const char* name;
    int words; // words a line needs: x and the values the formula uses
    int divisor; // index of the value divided by (1 for y1, 2 for y2), 0 for none
    double (*formula)(const double* v); // v[0] is x, v[1] to v[4] are y1 to y4
};

// The eight programs; null for an unknown name.
const pp_program* find_pp_program(const char* name);
const pp_program* pp_programs_begin();
const pp_program* pp_programs_end();

// The longest line of the point file (x and up to four values need far less).
constexpr size_t max_pp_line = size_t(1) << 20;

// Reads every line of in, to the end (a last line without a line feed included),
// and writes the result lines to out, flushing each. Halts on a line it cannot
// use, on a read error and on a write error.
void pp_process(const pp_program& program, std::istream& in, std::ostream& out);

// Runs the program on pp_input.dat in the current directory; answers the exit
// status (0; every failure halts with status 1).
int pp_main(const pp_program& program);
