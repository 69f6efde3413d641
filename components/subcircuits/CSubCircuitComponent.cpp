#include "CSubCircuitComponent.h"

#include "BoundedUncompress.h"
#include "SubCircuitLimits.h"
#include "WritableFolder.h"
#include "CSubCircuit.h"
#include "CSubCircuitComponentData.h"
#include "CSubCircuitDesc.h"
#include "CSubCircuitElementNode.h"
#include "CSubCircuitEditDialog.h"
#include "CSubCircuitSaveDialog.h"
#include "CSubCircuitSaveDialogData.h"
#include "CSubCircuitSelectionDialog.h"

#include <CircuitRecordReader.h>
#include <MenuText.h>
#include <MissingProvider.h>
#include <ICircuit.h>
#include <ICircuitEditor.h>
#include <ICircuitEditorHistory.h>
#include <IElementDescDict.h>
#include <IElementExplorer.h>
#include <IProject.h>
#include <IXmlUtils.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>
#include <Zef/SaveFile.h>
#include <Zef/XmlScan.h>

#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLocale>
#include <QMainWindow>
#include <QHash>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace
{
// The one instance made by CreateInstance. It also serves instance() when the component factory
// does not know the component, and the destructor clears it so that no dangling pointer stays.
CSubCircuitComponent* s_created = nullptr;
const char* const WarningSource = "Subcircuit library";

// A symbol handed to a caller of the symbol loader: a copy of a description's
// picture, owned by the caller.
class CSubCircuitSymbolCopy : virtual public ICircuitElementSymbol
{
public:
    explicit CSubCircuitSymbolCopy(const QPixmap& pixmap) : m_pixmap(pixmap) {}
    bool queryInterface(const QString& name, void** out) override
    {
        // An interface other than the symbol sets the output to null and returns false, so a
        // caller can test either of the two.
        if (!out)
            return false;
        *out = name == QLatin1String("ICircuitElementSymbol") ? static_cast<ICircuitElementSymbol*>(this) : nullptr;
        return *out != nullptr;
    }
    // The caller owns the copy and ends it with this call. The object must come from new, as in
    // symbol(), and must not be touched afterwards.
    bool destroySelf() override
    {
        delete this;
        return true;
    }
    QPixmap pixmap() override { return m_pixmap; }
    QPointF hotspot() override { return QPointF(0, 0); }
    // The copy has only a pixmap, so there is no vector picture to offer.
    QSvgRenderer* svgRenderer() override { return nullptr; }

private:
    QPixmap m_pixmap;
};
} // namespace

CSubCircuitComponent::CSubCircuitComponent() : d(new CSubCircuitComponentData)
{
    // The watcher has no paths yet; creationAnnounced adds the library folder.
    connect(&d->watcher, &QFileSystemWatcher::fileChanged, this, &CSubCircuitComponent::slotSubCircuitFileChanged);
    connect(&d->watcher, &QFileSystemWatcher::directoryChanged, this, &CSubCircuitComponent::slotLibraryFolderChanged);
    // Single shot, so one start of the timer leads to at most one call of followPending.
    d->followTimer.setSingleShot(true);
    connect(&d->followTimer, &QTimer::timeout, this, &CSubCircuitComponent::followPending);
}

CSubCircuitComponent::~CSubCircuitComponent()
{
    if (s_created == this)
        s_created = nullptr;
    // The descriptions of stand-ins are the component's (the dictionary never had them).
    qDeleteAll(d->standInDescs);
    delete d;
}

Zef::AbstractComponent* CSubCircuitComponent::CreateInstance()
{
    if (!s_created)
        s_created = new CSubCircuitComponent;
    return s_created;
}

CSubCircuitComponent* CSubCircuitComponent::instance()
{
    // The pointer turns null by itself when the component is destroyed, and the next call then
    // looks it up again.
    static QPointer<CSubCircuitComponent> known;
    if (!known) {
        const QString name = QStringLiteral("CSubCircuitComponent");
        Zef::ComponentFactory* factory = Zef::ComponentFactory::instance();
        Zef::AbstractComponent* comp = factory ? factory->findComponent(name) : nullptr;
        // Created on demand only when the factory knows the class; otherwise the search ends with
        // no component.
        if (!comp && factory && factory->componentMeta(name))
            comp = factory->createComponent(name);
        known = qobject_cast<CSubCircuitComponent*>(comp);
        // The fallback is not stored in the static pointer, so later calls keep asking the
        // factory.
        if (!known)
            return s_created;
    }
    return known;
}

QObject* CSubCircuitComponent::containerObject()
{
    return this;
}

QString CSubCircuitComponent::subCircuitsDirectory() const
{
    // The root is read on every call: tests set it after start. A read-only installation
    // keeps the library among the user's data.
    return WritableFolder::choose(Zef::Application::applicationRoot() + QStringLiteral("/SubCircuits"));
}

QColor CSubCircuitComponent::subCircuitItemColor() const
{
    return d->itemColor;
}

// Gives the "#rrggbb" form, which setSubCircuitItemColorName accepts back.
QString CSubCircuitComponent::subCircuitItemColorName() const
{
    return d->itemColor.name();
}

// A name that Qt does not know makes the colour invalid; the earlier colour is not kept.
void CSubCircuitComponent::setSubCircuitItemColorName(const QString& name)
{
    d->itemColor.setNamedColor(name);
}

// The result is the key of both description maps, so a path must pass through here before a
// lookup: "/lib/./amp.subckt" and "/lib/amp.subckt" then find the same entry.
QString CSubCircuitComponent::canonical(const QString& path) const
{
    // The entry itself: a link is named and removed as the folder lists it.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Returns the reason why a description cannot be used, or an empty string when it can. The file's
// own problem comes first, then its size alone, then, for placement in the circuit, its size
// together with what is placed already.
QString CSubCircuitComponent::refusal(CSubCircuitDesc* desc, bool inCircuit) const
{
    // No description gives no reason either, so a caller must test the pointer itself, as
    // standInElement does.
    if (!desc)
        return QString();
    const QString problem = desc->problem();
    if (!problem.isEmpty())
        return problem;
    const int limit = SubCircuitLimits::MaxInternalElements;
    const qint64 count = desc->internalElementCount();
    QLocale numbers = QLocale::c();
    // The C locale leaves out group separators by default; resetting the options brings them back,
    // so 10000 reads as 10,000 in the message.
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    if (count > limit)
        return tr("it expands to %1 internal elements; at most %2 are allowed")
            .arg(numbers.toString(count), numbers.toString(limit));
    // The total may reach the limit but not pass it. If the limit were 1000 with 900 placed, an
    // element of 100 would fit, while one of 200 would be refused here although it passes the
    // check above.
    if (inCircuit && d->placedTotal + count > limit)
        return tr("with it the circuit's subcircuit elements would hold %1 internal elements; at most %2 are "
                  "allowed together")
            .arg(numbers.toString(d->placedTotal + count), numbers.toString(limit));
    return QString();
}

void CSubCircuitComponent::slotElementAdded(ICircuitElement* element)
{
    CSubCircuit* sub = CSubCircuit::fromElement(element);
    void* checked = nullptr;
    IElementDesc* desc = sub && !sub->isStandIn() ? element->elementDesc() : nullptr;
    if (!desc || !desc->queryInterface(QStringLiteral("CSubCircuitDesc"), &checked) || !checked
        || d->placedCounts.contains(element))
        return;
    const qint64 count = static_cast<CSubCircuitDesc*>(checked)->internalElementCount();
    // The count is stored per element, so slotElementRemoved subtracts exactly what was added,
    // even if the description has been reloaded with another size in between.
    d->placedCounts.insert(element, count);
    d->placedTotal += count;
}

void CSubCircuitComponent::slotElementRemoved(ICircuitElement* element)
{
    d->placedTotal -= d->placedCounts.take(element);
}

void CSubCircuitComponent::refuse(const QString& name, const QString& reason)
{
    qWarning("Subcircuit %s not placed: %s", qPrintable(name), qPrintable(reason));
    // Only the first refusal of a batch starts the timer, so this test must come before the
    // insert. Later ones join the same message, and a type refused many times fills one line with
    // its last reason.
    if (d->refused.isEmpty())
        QTimer::singleShot(0, this, &CSubCircuitComponent::showRefusals);
    d->refused.insert(name, reason);
}

void CSubCircuitComponent::showRefusals()
{
    // The batch can be empty by now, because standInElement takes out types that it lists in its
    // own box.
    if (d->refused.isEmpty())
        return;
    QStringList lines;
    for (auto it = d->refused.constBegin(); it != d->refused.constEnd(); ++it)
        lines << tr("%1 cannot be used: %2").arg(it.key(), it.value());
    // Emptied before the notice is shown, so a refusal that arrives during it opens a new batch
    // with a timer of its own.
    d->refused.clear();
    Zef::Prompts::notice(mainWindow(), QMessageBox::Information, tr("Subcircuit Refused"), lines.join(QLatin1Char('\n')));
}

CSubCircuitDesc* CSubCircuitComponent::descOfFile(const QString& path) const
{
    return d->descMap.value(canonical(path));
}

ICircuitElement* CSubCircuitComponent::standInElement(const QDomElement& record)
{
    const QString type = record.attribute(QStringLiteral("ElementType"));
    // Only a plain name of the folder: a path never reaches outside it.
    if (!d->descDict || !type.endsWith(SubcktSuffix) || type.contains(QLatin1Char('/')) || type == SubcktSuffix)
        return nullptr;
    const QString key = canonical(subCircuitsDirectory() + QLatin1Char('/') + type);
    CSubCircuitDesc* desc = nullptr;
    // A type the dictionary knows under another kind of description leaves desc null, and the
    // function then returns null further down.
    if (IElementDesc* known = d->descDict->desc(type)) {
        void* sub = nullptr;
        if (known->queryInterface(QStringLiteral("CSubCircuitDesc"), &sub))
            desc = static_cast<CSubCircuitDesc*>(sub);
    } else if (QFileInfo(key).isFile() && !d->descMap.contains(key)) {
        // Came after the library was listed.
        registerDescFromFile(key);
        if (ICircuitElement* made = createElement(type))
            return made;
        desc = d->descMap.value(key);
    } else {
        desc = d->standInDescs.value(key);
        if (!desc) {
            desc = new CSubCircuitDesc(key);
            d->standInDescs.insert(key, desc);
        } else {
            desc->reload();
        }
    }
    const QString reason = refusal(desc, true);
    if (!desc || reason.isEmpty())
        return nullptr;
    // A missing or unusable file is listed in the stand-ins' box instead; one refused
    // for its size stays in the box of refusals.
    const bool tooLarge = desc->problem().isEmpty();
    // createElement may have noted the same type as refused a moment ago; without this the user
    // would be told twice.
    if (!tooLarge)
        d->refused.remove(type);
    CSubCircuit* element = CSubCircuit::makeStandIn(desc, record, reason);
    element->setElementFactory(this);
    QString caption;
    // Takes the first non-empty Caption that has no Group attribute; a property of that name
    // inside a group is not the element's own caption. It is needed only for the messages.
    for (QDomElement p = record.firstChildElement(QStringLiteral("Property")); !p.isNull() && caption.isEmpty();
         p = p.nextSiblingElement(QStringLiteral("Property")))
        if (p.attribute(QStringLiteral("Name")) == QLatin1String("Caption") && !p.hasAttribute(QStringLiteral("Group")))
            caption = p.attribute(QStringLiteral("Value"));
    qWarning("Subcircuit element %s (%s) kept as it was saved and not run: %s", qPrintable(caption), qPrintable(type),
             qPrintable(reason));
    if (!d->standInTypes.contains(type))
        d->standInTypes << type;
    if (tooLarge)
        return element;
    // As in refuse, the timer starts with the first entry, so one load gives one box.
    if (d->standIns.isEmpty())
        QTimer::singleShot(0, this, &CSubCircuitComponent::showStandIns);
    // One entry per type: the latest reason and the captions of all its elements, shown as
    // "amp.subckt (reason): X1, X2".
    auto& entry = d->standIns[type];
    entry.first = reason;
    entry.second << caption;
    return element;
}

void CSubCircuitComponent::showStandIns()
{
    if (d->standIns.isEmpty())
        return;
    QStringList lines;
    for (auto it = d->standIns.constBegin(); it != d->standIns.constEnd(); ++it)
        lines << tr("%1 (%2): %3").arg(it.key(), it.value().first, it.value().second.join(QStringLiteral(", ")));
    d->standIns.clear();
    Zef::Prompts::notice(mainWindow(), QMessageBox::Warning, tr("Subcircuit Files Missing"),
                          tr("These subcircuit files are missing or cannot be used. Their elements are kept as they "
                             "were saved (plain boxes that keep their wires and save back unchanged); the solver "
                             "is not run while one is there. When a file comes back, its elements come back.")
                              + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')));
}

// A connection that was joined again is only counted as a change; unlike a lost one it brings no
// message.
void CSubCircuitComponent::noteRejoinedPorts(const QString&, const QString&, const QStringList&)
{
    ++d->connectionChanges;
}

void CSubCircuitComponent::noteLostPorts(const QString& caption, const QString& type, const QStringList& ports)
{
    ++d->connectionChanges;
    if (d->lostPorts.isEmpty())
        QTimer::singleShot(0, this, &CSubCircuitComponent::showLostPorts);
    // Elements are told apart by caption and type, as in "X1 (amp.subckt)". Ports reported again
    // for the same key are merged, and each name is listed once.
    QStringList& listed = d->lostPorts[QStringLiteral("%1 (%2)").arg(caption, type)];
    for (const QString& port : ports) {
        const QString shown = port.isEmpty() ? tr("(a terminal without a name)") : port;
        if (!listed.contains(shown))
            listed << shown;
    }
}

void CSubCircuitComponent::showLostPorts()
{
    if (d->lostPorts.isEmpty())
        return;
    QStringList lines;
    for (auto it = d->lostPorts.constBegin(); it != d->lostPorts.constEnd(); ++it)
        lines << tr("%1: %2").arg(it.key(), it.value().join(QStringLiteral(", ")));
    d->lostPorts.clear();
    Zef::Prompts::notice(mainWindow(), QMessageBox::Warning, tr("Subcircuit Connections Lost"),
                          tr("The saved connections of these subcircuit elements name ports their files no longer "
                             "have, or cannot be joined again. The solver is not run until you reconnect or remove "
                             "them.")
                              + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')));
}

QObject* CSubCircuitComponent::fetchObject(const QString& completeName) const
{
    // Only the part after the last dot counts, so both "controller" and "any.path.controller" give
    // this component.
    if (completeName.split(QLatin1Char('.')).last() == QLatin1String("controller"))
        return const_cast<CSubCircuitComponent*>(this);
    return nullptr;
}

QWidget* CSubCircuitComponent::fetchWidget(const QString&) const
{
    return nullptr;
}

// Connects the component to the rest of the program. A missing service gives a warning and
// switches off only what depends on it; the steps after it still run.
void CSubCircuitComponent::creationAnnounced()
{
    if (auto* solver = ZEF_FIND_FIRST(ICircuitSolver))
        d->circuit = solver->circuit();
    if (d->circuit) {
        // The circuit is known only by its interface, so the signals are connected by name. The
        // match is made at run time: a renamed signal or slot still compiles but no longer
        // connects.
        connect(d->circuit->containerObject(), SIGNAL(elementAdded(ICircuitElement*)), this,
                SLOT(slotElementAdded(ICircuitElement*)));
        connect(d->circuit->containerObject(), SIGNAL(elementRemoved(ICircuitElement*)), this,
                SLOT(slotElementRemoved(ICircuitElement*)));
    } else {
        MissingProvider::warn(WarningSource, "ICircuitSolver",
                              "placed subcircuit elements are not counted against the limit nor rebuilt when their "
                              "files change");
    }
    d->descDict = ZEF_FIND_FIRST(IElementDescDict);
    if (!d->descDict)
        MissingProvider::warn(WarningSource, "IElementDescDict", "the library's subcircuits are not listed");
    d->circuitEditor = ZEF_FIND_FIRST(ICircuitEditor);
    if (auto* factories =
            ZEF_FIND_FIRST(ICircuitElementFactoryCollection))
        factories->addFactory(QStringLiteral("subckt"), this);
    else
        MissingProvider::warn(WarningSource, "ICircuitElementFactoryCollection", "subcircuit elements cannot be placed");

    const QString folder = subCircuitsDirectory();
    const QStringList names = libraryEntries(folder);
    d->watcher.addPath(folder);
    // Entries that are one file (a link beside its target, two links to one file) give
    // one type: the entry that is no link, else the first.
    QMap<QString, QString> chosen; // the file an entry resolves to -> the entry
    // The first pass takes real files, the second links. If "b.subckt" is a link to "a.subckt",
    // both resolve to the same target; the first pass enters a, and the loop below then skips b.
    for (int pass = 0; pass < 2; ++pass)
        for (const QString& name : names) {
            const QString path = folder + QLatin1Char('/') + name;
            if (isLink(path) != (pass == 1))
                continue;
            // Empty for a link whose target does not exist. Such an entry is not compared with
            // others and still goes on to registerDescFromFile.
            const QString target = QFileInfo(path).canonicalFilePath();
            if (!target.isEmpty() && !chosen.contains(target))
                chosen.insert(target, name);
        }
    for (const QString& name : names) {
        // The circuit model routes by the exact suffix: another case could never be placed.
        if (!name.endsWith(SubcktSuffix)) {
            qWarning("Subcircuit library: %s skipped: the suffix must be \".subckt\" in lower case",
                     qPrintable(name));
            continue;
        }
        const QString path = folder + QLatin1Char('/') + name;
        const QString target = QFileInfo(path).canonicalFilePath();
        if (!target.isEmpty() && chosen.value(target) != name) {
            qWarning("Subcircuit library: %s skipped: it is the same file as %s", qPrintable(name),
                     qPrintable(chosen.value(target)));
            continue;
        }
        registerDescFromFile(path);
    }

    // Without the symbol loaders the rest is wired all the same: the explorer's menu and
    // the order components stop in.
    if (auto* loaders = ZEF_FIND_FIRST(ICircuitElementSymbolLoaderCollection))
        loaders->addSymbolLoader(QStringLiteral("subckt"), this);
    else
        MissingProvider::warn(WarningSource, "ICircuitElementSymbolLoaderCollection", "subcircuit symbols are not shown");

    // The explorer, too, is reached through its container object, with signal and slot matched by
    // name at run time.
    if (auto* explorer = ZEF_FIND_FIRST(IElementExplorer))
        connect(explorer->containerObject(), SIGNAL(elementRightClicked(QString, QMenu*)), this,
                SLOT(slotElementRightClicked(QString, QMenu*)));

    Zef::AbstractComponent* model = nullptr;
    // Besides the interface, the search hands back the component that provides it, which is what
    // the dependency needs.
    if (Zef::findFirstObject<ICircuitElementFactoryCollection>(qobject_interface_iid<ICircuitElementFactoryCollection*>(),
                                                                &model))
        Zef::AbstractComponent::addDependency(model, this);
    if (Zef::ComponentFactory* factory = Zef::ComponentFactory::instance()) {
        // The component that provides the factories depends on this one, and this one depends on
        // the solver and the editor.
        Zef::AbstractComponent::addDependency(this, factory->findComponent(QStringLiteral("CCircuitSolverComponent")));
        Zef::AbstractComponent::addDependency(this, factory->findComponent(QStringLiteral("CCircuitEditorComponent")));
    }
}

void CSubCircuitComponent::initializeComponent()
{
}

void CSubCircuitComponent::finalizeComponent()
{
    // Clears the circuit while this component still exists, since its elements point to it as
    // their factory and use its descriptions.
    if (auto* circuit = ZEF_FIND_FIRST(ICircuit))
        circuit->clearCircuit();
}

QString CSubCircuitComponent::productName() const
{
    return QStringLiteral("Element Explorer");
}
QString CSubCircuitComponent::organization() const
{
    return QString();
}
QImage CSubCircuitComponent::programLogo() const
{
    return QImage();
}
QString CSubCircuitComponent::version() const
{
    return QStringLiteral("2.0");
}
QString CSubCircuitComponent::shortDescription() const
{
    return QStringLiteral("Helps in creating, saving and instantiating sub-circuits");
}
QString CSubCircuitComponent::homepage() const
{
    return QString();
}
QString CSubCircuitComponent::bugAddress() const
{
    return QString();
}
QList<Zef::AboutPerson> CSubCircuitComponent::authors() const
{
    return {};
}
QList<Zef::AboutPerson> CSubCircuitComponent::credits() const
{
    return {};
}
QString CSubCircuitComponent::license() const
{
    return QString();
}
QString CSubCircuitComponent::copyrightStatement() const
{
    return QString();
}

// Builds an element from the dictionary's description of the type. Null means no dictionary, an
// unknown type or a refusal, and only the refusal is reported to the user.
ICircuitElement* CSubCircuitComponent::createElement(QString name)
{
    if (!d->descDict)
        return nullptr;
    IElementDesc* desc = d->descDict->desc(name);
    if (!desc)
        return nullptr;
    void* symbolPtr = nullptr;
    desc->queryInterface(QStringLiteral("ICircuitElementSymbol"), &symbolPtr);
    // The symbol comes back as a void pointer, so the cast is right only if queryInterface stored
    // exactly an ICircuitElementSymbol pointer, as CSubCircuitSymbolCopy does.
    auto* sym = static_cast<ICircuitElementSymbol*>(symbolPtr);

    void* checked = nullptr;
    if (desc->queryInterface(QStringLiteral("CSubCircuitDesc"), &checked) && checked) {
        // Checked before the element is made, so a refusal leaves nothing to free.
        const QString reason = refusal(static_cast<CSubCircuitDesc*>(checked), true);
        if (!reason.isEmpty()) {
            refuse(name, reason);
            return nullptr;
        }
    }

    // No Qt parent: the circuit model deletes the element.
    auto* element = new CSubCircuit;
    element->setElementPixmap(sym ? sym->pixmap() : QPixmap());
    element->setElementDesc(desc);
    element->setSymbol(sym);
    element->setElementFactory(this);

    void* subPtr = nullptr;
    // A description of another kind still gives an element, but one without ports.
    if (!desc->queryInterface(QStringLiteral("CSubCircuitDesc"), &subPtr) || !subPtr)
        return element;
    addPorts(element, static_cast<CSubCircuitDesc*>(subPtr));
    if (!element->innerLostPorts().isEmpty()) {
        // Told once the loader gave it its caption; an inner element is told by its outer one.
        QPointer<QObject> made = element;
        // The element may be deleted before the timer fires; the guarded pointer shows that, while
        // the plain one is used only after the test. With this component as context, the call is
        // dropped if the component goes first.
        QTimer::singleShot(0, this, [this, made, element]() {
            // An element inside another subcircuit has been given a parent by
            // CSubCircuit::addElement by now; one placed directly in the circuit has none.
            if (!made || made->parent())
                return;
            const QStringList lost = element->innerLostPorts();
            const QString type = element->elementDesc() ? element->elementDesc()->completeName() : QString();
            qWarning("Subcircuit element %s (%s): saved connections inside it are lost: %s; its inner subcircuit "
                     "files no longer have these ports",
                     qPrintable(element->elementCaption()), qPrintable(type), qPrintable(lost.join(QStringLiteral(", "))));
            QStringList inner;
            // The prefix sets these ports apart from the element's own, which noteLostPorts lists
            // under the same caption.
            for (const QString& l : lost)
                inner << tr("inside, %1").arg(l);
            noteLostPorts(element->elementCaption(), type, inner);
        });
    }
    return element;
}

void CSubCircuitComponent::addPorts(CSubCircuit* element, CSubCircuitDesc* desc)
{
    // A missing level gives a null element whose children are null too, so a file without this
    // section leads to no ports and no error. The ports are added in the order of the document.
    const QDomElement nodes = desc->xmlDocument()
                                  .documentElement()
                                  .firstChildElement(QStringLiteral("SubCircuitInfo"))
                                  .firstChildElement(QStringLiteral("Nodes"));
    for (QDomElement n = nodes.firstChildElement(QStringLiteral("Node")); !n.isNull();
         n = n.nextSiblingElement(QStringLiteral("Node")))
        element->addElementNode(CSubCircuitElementNode::fromDocument(element, n));
}

// Declines the deletion, so the caller has to do it; CSubCircuit::removeElement then falls back to
// deleteLater.
bool CSubCircuitComponent::deleteElement(ICircuitElement*)
{
    return false;
}

ICircuitElementSymbol* CSubCircuitComponent::symbol(IElementDesc* desc)
{
    void* subPtr = nullptr;
    if (!desc || !desc->queryInterface(QStringLiteral("CSubCircuitDesc"), &subPtr) || !subPtr)
        return nullptr;
    // Each call makes a new object that the caller ends with destroySelf. The description keeps
    // its own picture.
    return new CSubCircuitSymbolCopy(static_cast<CSubCircuitDesc*>(subPtr)->pixmap());
}

// The reasons not to save are tested before the wizard opens: no circuit or an empty one, then a
// circuit that cannot be used, then global variables the user does not want replaced by their
// values.
void CSubCircuitComponent::saveAsSubCircuit()
{
    QWidget* parent = mainWindow();
    if (!d->circuit || d->circuit->elementCount() == 0) {
        Zef::Prompts::information(parent, tr("Empty Circuit"),
                                  tr("It is not possible to create a sub-circuit with no elements.") + QLatin1Char('\n')
                                      + tr("Please construct a circuit before choosing to save it as a sub-circuit"));
        return;
    }
    const QString unusable = CSubCircuitSaveDialogData::unusableReason(d->circuit);
    if (!unusable.isEmpty()) {
        Zef::Prompts::warning(parent, tr("Save as Sub-Circuit"), unusable);
        return;
    }
    // Asked only when there are global variables. Any answer other than Yes, closing the box
    // included, leaves without saving.
    if (d->circuit->globalVariableCount() != 0
        && Zef::Prompts::question(parent, tr("The global parameters usages to be replaced"),
                                  tr("Global variables usages will be replaced with their values.You may want to save "
                                     "the circuit first and then save it as a sub-circuit. Do you want to proceed anyway?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
               != QMessageBox::Yes)
        return;
    CSubCircuitSaveDialog wizard(parent);
    wizard.setCircuitEditor(d->circuitEditor);
    wizard.setCircuit(d->circuit);
    // The wizard gives the name without its suffix: "amp" is registered as "amp.subckt" in the
    // library folder. This makes the new type known right after saving; a cancelled wizard or an
    // empty name registers nothing.
    if (Zef::Prompts::execDialog(&wizard) == QDialog::Accepted && !wizard.fileName().isEmpty())
        registerDescFromFile(subCircuitsDirectory() + QLatin1Char('/') + wizard.fileName() + SubcktSuffix);
}
