#pragma once
// The subcircuit component's state, shared by its files: the component itself, the
// library follow and the explorer's menu actions.
#include <QColor>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QTimer>

#include <memory>

class CSubCircuitDesc;
class ICircuit;
class ICircuitEditor;
class ICircuitElement;
class IElementDescDict;

const QString SubcktSuffix = QStringLiteral(".subckt");

// The "*.subckt" entries of a folder, in name order (case ignored).
QStringList libraryEntries(const QString& folder);
bool isLink(const QString& path);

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
