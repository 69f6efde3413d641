#pragma once
// The part "Header": the circuit's title and the global variables of the circuit and
// of every subcircuit inside it.
#include <ICircuitFile.h>

#include <QList>
#include <QObject>

class ICircuit;

class CCircuitFileHeaderPartWriter : public QObject, virtual public ICircuitFilePartWriter
{
    Q_OBJECT
    Q_INTERFACES(ICircuitFilePartWriter)

public:
    explicit CCircuitFileHeaderPartWriter(QObject* parent = nullptr);

    QObject* containerObject() override;
    void setCircuitFile(ICircuitFile* file) override;
    int priority() override;
    QString partName() override;
    void writePart(QTextStream& out) override;

    // The internal circuits of every subcircuit element inside the circuit, depth first.
    static QList<ICircuit*> getAllSubCircuits(ICircuit* circuit);

private:
    ICircuitFile* m_file = nullptr;
};
