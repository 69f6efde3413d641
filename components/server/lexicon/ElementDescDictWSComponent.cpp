/*
 * Builds an in-memory index of the element library and answers queries by category or element name
 * from it. The index is filled once the components have been created: each snapshot gives a name,
 * a category and a byte range in a library file, from which the entry text is cut. Pictures and
 * hotspots are left out at that point; the first query for either goes through withSymbol(), which
 * fetches both and keeps them in the element's record. The query methods are const but still fill
 * this cache, since it lives behind the d pointer.
 */
#include "ElementDescDictWSComponent.h"

#include "SymbolPicture.h"

#include <ICircuitElement.h>
#include <ICircuitSolver.h>
#include <IElementDescDict.h>
#include <Zef/RegularFile.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QTextDocument>

#include <memory>

namespace
{
// The QPointer turns null when the component is destroyed, so CreateInstance() then makes a new
// one instead of returning a dangling pointer.
QPointer<ElementDescDictWSComponent> s_created;

struct ElementInfo
{
    QPixmap symbolPicture;
    QString descText;
    QPointF hotspot;
    // Borrowed from the dictionary and kept for the later symbol request; it is not deleted here.
    IElementDesc* desc = nullptr;
    // The symbol is asked for once: its picture and hotspot are copied, the symbol freed.
    bool symbolAsked = false;
};
} // namespace

class ElementDescDictWSComponentData
{
public:
    // Keyed by the last dot-separated part of an element's complete name; the values are complete
    // names, which are the keys of elements.
    QMap<QString, QStringList> categories;
    QMap<QString, ElementInfo> elements;
    QPixmap noSymbol;
    IElementDescDict* dict = nullptr;
    QPointer<QObject> symbolLoader;

    // Looks the loader up on demand and again after it has been destroyed, so it may appear later
    // than this component. Returns null while there is none.
    ICircuitElementSymbolLoader* loader()
    {
        if (!symbolLoader)
            symbolLoader = Zef::AbstractComponent::findObject(QStringLiteral("ICircuitElementSymbolLoader"));
        return symbolLoader ? qobject_cast<ICircuitElementSymbolLoader*>(symbolLoader.data()) : nullptr;
    }
    // The record of that name with its symbol's picture and hotspot, or null.
    ElementInfo* withSymbol(const QString& name);
};

// The returned pointer leads into the map, so it must not be kept across a change to elements.
ElementInfo* ElementDescDictWSComponentData::withSymbol(const QString& name)
{
    const auto it = elements.find(name);
    if (it == elements.end())
        return nullptr;
    ElementInfo& info = *it;
    if (info.symbolAsked)
        return &info;
    ICircuitElementSymbolLoader* l = loader();
    if (!l)
        return &info; // asked again once a loader is there
    // Set before the request, so an element without a symbol is not asked for again and keeps the
    // placeholder.
    info.symbolAsked = true;
    if (ICircuitElementSymbol* symbol = l->symbol(info.desc)) {
        info.symbolPicture = symbolPicture(symbol);
        info.hotspot = symbol->hotspot();
        symbol->destroySelf();
    } else {
        info.symbolPicture = noSymbol;
        info.hotspot = QPointF();
    }
    return &info;
}

Zef::AbstractComponent* ElementDescDictWSComponent::CreateInstance()
{
    if (!s_created)
        s_created = new ElementDescDictWSComponent;
    return s_created;
}

ElementDescDictWSComponent* ElementDescDictWSComponent::instance()
{
    static QPointer<ElementDescDictWSComponent> s_instance;
    if (!s_instance)
        s_instance = qobject_cast<ElementDescDictWSComponent*>(
            Zef::ComponentFactory::instance()->createComponent(QStringLiteral("ElementDescDictWSComponent")));
    return s_instance;
}

ElementDescDictWSComponent::ElementDescDictWSComponent() : d(new ElementDescDictWSComponentData)
{
    addExposedObjectName(QStringLiteral("Core"));
}

ElementDescDictWSComponent::~ElementDescDictWSComponent() { delete d; }

// Only the part after the last dot counts, so "Core" and "Some.Path.Core" both give this
// component.
QObject* ElementDescDictWSComponent::fetchObject(const QString& completeName) const
{
    if (completeName.split(QLatin1Char('.')).last() == QLatin1String("Core"))
        return const_cast<ElementDescDictWSComponent*>(this);
    return nullptr;
}

QWidget* ElementDescDictWSComponent::fetchWidget(const QString&) const { return nullptr; }

// Draws the grey 50 x 50 placeholder that is handed out wherever no symbol is available.
void ElementDescDictWSComponent::initializeComponent()
{
    setComponentName(QStringLiteral("ElementDescDictWS"));
    d->noSymbol = QPixmap(50, 50);
    d->noSymbol.fill(Qt::lightGray);
    QTextDocument text;
    text.setHtml(QStringLiteral("<font size=\"+2\">No Symbol</font>"));
    QPainter painter(&d->noSymbol);
    text.documentLayout()->draw(&painter, QAbstractTextDocumentLayout::PaintContext());
}

// The dictionary takes its snapshots while the descriptions are applied, after every
// initializeComponent: the library is read once all components are there.
void ElementDescDictWSComponent::creationAnnounced()
{
    // An index that is still empty, for example because the dictionary was missing, is read again
    // on a further call; a filled one is kept, so no name is appended to its category a second
    // time.
    if (d->elements.isEmpty())
        readLibrary();
}

void ElementDescDictWSComponent::readLibrary()
{
    d->dict = Zef::findFirstObject<IElementDescDict>(ZEF_IID(IElementDescDict));
    auto* reader = Zef::findFirstObject<IElementDescSnapshotReader>(ZEF_IID(IElementDescSnapshotReader));
    if (!d->dict || !reader) {
        qWarning("ElementDescDictWS: no element description dictionary: no element can be listed");
        return;
    }
    // Snapshots that share a file share one open QFile. A file that failed to open stays in the
    // hash too, so it is not tried again for each of its entries.
    QHash<QString, std::shared_ptr<QFile>> files;
    const int count = reader->snapshotCount();
    for (int i = 0; i < count; ++i) {
        const SElementDescSnapshot snap = reader->snapshot(i);
        IElementDesc* desc = d->dict->desc(snap.name);
        if (!desc)
            continue;
        const QString name = desc->completeName();
        // For a name such as "A.B.C" the section from -1 is "C", so the element is listed under
        // category "C".
        d->categories[name.section(QLatin1Char('.'), -1)].append(name);
        std::shared_ptr<QFile>& file = files[snap.fileName];
        if (!file) {
            file = std::make_shared<QFile>();
            Zef::RegularFile::open(file.get(), snap.fileName, nullptr); // a file that is not one gives no text
        }
        QByteArray bytes;
        // endPos is exclusive: a start of 100 and an end of 160 read 60 bytes. An empty range or a
        // failed seek leaves the text empty, but the element is still listed.
        if (file->isOpen() && snap.endPos > snap.startPos && file->seek(snap.startPos))
            bytes = file->read(qint64(snap.endPos) - snap.startPos);
        // The text ends at the first NUL byte, if the range holds one.
        const int nul = bytes.indexOf('\0');
        ElementInfo info;
        info.descText = QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
        info.desc = desc;
        d->elements.insert(name, info);
    }
    files.clear();
    qDebug("%d element descriptions available..", d->dict->descCount());
}

void ElementDescDictWSComponent::finalizeComponent() {}

// QMap returns its keys sorted, so the categories come in name order, not in library order.
QStringList ElementDescDictWSComponent::elementDescCategories() const { return d->categories.keys(); }

QStringList ElementDescDictWSComponent::elementDescList(const QString& category) const
{
    return d->categories.value(category);
}

// An unknown name yields a default record and so an empty text, without adding anything to the
// map.
QString ElementDescDictWSComponent::elementDescInfo(const QString& elementName) const
{
    return d->elements.value(elementName).descText;
}

QPixmap ElementDescDictWSComponent::elementDescSymbol(const QString& elementName) const
{
    ElementInfo* info = d->withSymbol(elementName);
    // A known element whose symbol was not yet asked for means no loader was found; it shows the
    // placeholder now and may get its real picture on a later call.
    return info ? (info->symbolAsked ? info->symbolPicture : d->noSymbol) : d->noSymbol;
}

QPointF ElementDescDictWSComponent::elementHotspot(const QString& elementName) const
{
    ElementInfo* info = d->withSymbol(elementName);
    return info ? info->hotspot : QPointF();
}

QString ElementDescDictWSComponent::productName() const { return QStringLiteral("Element Library Web Service"); }
QString ElementDescDictWSComponent::organization() const { return QStringLiteral("Halvorix"); }
QImage ElementDescDictWSComponent::programLogo() const { return QImage(); }
QString ElementDescDictWSComponent::version() const { return QStringLiteral("1.0"); }
QString ElementDescDictWSComponent::shortDescription() const
{
    return QStringLiteral("Lists the element library's categories, entries and symbols for remote clients");
}
QString ElementDescDictWSComponent::homepage() const { return QStringLiteral("https://www.halvorix.com"); }
QString ElementDescDictWSComponent::bugAddress() const { return homepage(); }
QList<Zef::AboutPerson> ElementDescDictWSComponent::authors() const { return {}; }
QList<Zef::AboutPerson> ElementDescDictWSComponent::credits() const { return {}; }
QString ElementDescDictWSComponent::license() const { return QStringLiteral("Distributed with TarvelGUI under its licence."); }
QString ElementDescDictWSComponent::copyrightStatement() const { return QString(); }
