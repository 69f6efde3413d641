#pragma once
// The state of the save-as-subcircuit wizard and the writer of the subcircuit file.
//
// Exposure items (column 0 of the two trees): DisplayRole the exposed name,
// CheckStateRole Checked when exposed, ToolTipRole the key, UserRole "OutVar" or
// "OutVarAC" (output variables), UserRole + 1 the proposed name, UserRole + 2 the key,
// UserRole + 5 the group number (parameters; invalid for none). A top-level item keeps
// its ICircuitElement* under UserRole; a parameter's parent shows its group key.
#include "ui_CSubCircuitSaveDialog.h"

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QString>
#include <Zef/XmlWrite.h>

class ICircuit;
class ICircuitEditor;
class QComboBox;
class QAction;
class QTreeWidgetItem;
class QWidgetAction;

class CSubCircuitSaveDialogData
{
public:
    enum Role {
        OutVarTypeRole = Qt::UserRole,
        ProposedNameRole = Qt::UserRole + 1,
        KeyRole = Qt::UserRole + 2,
        GroupRole = Qt::UserRole + 5
    };

    ICircuitEditor* circuitEditor = nullptr;
    ICircuit* circuit = nullptr;
    Ui_CSubCircuitSaveDialog ui;
    QString fileName;
    QWidgetAction* panelComboBoxAction = nullptr;
    QComboBox* panelComboBox = nullptr;
    QAction* zoomInAction = nullptr;
    QAction* zoomOutAction = nullptr;
    QAction* zoomFitAction = nullptr;
    QAction* zoomOneAction = nullptr;
    QAction* resizeAction = nullptr;
    QAction* selectImageAction = nullptr;
    QList<QTreeWidgetItem*> paramItems;
    QList<QTreeWidgetItem*> outvarItems;
    int groupCounter = 1;
    // The element numbers the element pass gave, by element object.
    QHash<const QObject*, int> elementIds;

    // The library file of a name: <library>/<name>.subckt; empty without the component.
    static QString libraryFile(const QString& name);

    // Writes <library>/<name>.subckt as a whole. Every service is looked up before
    // anything is changed; false, with the old file untouched, when one is missing,
    // a part cannot be written or the file cannot be saved.
    // False with the reason (naming the folder or file) in why when nothing was saved.
    bool saveSubCircuit(const QString& name, QString* why = nullptr);
    // The text saveSubCircuit writes, streamed in the layout the document model gives
    // (document type line, one space of indentation a level); false when a part
    // could not be written.
    bool buildText(QByteArray* text);

    // The writers of the file's parts, each into the element the writer has open.
    bool saveElementInfo(Zef::XmlWriter& xml);
    bool saveNodeInfo(Zef::XmlWriter& xml);
    bool saveCircuitEditorInfo(Zef::XmlWriter& xml);
    void saveExposedOutputVariables(Zef::XmlWriter& xml);
    void saveExposedParameters(Zef::XmlWriter& xml);

    // The top-level item above an item (the item itself at the top); null for null.
    static QTreeWidgetItem* rootItem(QTreeWidgetItem* item);
    // The element ID ("_ElementListIndex_") of an exposure item's element.
    static int elementIdOf(QTreeWidgetItem* item);
    // Whether the circuit, or a subcircuit element in it at any depth, holds an
    // element of that complete type name.
    // Why the circuit cannot become a subcircuit file: elements that cannot be run as
    // they stand (kept connections, stand-ins) would make one that runs without them.
    // Empty when it can.
    static QString unusableReason(ICircuit* circuit);
    static bool holdsType(ICircuit* circuit, const QString& completeName);
};
