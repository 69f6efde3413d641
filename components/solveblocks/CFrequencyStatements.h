/*
 * Declares statements whose settings can be reached by name through Qt properties as well as
 * through the statement interfaces. CMandatoryStatements::setStatementProperty uses these property
 * names when it fills a new statement, so they are part of the file format it reads. Each class
 * has a static CreateStatement that returns the interface, and a modified() signal, own or
 * inherited, tells of changes.
 */
#pragma once
// The frequency of an AC block (one frequency or a sweep) and the start solution
// of a block.
#include "CSweepStatements.h"

#include <ISolveBlockStatement.h>
#include <ISolveBlockStatementKinds.h>

#include <QObject>

// A single frequency held as text. A Parameter element named "Frequency" reaches setFrequency
// through the Qt property.
class CSetFrequencyStatement : public QObject, virtual public ISolveBlockStatement, virtual public ISetFreqStatement
{
    Q_OBJECT
    Q_INTERFACES(ISolveBlockStatement ISetFreqStatement)
    Q_CLASSINFO("SectionName", "Set Frequency")
    Q_PROPERTY(QString Frequency READ frequency WRITE setFrequency)

public:
    CSetFrequencyStatement();
    static ISolveBlockStatement* CreateStatement();

    QObject* containerObject() override;
    QString statementName() override;
    void write(QTextStream& out) override;
    QString toHtml() override;
    QString description() override;

    QString frequency() override;
    void setFrequency(const QString& frequency);

signals:
    // The signal also implements the interface's virtual function; moc generates its body.
    void modified() override;

private:
    QString m_frequency;
};

// Adds the keyword and the typed VaryType to the shared sweep code. The value list, form and point
// count stay in the base, so there are no fields here.
class CVaryFrequencyStatement : public CSweepStatementBase, virtual public IVaryFreqStatement
{
    Q_OBJECT
    Q_INTERFACES(IVaryFreqStatement)
    Q_CLASSINFO("SectionName", "Vary Frequency")
    Q_PROPERTY(VaryType VaryType READ varyType WRITE setVaryType)
    Q_PROPERTY(int NPoints READ numberOfValues WRITE setNumberOfValues)

public:
    // A mandatory statements file gives an enumeration by its number, so a value of "2" selects
    // Table. Renumbering would change what existing files mean.
    enum VaryType
    {
        Linear = 0,
        Log = 1,
        Table = 2
    };
    Q_ENUM(VaryType)

    CVaryFrequencyStatement();
    static ISolveBlockStatement* CreateStatement();

    void write(QTextStream& out) override;
    QString description() override;
    QStringList frequencyValues() override;
    int numberOfValues() override;

    VaryType varyType() const;
    void setVaryType(VaryType type);
    void setNumberOfValues(int points);
};

class CInitialSolveStatement : public QObject, virtual public ISolveBlockStatement, virtual public IInitialSolve
{
    Q_OBJECT
    Q_INTERFACES(ISolveBlockStatement IInitialSolve)
    Q_CLASSINFO("SectionName", "Initial Solve")
    Q_PROPERTY(InitialSolveType InitialSolveType READ initialSolveType WRITE setInitialSolveType)
    Q_PROPERTY(QString FileName READ fileName WRITE setFileName)

public:
    // These numbers are returned by type(), written in files and compared in write(), so they have
    // to stay stable.
    enum InitialSolveType
    {
        FileName = 0,
        Previous = 1,
        Initialize = 2
    };
    Q_ENUM(InitialSolveType)

    CInitialSolveStatement();
    static ISolveBlockStatement* CreateStatement();

    QObject* containerObject() override;
    QString statementName() override;
    void write(QTextStream& out) override;
    QString toHtml() override;
    QString description() override;

    int type() override;
    QString fileName() override;

    InitialSolveType initialSolveType() const;
    void setInitialSolveType(InitialSolveType type);
    void setFileName(const QString& fileName);

signals:
    void modified() override;

private:
    // A new statement writes "initial_sol initialize", the form that needs neither a file name nor
    // an earlier solution.
    int m_type = Initialize;
    // Written only while the type is FileName, and kept otherwise.
    QString m_fileName;
};
