// Entry point of one post-processor program; PP_NAME names it. Arguments are ignored.
#include "pp_main.h"

int main()
{
    const pp_program* program = find_pp_program(PP_NAME);
    return program ? pp_main(*program) : 1;
}
