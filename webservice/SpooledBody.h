#pragma once
// The parameters of a request body kept in a file (the daemon's bodyFolder): the JSON
// object is read in pieces, its long text values stay in the file and are decoded from
// there as Base64, piece by piece, to where they go. What is held per request is one
// piece and the short values.
#include <Zef/SaveFile.h>

#include <QMetaType>
#include <QVariantMap>

#include <memory>

class QFile;

// A long text value of a spooled body: where its JSON text (between the quotes, escapes
// as sent) lies in the file.
struct BodyText
{
    std::shared_ptr<QFile> file;
    qint64 at = 0;
    qint64 size = 0;
    bool plain = true; // holds no NUL, CR or LF
};
Q_DECLARE_METATYPE(BodyText)

namespace SpooledBody
{
// A text value longer than this stays in the file.
constexpr qint64 HeldText = 64 * 1024;
// What of the body is held besides: its structure and its short values.
constexpr qint64 MaxHeld = 1024 * 1024;
// The bytes read and decoded at a time.
constexpr qint64 Piece = 256 * 1024;

// The object of the JSON text in the file, short values as JSON::parse gives them,
// long text values at the top as BodyText. False with *why when it is no JSON object.
bool parse(const std::shared_ptr<QFile>& file, QVariantMap* params, QString* why);

inline bool isBodyText(const QVariant& value) { return value.userType() == qMetaTypeId<BodyText>(); }
// A parameter's Base64 text: a QString or a BodyText.
bool isText(const QVariant& value);
// The most bytes its decoding gives.
qint64 decodedBound(const QVariant& value);

enum class Decoding
{
    Done,
    NotBase64,  // no Base64 text (a non-ASCII character, a broken padding, ...)
    WriteFailed // the writer refused a piece
};
// Decodes a Base64 text into `write`, one piece at a time.
Decoding decodeBase64(const QVariant& value, const Zef::PieceWriter& write);
} // namespace SpooledBody
