#pragma once
// A number as the solver reads it: a decimal number with an optional scale suffix
// (t, g, meg, k, m, mil, u, n, p, f; any case), nothing else around it.
#include <string_view>

bool parseSpiceNumber(std::string_view text, double& value);
