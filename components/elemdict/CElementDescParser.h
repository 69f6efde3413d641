#pragma once
// Parsers turning the text of one library entry into a description. One per kind;
// all share one line format and reading procedure and differ in their key table.
#include <IElementDescDict.h>

// Parsers hold no data; they differ only in their key table and the class they build.
#define ELEMENT_DESC_PARSER(Class)                                                                           \
    class Class : virtual public IElementDescParser                                                          \
    {                                                                                                        \
    public:                                                                                                  \
        bool queryInterface(const QString& name, void** out) override;                                       \
        bool destroySelf() override;                                                                         \
        QString parserType() override;                                                                       \
        IElementDesc* parse(const QString& text) override;                                                   \
    };

ELEMENT_DESC_PARSER(CElementDescParser_ECE)
ELEMENT_DESC_PARSER(CElementDescParser_DCE)
ELEMENT_DESC_PARSER(CElementDescParser_TCE)
ELEMENT_DESC_PARSER(CElementDescParser_GCE)
ELEMENT_DESC_PARSER(CElementDescParser_GME)
ELEMENT_DESC_PARSER(CElementDescParser_XCE)

namespace ElementDescText
{
// Simplifies every line, drops empty ones and joins "+" continuation lines.
QStringList processLibFileLines(const QStringList& lines);
// The first word after "name" on a header line, "=" removed. Exposed for tests.
void pickName(const QString& header, QString& name);
// Clears the store and fills it from "key=value key2=value2 ...".
void populateDataStore(Zef::DataStore& store, const QString& value);
void copyDataStore(const Zef::DataStore& source, Zef::DataStore& target);
} // namespace ElementDescText
