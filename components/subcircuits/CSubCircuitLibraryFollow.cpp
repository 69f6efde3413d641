#include "CSubCircuitComponent.h"

#include "CSubCircuit.h"
#include "CSubCircuitComponentData.h"
#include "CSubCircuitDesc.h"
#include "SubCircuitFollowQuiet.h"

#include <CircuitRecordReader.h>
#include <ICircuit.h>
#include <ICircuitEditor.h>
#include <ICircuitEditorHistory.h>
#include <IElementDescDict.h>
#include <IProject.h>
#include <MissingProvider.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QThread>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace
{
// Quiet time after a change before the rebuild, and the wait before asking again
// while something holds circuit objects; a burst longer than the limit rebuilds anyway.
int FollowQuietMs = 150;
const int FollowRetryMs = 200;
const int FollowBurstLimitMs = 3000;
} // namespace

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
        d->followTimer.start(SubCircuitFollowQuiet::ms());
}

int SubCircuitFollowQuiet::ms() { return FollowQuietMs; }

void SubCircuitFollowQuiet::set(int ms) { FollowQuietMs = qMax(0, ms); }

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
    if (holds && !project)
        MissingProvider::warn("Subcircuit library", "IProject", "the circuit is not rebuilt to follow its files");
    if (!holds || !project)
        return;
    QObject* object = project->containerObject();
    auto* ext = object ? qobject_cast<IProjectExt*>(object) : nullptr;
    qInfo("Subcircuit library: %s changed; the circuit is rebuilt to follow it",
          qPrintable(types.join(QStringLiteral(", "))));
    const int changes = d->connectionChanges;
    const int steps = undoSteps();
    const QDomDocument before = project->projectDocument();
    project->restoreProject(before, ext ? ext->currentProjectFileName() : QString(), project->isModified());
    keepGoneValues(before);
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
    for (const QDomElement& part : CircuitRecordReader::circuitParts(project.documentElement())) {
        for (const QDomElement& e : CircuitRecordReader::childRecords(part, QStringLiteral("CircuitElement"))) {
            if (!e.attribute(QStringLiteral("ElementType")).endsWith(SubcktSuffix))
                continue;
            QString caption;
            QMap<QString, QString> props;
            for (const QDomElement& p : CircuitRecordReader::childRecords(e, QStringLiteral("Property"))) {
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

void CSubCircuitComponent::keepGoneValues(const QDomDocument& before)
{
    ICircuit* circuit = d->circuit;
    const auto was = subcircuitValues(before);
    for (int i = 0; circuit && i < circuit->elementCount(); ++i) {
        CSubCircuit* sub = CSubCircuit::fromElement(circuit->element(i));
        if (!sub || sub->isStandIn() || !was.contains(sub->elementCaption()))
            continue;
        QMap<QString, QString> gone = was.value(sub->elementCaption());
        for (int p = 0; p < sub->propertyCount(); ++p)
            gone.remove(sub->propertyGroup(p) + QLatin1Char('/') + sub->propertyName(p));
        if (!gone.isEmpty())
            sub->keepValues(gone);
    }
}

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
                lines << tr("%1: its value %2 = %3 is gone (the file has no such parameter; the element keeps it "
                            "for when the file has it again)")
                             .arg(e.key(), name, v.value());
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
    auto* ext = object ? qobject_cast<IProjectExt*>(object) : nullptr;
    if (valuesLost && ext)
        ext->setProjectModified(true);
    if (QMainWindow* window = mainWindow())
        if (QStatusBar* bar = window->statusBar())
            bar->showMessage(tr("Rebuilt to follow %1: %2").arg(files, lines.join(QStringLiteral("; "))), 20000);
}
