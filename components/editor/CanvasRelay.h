#pragma once
// Carries the signals of one element or node of the canvas's circuit to the canvas,
// together with the object that raised them. The canvas never asks QObject::sender(),
// which walks every connection the canvas has: that list grows with the circuit.
// A relay is a QObject child of the object it watches and goes with it.
#include <QObject>

class CCircuitEditorData;

// QObject::connect(sender, SIGNAL(x), receiver, SLOT(y), type), with the two methods
// looked up once per class and text (the texts are literals) instead of on each call.
bool connectByName(QObject* sender, const char* signal, QObject* receiver, const char* slot,
                   Qt::ConnectionType type = Qt::AutoConnection);
// Whether the object's class has that SIGNAL() or SLOT() (looked up as above).
bool hasMethod(QObject* object, const char* method);
class ICircuitElement;
class ICircuitElementNode;
class ICircuitNode;

class CanvasRelay : public QObject
{
    Q_OBJECT

public:
    CanvasRelay(CCircuitEditorData* data, ICircuitElement* element);
    CanvasRelay(CCircuitEditorData* data, ICircuitNode* node);

public slots:
    void elementChanged();
    void terminalRenamed(ICircuitElementNode* terminal);
    void elementNodeAdded(ICircuitElementNode* terminal);
    void elementNodeRemoved(ICircuitElementNode* terminal);
    void nodeChanged();

private:
    CCircuitEditorData* m_data;
    ICircuitElement* m_element = nullptr;
    ICircuitNode* m_node = nullptr;
    // Renames announced whose elementChanged() is still to come (they nest).
    int m_renames = 0;
};
