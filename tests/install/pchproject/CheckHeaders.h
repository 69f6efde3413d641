#include <checkvalue.h>
#include <cstdio>
