#pragma once
// The part "CircuitBlock": models, one line per element (subcircuits expanded in
// place), reference and power lines, and the output variables, between
// "begin_circuit" and "end_circuit".
#include <ICircuitFile.h>

#include <QObject>

class CCircuitBlockWriterData;
class IDefaultPropertyManager;

class CCircuitBlockWriter : public QObject, virtual public ICircuitFilePartWriter
{
    Q_OBJECT
    Q_INTERFACES(ICircuitFilePartWriter)

public:
    explicit CCircuitBlockWriter(QObject* parent = nullptr);
    ~CCircuitBlockWriter() override;

    // The default-value records that leave properties at their defaults out of the
    // element lines; set by the circuit file component for every writer. Null: none.
    static void setDefaultPropertyManager(IDefaultPropertyManager* manager);
    static IDefaultPropertyManager* defaultPropertyManager();

    QObject* containerObject() override;
    void setCircuitFile(ICircuitFile* file) override;
    int priority() override;
    QString partName() override;
    void writePart(QTextStream& out) override;

private:
    CCircuitBlockWriterData* d;
};
