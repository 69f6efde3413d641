#pragma once
// The solver input file of one circuit: part writers in priority order, the assembly
// of their sections with indentation and line breaking, and writing as Latin-1.
#include <ICircuitFile.h>

#include <QObject>

class CCircuitFileData;

class CCircuitFile : public QObject,
                     virtual public ICircuitFile,
                     virtual public ICircuitFileExt,
                     virtual public ICircuitFileModelFolders
{
    Q_OBJECT
    Q_INTERFACES(ICircuitFile ICircuitFileExt ICircuitFileModelFolders)

public:
    explicit CCircuitFile(QObject* parent = nullptr);
    ~CCircuitFile() override;

    // ICircuitFileExt
    QString circuitFileContents() override;
    bool saveCircuitFile(const QString& fileName) override;

    // IContainer
    QObject* containerObject() override;

    // ICircuitFile
    void setCircuit(ICircuit* circuit) override;
    ICircuit* circuit() const override;
    void addPartWriter(ICircuitFilePartWriter* writer) override;
    void removePartWriter(ICircuitFilePartWriter* writer) override;
    int partWriterCount() override;
    ICircuitFilePartWriter* partWriter(int index) override;
    void writeCircuitFile(const QString& fileName) override;
    void notifyError(const QString& error) override;
    QStringList errors() const override;

    // ICircuitFileModelFolders
    void setModelFolders(const QStringList& folders) override;
    QStringList modelFolders() const override;

private:
    // A run file is written empty after an assembly with errors, and never through a link.
    bool write(const QString& fileName, bool runFile);
    CCircuitFileData* d;
};
