/*
 * Reads the decimal number at the start of the text, then matches all that follows it, in lower
 * case, against the known scale suffixes.
 */
#include "SpiceNumber.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

bool parseSpiceNumber(std::string_view text, double& value)
{
    // from_chars: the same in every locale, and only decimal numbers (no "inf", "nan"
    // or hexadecimal forms).
    if (text.empty() || text.size() > 64) return false;
    const char* begin = text.data();
    const char* const last = text.data() + text.size();
    // from_chars takes no leading '+', so it is skipped here, but not before another sign: "+-5"
    // is refused instead of read as -5.
    if (*begin == '+' && begin + 1 < last && begin[1] != '-' && begin[1] != '+') ++begin;
    double v = 0;
    const auto [stop, error] = std::from_chars(begin, last, v, std::chars_format::general);
    if (error != std::errc() || stop == begin) return false;
    const std::string_view end(stop, size_t(last - stop));
    // At most three places are filled, so the last zero remains to end the string for the
    // string_view below.
    char rest[4] = {0, 0, 0, 0}; // longest suffix: "meg", "mil"
    for (size_t i = 0; i < end.size(); ++i) {
        if (i == 3) return false;
        rest[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(end[i])));
    }
    const std::string_view suffix(rest);
    double scale = 1;
    if (suffix.empty()) scale = 1;
    else if (suffix == "t") scale = 1e12;
    else if (suffix == "g") scale = 1e9;
    else if (suffix == "meg") scale = 1e6;
    else if (suffix == "k") scale = 1e3;
    else if (suffix == "m") scale = 1e-3;
    else if (suffix == "mil") scale = 25.4e-6;
    else if (suffix == "u") scale = 1e-6;
    else if (suffix == "n") scale = 1e-9;
    else if (suffix == "p") scale = 1e-12;
    else if (suffix == "f") scale = 1e-15;
    else return false;
    // "2.5k" gives 2.5 * 1000 = 2500. Scaling can overflow, as in "1e308k": value is then infinite
    // and the result false.
    value = v * scale;
    return std::isfinite(value);
}
