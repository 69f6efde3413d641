#pragma once
// Carries the signals of the canvas's circuit elements and nodes to the canvas, together
// with the object that raised them, through a few receiving objects for the whole
// circuit: each watched object's connections reach one of them under method numbers of
// their own (as a signal spy's do). No QObject is made per object, and the canvas never
// asks QObject::sender(), which walks every connection of the receiver.
#include <QHash>
#include <QObject>
#include <QVector>

class CCircuitEditorData;

// Whether the object's class has that SIGNAL() or SLOT(), with the method looked up once
// per class and text (the texts are literals) instead of on each call.
bool hasMethod(QObject* object, const char* method);
class ICircuitElement;
class ICircuitElementNode;
class ICircuitNode;

class CanvasRelay
{
public:
    explicit CanvasRelay(CCircuitEditorData* data);
    ~CanvasRelay();
    CanvasRelay(const CanvasRelay&) = delete;
    CanvasRelay& operator=(const CanvasRelay&) = delete;

    // Follows the object's changes (again from the start, if it was followed).
    void watch(ICircuitElement* element);
    void watch(ICircuitNode* node);
    // Stops following the object.
    void unwatch(QObject* object);

private:
    // Receives the connections of the watched objects of one run of slots: a connection
    // holds its method number in 16 bits.
    class Bank : public QObject
    {
    public:
        Bank(CanvasRelay* relay, int first) : m_relay(relay), m_first(first) {}
        int qt_metacall(QMetaObject::Call call, int id, void** args) override;

    private:
        CanvasRelay* m_relay;
        int m_first;
    };
    struct Watched
    {
        ICircuitElement* element = nullptr;
        ICircuitNode* node = nullptr;
        // Renames announced whose elementChanged() is still to come (they nest).
        int renames = 0;
    };
    // The object's slot in m_watched.
    int watchSlot(QObject* object, ICircuitElement* element, ICircuitNode* node);
    void follow(QObject* object, const char* signal, int slot, int kind);
    void relay(int slot, int kind, void** args);

    CCircuitEditorData* m_data;
    QVector<Bank*> m_banks;
    QVector<Watched> m_watched;
    QVector<int> m_free;
    QHash<QObject*, int> m_slots;
};
