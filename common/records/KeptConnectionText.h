#pragma once
// The text form of an element's kept connections, as its "KeptConnections" property
// stores them: the ports joined when they were kept, then one entry per connection
// (terminal, node name, the terminals it joined as caption and terminal). Fields are
// percent-encoded, so any name (an empty one too) reads back as it was written.
#include <ICircuitElementSavedTerminals.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace KeptConnectionText
{
struct Set
{
    QStringList joinedWhenKept;
    QList<SKeptConnection> kept;
    bool operator==(const Set& o) const { return joinedWhenKept == o.joinedWhenKept && kept == o.kept; }
};

// Longest text read; a longer one reads as nothing kept (ok false).
constexpr int MaxText = 4 * 1024 * 1024;

QString toText(const Set& set);
// The set of a text; ok false (and an empty set) when it is not of this form.
Set fromText(const QString& text, bool* ok = nullptr);
} // namespace KeptConnectionText
