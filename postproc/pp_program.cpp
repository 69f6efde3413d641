// Entry point of every post-processor program; each program defines its name.
// Arguments are ignored.
#include "pp_main.h"

extern const char pp_program_name[];

int main()
{
    const pp_program* program = find_pp_program(pp_program_name);
    return program ? pp_main(*program) : 1;
}
