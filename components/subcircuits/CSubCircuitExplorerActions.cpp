/*
 * Serves the context menu of a subcircuit: edit it, open its internal circuit or remove it.
 * slotElementRightClicked stores the clicked name, and the three slots behind the menu entries
 * build their file path from it and the subcircuit directory. Editing and opening first build a
 * temporary CSubCircuitDesc from the file and stop with a message when it reports a problem.
 * Picking a file in the selection dialog leads into the same edit path. Removal deletes the file
 * first and only then the watch and the registered description.
 */
#include "CSubCircuitComponent.h"

#include "BoundedUncompress.h"
#include <Zef/RegularFile.h>
#include "CSubCircuitComponentData.h"
#include "CSubCircuitDesc.h"
#include "CSubCircuitEditDialog.h"
#include "CSubCircuitSelectionDialog.h"

#include <MenuText.h>
#include <MissingProvider.h>
#include <ICircuit.h>
#include <IElementDescDict.h>
#include <IProject.h>
#include <IXmlUtils.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>
#include <Zef/XmlScan.h>

#include <QAction>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryFile>

#include <memory>

namespace
{
// Removed descriptions, kept for the process's life: elements and undo commands may
// still read them.
QList<CSubCircuitDesc*>& removedDescs()
{
    // The list itself is never freed either, so it is not torn down among the static objects at
    // exit while something may still point into it.
    static auto* removed = new QList<CSubCircuitDesc*>;
    return *removed;
}
} // namespace

void CSubCircuitComponent::slotElementRightClicked(QString name, QMenu* menu)
{
    if (!menu || name.isEmpty() || !name.contains(SubcktSuffix))
        return;
    d->rightClickedName = name;
    // Only the menu text uses the converted name; the raw one stays in rightClickedName, because
    // the file path is built from it.
    const QString shown = MenuText::shown(name);
    auto* edit = new QAction(tr("Edit %1").arg(shown), this);
    auto* open = new QAction(tr("Open %1 - internal circuit").arg(shown), this);
    auto* remove = new QAction(tr("Remove %1").arg(shown), this);
    menu->addAction(edit);
    menu->addAction(open);
    menu->addAction(remove);
    // Removal is offered only while the circuit holds no elements, since a placed element may be
    // using the description.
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
    // The document and the undo step count are taken before the dialog runs, because they stand
    // for the state that keepGoneValues and tellRebuildLosses are given afterwards. Without a
    // project the document is empty.
    const QDomDocument before = project ? project->projectDocument() : QDomDocument();
    const int steps = undoSteps();
    // The flag covers the dialog's whole life. The inner block destroys the dialog before the flag
    // falls, so whatever its destructor sets off still counts as editing.
    d->editing = true;
    {
        // A file whose internal circuit cannot be opened was told; no empty dialog follows.
        CSubCircuitEditDialog dialog(mainWindow());
        if (dialog.loadFile(path))
            Zef::Prompts::execDialog(&dialog);
    }
    d->editing = false;
    keepGoneValues(before);
    tellRebuildLosses(before, steps, QFileInfo(path).fileName());
}

void CSubCircuitComponent::loadSubCircuit()
{
    CSubCircuitSelectionDialog selection(mainWindow());
    selection.setParentDirectory(subCircuitsDirectory());
    // A cancelled dialog and an accepted one without a file both end here, with nothing changed.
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
    // Both checks report through the same string, so one message serves a file whose description
    // is refused and one that cannot be opened within the size limit.
    if (!problem.isEmpty() || !Zef::RegularFile::open(&source, path, &problem, CSubCircuitDesc::MaxFileSize)) {
        Zef::Prompts::information(componentHostWidget(), title,
                                  tr("%1 cannot be opened: %2").arg(d->rightClickedName, problem));
        return;
    }
    auto* project = ZEF_FIND_FIRST(IProject);
    if (!project) {
        MissingProvider::warn("Subcircuit library", "IProject", "an internal circuit cannot be opened");
        return;
    }
    // Asked before anything is unpacked or written, so a refusal leaves the current project open
    // and no temporary file behind.
    if (!project->maybeSave())
        return;

    // Declared outside the block so that only the unpacked bytes outlive it; the parsed document
    // and the compressed copy are released before the project is opened.
    QByteArray project_bytes;
    {
        QDomDocument doc;
        QByteArray stored;
        auto* xml = ZEF_FIND_FIRST(IXmlUtils);
        if (Zef::parseXml(&source, CSubCircuitDesc::MaxFileSize, &doc) && xml) {
            // firstChildElement on a null element gives another null element, so the one isNull
            // test below covers a missing root, "CircuitInfo" or "TarvelProjectFile".
            const QDomElement embedded = doc.documentElement()
                                             .firstChildElement(QStringLiteral("CircuitInfo"))
                                             .firstChildElement(QStringLiteral("TarvelProjectFile"));
            if (!embedded.isNull())
                xml->readBinaryData(embedded, stored);
        }
        // A failed parse, an absent IXmlUtils and a missing element all leave stored empty, so
        // they share this message with data that does not unpack or unpacks to nothing.
        if (stored.isEmpty() || !BoundedUncompress::uncompress(stored, &project_bytes) || project_bytes.isEmpty()) {
            Zef::Prompts::information(componentHostWidget(), title,
                                      tr("%1 holds no internal circuit that can be opened.").arg(d->rightClickedName));
            return;
        }
    }
    // A file of its own, made afresh: no link or earlier file of any name is followed.
    auto file = std::make_unique<QTemporaryFile>(subCircuitsDirectory() + QStringLiteral("/internal-XXXXXX.trvproj"));
    // The flush brings buffered bytes to disk, because openProject gets only the file's name and
    // must find the whole content there. It also makes a late write error show up here. On return
    // the unique_ptr deletes the temporary file.
    if (!file->open() || file->write(project_bytes) != project_bytes.size() || !file->flush()) {
        Zef::Prompts::information(componentHostWidget(), title,
                                  tr("Cannot write the internal circuit of %1: %2")
                                      .arg(d->rightClickedName, file->errorString()));
        return;
    }
    const QString tmp = file->fileName();
    project->openProject(tmp);
    // A QTemporaryFile deletes its file when it is destroyed, so the object is handed to d to keep
    // the file on disk after this call.
    d->internalProject = std::move(file);
}

void CSubCircuitComponent::slotRemoveSubCircuit()
{
    const QString name = d->rightClickedName;
    const QString path = subCircuitsDirectory() + QLatin1Char('/') + name;
    // No is the default button, so pressing Enter by reflex deletes nothing.
    const QMessageBox::StandardButton answer = Zef::Prompts::question(
        componentHostWidget(), tr("Remove confirmation"),
        tr("Are you sure you want to delete ") + name +
            tr(" from your list of subcircuits? Note: This action cannot be reverted!"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // Taken while the file still exists; the watcher, watchedFiles and descMap are all addressed
    // by this key once the file is gone.
    const QString key = canonical(path);
    // The entry itself goes, a link too (never what it points to).
    if ((QFileInfo::exists(path) || isLink(path)) && !QFile::remove(path)) {
        // The return leaves the watch and the description in place, so the list goes on matching
        // what is on disk.
        Zef::Prompts::information(componentHostWidget(), tr("Remove confirmation"),
                                  tr("%1 could not be deleted; it stays in the list of subcircuits.").arg(name));
        return;
    }
    // Also reached when the file had already vanished, so an entry without a file can still be
    // cleared.
    d->watcher.removePath(key);
    d->watchedFiles.remove(key);
    CSubCircuitDesc* desc = d->descMap.take(key);
    if (!desc)
        return;
    // Unregistered before it is set aside, so the dictionary no longer hands it out while older
    // holders can still read it.
    if (d->descDict)
        d->descDict->unregisterDesc(desc);
    removedDescs().append(desc);
}
