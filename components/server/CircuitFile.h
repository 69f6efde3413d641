#pragma once
// A saved project opened on the server: read from the projects folder, its circuit
// rebuilt by the circuit model, and what clients ask about it derived at load time.
// Projects are shared by name and counted by their holders; all of them are children
// of one registry.
#include <ICircuitFile.h>

#include <QMetaType>
#include <QObject>
#include <QPainterPath>
#include <QPixmap>
#include <QString>
#include <QVariantMap>

class CircuitFileData;
class ICircuit;

class CircuitFile : public QObject, virtual public ICircuitFilePartWriter
{
    Q_OBJECT
    Q_INTERFACES(ICircuitFilePartWriter)

public:
    // The live project of that name, or a newly loaded one, or null with the reason in
    // *error. Takes no reference; a project whose holders are all gone is not reused.
    static CircuitFile* GetCircuitFile(const QString& name, QString* error = nullptr);
    // The one name of the file a client's name opens: its path inside the projects
    // folder with every link resolved; empty with the reason when there is none.
    static QString canonicalName(const QString& name, QString* error = nullptr);
    // Longer names are refused before anything is kept of them.
    static constexpr int MaxNameLength = 4096;
    // Larger project files are refused before they are read.
    static constexpr qint64 MaxProjectSize = 16 * 1024 * 1024;
    // The loaded projects' diagram pictures kept at most, in bytes, and now.
    static constexpr int DiagramCacheBytes = 64 * 1024 * 1024;
    static qint64 diagramCacheBytes();
    static bool IsValid(CircuitFile* project);
    // Whether a client's name led to this project when it was looked up.
    bool answersTo(const QString& given) const;
    // The names kept per project at most (others are resolved each time).
    static constexpr int MaxGivenNames = 16;
    static void DeleteAllCircuitFiles();
    // <application root>/TarvelGUIProjects
    static QString projectsFolder();

    CircuitFile(const QString& name, QObject* parent);
    ~CircuitFile() override;

    void ref();
    // False once no holder is left; the project then deletes itself later.
    bool deref();
    bool isDying() const;
    bool isValid() const;
    // Why loading failed; empty after a good load.
    QString loadError() const;

    QString circuitFileName() const;
    QPixmap circuitDiagram() const;
    QVariantMap circuitDiagramMap() const;
    QString solveBlocks() const;
    QString nativeCircuitFile() const;
    QString nativeCircuitFilePlain() const;
    QString elementProperties(int index) const;
    QString circuitProperties() const;
    ICircuit* circuit() const;

    // IContainer
    QObject* containerObject() override { return this; }

    // ICircuitFilePartWriter
    void setCircuitFile(ICircuitFile* file) override;
    int priority() override;
    QString partName() override;
    void writePart(QTextStream& out) override;

private:
    void addGivenName(const QString& given);
    CircuitFileData* d;
};

// The wire path of a loaded node, in its dynamic property "NodePath".
Q_DECLARE_METATYPE(QPainterPath)
