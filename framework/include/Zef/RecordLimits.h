#pragma once
// Bounds on how many records of each kind an XML text may hold, counted from the text
// before anything is built from it. The framework knows no kind: the project parts
// name their own (IProjectPart::projectRecordLimits()) and the project manager counts
// a project's text against all of them together.
#include "Export.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

class QXmlStreamReader;

namespace Zef
{
struct RecordLimit
{
    // The project part's ID; "*" for the parts no limit names (kept by the project as
    // they are); empty for all records of the text together.
    QString part;
    // The record's tags below the part, '/'-separated; "*" for the part's records on
    // no other limit's path (of a kind the reader does not know, or inside one it does).
    QString path;
    QString what; // the records as the user reads of them
    qint64 limit = 0;
};

// The first limit (in the order given, the limits of all records last) that a text
// holds more records of than allowed.
struct RecordExcess
{
    int index = -1;   // into the limits counted against
    qint64 count = 0; // all records of the kind in the text
    explicit operator bool() const { return index >= 0; }
};

// "1,000,000 solve blocks; at most 10,000 are read"
ZEF_EXPORT QString recordExcessText(const RecordLimit& limit, qint64 count);

// A project text ("ProjectPart" elements under the root, by their "ID"). A text that is
// not well-formed is counted as far as it is, and one the scan's linear pass refuses
// (scanXml) not at all; the reader refuses either for that.
ZEF_EXPORT RecordExcess checkProjectRecords(const QByteArray& text, const QVector<RecordLimit>& limits);
// The same count taken token by token from a reader that reads the text for another
// purpose (the scan before it is opened, readXml's observer): token() after each token.
class ZEF_EXPORT ProjectRecordCounter
{
public:
    explicit ProjectRecordCounter(const QVector<RecordLimit>& limits);
    ~ProjectRecordCounter();
    void token(const QXmlStreamReader& xml);
    RecordExcess excess() const;

private:
    struct Counting;
    std::unique_ptr<Counting> d;
};
// A text whose root element's records are counted as those of the part.
ZEF_EXPORT RecordExcess checkElementRecords(const QString& text, const QString& part,
                                            const QVector<RecordLimit>& limits);
} // namespace Zef
