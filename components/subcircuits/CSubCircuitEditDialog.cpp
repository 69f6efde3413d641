#include "CSubCircuitEditDialog.h"

#include "BoundedUncompress.h"
#include "CSubCircuitComponent.h"
#include "CSubCircuitDesc.h"
#include "CSubCircuitEditor.h"
#include "CSubCircuitElementNode.h"
#include "CSubCircuitItem.h"
#include "CSubCircuitNodeItem.h"
#include "CSubCircuitSaveDialogData.h"
#include "CSubCircuitSelectionDialog.h"
#include <Zef/RegularFile.h>

#include <ICircuit.h>
#include <ICircuitEditor.h>
#include <ICircuitSolver.h>
#include <IProject.h>
#include <IXmlUtils.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>
#include <Zef/XmlScan.h>

#include <QBrush>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTreeWidgetItem>

#include <cmath>
#include <limits>

namespace
{
using Data = CSubCircuitSaveDialogData;

// Largest internal project read, in bytes (as the project object reads its files).
const qint64 MaxProjectSize = 256 * 1024 * 1024;
// Port positions beyond this distance from the box centre are not kept as they are.
const double MaxPortCoordinate = 1e5;

double portCoordinate(double value)
{
    return std::isfinite(value) ? qBound(-MaxPortCoordinate, value, MaxPortCoordinate) : 0.0;
}

int intAttribute(const QDomElement& e, const QString& name)
{
    return e.attribute(name).toInt();
}

// The exposure items of a tree by element and proposed name; the element is the
// item's ancestor that many levels up.
QMultiHash<QPair<ICircuitElement*, QString>, QTreeWidgetItem*> itemsByOrigin(const QList<QTreeWidgetItem*>& items,
                                                                              int levels)
{
    QMultiHash<QPair<ICircuitElement*, QString>, QTreeWidgetItem*> map;
    for (QTreeWidgetItem* item : items) {
        QTreeWidgetItem* top = item;
        for (int i = 0; i < levels && top; ++i)
            top = top->parent();
        if (!top)
            continue;
        auto* element = top->data(0, Qt::UserRole).value<ICircuitElement*>();
        map.insert(qMakePair(element, item->data(0, Data::ProposedNameRole).toString()), item);
    }
    return map;
}

// Checks and names the items each entry of the list stands for (of the entry's
// output variable type, when it has one); answers the items touched with the entry
// that touched them.
QList<QPair<QTreeWidgetItem*, QDomElement>> exposeEntries(ICircuit* circuit, const QDomElement& list,
                                                          const QString& tag, const QList<QTreeWidgetItem*>& items,
                                                          int levels)
{
    const QString typeAttribute = QStringLiteral("OutVarType");
    QList<QPair<QTreeWidgetItem*, QDomElement>> touched;
    if (list.isNull())
        return touched;
    const auto map = itemsByOrigin(items, levels);
    const int count = circuit->elementCount();
    for (QDomElement e = list.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag)) {
        const int id = intAttribute(e, QStringLiteral("ElementID"));
        ICircuitElement* element = id >= 0 && id < count ? circuit->element(id) : nullptr;
        if (!element)
            continue;
        const QString name = e.attribute(QStringLiteral("Name"));
        const auto found = map.values(qMakePair(element, e.attribute(QStringLiteral("OriginalName"))));
        for (QTreeWidgetItem* item : found) {
            if (e.hasAttribute(typeAttribute)
                && item->data(0, Data::OutVarTypeRole).toString() != e.attribute(typeAttribute))
                continue;
            item->setText(0, name.isEmpty() ? item->data(0, Data::ProposedNameRole).toString() : name);
            item->setCheckState(0, Qt::Checked);
            touched << qMakePair(item, e);
        }
    }
    return touched;
}
} // namespace

class CSubCircuitEditDialogData
{
public:
    IProject* project = nullptr;
    // The user's project while the internal one is current.
    bool holdsUserProject = false;
    QDomDocument userProject;
    QString userFileName;
    bool userModified = false;
    QString openedPath;
};

CSubCircuitEditDialog::CSubCircuitEditDialog(QWidget* parent)
    : CSubCircuitSaveDialog(parent), d(new CSubCircuitEditDialogData)
{
    setWindowTitle(tr("Edit SubCircuit"));
}

CSubCircuitEditDialog::~CSubCircuitEditDialog()
{
    restoreUserProject();
    delete d;
}

bool CSubCircuitEditDialog::holdsUserProject() const
{
    return d->holdsUserProject;
}

bool CSubCircuitEditDialog::loadFile(const QString& path)
{
    Services s;
    s.xml = ZEF_FIND_FIRST(IXmlUtils);
    s.project = ZEF_FIND_FIRST(IProject);
    s.editor = ZEF_FIND_FIRST(ICircuitEditor);
    s.solver = ZEF_FIND_FIRST(ICircuitSolver);
    return loadFile(path, s);
}

bool CSubCircuitEditDialog::loadFile(const QString& path, const Services& s)
{
    d->project = s.project;
    d->openedPath = path;
    if (!s.xml)
        return false;
    const QString fileName = QFileInfo(path).fileName();
    QFile file;
    QDomDocument doc;
    // The caller told why a file cannot be used; a pipe or a device is never waited on.
    if (!Zef::RegularFile::open(&file, path, nullptr, CSubCircuitDesc::MaxFileSize)
        || !Zef::parseXml(&file, CSubCircuitDesc::MaxFileSize, &doc))
        return false;
    file.close();
    setSubCircuitName(CSubCircuitSelectionDialog::displayName(fileName));

    // The internal project, from memory.
    const QDomElement embedded = doc.documentElement()
                                     .firstChildElement(QStringLiteral("CircuitInfo"))
                                     .firstChildElement(QStringLiteral("TarvelProjectFile"));
    QByteArray stored, bytes;
    QDomDocument internal;
    if (embedded.isNull() || !s.xml->readBinaryData(embedded, stored) || !BoundedUncompress::uncompress(stored, &bytes)
        || !Zef::parseXml(bytes, MaxProjectSize, &internal)) {
        Zef::Prompts::information(this, tr("Edit SubCircuit"),
                                  tr("The internal circuit of %1 cannot be opened; your project stays as it is.")
                                      .arg(fileName));
        return false;
    }
    bytes.clear();
    if (!s.project || !s.editor || !s.solver)
        return false;

    auto* ext = qobject_cast<IProjectExt*>(s.project->containerObject());
    d->userProject = s.project->projectDocument();
    d->userFileName = ext ? ext->currentProjectFileName() : QString();
    d->userModified = s.project->isModified();
    d->holdsUserProject = true;
    if (!s.project->restoreProject(internal, QString(), false)) {
        // The project object said why; the user's project comes back.
        restoreUserProject();
        return false;
    }

    setCircuitEditor(s.editor);
    setCircuit(s.solver->circuit());
    if (!circuit())
        return false;
    restoreFromDocument(doc, s.xml);
    return true;
}

void CSubCircuitEditDialog::restoreFromDocument(const QDomDocument& doc, IXmlUtils* xml)
{
    const QDomElement root = doc.documentElement();
    CSubCircuitEditor* designer = subCircuitEditor();
    CSubCircuitItem* box = designer->subCircuitItem();

    // The symbol: picture, size (which clears the box's ports) and placement.
    const CSubCircuitDesc::StoredSymbol symbol = CSubCircuitDesc::storedSymbol(root, xml);
    box->setPixmap(QPixmap::fromImage(symbol.picture));
    designer->setSubCircuitItemSize(qMakePair(symbol.gridSize.width(), symbol.gridSize.height()));
    box->setPixmapAlignment(symbol.centred ? CSubCircuitItem::Center : CSubCircuitItem::ZoomFit);

    // The ports, read as the subcircuit element reads them, bound to the terminals
    // of the element at their index in the circuit.
    ICircuit* c = circuit();
    const int count = c->elementCount();
    const QDomElement info = root.firstChildElement(QStringLiteral("SubCircuitInfo"));
    const QDomElement nodes = info.firstChildElement(QStringLiteral("Nodes"));
    for (QDomElement n = nodes.firstChildElement(QStringLiteral("Node")); !n.isNull();
         n = n.nextSiblingElement(QStringLiteral("Node"))) {
        CSubCircuitElementNode* read = CSubCircuitElementNode::fromDocument(nullptr, n);
        if (!read) {
            // Shown at the centre, where the user can move it.
            QDomElement finite = n.cloneNode(false).toElement();
            for (const QString& axis : {QStringLiteral("X"), QStringLiteral("Y")})
                if (!CSubCircuitDesc::finiteCoordinate(finite, axis))
                    finite.setAttribute(axis, 0);
            read = CSubCircuitElementNode::fromDocument(nullptr, finite);
        }
        auto* marker = new CSubCircuitNodeItem(box);
        marker->setBrush(QBrush(read->color, Qt::SolidPattern));
        // Where the file has it: the snapping to the box's edges is for the user's moves.
        marker->setFlag(QGraphicsItem::ItemSendsGeometryChanges, false);
        marker->setPos(portCoordinate(read->unflippedPosition.x()), portCoordinate(read->unflippedPosition.y()));
        marker->setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
        const int id = intAttribute(n, QStringLiteral("ElementID"));
        ICircuitElement* element = id >= 0 && id < count ? c->element(id) : nullptr;
        const QString original = n.attribute(QStringLiteral("ElementNodeOriginalName"));
        if (ICircuitElementNode* terminal = CSubCircuitElementNode::findTerminal(element, original)) {
            DragInfo bound;
            bound.kind = DragInfo::TerminalKind;
            bound.elementNode = terminal;
            marker->setNodeInfo(bound);
        }
        marker->setDefaultName(original);
        marker->setCurrentName(read->name);
        box->addSubCircuitNodeItem(marker);
        read->destroySelf();
    }

    // The exposed names; a parameter's group as a number (none for an empty or
    // unreadable one), new groups numbered above the largest.
    exposeEntries(c, info.firstChildElement(QStringLiteral("OutputVariables")), QStringLiteral("OutputVariable"),
                  outvarItemList(), 1);
    const auto parameters = exposeEntries(c, info.firstChildElement(QStringLiteral("Parameters")),
                                          QStringLiteral("Parameter"), paramItemList(), 2);
    int largest = 0;
    for (const auto& touched : parameters) {
        bool ok = false;
        const int group = touched.second.attribute(QStringLiteral("Group")).toInt(&ok);
        touched.first->setData(0, Data::GroupRole, ok && group > 0 ? QVariant(group) : QVariant());
        if (ok && group > largest)
            largest = group;
    }
    Data* data = privatePointer();
    if (largest >= data->groupCounter)
        data->groupCounter = largest < std::numeric_limits<int>::max() ? largest + 1 : largest;
}

void CSubCircuitEditDialog::restoreUserProject()
{
    if (!d->holdsUserProject || !d->project)
        return;
    d->holdsUserProject = false;
    // The trees and ports point into the internal circuit, which goes now.
    setCircuit(nullptr);
    d->project->restoreProject(d->userProject, d->userFileName, d->userModified);
    d->userProject = QDomDocument();
}

void CSubCircuitEditDialog::accept()
{
    // The wizard saves while the internal project is current; it keeps the dialog
    // open when it refuses.
    setResult(QDialog::Rejected);
    CSubCircuitSaveDialog::accept();
    if (result() != QDialog::Accepted)
        return;
    // The saved file and the opened one are read again first: the user's project is
    // rebuilt from them.
    if (CSubCircuitComponent* component = CSubCircuitComponent::instance()) {
        component->registerDescFromFile(component->subCircuitsDirectory() + QLatin1Char('/') + fileName()
                                        + QStringLiteral(".subckt"));
        if (!d->openedPath.isEmpty() && component->descOfFile(d->openedPath))
            component->registerDescFromFile(d->openedPath);
    }
    restoreUserProject();
}

void CSubCircuitEditDialog::reject()
{
    restoreUserProject();
    CSubCircuitSaveDialog::reject();
}
