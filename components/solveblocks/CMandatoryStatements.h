#pragma once
// The statements a new solve block starts with, by block type, read from an XML
// file: <SolveBlock Type="..."> holding <Statement name="..."> elements, each with
// <Parameter name="..." value="..."/> settings.
#include <QDomDocument>
#include <QList>
#include <QString>

class ISolveBlockStatement;
class ISolveBlockStatementFactoryExplorer;

class CMandatoryStatements
{
public:
    // Reads the file. A file that cannot be opened changes nothing; one that is not
    // well-formed logs a warning and changes nothing either.
    void read(const QString& path);
    // The same for a file's content read from path.
    bool readContent(const QByteArray& content, const QString& path);
    // The path last read successfully.
    QString path() const;

    // The first "SolveBlock" element of the type (ISolveBlock::Type); null when none.
    QDomElement statementsFor(int type) const;
    // New statements, owned by the caller, for the type in file order; a name the
    // palette cannot create is logged and skipped.
    QList<ISolveBlockStatement*> createStatements(int type, ISolveBlockStatementFactoryExplorer* palette) const;
    static ISolveBlockStatement* createStatement(const QDomElement& statementElement,
                                                 ISolveBlockStatementFactoryExplorer* palette);
    // Sets a Qt property or else an editable property of that name; no match: nothing.
    static void setStatementProperty(ISolveBlockStatement* statement, const QString& name, const QString& value);

private:
    QString m_path;
    QDomDocument m_document;
};
