#pragma once
// Halts of the post-processor routines thrown instead of ending the test.
#include "gnrl1.h"

#include <QString>
#include <string>

namespace HaltCapture
{
struct Halted
{
    std::string message;
};

inline void throwHalt(const std::string& message)
{
    throw Halted{message};
}

// The message a call halts with, or a null string when it returns.
template <class Call> QString haltOf(Call call)
{
    try {
        call();
    } catch (const Halted& h) {
        return QString::fromStdString(h.message);
    }
    return QString();
}
} // namespace HaltCapture
