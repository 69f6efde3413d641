#pragma once
// Base64 decoded piece by piece in the place of its own bytes, for results too large
// to be held twice.
#include <QByteArray>

#include <functional>

namespace Base64Pieces
{
enum class Result
{
    Done,        // decoded up to the end or to the first zero byte
    NotBase64,   // a piece is no Base64, or padding stands before the end
    WriteRefused // write() answered false
};

// Decodes `bytes` (line breaks left out: Base64 wrapped as in MIME is taken) up to
// the first zero byte of what they give, `piece` characters (a
// multiple of four) at a time: each decoded piece goes to write() and to the front of
// `bytes`, which end as what was decoded (also when the decoding stopped early).
Result decode(QByteArray& bytes, int piece, const std::function<bool(const char*, qint64)>& write);
} // namespace Base64Pieces
