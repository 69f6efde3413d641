#pragma once
// The text form of an element's kept connections, as its "KeptConnections" property
// stores them: one entry per connection (terminal, node name, the terminals it joined as
// caption and terminal, then the ports the element had when it was kept). Fields are
// percent-encoded, so any name (an empty one too) reads back as it was written. The
// earlier form (one list of ports for all the connections, before them) is read too.
#include <ICircuitElementSavedTerminals.h>

#include <QList>
#include <QString>

namespace KeptConnectionText
{
using Set = QList<SKeptConnection>;

// Longest text read; a longer one reads as nothing kept (ok false).
constexpr int MaxText = 4 * 1024 * 1024;

QString toText(const Set& set);
// The set of a text; ok false (and an empty set) when it is not of this form.
Set fromText(const QString& text, bool* ok = nullptr);
} // namespace KeptConnectionText
