#pragma once
// Shared by the post-processor library's fuzz targets: halts thrown and caught,
// a failed check aborts, and files live in one folder made for the run.
#include "gnrl1.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace Gnrl1Fuzz
{
struct Halted
{
};

inline void throwHalt(const std::string&)
{
    throw Halted{};
}

inline void check(bool ok)
{
    if (!ok)
        std::abort();
}

template <class Call> void guarded(Call call)
{
    try {
        call();
    } catch (const Halted&) {
    }
}

// The path of a file named so in this run's folder, which is made on first use
// and removed, with the files asked for, at the end.
inline std::string runFile(const char* name)
{
    static std::string folder;
    static std::vector<std::string> files;
    if (folder.empty()) {
        char made[] = "/tmp/fuzz_gnrl1.XXXXXX";
        check(mkdtemp(made) != nullptr);
        folder = made;
        std::atexit([] {
            for (const std::string& f : files)
                unlink(f.c_str());
            rmdir(folder.c_str());
        });
    }
    const std::string path = folder + "/" + name;
    for (const std::string& f : files) {
        if (f == path)
            return path;
    }
    files.push_back(path);
    return path;
}

// Writes the text into the run's file of that name and gives its path.
inline std::string writeRunFile(const char* name, const std::string& text)
{
    const std::string path = runFile(name);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    check(static_cast<bool>(file));
    return path;
}

// Lines of a text, a last one without line end included.
inline size_t linesOf(const std::string& text)
{
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n + (!text.empty() && text.back() != '\n');
}
} // namespace Gnrl1Fuzz
