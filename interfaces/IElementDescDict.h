#pragma once
// The element description dictionary: the snapshot index of the description library
// files, the parser registry and every description held so far, by complete name.
// All four interfaces are answered by the one dictionary component (its GUI object
// "CElementDescDictComponent.controller"); find it by identifier, e.g.
//     Zef::findFirstObject<IElementDescDict>(ZEF_IID(IElementDescDict))
#include "IElementDesc.h"

#include <IContainer.h>

#include <QMetaType>
#include <QString>

// One library entry in the index.
struct SElementDescSnapshot
{
    QString name; // complete element name, "R.ece"
    QString group; // "<group>.<type>", "others.<type>" when the entry names none
    QString fileName; // library file path as given to captureSnapshot
    qint32 startPos = 0; // offset of the header line
    qint32 endPos = 0; // offset just after the closing line (line feed included)

    bool operator==(const SElementDescSnapshot& o) const
    {
        return name == o.name && group == o.group && fileName == o.fileName && startPos == o.startPos
            && endPos == o.endPos;
    }
};
Q_DECLARE_METATYPE(SElementDescSnapshot)

// Turns the text of one library entry into a new description (plain object).
class IElementDescParser : public IQueryable
{
public:
    // "ece", "dce", "tce", "gce", "gme" or "xce".
    virtual QString parserType() = 0;
    // Never null; the caller owns the result and releases it with destroySelf().
    virtual IElementDesc* parse(const QString& text) = 0;
};

class IElementDescDict : virtual public IContainer
{
public:
    // Takes ownership. Null or already held: nothing. A held description of the same
    // complete name is taken out of the list (kept alive until the dictionary goes).
    // Emits descRegistered.
    virtual void registerDesc(IElementDesc* desc) = 0;
    // Gives a held description back to the caller; emits descUnregistered.
    virtual void unregisterDesc(IElementDesc* desc) = 0;
    virtual int descCount() = 0;
    virtual IElementDesc* desc(int index) = 0;
    // By complete name; loaded from the library on first request and kept. Owned by
    // the dictionary; null when no entry has that name or it cannot be read.
    virtual IElementDesc* desc(const QString& completeName) = 0;
};

// Signals of the dictionary, emitted by containerObject():
//   descRegistered(IElementDesc*), descUnregistered(IElementDesc*)
class IElementDescDictExt : virtual public IContainer
{
public:
    virtual void descRegistered(IElementDesc* desc) = 0;
    virtual void descUnregistered(IElementDesc* desc) = 0;
};

class IElementDescSnapshotReader : virtual public IContainer
{
public:
    // Scans one library file and appends its entries to the index.
    virtual void captureSnapshot(const QString& path) = 0;
    virtual int snapshotCount() = 0;
    // A copy; empty texts and zero offsets out of range.
    virtual SElementDescSnapshot snapshot(int index) = 0;
};

class IElementDescReader : virtual public IContainer
{
public:
    // The registry owns its parsers.
    virtual void registerParser(IElementDescParser* parser) = 0;
    virtual void unregisterParser(IElementDescParser* parser) = 0;
    virtual int parserCount() = 0;
    virtual IElementDescParser* parser(int index) = 0;
    // A new description (caller owns it) from bytes [start, end) of the file, parsed by
    // the parser of the type after the name's last "."; null on failure.
    virtual IElementDesc* loadDesc(const QString& name, const QString& fileName, int start, int end) = 0;
};

Q_DECLARE_INTERFACE(IElementDescDict, "com.halvorix.IElementDescDict/1.0")
Q_DECLARE_INTERFACE(IElementDescDictExt, "com.halvorix.IElementDescDictExt/1.0")
Q_DECLARE_INTERFACE(IElementDescSnapshotReader, "com.halvorix.IElementDescSnapshotReader/1.0")
Q_DECLARE_INTERFACE(IElementDescReader, "com.halvorix.IElementDescReader/1.0")
