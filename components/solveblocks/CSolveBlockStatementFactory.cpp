/*
 * Creates solve block statements from their names and tells the palette path and help file of
 * each. The constructor fills a table with one entry per name: first the method statements, then
 * the output block, then the remaining ones. Lookups turn the short name into the full one before
 * searching, so both spellings reach the same entry. A new kind of statement needs just one more
 * registration here.
 */
#include "CSolveBlockStatementFactory.h"

#include "CFrequencyStatements.h"
#include "CMethodStatements.h"
#include "COutputBlockStatement.h"
#include "CParameterStatements.h"
#include "CSweepStatements.h"

#include <QMap>

// A plain function pointer, so a map lookup that fails yields null and can be tested directly.
typedef ISolveBlockStatement* (*StatementCreator)();

// The three maps share the statement name as key. The separate list keeps the order of
// registration, which QMap loses by sorting its keys.
class CSolveBlockStatementFactoryData
{
public:
    QMap<QString, StatementCreator> creatorOfName;
    QMap<QString, QString> pathOfName;
    QMap<QString, QString> helpFileOfName;
    QStringList registeredNames;

    // Each name must be added once: a second add would replace the map entries but list the name
    // twice.
    void add(const QString& name, StatementCreator creator, const QString& path, const QString& helpFile)
    {
        creatorOfName.insert(name, creator);
        registeredNames.append(name);
        pathOfName.insert(name, path);
        helpFileOfName.insert(name, helpFile);
    }
};

// "parameter" is the short name of "set parameter".
static QString resolved(const QString& name)
{
    return name == QLatin1String("parameter") ? QStringLiteral("set parameter") : name;
}

CSolveBlockStatementFactory::CSolveBlockStatementFactory(QObject* parent)
    : QObject(parent), d(new CSolveBlockStatementFactoryData)
{
// The keyword forms both the name and the class: a keyword K gives "(method) K" and
// CKMethodStatement. The group picks the path and the help file, so methods of one group share
// them.
#define TARVEL_REGISTER_METHOD_STATEMENT(keyword, kind, group)                                     \
    d->add(QStringLiteral("(method) " #keyword), &C##keyword##MethodStatement::CreateStatement,    \
           QLatin1String(methodGroupPath[group]), QLatin1String(methodGroupHelpFile[group]));
    TARVEL_METHOD_STATEMENTS(TARVEL_REGISTER_METHOD_STATEMENT)
#undef TARVEL_REGISTER_METHOD_STATEMENT
    d->add(QStringLiteral("output block"), &COutputBlockStatement::CreateStatement, QStringLiteral("output"),
           QStringLiteral("doc_output.pdf"));
    // Names are matched exactly, including the bracketed part that tells "vary parameter
    // (NPoints)" from "vary parameter (Div)".
    const struct
    {
        const char* name;
        StatementCreator creator;
        const char* path;
        const char* helpFile;
    } own[] = {
        {"initial sol", &CInitialSolveStatement::CreateStatement, "initial_solution", "doc_init.pdf"},
        {"set parameter", &CSetParameterStatement::CreateStatement, "set_parameter", "doc_setparm.pdf"},
        {"set parameter global", &CSetParameterGlobalStatement::CreateStatement, "set_parameter", "doc_setparm.pdf"},
        {"vary parameter (NPoints)", &CVaryParameterStatement::CreateStatement, "vary_parameter", "doc_varyparm.pdf"},
        {"vary parameter (Div)", &CVaryParameterDivStatement::CreateStatement, "vary_parameter", "doc_varyparm.pdf"},
        {"vary parameter global", &CVaryParameterGlobalStatement::CreateStatement, "vary_parameter",
         "doc_varyparm_glbl.pdf"},
        {"set frequency", &CSetFrequencyStatement::CreateStatement, "frequency", "doc_freq.pdf"},
        {"vary frequency", &CVaryFrequencyStatement::CreateStatement, "frequency", "doc_freq.pdf"},
        {"set startup parameter", &CSetStartupParameterStatement::CreateStatement, "set_parameter", "doc_setparm.pdf"},
    };
    for (const auto& r : own)
        d->add(QLatin1String(r.name), r.creator, QLatin1String(r.path), QLatin1String(r.helpFile));
}

CSolveBlockStatementFactory::~CSolveBlockStatementFactory() { delete d; }

QObject* CSolveBlockStatementFactory::containerObject() { return this; }
QStringList CSolveBlockStatementFactory::statementNames() { return d->registeredNames; }

// Answers null for an unknown name. The factory keeps no pointer to the statement it returns.
ISolveBlockStatement* CSolveBlockStatementFactory::createStatement(QString name)
{
    const QString key = resolved(name);
    const StatementCreator creator = d->creatorOfName.value(key);
    if (!creator)
        return nullptr;
    ISolveBlockStatement* statement = creator();
    // The statement carries the full name it was registered under: one asked for as "parameter" is
    // marked "set parameter".
    if (statement)
        statement->containerObject()->setProperty("_StatementName_", key);
    return statement;
}

// An unknown name gives an empty string, here and for the help file.
QString CSolveBlockStatementFactory::statementPath(QString name) { return d->pathOfName.value(resolved(name)); }
QString CSolveBlockStatementFactory::statementHelpFile(QString name) { return d->helpFileOfName.value(resolved(name)); }
