// The canvas follows its circuit: binding, items made and dropped as elements and
// nodes come and go, their signals carried by the relay, the program's own moves.
#include "CCircuitEditor.h"
#include "CCircuitEditorData.h"

#include "CCircuitEditorCmds.h"
#include "CCircuitEditorElementItem.h"
#include "CCircuitEditorElementNodeItem.h"
#include "CCircuitEditorNodeItem.h"
#include "CCircuitEditorInteraction.h"
#include "CCircuitEditorSelection.h"
#include "CanvasHelperItems.h"
#include "CanvasLayers.h"
#include "CanvasRelay.h"
#include "DummyCircuitSolver.h"

#include <CUndoRedoStack.h>
#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitSolver.h>
#include <ICircuitSymbolFileChecks.h>
#include <IClipboard.h>
#include <IElementDesc.h>
#include <IPropertyEditor.h>
#include <ISubCircuitElementDesc.h>
#include <WireRouting.h>

#include <QKeyEvent>
#include <QApplication>
#include <QDir>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneHelpEvent>
#include <QHash>
#include <QHoverEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QToolTip>
#include <QWheelEvent>
#include <QtMath>

// Binding

void CCircuitEditorData::connectCircuit()
{
    // The circuit interface has no signals of its own; they come from its container object and are
    // connected by their text.
    QObject* c = circuit->containerObject();
    QObject::connect(c, SIGNAL(elementAdded(ICircuitElement*)), canvas, SLOT(on_elementAdded(ICircuitElement*)));
    QObject::connect(c, SIGNAL(elementRemoved(ICircuitElement*)), canvas, SLOT(on_elementRemoved(ICircuitElement*)));
    QObject::connect(c, SIGNAL(nodeAdded(ICircuitNode*)), canvas, SLOT(on_nodeAdded(ICircuitNode*)));
    QObject::connect(c, SIGNAL(nodeRemoved(ICircuitNode*)), canvas, SLOT(on_nodeRemoved(ICircuitNode*)));
    const char* forwarded[] = {SIGNAL(elementAdded(ICircuitElement*)),
                               SIGNAL(elementRemoved(ICircuitElement*)),
                               SIGNAL(nodeAdded(ICircuitNode*)),
                               SIGNAL(nodeRemoved(ICircuitNode*)),
                               SIGNAL(globalVariableAdded(QString)),
                               SIGNAL(globalVariableRemoved(QString)),
                               SIGNAL(outputVariableAdded(ICircuitOutputVariable*)),
                               SIGNAL(outputVariableRemoved(ICircuitOutputVariable*)),
                               SIGNAL(outputVariableEdited(ICircuitOutputVariable*))};
    // Made after the slot connections above, and Qt serves connections in that order, so whoever
    // hears projectPartModified() finds the items already made or dropped. The signals' arguments
    // are left out on the way.
    for (const char* s : forwarded)
        QObject::connect(c, s, canvas, SIGNAL(projectPartModified()));
}

void CCircuitEditor::setCircuitSolver(ICircuitSolver* solver)
{
    if (d->circuitSolver) {
        if (ICircuit* old = d->circuitSolver->circuit())
            disconnect(old->containerObject(), nullptr, this, nullptr);
        // The old circuit keeps its content: only the canvas's items go.
        if (d->shows(d->objectShown))
            d->propertyEditor->setObject(nullptr, false);
        // The commands refer to the old circuit's objects.
        d->undoStack->clear();
        d->removeAllItems();
        // A dummy solver is the canvas's own, made by setCircuit(), and goes with the binding. Any
        // other solver is merely let go.
        if (DummyCircuitSolver* dummy = dynamic_cast<DummyCircuitSolver*>(d->circuitSolver))
            dummy->deleteLater();
        d->circuitSolver = nullptr;
        d->circuit = nullptr;
    }
    // A null solver leaves the canvas unbound. A solver without a circuit is remembered, but
    // nothing is connected or shown.
    d->circuitSolver = solver;
    if (!solver || !solver->circuit())
        return;
    d->circuit = solver->circuit();
    d->connectCircuit();
    ICircuit* c = d->circuit;
    // What the circuit already holds is added by calling the slots directly, not through its
    // signals, so the forwarding to projectPartModified() is not set off.
    for (int i = 0; i < c->elementCount(); ++i)
        on_elementAdded(c->element(i));
    for (int i = 0; i < c->nodeCount(); ++i)
        on_nodeAdded(c->node(i));
}

void CCircuitEditor::setCircuit(ICircuit* circuit)
{
    if (!circuit)
        return;
    if (d->circuitSolver)
        setCircuitSolver(nullptr);
    d->circuit = circuit;
    // This binding does not call connectCircuit(): the view shows the circuit without following
    // its later changes.
    d->circuitSolver = new DummyCircuitSolver(circuit, this);
    // The layout of a subcircuit's internal circuit comes from the project stored in
    // its description; without such a description the view stays empty.
    ICircuitElement* element = qobject_cast<ICircuitElement*>(circuit->containerObject());
    if (!element || !element->elementDesc())
        return;
    // queryInterface() hands back an untyped pointer, so the cast below must name exactly the
    // interface asked for in the text.
    void* subcircuit = nullptr;
    if (!element->elementDesc()->queryInterface(QStringLiteral("ISubCircuitElementDesc"), &subcircuit) || !subcircuit)
        return;
    layOutStudy(circuit, static_cast<ISubCircuitElementDesc*>(subcircuit)->xmlDocument());
}

// Makes an item that no relay watches, so changes of the element do not reload it. Null comes back
// for a null element and also for one that already has an item.
CCircuitEditorElementItem* CCircuitEditor::addStillElementItem(ICircuitElement* element, const QPointF& pos)
{
    if (!element || d->elementItems.contains(element))
        return nullptr;
    return d->makeElementItem(element, pos);
}

// As for elements, the node is not watched, and it is not entered in the node log either.
CCircuitEditorNodeItem* CCircuitEditor::addStillNodeItem(ICircuitNode* node)
{
    if (!node || d->nodeItems.contains(node))
        return nullptr;
    return d->makeNodeItem(node);
}

CCircuitEditorElementItem* CCircuitEditorData::makeElementItem(ICircuitElement* element, const QPointF& pos)
{
    CCircuitEditorElementItem* item = new CCircuitEditorElementItem(canvas);
    item->setElement(element);
    item->show();
    if (elementItems.isEmpty())
        canvas->viewport()->update(); // the empty canvas's hint goes
    // The item is in the map before it is placed, so whatever the position change sets off can
    // find it by its element. Snapping may then shift it from the position asked for.
    elementItems.insert(element, item);
    item->setPos(pos);
    canvas->snapToGrid(item);
    return item;
}

void CCircuitEditor::on_elementAdded(ICircuitElement* element)
{
    unhighlight();
    // An element already shown, or one of another circuit, is ignored, so a repeated signal makes
    // no second item.
    if (!element || d->elementItems.contains(element) || !d->circuit || element->parentCircuit() != d->circuit)
        return;
    d->makeElementItem(element);
    // One relay serves all elements and nodes of the canvas; it is made when the first of them is
    // watched.
    if (!d->relay)
        d->relay = new CanvasRelay(d);
    d->relay->watch(element);
}

void CCircuitEditor::on_elementRemoved(ICircuitElement* element)
{
    unhighlight();
    // Taken out of the map before the item is deleted, so no look-up meanwhile meets a dying item.
    // An element without an item here ends the matter.
    CCircuitEditorElementItem* item = d->elementItems.take(element);
    if (!item)
        return;
    delete item;
    if (d->elementItems.isEmpty())
        viewport()->update();
    QObject* o = element->containerObject();
    if (d->shows(o))
        d->propertyEditor->setObject(nullptr, false);
    // This cuts the connections to the canvas itself. Those of the relay run to its banks and are
    // cut by unwatch(), which also frees the slot. Both need the container object still alive.
    disconnect(o, nullptr, this, nullptr);
    d->unwatch(o);
}

CCircuitEditorNodeItem* CCircuitEditorData::makeNodeItem(ICircuitNode* node)
{
    CCircuitEditorNodeItem* item = new CCircuitEditorNodeItem(canvas);
    // Entered in the map first, so that anything setCircuitNode() sets off can look the item up.
    nodeItems.insert(node, item);
    item->setCircuitNode(node);
    item->setManuallyConnected(false);
    item->show();
    return item;
}

void CCircuitEditor::on_nodeAdded(ICircuitNode* node)
{
    if (!node || d->nodeItems.contains(node) || !d->circuit || node->parentCircuit() != d->circuit)
        return;
    d->makeNodeItem(node);
    d->nodeLog.added(node);
    if (!d->relay)
        d->relay = new CanvasRelay(d);
    d->relay->watch(node);
}

void CCircuitEditor::on_nodeRemoved(ICircuitNode* node)
{
    CCircuitEditorNodeItem* item = d->nodeItems.take(node);
    if (!item)
        return;
    // The log is told while the node's item still exists and before the node's signals are cut.
    d->nodeLog.removed(node);
    delete item;
    QObject* o = node->containerObject();
    if (d->shows(o))
        d->propertyEditor->setObject(nullptr, false);
    disconnect(o, nullptr, this, nullptr);
    d->unwatch(o);
}

void CCircuitEditorData::terminalJoinedOrLeft(QObject* sender, ICircuitElementNode* terminal, bool joined)
{
    ICircuitNode* node = qobject_cast<ICircuitNode*>(sender);
    CCircuitEditorNodeItem* item = nodeItems.value(node);
    if (!item) // the canvas is letting go of the node
        return;
    canvas->unhighlight();
    // Without a terminal no element can be found: the log notes a leave, whatever joined says, and
    // the items stay as they are.
    if (!terminal) {
        nodeLog.left(node);
        return;
    }
    if (joined)
        nodeLog.joined(node, terminal);
    else
        nodeLog.left(node);
    if (CCircuitEditorElementItem* e = elementItems.value(terminal->parentElement())) {
        // An element with another terminal still on the node keeps its wire (asked of
        // the element's few terminals, not of a net that may join thousands).
        bool stillJoined = false;
        // Runs only for a leave. The leaving terminal is passed over because the node item hears
        // of it only further down and may still hold it. With both terminals of an element on one
        // node, the first to leave keeps the node item attached and the second removes it.
        for (int i = 0; !joined && i < e->terminalCount(); ++i)
            stillJoined = stillJoined || (e->terminal(i) != terminal && item->holdsTerminal(e->terminal(i)));
        if (joined)
            e->addCircuitNodeItem(item);
        else if (!stillJoined)
            e->removeCircuitNodeItem(item);
    }
    if (joined)
        item->terminalJoined(terminal);
    else
        item->terminalLeft(terminal);
}

void CCircuitEditor::on_circuitElementNodeAdded(ICircuitElementNode* terminal)
{
    d->terminalJoinedOrLeft(sender(), terminal, true);
}

void CCircuitEditor::on_circuitElementNodeRemoved(ICircuitElementNode* terminal)
{
    d->terminalJoinedOrLeft(sender(), terminal, false);
}

void CCircuitEditor::on_circuitNodeChanged()
{
    // sender() is the node's container object here. The relay calls nodeChanged() itself, with the
    // node it has on record.
    d->nodeChanged(qobject_cast<ICircuitNode*>(sender()));
}

void CCircuitEditorData::nodeChanged(ICircuitNode* node)
{
    if (CCircuitEditorNodeItem* item = nodeItems.value(node)) {
        nodeLog.touched(node);
        item->nodeChanged();
    }
}

void CCircuitEditorData::elementChanged(ICircuitElement* element)
{
    // An element without an item yields null, which reloadElementItem() ignores. Going through it
    // lets a hold on reloads apply.
    canvas->reloadElementItem(elementItems.value(element));
}

namespace
{
// SIGNAL() and SLOT() texts begin with a code digit, then the signature.
QMetaMethod namedMethod(const QMetaObject* mo, const char* text)
{
    // The key holds the text's address, not its letters, so texts must be literals that live as
    // long as the program. The same signature at two addresses merely takes two entries.
    static QHash<QPair<const QMetaObject*, const char*>, QMetaMethod> methods;
    const auto key = qMakePair(mo, text);
    auto it = methods.constFind(key);
    if (it == methods.constEnd()) {
        const QByteArray signature = QMetaObject::normalizedSignature(text + 1);
        // A method the class lacks has index -1 and gives an invalid QMetaMethod, which is cached
        // too, so a failed search is not repeated.
        it = methods.insert(key, mo->method(mo->indexOfMethod(signature.constData())));
    }
    return it.value();
}
} // namespace

bool hasMethod(QObject* object, const char* method)
{
    return object && namedMethod(object->metaObject(), method).isValid();
}

namespace
{
// Method numbers of a relay bank past QObject's own: one run of them per watched object.
enum RelaySignal
{
    ElementChanged,
    TerminalRenamed,
    TerminalJoined,
    TerminalLeft,
    NodeChanged,
    RelaySignalCount
};
// Numbers below this belong to QObject's own methods, so the relay's start right after them.
const int relayBase = QObject::staticMetaObject.methodCount();
const int relayBankSize = 8192;
// 8192 objects with 5 signals each take 40960 numbers, and 41024 with the 64 allowed for QObject's
// own; twice the bank size would need 81920 and not fit.
static_assert(relayBankSize * RelaySignalCount + 64 <= 0xffff, "a connection's method number has 16 bits");
} // namespace

CanvasRelay::CanvasRelay(CCircuitEditorData* data) : m_data(data) {}

CanvasRelay::~CanvasRelay()
{
    // Deleting a bank, a QObject, also cuts the connections to it, so watched objects may outlive
    // the relay.
    qDeleteAll(m_banks);
}

int CanvasRelay::watchSlot(QObject* object, ICircuitElement* element, ICircuitNode* node)
{
    // An object watched again first loses its old slot and connections, or its signals would
    // arrive twice.
    unwatch(object);
    int slot;
    if (!m_free.isEmpty()) {
        slot = m_free.takeLast();
    } else {
        slot = m_watched.size();
        m_watched.append(Watched());
        // Slots are numbered through all banks. Slot 8192 is the first that 8192 does not cover:
        // 8192 / 8192 = 1 reaches the count of one bank, so a second is made with 8192 as its
        // first slot.
        if (slot / relayBankSize >= m_banks.size())
            m_banks.append(new Bank(this, slot));
    }
    m_watched[slot] = Watched{element, node, 0};
    m_slots.insert(object, slot);
    return slot;
}

void CanvasRelay::follow(QObject* object, const char* signal, int slot, int kind)
{
    const QMetaMethod s = namedMethod(object->metaObject(), signal);
    // An object without the signal is passed over. The receiving method's number carries slot and
    // kind: slot 8195 with NodeChanged (4) goes to bank 1 as relayBase + 3 * 5 + 4, that is
    // relayBase + 19. No such method is declared; Bank::qt_metacall() takes the number apart.
    if (s.methodType() == QMetaMethod::Signal)
        QMetaObject::connect(object, s.methodIndex(), m_banks.at(slot / relayBankSize),
                             relayBase + (slot % relayBankSize) * RelaySignalCount + kind);
}

void CanvasRelay::watch(ICircuitElement* element)
{
    QObject* o = element->containerObject();
    if (!o)
        return;
    const int slot = watchSlot(o, element, nullptr);
    follow(o, SIGNAL(elementChanged()), slot, ElementChanged);
    // A terminal rename comes before its elementChanged(), which then reloads nothing.
    follow(o, SIGNAL(nodeNameChanged(ICircuitElementNode*, QString)), slot, TerminalRenamed);
}

void CanvasRelay::watch(ICircuitNode* node)
{
    QObject* o = node->containerObject();
    if (!o)
        return;
    const int slot = watchSlot(o, nullptr, node);
    follow(o, SIGNAL(elementNodeAdded(ICircuitElementNode*)), slot, TerminalJoined);
    follow(o, SIGNAL(elementNodeRemoved(ICircuitElementNode*)), slot, TerminalLeft);
    follow(o, SIGNAL(nodeChanged()), slot, NodeChanged);
}

void CanvasRelay::unwatch(QObject* object)
{
    const auto it = m_slots.find(object);
    if (it == m_slots.end())
        return;
    const int slot = it.value();
    // Cuts everything between this object and its bank. Other objects on the same bank keep their
    // connections.
    QObject::disconnect(object, nullptr, m_banks.at(slot / relayBankSize), nullptr);
    // The slot is blanked and kept for reuse, not taken out, because the other slots' numbers are
    // built into their connections. A blank slot has no element and no node, so relay() does
    // nothing for it.
    m_watched[slot] = Watched();
    m_free.append(slot);
    m_slots.erase(it);
}

int CanvasRelay::Bank::qt_metacall(QMetaObject::Call call, int id, void** args)
{
    // QObject takes its own method count off the number, so what is left counts from relayBase. In
    // bank 1, 19 gives slot 8192 + 19 / 5 = 8195 and kind 19 % 5 = 4.
    id = QObject::qt_metacall(call, id, args);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    if (id < relayBankSize * RelaySignalCount)
        m_relay->relay(m_first + id / RelaySignalCount, id % RelaySignalCount, args);
    // A negative result tells Qt that the call has been dealt with.
    return -1;
}

void CanvasRelay::relay(int slot, int kind, void** args)
{
    if (slot >= m_watched.size())
        return;
    // w must not be used once a handler has been called: a handler that gets another object
    // watched can grow m_watched and move its entries.
    Watched& w = m_watched[slot];
    switch (kind) {
    case ElementChanged:
        // Each rename cancels one elementChanged(). After two renames the next two changes only
        // count down, and the third reloads the element.
        if (w.renames > 0)
            --w.renames;
        else if (w.element)
            m_data->elementChanged(w.element);
        break;
    case TerminalRenamed:
        ++w.renames;
        break;
    case TerminalJoined:
    case TerminalLeft:
        // args[0] is the place for a return value; args[1] points to the signal's first argument,
        // the terminal.
        if (w.node)
            m_data->terminalJoinedOrLeft(w.node->containerObject(), *reinterpret_cast<ICircuitElementNode**>(args[1]),
                                         kind == TerminalJoined);
        break;
    case NodeChanged:
        if (w.node)
            m_data->nodeChanged(w.node);
        break;
    }
}

void CCircuitEditor::on_circuitElementChanged() {}

void CCircuitEditor::on_elementChanged()
{
    d->elementChanged(qobject_cast<ICircuitElement*>(sender()));
}

void CCircuitEditor::on_propertyValueChanged(QObject* object, QString name, QVariant oldValue, QVariant newValue)
{
    if (!object || name.isEmpty() || oldValue == newValue || !d->circuitSolver)
        return;
    // A change to the circuit's own properties marks the project modified but is not put on the
    // undo stack.
    if (qobject_cast<ICircuit*>(object) && qobject_cast<ICircuit*>(object) == circuit()) {
        emit projectPartModified();
        return;
    }
    CCircuitEditorElementItem* elementItem = d->elementItems.value(qobject_cast<ICircuitElement*>(object));
    CCircuitEditorNodeItem* nodeItem = d->nodeItems.value(qobject_cast<ICircuitNode*>(object));
    // Objects with no item on this canvas are none of its concern: no command and no signal.
    if (!elementItem && !nodeItem)
        return;
    d->undoStack->push(new CElementPropertyChangeCmd(object, name, oldValue, newValue));
    emit projectPartModified();
}

void CCircuitEditor::on_elementSelected(ICircuitElement* element)
{
    if (!element || !d->propertyEditor)
        return;
    d->propertyEditor->setObject(element->containerObject(), false);
    // Remembered so that the property editor can be emptied when the canvas lets go of this
    // object.
    d->objectShown = element->containerObject();
    d->selection->initFromItem(d->elementItems.value(element));
}

void CCircuitEditor::on_circuitNodeSelected(ICircuitNode* node)
{
    if (d->nodeSelectionGuard || !node || !d->propertyEditor)
        return;
    // Selecting the namesakes below can lead back into this method. The guard stops that round and
    // keeps the property editor on the node picked first.
    d->nodeSelectionGuard = true;
    d->propertyEditor->setObject(node->containerObject(), false);
    d->objectShown = node->containerObject();
    if (ICircuit* c = circuit()) {
        // Nodes of one name are one net: selecting one selects them all.
        const QList<ICircuitNode*> namesakes = c->circuitNodesByName(node->nodeName());
        for (ICircuitNode* other : namesakes)
            if (other != node)
                if (CCircuitEditorNodeItem* item = d->nodeItems.value(other))
                    item->setSelected(true);
    }
    d->nodeSelectionGuard = false;
}

// Internal moves

void CCircuitEditor::setInternalMove(bool on)
{
    d->internalMove = on;
    if (on || d->pendingNodes.isEmpty())
        return;
    // The set is copied and emptied first, so items scheduled while these follow do not disturb
    // the loop; they wait for the next end of a move. Being a set, it has a node item follow once
    // however many moves scheduled it.
    const QSet<CCircuitEditorNodeItem*> pending = d->pendingNodes;
    d->pendingNodes.clear();
    for (CCircuitEditorNodeItem* n : pending)
        n->followMoves();
}

void CCircuitEditor::scheduleModified()
{
    // Many changes within one run of the event loop end in a single projectPartModified().
    if (d->modifiedPending)
        return;
    d->modifiedPending = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            // Cleared before the signal goes out, so a listener that changes something more can
            // schedule another.
            d->modifiedPending = false;
            emit projectPartModified();
        },
        Qt::QueuedConnection);
}

bool CCircuitEditor::isInternalMove() const { return d->internalMove; }

void CCircuitEditor::holdElementReloads(bool on)
{
    // A plain flag, not a count: the first call with false ends the hold, however many calls with
    // true came before. It is cleared before the held items reload.
    d->holdReloads = on;
    // The factory's symbol files are checked once for the whole run.
    if (auto* checks = qobject_cast<ICircuitSymbolFileChecks*>(d->elementFactory ? d->elementFactory->containerObject() : nullptr))
        checks->holdSymbolFileChecks(on);
    if (on)
        return;
    // Each held item reloads once, however often its element changed meanwhile. The set is emptied
    // first, so a hold begun during the reloads starts afresh.
    const QSet<CCircuitEditorElementItem*> held = d->heldReloads;
    d->heldReloads.clear();
    for (CCircuitEditorElementItem* item : held)
        item->reloadElement();
}

void CCircuitEditor::reloadElementItem(CCircuitEditorElementItem* item)
{
    if (item && d->holdReloads)
        d->heldReloads.insert(item);
    else if (item)
        item->reloadElement();
}

CCircuitNodeStateLog* CCircuitEditor::nodeStateLog() const
{
    // The log is part of the canvas's data: callers must not delete it or keep the pointer longer
    // than the canvas.
    return &d->nodeLog;
}

void CCircuitEditor::noteNodeChanged(ICircuitNode* node)
{
    // Nodes without an item here are not logged, in line with nodeChanged().
    if (node && d->nodeItems.contains(node))
        d->nodeLog.touched(node);
}

void CCircuitEditor::scheduleNodeUpdate(CCircuitEditorNodeItem* item)
{
    if (item)
        d->pendingNodes.insert(item);
}
