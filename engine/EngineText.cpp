#include "EngineText.h"

#include <SpiceNumber.h>

#include <cctype>
#include <charconv>
#include <string_view>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trv {

std::string trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

void splitViews(std::string_view s, std::vector<std::string_view>& out)
{
    out.clear();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        while (i < n && blank(s[i])) ++i;
        if (i == n) break;
        const size_t b = i;
        while (i < n && !blank(s[i])) ++i;
        out.emplace_back(s.data() + b, i - b);
    }
}

std::vector<std::string> splitBlanks(std::string_view s)
{
    std::vector<std::string_view> views;
    splitViews(s, views);
    return std::vector<std::string>(views.begin(), views.end());
}

std::string lower(std::string s)
{
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

bool splitKeyValue(std::string_view token, std::string& key, std::string& value)
{
    const size_t eq = token.find('=');
    if (eq == std::string::npos) return false;
    key = token.substr(0, eq);
    value = token.substr(eq + 1);
    return true;
}

bool parseNumber(std::string_view text, double& value) { return parseSpiceNumber(text, value); }

bool looksNumeric(std::string_view text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i < text.size() && text[i] == '.') ++i;
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

void appendNumber(std::string& out, double v)
{
    // The same text as "%.15g" in the C locale, without printf's cost.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    out.append(buf, r.ptr);
}

std::string formatNumber(double v)
{
    std::string s;
    appendNumber(s, v);
    return s;
}

bool isPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20) return false;
    return true;
}

namespace {

// The whole of an open file, which it closes.
std::string readAll(FILE* f, bool& ok)
{
    // One read into a string of the file's size: no stream buffers, no regrowth.
    std::string text;
    ok = f != nullptr;
    if (!ok) return text;
    struct stat st;
    size_t have = 0;
    if (fstat(fileno(f), &st) == 0 && st.st_size > 0) text.resize(size_t(st.st_size));
    for (;;) {
        if (have == text.size()) { // at the size known, or a file that grew or has none
            char more[4096];
            const size_t n = std::fread(more, 1, sizeof more, f);
            if (n == 0) break;
            text.append(more, n);
            have += n;
            continue;
        }
        const size_t n = std::fread(&text[have], 1, text.size() - have, f);
        if (n == 0) break;
        have += n;
    }
    text.resize(have);
    ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) text.clear();
    return text;
}

// What a path that is no regular file is.
const char* kindOf(mode_t mode)
{
    if (S_ISFIFO(mode)) return "it is not a regular file but a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is not a regular file but a device";
    if (S_ISDIR(mode)) return "it is not a regular file but a folder";
    return "it is not a regular file";
}

// A regular file opened for reading, without blocking on a pipe; nullptr with why.
FILE* openRegular(const std::string& path, bool followLinks, std::string& why)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = fd < 0 && errno == ELOOP ? (followLinks ? "it is a link that leads to itself" : "it is a symbolic link")
              : fd < 0                 ? std::strerror(errno)
                                       : kindOf(st.st_mode);
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        why = std::strerror(errno);
        ::close(fd);
    }
    return f;
}

} // namespace

std::string readFile(const std::string& path, bool& ok)
{
    std::string why;
    return readAll(openRegular(path, true, why), ok);
}

std::string readRegularFile(const std::string& path, bool& ok, std::string& why)
{
    // No link is followed and a pipe cannot block the open.
    FILE* f = openRegular(path, false, why);
    ok = false;
    if (!f) return std::string();
    std::string text = readAll(f, ok);
    if (!ok) why = "it cannot be read";
    return text;
}

FILE* openOutputFile(const std::string& path, bool append, std::string& why)
{
    // lstat first for a clear reason; O_NOFOLLOW keeps a link made since from being followed.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        why = "it is a symbolic link";
        return nullptr;
    }
    // A pipe, a device or a folder in the file's place is refused by what it is; the
    // open does not block on a pipe that nobody reads, and is checked again.
    const bool there = lstat(path.c_str(), &st) == 0;
    if (there && !S_ISREG(st.st_mode)) {
        why = kindOf(st.st_mode);
        return nullptr;
    }
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : (there ? 0 : O_TRUNC));
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        why = errno == ELOOP ? "it is a symbolic link" : errno == ENXIO ? "it is not a regular file but a named pipe" : std::strerror(errno);
        return nullptr;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = kindOf(st.st_mode);
        ::close(fd);
        return nullptr;
    }
    // Emptied only once it is known to be a regular file.
    if (!append && there && ftruncate(fd, 0) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = fdopen(fd, append ? "ab" : "wb");
    if (!f) {
        why = std::strerror(errno);
        ::close(fd);
    }
    return f;
}

bool writeAndClose(FILE* out, const std::string& text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

} // namespace trv
