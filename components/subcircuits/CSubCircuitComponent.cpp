#include "CSubCircuitComponent.h"

#include "BoundedUncompress.h"
#include <Zef/RegularFile.h>
#include "SubCircuitLimits.h"
#include "WritableFolder.h"
#include "CSubCircuit.h"
#include "CSubCircuitDesc.h"
#include "CSubCircuitElementNode.h"
#include "CSubCircuitEditDialog.h"
#include "CSubCircuitSaveDialog.h"
#include "CSubCircuitSaveDialogData.h"
#include "CSubCircuitSelectionDialog.h"

#include <MenuText.h>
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
CSubCircuitComponent* s_created = nullptr;

// A symbol handed to a caller of the symbol loader: a copy of a description's
// picture, owned by the caller.
class CSubCircuitSymbolCopy : virtual public ICircuitElementSymbol
{
public:
    explicit CSubCircuitSymbolCopy(const QPixmap& pixmap) : m_pixmap(pixmap) {}
    bool queryInterface(const QString& name, void** out) override
    {
        if (!out)
            return false;
        *out = name == QLatin1String("ICircuitElementSymbol") ? static_cast<ICircuitElementSymbol*>(this) : nullptr;
        return *out != nullptr;
    }
    bool destroySelf() override
    {
        delete this;
        return true;
    }
    QPixmap pixmap() override { return m_pixmap; }
    QPointF hotspot() override { return QPointF(0, 0); }
    QSvgRenderer* svgRenderer() override { return nullptr; }

private:
    QPixmap m_pixmap;
};

const QString SubcktSuffix = QStringLiteral(".subckt");

// Removed descriptions, kept for the process's life: elements and undo commands may
// still read them.
QList<CSubCircuitDesc*>& removedDescs()
{
    static auto* removed = new QList<CSubCircuitDesc*>;
    return *removed;
}
} // namespace

class CSubCircuitComponentData
{
public:
    ICircuit* circuit = nullptr;
    IElementDescDict* descDict = nullptr;
    ICircuitEditor* circuitEditor = nullptr;
    QString rightClickedName;
    QColor itemColor = QColor(Qt::cyan);
    QMap<QString, CSubCircuitDesc*> descMap; // by the entry's absolute path in the folder
    QFileSystemWatcher watcher;
    // The internal project last opened: a private file of the folder, gone with the component.
    std::unique_ptr<QTemporaryFile> internalProject;
    // Files whose elements were refused since the last box, with the reason.
    QMap<QString, QString> refused;
    // Stand-ins made since the last box: type -> (reason, captions).
    QMap<QString, QPair<QString, QStringList>> standIns;
    // Elements that lost connections since the last box: "caption (type)" -> ports.
    QMap<QString, QStringList> lostPorts;
    // Descriptions of files that were not in the library when a stand-in was made,
    // kept for the process's life (stand-ins read them); by path.
    QMap<QString, CSubCircuitDesc*> standInDescs;
    // Types stand-ins were made for, looked at again when the folder changes.
    QStringList standInTypes;
    // Each file's signature when last read.
    QHash<QString, QString> seen;
    // The file each watched entry named when its watch was made ("device:inode").
    QHash<QString, QString> watchedFiles;
    bool editing = false;
    // Types whose files changed since the last rebuild; the timer that rebuilds.
    QStringList pendingTypes;
    QTimer followTimer;
    QElapsedTimer pendingSince;
    bool deferralLogged = false;
    // Connections lost or joined again by loads, counted: a rebuild that changed any
    // leaves the project modified.
    int connectionChanges = 0;
    // The internal elements each subcircuit element of the circuit was built with, and
    // their sum.
    QHash<ICircuitElement*, qint64> placedCounts;
    qint64 placedTotal = 0;
};

namespace
{
// Quiet time after a change before the rebuild, and the wait before asking again
// while something holds circuit objects; a burst longer than the limit rebuilds anyway.
int FollowQuietMs = 150;
const int FollowRetryMs = 200;
const int FollowBurstLimitMs = 3000;
} // namespace

namespace
{
// The "*.subckt" entries of a folder, in name order (case ignored) as the folder
// lists them. A name the file system cannot give back as text is logged and left out.
QStringList libraryEntries(const QString& folder)
{
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (!raw.toLower().endsWith(".subckt"))
            continue;
        const QString name = QFile::decodeName(raw);
        if (QFile::encodeName(name) != raw) {
            qWarning("Subcircuit library: the file \"%s\" cannot be used: its name is not valid UTF-8; rename it",
                     raw.toPercentEncoding("/ ").constData());
            continue;
        }
        names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool isLink(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}
} // namespace

CSubCircuitComponent::CSubCircuitComponent() : d(new CSubCircuitComponentData)
{
    connect(&d->watcher, &QFileSystemWatcher::fileChanged, this, &CSubCircuitComponent::slotSubCircuitFileChanged);
    connect(&d->watcher, &QFileSystemWatcher::directoryChanged, this, &CSubCircuitComponent::slotLibraryFolderChanged);
    d->followTimer.setSingleShot(true);
    connect(&d->followTimer, &QTimer::timeout, this, &CSubCircuitComponent::followPending);
}

CSubCircuitComponent::~CSubCircuitComponent()
{
    if (s_created == this)
        s_created = nullptr;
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
    static QPointer<CSubCircuitComponent> known;
    if (!known) {
        const QString name = QStringLiteral("CSubCircuitComponent");
        Zef::ComponentFactory* factory = Zef::ComponentFactory::instance();
        Zef::AbstractComponent* comp = factory ? factory->findComponent(name) : nullptr;
        if (!comp && factory && factory->componentMeta(name))
            comp = factory->createComponent(name);
        known = qobject_cast<CSubCircuitComponent*>(comp);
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

QString CSubCircuitComponent::subCircuitItemColorName() const
{
    return d->itemColor.name();
}

void CSubCircuitComponent::setSubCircuitItemColorName(const QString& name)
{
    d->itemColor.setNamedColor(name);
}

QString CSubCircuitComponent::canonical(const QString& path) const
{
    // The entry itself: a link is named and removed as the folder lists it.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString CSubCircuitComponent::fileSignature(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1 %2 %3.%4 %5")
        .arg(st.st_ino)
        .arg(st.st_size)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec)
        .arg(st.st_mode);
}

void CSubCircuitComponent::registerDescFromFile(const QString& path)
{
    if (!d->descDict)
        return;
    const QString key = canonical(path);
    d->seen.insert(key, fileSignature(key));
    if (CSubCircuitDesc* known = d->descMap.value(key)) {
        known->reload();
        watch(key);
        return;
    }
    auto* desc = new CSubCircuitDesc(key);
    d->descDict->registerDesc(desc);
    d->descMap.insert(key, desc);
    watch(key);
}

bool CSubCircuitComponent::watch(const QString& key)
{
    // Only regular files: a device or a pipe is never watched. The watch follows the
    // file the entry named when it was made (through a link, its target): an entry
    // that names another file now (a link replaced by a file, say) is watched anew.
    struct stat st;
    if (::stat(QFile::encodeName(key).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const QString id = QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino);
    const bool watched = d->watcher.files().contains(key);
    if (watched && d->watchedFiles.value(key) == id)
        return false;
    if (watched)
        d->watcher.removePath(key);
    d->watcher.addPath(key);
    d->watchedFiles.insert(key, id);
    return watched;
}

QString CSubCircuitComponent::refusal(CSubCircuitDesc* desc, bool inCircuit) const
{
    if (!desc)
        return QString();
    const QString problem = desc->problem();
    if (!problem.isEmpty())
        return problem;
    const int limit = SubCircuitLimits::MaxInternalElements;
    const qint64 count = desc->internalElementCount();
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    if (count > limit)
        return tr("it expands to %1 internal elements; at most %2 are allowed")
            .arg(numbers.toString(count), numbers.toString(limit));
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
    if (d->refused.isEmpty())
        QTimer::singleShot(0, this, &CSubCircuitComponent::showRefusals);
    d->refused.insert(name, reason);
}

void CSubCircuitComponent::showRefusals()
{
    if (d->refused.isEmpty())
        return;
    QStringList lines;
    for (auto it = d->refused.constBegin(); it != d->refused.constEnd(); ++it)
        lines << tr("%1 cannot be used: %2").arg(it.key(), it.value());
    d->refused.clear();
    Zef::Prompts::notice(mainWindow(), QMessageBox::Information, tr("Subcircuit Refused"), lines.join(QLatin1Char('\n')));
}

CSubCircuitDesc* CSubCircuitComponent::descOfFile(const QString& path) const
{
    return d->descMap.value(canonical(path));
}

void CSubCircuitComponent::slotSubCircuitFileChanged(const QString& path)
{
    const QString key = canonical(path);
    CSubCircuitDesc* desc = d->descMap.value(key);
    if (!desc)
        return;
    // A file replaced by a rename leaves the watch list.
    watch(key);
    const QString signature = fileSignature(key);
    if (d->seen.contains(key) && d->seen.value(key) == signature)
        return; // read as it is already (the edit dialog's own save)
    d->seen.insert(key, signature);
    desc->reload();
    followFiles({desc->completeName()});
}

void CSubCircuitComponent::slotLibraryFolderChanged()
{
    const QString folder = subCircuitsDirectory();
    QStringList changed;
    for (const QString& type : qAsConst(d->standInTypes)) {
        const QString key = canonical(folder + QLatin1Char('/') + type);
        const QString signature = fileSignature(key);
        if (d->seen.contains(key) && d->seen.value(key) == signature)
            continue;
        if (d->descMap.contains(key)) {
            d->seen.insert(key, signature);
            d->descMap.value(key)->reload();
            watch(key);
        } else if (QFileInfo(key).isFile()) {
            registerDescFromFile(key);
        } else {
            continue;
        }
        changed << type;
    }
    // A file deleted and made again left the watch list, and an entry may name another
    // file now (a link replaced by a file): watched anew, and followed when it is not as
    // last read.
    for (auto it = d->descMap.constBegin(); it != d->descMap.constEnd(); ++it) {
        const QString& key = it.key();
        const bool wasWatched = d->watcher.files().contains(key);
        const bool otherFile = watch(key);
        if (!d->watcher.files().contains(key) || (wasWatched && !otherFile))
            continue;
        const QString signature = fileSignature(key);
        if (d->seen.value(key) == signature)
            continue;
        d->seen.insert(key, signature);
        it.value()->reload();
        if (!changed.contains(it.value()->completeName()))
            changed << it.value()->completeName();
    }
    followFiles(changed);
}

void CSubCircuitComponent::followFiles(const QStringList& types)
{
    if (types.isEmpty())
        return;
    if (d->pendingTypes.isEmpty())
        d->pendingSince.start();
    for (const QString& type : types)
        if (!d->pendingTypes.contains(type))
            d->pendingTypes << type;
    // Each change of a burst waits for quiet again, up to the limit.
    if (!d->followTimer.isActive() || d->pendingSince.elapsed() < FollowBurstLimitMs)
        d->followTimer.start(FollowQuietMs);
}

void CSubCircuitComponent::setFollowQuietMs(int ms) { FollowQuietMs = qMax(0, ms); }

bool CSubCircuitComponent::isFollowPending(const QString& type) const
{
    return d->pendingTypes.contains(type);
}

bool CSubCircuitComponent::mayRebuildNow()
{
    if (Zef::Prompts::openCount() > 0 || QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return false;
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return false;
    // A menu, dialog or drag of someone who did not ask through the prompts runs a loop
    // of its own (the program's main loop is the first level, a test's none).
    if (QThread::currentThread()->loopLevel() > 1)
        return false;
    // Typed text not yet committed in an item view's editor (the property editor): a
    // line edit, or the line of an editable combo box, which keeps the focus itself.
    QWidget* focus = QApplication::focusWidget();
    QLineEdit* edit = qobject_cast<QLineEdit*>(focus);
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        edit = combo->lineEdit();
    for (QWidget* w = focus ? focus->parentWidget() : nullptr; w && edit && edit->isModified(); w = w->parentWidget())
        if (qobject_cast<QAbstractItemView*>(w))
            return false;
    return true;
}

void CSubCircuitComponent::followPending()
{
    if (d->pendingTypes.isEmpty())
        return;
    auto* history = qobject_cast<ICircuitEditorHistory*>(d->circuitEditor ? d->circuitEditor->containerObject() : nullptr);
    const bool editorHolds = history && history->holdsCircuitObjects();
    if (d->editing || editorHolds || !mayRebuildNow()) {
        if (!d->deferralLogged)
            qInfo("Subcircuit library: %s changed; the circuit is rebuilt once the open menu, dialog or edit is done",
                  qPrintable(d->pendingTypes.join(QStringLiteral(", "))));
        d->deferralLogged = true;
        d->followTimer.start(FollowRetryMs);
        return;
    }
    const QStringList types = d->pendingTypes;
    d->pendingTypes.clear();
    d->deferralLogged = false;
    if (!d->circuit)
        return;
    bool holds = false;
    for (int i = 0; i < d->circuit->elementCount() && !holds; ++i) {
        ICircuitElement* e = d->circuit->element(i);
        IElementDesc* desc = e ? e->elementDesc() : nullptr;
        CSubCircuit* sub = e ? CSubCircuit::fromElement(e) : nullptr;
        holds = (desc && types.contains(desc->completeName())) || (sub && sub->holdsType(types));
    }
    auto* project = ZEF_FIND_FIRST(IProject);
    if (!holds || !project)
        return;
    QObject* object = project->containerObject();
    auto* ext = object ? static_cast<IProjectExt*>(object->qt_metacast("com.halvorix.IProjectExt/1.0")) : nullptr;
    qInfo("Subcircuit library: %s changed; the circuit is rebuilt to follow it",
          qPrintable(types.join(QStringLiteral(", "))));
    const int changes = d->connectionChanges;
    const int steps = undoSteps();
    const QDomDocument before = project->projectDocument();
    project->restoreProject(before, ext ? ext->currentProjectFileName() : QString(), project->isModified());
    // The text to save differs from the file's: connections were kept aside or joined.
    if (d->connectionChanges != changes && ext)
        ext->setProjectModified(true);
    tellRebuildLosses(before, steps, types.join(QStringLiteral(", ")));
}

int CSubCircuitComponent::undoSteps() const
{
    auto* history = qobject_cast<ICircuitEditorHistory*>(d->circuitEditor ? d->circuitEditor->containerObject() : nullptr);
    return history ? history->undoSteps() : 0;
}

namespace
{
// The editable values of each subcircuit element of a project's circuit, by caption:
// "group/name" -> value (port node names left out).
QMap<QString, QMap<QString, QString>> subcircuitValues(const QDomDocument& project)
{
    QMap<QString, QMap<QString, QString>> values;
    for (QDomElement part = project.documentElement().firstChildElement(QStringLiteral("ProjectPart")); !part.isNull();
         part = part.nextSiblingElement(QStringLiteral("ProjectPart"))) {
        if (part.attribute(QStringLiteral("ID")) != QLatin1String("TarvelCircuit"))
            continue;
        for (QDomElement e = part.firstChildElement(QStringLiteral("CircuitElement")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("CircuitElement"))) {
            if (!e.attribute(QStringLiteral("ElementType")).endsWith(SubcktSuffix))
                continue;
            QString caption;
            QMap<QString, QString> props;
            for (QDomElement p = e.firstChildElement(QStringLiteral("Property")); !p.isNull();
                 p = p.nextSiblingElement(QStringLiteral("Property"))) {
                const QString group = p.attribute(QStringLiteral("Group"));
                const QString name = p.attribute(QStringLiteral("Name"));
                if (group.isEmpty() && name == QLatin1String("Caption"))
                    caption = p.attribute(QStringLiteral("Value"));
                else if (group != QLatin1String("Nodes") && !group.isEmpty())
                    props.insert(group + QLatin1Char('/') + name, p.attribute(QStringLiteral("Value")));
            }
            if (!caption.isEmpty())
                values.insert(caption, props);
        }
    }
    return values;
}

// The output variables of the project's list that name an element: "element.variable" -> name.
QMap<QString, QString> elementOutputVariables(const QDomDocument& project)
{
    QMap<QString, QString> vars;
    for (QDomElement part = project.documentElement().firstChildElement(QStringLiteral("ProjectPart")); !part.isNull();
         part = part.nextSiblingElement(QStringLiteral("ProjectPart")))
        for (QDomElement v = part.firstChildElement(QStringLiteral("OutputVar")); !v.isNull();
             v = v.nextSiblingElement(QStringLiteral("OutputVar")))
            if (v.hasAttribute(QStringLiteral("Element")))
                vars.insert(v.attribute(QStringLiteral("Element")) + QLatin1Char('.') + v.attribute(QStringLiteral("ElementVarName")),
                            v.attribute(QStringLiteral("Name")));
    return vars;
}
} // namespace

void CSubCircuitComponent::tellRebuildLosses(const QDomDocument& before, int undoSteps, const QString& files)
{
    auto* project = ZEF_FIND_FIRST(IProject);
    if (!project)
        return;
    const QDomDocument after = project->projectDocument();
    QStringList lines;
    const auto was = subcircuitValues(before);
    const auto now = subcircuitValues(after);
    for (auto e = was.constBegin(); e != was.constEnd(); ++e) {
        if (!now.contains(e.key()))
            continue;
        const QMap<QString, QString>& values = now.value(e.key());
        for (auto v = e.value().constBegin(); v != e.value().constEnd(); ++v) {
            const QString name = v.key().section(QLatin1Char('/'), 1);
            if (!values.contains(v.key()))
                lines << tr("%1: its value %2 = %3 is gone (the file has no such parameter)").arg(e.key(), name, v.value());
            else if (values.value(v.key()) != v.value())
                lines << tr("%1: %2 was reset from %3 to %4").arg(e.key(), name, v.value(), values.value(v.key()));
        }
    }
    const auto varsWere = elementOutputVariables(before);
    const auto varsNow = elementOutputVariables(after);
    for (auto v = varsWere.constBegin(); v != varsWere.constEnd(); ++v)
        if (was.contains(v.key().section(QLatin1Char('.'), 0, 0)) && !varsNow.contains(v.key()))
            lines << tr("the output variable %1 (%2) was dropped").arg(v.value(), v.key());
    const bool valuesLost = !lines.isEmpty();
    if (undoSteps > 0)
        lines << tr("the undo history was emptied (%n step(s))", nullptr, undoSteps);
    if (lines.isEmpty())
        return;
    for (const QString& line : qAsConst(lines))
        qWarning("Subcircuit library: after following %s, %s", qPrintable(files), qPrintable(line));
    QObject* object = project->containerObject();
    auto* ext = object ? static_cast<IProjectExt*>(object->qt_metacast("com.halvorix.IProjectExt/1.0")) : nullptr;
    if (valuesLost && ext)
        ext->setProjectModified(true);
    if (QMainWindow* window = mainWindow())
        if (QStatusBar* bar = window->statusBar())
            bar->showMessage(tr("Rebuilt to follow %1: %2").arg(files, lines.join(QStringLiteral("; "))), 20000);
}

ICircuitElement* CSubCircuitComponent::standInElement(const QDomElement& record)
{
    const QString type = record.attribute(QStringLiteral("ElementType"));
    // Only a plain name of the folder: a path never reaches outside it.
    if (!d->descDict || !type.endsWith(SubcktSuffix) || type.contains(QLatin1Char('/')) || type == SubcktSuffix)
        return nullptr;
    const QString key = canonical(subCircuitsDirectory() + QLatin1Char('/') + type);
    CSubCircuitDesc* desc = nullptr;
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
    if (!tooLarge)
        d->refused.remove(type);
    CSubCircuit* element = CSubCircuit::makeStandIn(desc, record, reason);
    element->setElementFactory(this);
    QString caption;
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
    if (d->standIns.isEmpty())
        QTimer::singleShot(0, this, &CSubCircuitComponent::showStandIns);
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

void CSubCircuitComponent::noteRejoinedPorts(const QString&, const QString&, const QStringList&)
{
    ++d->connectionChanges;
}

void CSubCircuitComponent::noteLostPorts(const QString& caption, const QString& type, const QStringList& ports)
{
    ++d->connectionChanges;
    if (d->lostPorts.isEmpty())
        QTimer::singleShot(0, this, &CSubCircuitComponent::showLostPorts);
    QStringList& listed = d->lostPorts[QStringLiteral("%1 (%2)").arg(caption, type)];
    for (const QString& port : ports)
        if (!listed.contains(port))
            listed << port;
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
                             "have. The solver is not run until you reconnect or remove them.")
                              + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')));
}

QObject* CSubCircuitComponent::fetchObject(const QString& completeName) const
{
    if (completeName.split(QLatin1Char('.')).last() == QLatin1String("controller"))
        return const_cast<CSubCircuitComponent*>(this);
    return nullptr;
}

QWidget* CSubCircuitComponent::fetchWidget(const QString&) const
{
    return nullptr;
}

void CSubCircuitComponent::creationAnnounced()
{
    if (auto* solver = Zef::findFirstObject<ICircuitSolver>("com.halvorix.ICircuitSolver/1.0"))
        d->circuit = solver->circuit();
    if (d->circuit) {
        connect(d->circuit->containerObject(), SIGNAL(elementAdded(ICircuitElement*)), this,
                SLOT(slotElementAdded(ICircuitElement*)));
        connect(d->circuit->containerObject(), SIGNAL(elementRemoved(ICircuitElement*)), this,
                SLOT(slotElementRemoved(ICircuitElement*)));
    }
    d->descDict = Zef::findFirstObject<IElementDescDict>("com.halvorix.IElementDescDict/1.0");
    d->circuitEditor = Zef::findFirstObject<ICircuitEditor>("com.halvorix.ICircuitEditor/1.0");
    if (auto* factories =
            Zef::findFirstObject<ICircuitElementFactoryCollection>("com.halvorix.ICircuitElementFactoryCollection/1.0"))
        factories->addFactory(QStringLiteral("subckt"), this);

    const QString folder = subCircuitsDirectory();
    const QStringList names = libraryEntries(folder);
    d->watcher.addPath(folder);
    // Entries that are one file (a link beside its target, two links to one file) give
    // one type: the entry that is no link, else the first.
    QMap<QString, QString> chosen; // the file an entry resolves to -> the entry
    for (int pass = 0; pass < 2; ++pass)
        for (const QString& name : names) {
            const QString path = folder + QLatin1Char('/') + name;
            if (isLink(path) != (pass == 1))
                continue;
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

    auto* loaders = Zef::findFirstObject<ICircuitElementSymbolLoaderCollection>(
        "com.halvorix.ICircuitElementSymbolLoaderCollection/1.0");
    if (!loaders)
        return;
    loaders->addSymbolLoader(QStringLiteral("subckt"), this);

    if (auto* explorer = Zef::findFirstObject<IElementExplorer>("com.halvorix.IElementExplorer/1.0"))
        connect(explorer->containerObject(), SIGNAL(elementRightClicked(QString, QMenu*)), this,
                SLOT(slotElementRightClicked(QString, QMenu*)));

    Zef::AbstractComponent* model = nullptr;
    if (Zef::findFirstObject<ICircuitElementFactoryCollection>("com.halvorix.ICircuitElementFactoryCollection/1.0",
                                                                &model))
        Zef::AbstractComponent::addDependency(model, this);
    if (Zef::ComponentFactory* factory = Zef::ComponentFactory::instance()) {
        Zef::AbstractComponent::addDependency(this, factory->findComponent(QStringLiteral("CCircuitSolverComponent")));
        Zef::AbstractComponent::addDependency(this, factory->findComponent(QStringLiteral("CCircuitEditorComponent")));
    }
}

void CSubCircuitComponent::initializeComponent()
{
}

void CSubCircuitComponent::finalizeComponent()
{
    if (auto* circuit = Zef::findFirstObject<ICircuit>("com.halvorix.ICircuit/1.0"))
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

ICircuitElement* CSubCircuitComponent::createElement(QString name)
{
    if (!d->descDict)
        return nullptr;
    IElementDesc* desc = d->descDict->desc(name);
    if (!desc)
        return nullptr;
    void* symbolPtr = nullptr;
    desc->queryInterface(QStringLiteral("ICircuitElementSymbol"), &symbolPtr);
    auto* sym = static_cast<ICircuitElementSymbol*>(symbolPtr);

    void* checked = nullptr;
    if (desc->queryInterface(QStringLiteral("CSubCircuitDesc"), &checked) && checked) {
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
    if (!desc->queryInterface(QStringLiteral("CSubCircuitDesc"), &subPtr) || !subPtr)
        return element;
    addPorts(element, static_cast<CSubCircuitDesc*>(subPtr));
    if (!element->innerLostPorts().isEmpty()) {
        // Told once the loader gave it its caption; an inner element is told by its outer one.
        QPointer<QObject> made = element;
        QTimer::singleShot(0, this, [this, made, element]() {
            if (!made || made->parent())
                return;
            const QStringList lost = element->innerLostPorts();
            const QString type = element->elementDesc() ? element->elementDesc()->completeName() : QString();
            qWarning("Subcircuit element %s (%s): saved connections inside it are lost: %s; its inner subcircuit "
                     "files no longer have these ports",
                     qPrintable(element->elementCaption()), qPrintable(type), qPrintable(lost.join(QStringLiteral(", "))));
            QStringList inner;
            for (const QString& l : lost)
                inner << tr("inside, %1").arg(l);
            noteLostPorts(element->elementCaption(), type, inner);
        });
    }
    return element;
}

void CSubCircuitComponent::addPorts(CSubCircuit* element, CSubCircuitDesc* desc)
{
    const QDomElement nodes = desc->xmlDocument()
                                  .documentElement()
                                  .firstChildElement(QStringLiteral("SubCircuitInfo"))
                                  .firstChildElement(QStringLiteral("Nodes"));
    for (QDomElement n = nodes.firstChildElement(QStringLiteral("Node")); !n.isNull();
         n = n.nextSiblingElement(QStringLiteral("Node")))
        element->addElementNode(CSubCircuitElementNode::fromDocument(element, n));
}

bool CSubCircuitComponent::deleteElement(ICircuitElement*)
{
    return false;
}

ICircuitElementSymbol* CSubCircuitComponent::symbol(IElementDesc* desc)
{
    void* subPtr = nullptr;
    if (!desc || !desc->queryInterface(QStringLiteral("CSubCircuitDesc"), &subPtr) || !subPtr)
        return nullptr;
    return new CSubCircuitSymbolCopy(static_cast<CSubCircuitDesc*>(subPtr)->pixmap());
}

void CSubCircuitComponent::slotElementRightClicked(QString name, QMenu* menu)
{
    if (!menu || name.isEmpty() || !name.contains(SubcktSuffix))
        return;
    d->rightClickedName = name;
    const QString shown = MenuText::shown(name);
    auto* edit = new QAction(tr("Edit %1").arg(shown), this);
    auto* open = new QAction(tr("Open %1 - internal circuit").arg(shown), this);
    auto* remove = new QAction(tr("Remove %1").arg(shown), this);
    menu->addAction(edit);
    menu->addAction(open);
    menu->addAction(remove);
    if (d->circuit && d->circuit->elementCount() != 0)
        remove->setEnabled(false);
    connect(edit, &QAction::triggered, this, &CSubCircuitComponent::slotEditSubCircuit);
    connect(open, &QAction::triggered, this, &CSubCircuitComponent::slotOpenSubCircuit);
    connect(remove, &QAction::triggered, this, &CSubCircuitComponent::slotRemoveSubCircuit);
}

void CSubCircuitComponent::slotEditSubCircuit()
{
    editSubCircuit(subCircuitsDirectory() + QLatin1Char('/') + d->rightClickedName);
}

void CSubCircuitComponent::editSubCircuit(const QString& path)
{
    // The file as it is now, registered or not.
    CSubCircuitDesc probe(canonical(path), false);
    const QString problem = probe.problem();
    if (!problem.isEmpty()) {
        Zef::Prompts::information(mainWindow(), tr("Edit Subcircuit"),
                                  tr("%1 cannot be edited: %2").arg(QFileInfo(path).fileName(), problem));
        return;
    }
    // The dialog reads the file it saved (and the one it opened) again before the user's
    // project comes back, so that the placed elements are built from them.
    auto* project = ZEF_FIND_FIRST(IProject);
    const QDomDocument before = project ? project->projectDocument() : QDomDocument();
    const int steps = undoSteps();
    d->editing = true;
    {
        // A file whose internal circuit cannot be opened was told; no empty dialog follows.
        CSubCircuitEditDialog dialog(mainWindow());
        if (dialog.loadFile(path))
            Zef::Prompts::execDialog(&dialog);
    }
    d->editing = false;
    tellRebuildLosses(before, steps, QFileInfo(path).fileName());
}

void CSubCircuitComponent::loadSubCircuit()
{
    CSubCircuitSelectionDialog selection(mainWindow());
    selection.setParentDirectory(subCircuitsDirectory());
    if (Zef::Prompts::execDialog(&selection) != QDialog::Accepted || selection.fileName().isEmpty())
        return;
    editSubCircuit(selection.fileName());
}

void CSubCircuitComponent::slotOpenSubCircuit()
{
    const QString path = subCircuitsDirectory() + QLatin1Char('/') + d->rightClickedName;
    const QString title = tr("Open Internal Circuit");
    // Refused as placing and Edit refuse it; a pipe or a device is never waited on.
    QString problem = CSubCircuitDesc(canonical(path), false).problem();
    QFile source;
    if (!problem.isEmpty() || !Zef::RegularFile::open(&source, path, &problem, CSubCircuitDesc::MaxFileSize)) {
        Zef::Prompts::information(componentHostWidget(), title,
                                  tr("%1 cannot be opened: %2").arg(d->rightClickedName, problem));
        return;
    }
    auto* project = ZEF_FIND_FIRST(IProject);
    if (!project || !project->maybeSave())
        return;

    QByteArray project_bytes;
    {
        QDomDocument doc;
        QByteArray stored;
        auto* xml = Zef::findFirstObject<IXmlUtils>("com.halvorix.IXmlUtils/1.0");
        if (Zef::parseXml(&source, CSubCircuitDesc::MaxFileSize, &doc) && xml) {
            const QDomElement embedded = doc.documentElement()
                                             .firstChildElement(QStringLiteral("CircuitInfo"))
                                             .firstChildElement(QStringLiteral("TarvelProjectFile"));
            if (!embedded.isNull())
                xml->readBinaryData(embedded, stored);
        }
        if (stored.isEmpty() || !BoundedUncompress::uncompress(stored, &project_bytes) || project_bytes.isEmpty()) {
            Zef::Prompts::information(componentHostWidget(), title,
                                      tr("%1 holds no internal circuit that can be opened.").arg(d->rightClickedName));
            return;
        }
    }
    // A file of its own, made afresh: no link or earlier file of any name is followed.
    auto file = std::make_unique<QTemporaryFile>(subCircuitsDirectory() + QStringLiteral("/internal-XXXXXX.trvproj"));
    if (!file->open() || file->write(project_bytes) != project_bytes.size() || !file->flush()) {
        Zef::Prompts::information(componentHostWidget(), title,
                                  tr("Cannot write the internal circuit of %1: %2")
                                      .arg(d->rightClickedName, file->errorString()));
        return;
    }
    const QString tmp = file->fileName();
    project->openProject(tmp);
    d->internalProject = std::move(file);
}

void CSubCircuitComponent::slotRemoveSubCircuit()
{
    const QString name = d->rightClickedName;
    const QString path = subCircuitsDirectory() + QLatin1Char('/') + name;
    const QMessageBox::StandardButton answer = Zef::Prompts::question(
        componentHostWidget(), tr("Remove confirmation"),
        tr("Are you sure you want to delete ") + name +
            tr(" from your list of subcircuits? Note: This action cannot be reverted!"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    const QString key = canonical(path);
    // The entry itself goes, a link too (never what it points to).
    if ((QFileInfo::exists(path) || isLink(path)) && !QFile::remove(path)) {
        Zef::Prompts::information(componentHostWidget(), tr("Remove confirmation"),
                                  tr("%1 could not be deleted; it stays in the list of subcircuits.").arg(name));
        return;
    }
    d->watcher.removePath(key);
    d->watchedFiles.remove(key);
    CSubCircuitDesc* desc = d->descMap.take(key);
    if (!desc)
        return;
    if (d->descDict)
        d->descDict->unregisterDesc(desc);
    removedDescs().append(desc);
}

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
    if (Zef::Prompts::execDialog(&wizard) == QDialog::Accepted && !wizard.fileName().isEmpty())
        registerDescFromFile(subCircuitsDirectory() + QLatin1Char('/') + wizard.fileName() + SubcktSuffix);
}
