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
// size < 0: a file that grew past the limit while it was read.
std::string overReadLimit(long long size)
{
    return "it holds " + (size < 0 ? std::string() : std::to_string(size) + " bytes, ") + "more than the engine reads (" +
           std::to_string(kMaxReadSize) + " bytes, " + std::to_string(kMaxReadSize >> 20) + " MiB)";
}

std::string readAll(FILE* f, bool& ok, std::string* why = nullptr)
{
    // One read into a string of the file's size: no stream buffers, no regrowth.
    std::string text;
    ok = f != nullptr;
    if (!ok) return text;
    struct stat st;
    size_t have = 0;
    const auto tooLarge = [&](long long size) {
        if (why) *why = overReadLimit(size);
        std::fclose(f);
        ok = false;
        return std::string();
    };
    if (fstat(fileno(f), &st) == 0 && st.st_size > kMaxReadSize) return tooLarge(st.st_size);
    if (fstat(fileno(f), &st) == 0 && st.st_size > 0) text.resize(size_t(st.st_size));
    for (;;) {
        if (have == text.size()) { // at the size known, or a file that grew or has none
            char more[4096];
            const size_t n = std::fread(more, 1, sizeof more, f);
            if (n == 0) break;
            if (have + n > size_t(kMaxReadSize)) return tooLarge(-1);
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
    why.clear();
    std::string text = readAll(f, ok, &why);
    if (!ok && why.empty()) why = "it cannot be read";
    return text;
}

namespace {

// Why the entry at path may not be written, or empty: nothing there, or a regular file.
std::string placeRefusal(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return std::string();
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    return S_ISREG(st.st_mode) ? std::string() : kindOf(st.st_mode);
}

std::string systemReason(int error) { return error ? std::strerror(error) : "the system gave no reason"; }

} // namespace

bool OutputFile::open(const std::string& path, bool append, std::string& why)
{
    m_path = path;
    m_append = append;
    // lstat first for a clear reason; O_NOFOLLOW keeps a link made since from being followed.
    why = placeRefusal(path);
    if (!why.empty()) return false;
    int fd = -1;
    if (append) {
        struct stat there;
        m_made = lstat(path.c_str(), &there) != 0;
        // A pipe, a device or a folder put there since is refused by the open itself, or by fstat.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        struct stat st;
        if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            why = kindOf(st.st_mode);
            ::close(fd);
            return false;
        }
        if (fd >= 0) {
            m_keptSize = st.st_size;
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        }
    } else {
        // A new file beside it, renamed over it once whole: a failed write keeps the old one.
        const size_t slash = path.rfind('/');
        m_temp = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
        fd = mkostemp(&m_temp[0], O_CLOEXEC);
        if (fd >= 0) {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd, 0666 & ~mask);
        } else {
            m_temp.clear();
        }
    }
    if (fd < 0) {
        why = errno == ELOOP ? "it is a symbolic link" : errno == ENXIO ? "it is not a regular file but a named pipe" : systemReason(errno);
        return false;
    }
    m_file = fdopen(fd, append ? "ab" : "wb");
    if (!m_file) {
        why = systemReason(errno);
        ::close(fd);
        discard();
        return false;
    }
    return true;
}

bool OutputFile::write(const char* data, size_t size, std::string& why)
{
    if (!m_file) return false;
    errno = 0;
    if (std::fwrite(data, 1, size, m_file) == size) return true;
    why = systemReason(errno);
    return false;
}

bool OutputFile::commit(std::string& why)
{
    if (!m_file) return false;
    errno = 0;
    const bool flushed = std::fflush(m_file) == 0;
    const int error = errno;
    if (!flushed) {
        why = systemReason(error);
        discard();
        return false;
    }
    FILE* f = m_file;
    m_file = nullptr;
    if (std::fclose(f) != 0) {
        why = systemReason(errno);
        if (!m_temp.empty()) ::unlink(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    if (m_append) return true;
    // Only a regular file (or nothing) is replaced: whatever was put there since stays.
    why = placeRefusal(m_path);
    if (why.empty() && std::rename(m_temp.c_str(), m_path.c_str()) != 0) why = systemReason(errno);
    if (!why.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    m_temp.clear();
    return true;
}

void OutputFile::discard()
{
    if (m_file) {
        // An append cut back to where it began; a file it made goes.
        if (m_append && !m_made && m_keptSize >= 0 && ::ftruncate(fileno(m_file), m_keptSize) != 0) {
        }
        std::fclose(m_file);
        m_file = nullptr;
        if (m_append && m_made) ::unlink(m_path.c_str());
    }
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
}

OutputFile::~OutputFile() { discard(); }

} // namespace trv
