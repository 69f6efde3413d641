#pragma once
// The solver input file ("circuit file") of one circuit, assembled from an ordered set
// of part writers, and the factory of further independent files.
//
// A part writer writes one section. During an assembly it gets setCircuitFile(file)
// right before it is asked for its name and text and setCircuitFile(nullptr) right
// after; it reaches the circuit through file->circuit() and reports problems through
// file->notifyError(). One reported error empties the whole text.
#include <IContainer.h>

#include <QString>
#include <QStringList>

class ICircuit;
class ICircuitFilePartWriter;
class QSyntaxHighlighter;
class QTextDocument;
class QTextEdit;
class QTextStream;

class ICircuitFile : virtual public IContainer
{
public:
    virtual void setCircuit(ICircuit* circuit) = 0;
    virtual ICircuit* circuit() const = 0;
    // Ascending priority; equal priorities keep their order of registration. Null and
    // repeats are ignored.
    virtual void addPartWriter(ICircuitFilePartWriter* writer) = 0;
    // The writer leaves the list and gets setCircuitFile(nullptr), listed or not.
    virtual void removePartWriter(ICircuitFilePartWriter* writer) = 0;
    virtual int partWriterCount() = 0;
    virtual ICircuitFilePartWriter* partWriter(int index) = 0;
    // Assembles the text and writes it as Latin-1 into the file, replacing it. After an
    // assembly with errors the file is left empty (a run must never find an old text).
    // Failures to open, write or commit the file are listed in errors(); a symbolic
    // link in the file's place is not written through, dangling or not.
    virtual void writeCircuitFile(const QString& fileName) = 0;
    virtual void notifyError(const QString& error) = 0;
    // The errors of the latest assembly or write, in the order reported.
    virtual QStringList errors() const = 0;
};

class ICircuitFileExt : virtual public IContainer
{
public:
    // The assembled text; a null string without a circuit or after an error.
    virtual QString circuitFileContents() = 0;
    // Like writeCircuitFile, for a file the user chose: after an assembly with errors
    // the file is not opened at all, so an existing file stays as it was. True when
    // the text was written.
    virtual bool saveCircuitFile(const QString& fileName) = 0;
};

// Where model files of the circuit may be read from: the project's folder and the
// model library folders. A model file elsewhere is refused with an error.
class ICircuitFileModelFolders : virtual public IContainer
{
public:
    virtual void setModelFolders(const QStringList& folders) = 0;
    virtual QStringList modelFolders() const = 0;
};

class ICircuitFilePartWriter : virtual public IContainer
{
public:
    virtual void setCircuitFile(ICircuitFile* file) = 0;
    // Sort key: smaller comes first.
    virtual int priority() = 0;
    // Shown in the section comment line "# <name>".
    virtual QString partName() = 0;
    // Appends the section's lines, each ended by "\n", unindented.
    virtual void writePart(QTextStream& out) = 0;
};

class ICircuitFileCreator : virtual public IContainer
{
public:
    // A new file without circuit carrying every part writer of the component's own
    // file, in its order. The caller owns it (delete its containerObject()).
    virtual ICircuitFile* createCircuitFile() = 0;
};

// Highlighters for solver input text; each is a child of the document it colours.
class ICircuitFileSyntaxHighlighterCreator : virtual public IContainer
{
public:
    virtual QSyntaxHighlighter* createSyntaxHighlighter(QTextDocument* document) = 0;
    virtual QSyntaxHighlighter* createSyntaxHighlighter(QTextEdit* edit) = 0;
};

Q_DECLARE_INTERFACE(ICircuitFile, "com.halvorix.ICircuitFile/1.0")
Q_DECLARE_INTERFACE(ICircuitFileExt, "com.halvorix.ICircuitFileExt/1.0")
Q_DECLARE_INTERFACE(ICircuitFileModelFolders, "com.halvorix.ICircuitFileModelFolders/1.0")
Q_DECLARE_INTERFACE(ICircuitFilePartWriter, "com.halvorix.ICircuitFilePartWriter/1.0")
Q_DECLARE_INTERFACE(ICircuitFileCreator, "com.halvorix.ICircuitFileCreator/1.0")
Q_DECLARE_INTERFACE(ICircuitFileSyntaxHighlighterCreator, "com.halvorix.ICircuitFileSyntaxHighlighterCreator/1.0")
