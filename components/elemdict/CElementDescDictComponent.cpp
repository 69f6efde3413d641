/*
 * Indexes element library files by byte range and builds a description only when its name is first
 * asked for. captureSnapshot records where each entry lies; desc(name) tries the held
 * descriptions, then the first snapshot of that name, and loadDesc reads that range and gives the
 * text to the parser whose type matches the name's suffix. Loaded and registered descriptions
 * share one list, and the component destroys what it still holds at its end. The hashes mirror the
 * lists, so both must change together. An entry whose name no longer fits its snapshot causes one
 * re-index and one more try.
 */
#include "CElementDescDictComponent.h"

#include "CElementDescParser.h"
#include "CElementDescSnapshotTreeWidget.h"

#include <Zef/RegularFile.h>
#include <Zef/ComponentFactory.h>

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QtDebug>

#include <cstring>

// State behind the component. Whatever is in descriptions, retired or parsers when the component
// ends is destroyed by its destructor.
class CElementDescDictComponentData
{
public:
    QList<IElementDesc*> descriptions;
    // Descriptions replaced by a registration under their name: out of the list but
    // kept alive while elements may still point at them.
    QList<IElementDesc*> retired;
    // firstSnapshot stores positions in this list, so removing or moving items means rebuilding
    // that hash, as reindex does.
    QList<SElementDescSnapshot> snapshots;
    QList<IElementDescParser*> parsers;
    QString componentsPath;
    // Becomes null by itself if a parent widget deletes the tree first.
    QPointer<CElementDescSnapshotTreeWidget> snapshotTree;

    // Lookup aids kept in step with the lists above.
    QHash<QString, IElementDesc*> heldByName; // first held description per complete name
    QHash<QString, IElementDesc*> loadedFor; // snapshot name a description was loaded for
    QHash<QString, int> firstSnapshot; // first captured snapshot per name

    void addHeld(IElementDesc* desc)
    {
        // The first description of a name keeps the hash entry; a later one with the same name is
        // listed but not found by name.
        descriptions.append(desc);
        const QString name = desc->completeName();
        if (!heldByName.contains(name))
            heldByName.insert(name, desc);
    }

    // Takes a held description out of the list and the lookup aids.
    void removeHeld(IElementDesc* desc)
    {
        // Must come before the search below, which would otherwise find the same description
        // again. The key is computed anew from completeName(), so that name must not change while
        // the description is held.
        descriptions.removeAll(desc);
        const QString name = desc->completeName();
        // The hash may point to another description of the same name, which then stays. If it
        // pointed to this one, the next held description with the name takes its place.
        if (heldByName.value(name) == desc) {
            heldByName.remove(name);
            for (IElementDesc* other : qAsConst(descriptions)) {
                if (other->completeName() == name) {
                    heldByName.insert(name, other);
                    break;
                }
            }
        }
        // Removes each key that leads to this description, so a later lookup cannot return a
        // pointer its owner may have deleted.
        for (auto it = loadedFor.begin(); it != loadedFor.end();) {
            if (it.value() == desc)
                it = loadedFor.erase(it);
            else
                ++it;
        }
    }
};

namespace
{
// The instance made by CreateInstance; the destructor clears it so that a later call can make a
// new one.
CElementDescDictComponent* s_created = nullptr;

QString lastNamePart(const QString& completeName)
{
    // "a.b.elementReader" gives "elementReader"; a name without a dot comes back whole.
    return completeName.section(QLatin1Char('.'), -1);
}

// Bytes that QString::simplified() treats as white space when read as Latin-1.
struct Latin1Space
{
    bool space[256];
    Latin1Space()
    {
        // Latin-1 bytes equal the first 256 Unicode code points, so QChar gives the right answer
        // for each, the no-break space 0xA0 included.
        for (int i = 0; i < 256; ++i)
            space[i] = QChar(static_cast<ushort>(i)).isSpace();
    }
};

// Entry name from a header line: the text after the header text up to its next
// occurrence, "=" removed, first word.
QString entryName(const QString& line, const QString& headerText)
{
    // With header text "ece name", the line "ece name=R1 group=basic" leaves "=R1 group=basic",
    // then "R1 groupbasic" without the equals signs, and the first word is "R1". Nothing after the
    // header gives an empty name.
    const int from = headerText.size();
    const int next = line.indexOf(headerText, from);
    QString rest = line.mid(from, next < 0 ? -1 : next - from);
    rest.remove(QLatin1Char('='));
    return rest.simplified().section(QLatin1Char(' '), 0, 0);
}
} // namespace

CElementDescDictComponent::CElementDescDictComponent()
    : d(new CElementDescDictComponentData)
{
    // The debug view needs a widget application (not there in a server process).
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Created without a parent; if none is set later, the destructor deletes it.
        d->snapshotTree = new CElementDescSnapshotTreeWidget(nullptr);
        d->snapshotTree->setSnapshotReader(this);
    }

    // The component takes ownership of the parsers. loadDesc uses the first one whose type
    // matches, so a parser registered later for the same type is not reached while these stay.
    registerParser(new CElementDescParser_ECE);
    registerParser(new CElementDescParser_DCE);
    registerParser(new CElementDescParser_TCE);
    registerParser(new CElementDescParser_GCE);
    registerParser(new CElementDescParser_GME);
    registerParser(new CElementDescParser_XCE);
}

CElementDescDictComponent::~CElementDescDictComponent()
{
    // The tree may outlive this object when it has a parent, so its reader pointer is cleared
    // first.
    if (d->snapshotTree) {
        d->snapshotTree->setSnapshotReader(nullptr);
        // Never placed by the framework: nobody else will free it.
        if (!d->snapshotTree->parent())
            delete d->snapshotTree.data();
    }
    for (IElementDesc* desc : qAsConst(d->descriptions))
        desc->destroySelf();
    for (IElementDesc* desc : qAsConst(d->retired))
        desc->destroySelf();
    for (IElementDescParser* parser : qAsConst(d->parsers))
        parser->destroySelf();
    delete d;
    if (s_created == this)
        s_created = nullptr;
}

Zef::AbstractComponent* CElementDescDictComponent::CreateInstance()
{
    // Repeated calls return the same object for as long as it lives.
    if (!s_created)
        s_created = new CElementDescDictComponent;
    return s_created;
}

CElementDescDictComponent* CElementDescDictComponent::instance()
{
    static QPointer<CElementDescDictComponent> known;
    // The cached pointer resets itself when the component is deleted, and the factory is then
    // asked again.
    if (!known) {
        const QString name = QStringLiteral("CElementDescDictComponent");
        Zef::ComponentFactory* factory = Zef::ComponentFactory::instance();
        Zef::AbstractComponent* comp = factory ? factory->findComponent(name) : nullptr;
        // Creates the component only if the factory has a description of it.
        if (!comp && factory && factory->componentMeta(name))
            comp = factory->createComponent(name);
        known = qobject_cast<CElementDescDictComponent*>(comp);
        // Falls back to an instance the factory did not supply. It is not cached, so the next call
        // asks the factory again.
        if (!known)
            return s_created;
    }
    return known;
}

QObject* CElementDescDictComponent::containerObject()
{
    return this;
}

QString CElementDescDictComponent::componentsPath() const
{
    return d->componentsPath;
}

void CElementDescDictComponent::setComponentsPath(const QString& path)
{
    d->componentsPath = path;
}

// ---------------------------------------------------------------- descriptions

void CElementDescDictComponent::registerDesc(IElementDesc* desc)
{
    // Null and already held descriptions are ignored without a signal.
    if (!desc || d->descriptions.contains(desc))
        return;
    // A replaced description registered again is held once, not also kept retired.
    d->retired.removeAll(desc);
    // This lookup may load the entry from an indexed file just to retire it at once. Removing it
    // also clears the hashes, so the name leads to the new description from then on.
    if (IElementDesc* found = this->desc(desc->completeName())) {
        qDebug("%s: Adding another desc with the same name", qPrintable(desc->name()));
        d->removeHeld(found);
        d->retired.append(found);
    }
    d->addHeld(desc);
    emit descRegistered(desc);
}

void CElementDescDictComponent::unregisterDesc(IElementDesc* desc)
{
    if (!desc)
        return;
    // A replaced description goes back quietly: the name now belongs to another.
    if (d->retired.removeAll(desc))
        return;
    if (!d->descriptions.contains(desc))
        return;
    // The description is released, not destroyed: from here on it belongs to the caller. If its
    // name is still indexed, the next desc() call loads a new object from the file.
    d->removeHeld(desc);
    emit descUnregistered(desc);
}

int CElementDescDictComponent::descCount()
{
    return d->descriptions.size();
}

IElementDesc* CElementDescDictComponent::desc(int index)
{
    // An index out of range gives null.
    return d->descriptions.value(index, nullptr);
}

IElementDesc* CElementDescDictComponent::desc(const QString& completeName)
{
    if (IElementDesc* held = d->heldByName.value(completeName))
        return held;
    if (IElementDesc* loaded = d->loadedFor.value(completeName))
        return loaded;

    IElementDesc* loaded = nullptr;
    // At most two tries: the second happens only after the file has been indexed again, and a
    // second mismatch ends with null.
    for (int attempt = 0; attempt < 2 && !loaded; ++attempt) {
        const int index = d->firstSnapshot.value(completeName, -1);
        if (index < 0)
            return nullptr;
        // A copy on purpose: reindex replaces the snapshot list while s.fileName is still in use.
        const SElementDescSnapshot s = d->snapshots.at(index);
        loaded = loadDesc(s.name, s.fileName, s.startPos, s.endPos);
        if (!loaded)
            return nullptr;
        if (loaded->completeName() != s.name) {
            // The file changed after it was indexed: the range holds another entry.
            qWarning("Element library file \"%s\" changed since it was indexed: \"%s\" found where "
                     "\"%s\" was; the file is indexed again",
                qPrintable(s.fileName), qPrintable(loaded->completeName()), qPrintable(s.name));
            // Not yet held by any list, so it must be destroyed here.
            loaded->destroySelf();
            loaded = nullptr;
            if (attempt == 0)
                reindex(s.fileName);
        }
    }
    if (!loaded)
        return nullptr;
    // From now on the description is owned by the component and found through the hash. Loading in
    // this way emits no descRegistered.
    d->addHeld(loaded);
    // Found again under the name it was asked for, even if its own name differs.
    d->loadedFor.insert(completeName, loaded);
    return loaded;
}

// ---------------------------------------------------------------- snapshot index

void CElementDescDictComponent::captureSnapshot(const QString& path)
{
    QFile file;
    QString problem;
    if (!Zef::RegularFile::open(&file, path, &problem)) {
        qWarning("Element library file \"%s\" cannot be read: %s", qPrintable(path), qPrintable(problem));
        return;
    }
    // One sequential read; lines are cut out of the buffer.
    const QByteArray bytes = file.readAll();
    // A failed read can still return part of the data; in that case nothing from the file is
    // indexed.
    if (file.error() != QFileDevice::NoError) {
        qWarning("Element library file \"%s\" cannot be read: %s", qPrintable(path),
            qPrintable(file.errorString()));
        return;
    }
    file.close();

    static const Latin1Space latin1;
    // The file name up to its first dot is the entry type. For "ece.txt" the header text is "ece
    // name" and the end line is "endece".
    const QString type = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
    const QString headerText = type + QStringLiteral(" name");
    const QString endText = QStringLiteral("end") + type;
    const uchar headerFirst = uchar(headerText.at(0).toLatin1());

    const char* data = bytes.constData();
    const qint64 size = bytes.size();
    // Checked once for the whole buffer so that files without NUL bytes skip the search in each
    // line.
    const bool hasNul = std::memchr(data, '\0', size_t(size)) != nullptr;
    bool inside = false;
    SElementDescSnapshot record;
    QString group;
    qint64 lineStart = 0;
    while (lineStart < size) {
        const char* begin = data + lineStart;
        const void* lf = std::memchr(begin, '\n', size_t(size - lineStart));
        // Points just past the line feed, or to the end of the data when the last line has none,
        // so the loop always moves on.
        const qint64 lineEnd = lf ? (static_cast<const char*>(lf) - data) + 1 : size;
        const void* nul = hasNul ? std::memchr(begin, '\0', size_t(lineEnd - lineStart)) : nullptr;
        // A line counts only up to its first NUL; loadDesc likewise cuts its text at a NUL.
        const qint64 length = nul ? static_cast<const char*>(nul) - begin : lineEnd - lineStart;

        // Only a line whose first visible byte can start a header or end line is read.
        qint64 first = 0;
        while (first < length && latin1.space[uchar(begin[first])])
            ++first;
        const uchar lead = first < length ? uchar(begin[first]) : 0;
        // A cheap test before any QString is built. Inside an entry only an end line matters, and
        // that starts with "e"; outside, only a header does.
        const bool candidate = inside ? lead == 'e' : lead == headerFirst;

        if (candidate) {
            // simplified() trims the line and shrinks runs of white space, so "  ece   name = R1"
            // still matches the header text.
            const QString line = QString::fromLatin1(begin, int(length)).simplified();
            if (!inside && line.startsWith(headerText)) {
                const QString name = entryName(line, headerText);
                const QStringList words = line.split(QLatin1Char(' '));
                for (const QString& w : words) {
                    // The value must stand in the same word: "group=basic" gives "basic", while
                    // "group = basic" sets no group.
                    if (w.startsWith(QLatin1String("group=")))
                        group = w.section(QLatin1Char('='), -1);
                }
                if (!name.isEmpty()) {
                    record.fileName = path;
                    // Offsets are stored in 32 bits, so larger ones are held at INT_MAX.
                    record.startPos = record.endPos = qint32(qMin<qint64>(lineStart, INT_MAX));
                    // The placeholders are swapped: type "ece" and name "R1" give "R1.ece", the
                    // form that completeName() returns.
                    record.name = QStringLiteral("%2.%1").arg(type, name);
                    record.group = QStringLiteral("%2.%1").arg(
                        type, group.isEmpty() ? QStringLiteral("others") : group);
                    inside = true;
                }
            } else if (inside && line == endText) {
                // The end is exclusive: "ece name=R1" and "endece", each with a line feed, take 12
                // and 7 bytes and give the range 0 to 19. An entry with no end line is not
                // recorded.
                record.endPos = qint32(qMin<qint64>(lineEnd, INT_MAX));
                // Has to run before the append, while the list size is still the index of the new
                // record. Later duplicates stay in the list, but lookup by name uses the first.
                if (!d->firstSnapshot.contains(record.name))
                    d->firstSnapshot.insert(record.name, d->snapshots.size());
                d->snapshots.append(record);
                record = SElementDescSnapshot();
                group.clear();
                inside = false;
            }
        }
        lineStart = lineEnd;
    }
}

void CElementDescDictComponent::reindex(const QString& path)
{
    // Keeps the snapshots of the other files, then scans this file again and adds its entries at
    // the end. Positions shift, so indexes taken earlier are no longer valid. If the file cannot
    // be read now, its entries are simply gone.
    QList<SElementDescSnapshot> kept;
    kept.reserve(d->snapshots.size());
    for (const SElementDescSnapshot& s : qAsConst(d->snapshots))
        if (s.fileName != path)
            kept.append(s);
    d->snapshots = kept;
    d->firstSnapshot.clear();
    // Going upwards and skipping known names keeps the lowest index for a duplicate.
    for (int i = 0; i < d->snapshots.size(); ++i)
        if (!d->firstSnapshot.contains(d->snapshots.at(i).name))
            d->firstSnapshot.insert(d->snapshots.at(i).name, i);
    captureSnapshot(path);
}

int CElementDescDictComponent::snapshotCount()
{
    return d->snapshots.size();
}

SElementDescSnapshot CElementDescDictComponent::snapshot(int index)
{
    // An index out of range gives a default-constructed snapshot.
    return d->snapshots.value(index);
}

void CElementDescDictComponent::captureSnapshot2(const QString& file)
{
    // The file is taken relative to the components path, so setComponentsPath has to come first.
    captureSnapshot(d->componentsPath + QLatin1Char('/') + file);
}

void CElementDescDictComponent::setNodeColor(const QString& type, const QString& color)
{
    QColor c;
    // A name Qt does not know leaves the colour invalid, and it is passed on like that.
    c.setNamedColor(color);
    CElementNodeColors::setColor(type, c);
}

// ---------------------------------------------------------------- parsers

void CElementDescDictComponent::registerParser(IElementDescParser* parser)
{
    // A parser is held once, since the destructor calls destroySelf for each item in the list.
    if (parser && !d->parsers.contains(parser))
        d->parsers.append(parser);
}

void CElementDescDictComponent::unregisterParser(IElementDescParser* parser)
{
    // The parser is not destroyed and the caller owns it again.
    d->parsers.removeAll(parser);
}

int CElementDescDictComponent::parserCount()
{
    return d->parsers.size();
}

IElementDescParser* CElementDescDictComponent::parser(int index)
{
    return d->parsers.value(index, nullptr);
}

IElementDesc* CElementDescDictComponent::loadDesc(
    const QString& name, const QString& fileName, int start, int end)
{
    QFile file;
    // Gives null without a warning if the file cannot be opened; desc() then returns null as well.
    if (!Zef::RegularFile::open(&file, fileName, nullptr))
        return nullptr;
    // The range is clamped to the file; an empty or reversed range is refused.
    const qint64 size = file.size();
    // If the file has shrunk to 100 bytes, a range of 120 to 180 becomes 100 to 100 and is
    // refused, while 40 to 180 becomes 40 to 100.
    const qint64 from = qBound<qint64>(0, start, size);
    const qint64 to = qBound<qint64>(0, end, size);
    if (to <= from || !file.seek(from))
        return nullptr;
    QByteArray bytes = file.read(to - from);
    file.close();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QString text = QString::fromLatin1(bytes);
    if (text.isEmpty())
        return nullptr;

    // The part after the last dot picks the parser, without regard to case: "R1.ECE" goes to the
    // parser of type "ece".
    const QString type = name.section(QLatin1Char('.'), -1).toLower();
    for (IElementDescParser* parser : qAsConst(d->parsers)) {
        // The first matching parser decides; if it returns null, no other one is tried.
        if (parser->parserType().toLower() == type)
            return parser->parse(text);
    }
    return nullptr;
}

// ---------------------------------------------------------------- about data

QString CElementDescDictComponent::productName() const
{
    return QStringLiteral("Element Description Dictionary");
}

QString CElementDescDictComponent::organization() const
{
    return QStringLiteral("Halvorix");
}

QImage CElementDescDictComponent::programLogo() const
{
    return QImage();
}

QString CElementDescDictComponent::version() const
{
    return QStringLiteral("2.0");
}

QString CElementDescDictComponent::shortDescription() const
{
    return QStringLiteral("Loads and maintains a dictionary of element descriptions");
}

QString CElementDescDictComponent::homepage() const
{
    return QString();
}

QString CElementDescDictComponent::bugAddress() const
{
    return QString();
}

QList<Zef::AboutPerson> CElementDescDictComponent::authors() const
{
    return {Zef::AboutPerson(
        QStringLiteral("TarvelGUI developers"), QStringLiteral("Element description dictionary"))};
}

QList<Zef::AboutPerson> CElementDescDictComponent::credits() const
{
    return {};
}

QString CElementDescDictComponent::license() const
{
    return QStringLiteral("Distributed with TarvelGUI under its licence terms.");
}

QString CElementDescDictComponent::copyrightStatement() const
{
    return QString();
}

// ---------------------------------------------------------------- framework hooks

QObject* CElementDescDictComponent::fetchObject(const QString& completeName) const
{
    const QString name = lastNamePart(completeName);
    // These four names all lead to this one object. The method is const but hands out a changeable
    // QObject, hence the const_cast.
    if (name == QLatin1String("controller") || name == QLatin1String("elementDescDict")
        || name == QLatin1String("elementDescSnapshotReader") || name == QLatin1String("elementReader"))
        return const_cast<CElementDescDictComponent*>(this);
    // The tree is also an object so that the GUI description can refresh it.
    if (name == QLatin1String("elementSnapshotTree"))
        return d->snapshotTree.data();
    return nullptr;
}

QWidget* CElementDescDictComponent::fetchWidget(const QString& completeName) const
{
    // Null in a process without a widget application, where no tree was made.
    if (lastNamePart(completeName) == QLatin1String("elementSnapshotTree"))
        return d->snapshotTree.data();
    return nullptr;
}

void CElementDescDictComponent::addChildWidget(QWidget*, QWidget*, const QString&)
{ }

void CElementDescDictComponent::creationAnnounced()
{ }

// Nothing is left to do here: the constructor has already made the tree and registered the
// parsers.
void CElementDescDictComponent::initializeComponent()
{ }

// Clean-up is left to the destructor, so descriptions stay usable after this call.
void CElementDescDictComponent::finalizeComponent()
{ }

CElementDescSnapshotTreeWidget* CElementDescDictComponent::snapshotTree() const
{
    // Callers must check for null: the tree may never have been created or may already be deleted.
    return d->snapshotTree.data();
}
