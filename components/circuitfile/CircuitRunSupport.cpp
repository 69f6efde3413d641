/*
 * Answers questions about the circuit and the project that come up before solver input is made:
 * whether ground elements are duplicated, where model files may lie and what a project is called.
 * The functions keep no state and accept a null circuit or project extension.
 */
#include "CircuitRunSupport.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <IElementDesc.h>
#include <IProject.h>
#include <Zef/Application.h>

#include <QFileInfo>

namespace CircuitRunSupport
{
// An empty result means no objection, also for a null circuit or one without grounds. The two
// kinds are counted apart, so one of each passes; if both are duplicated, only "ground" is
// reported.
QString groundError(ICircuit* circuit)
{
    int grounds = 0, xGrounds = 0;
    const int count = circuit ? circuit->elementCount() : 0;
    for (int i = 0; i < count; ++i) {
        ICircuitElement* element = circuit->element(i);
        IElementDesc* desc = element ? element->elementDesc() : nullptr;
        if (!desc)
            continue;
        const QString name = desc->name();
        if (name == QLatin1String("ground"))
            ++grounds;
        else if (name == QLatin1String("e_ground"))
            ++xGrounds;
    }
    if (grounds > 1)
        return QStringLiteral("There are %1 ground elements in the current circuit.A circuit can only have one "
                              "ground element at a time. Please redesign the circuit.")
            .arg(grounds);
    if (xGrounds > 1)
        return QStringLiteral("There are %1 x-ground elements in the current circuit.A circuit can only have one "
                              "x-ground element at a time. Please redesign the circuit.")
            .arg(xGrounds);
    return QString();
}

// Order matters: readModelFile takes relative paths from the first folder, which is the project's
// own, or the models folder when no project file is named.
QStringList modelFolders(IProjectExt* projectExt)
{
    QStringList folders;
    const QString project = projectExt ? projectExt->currentProjectFileName() : QString();
    if (!project.isEmpty())
        folders << QFileInfo(project).absolutePath();
    folders << Zef::Application::dataDirectory() + QStringLiteral("/models");
    return folders;
}

// "/work/amp.v2.prj" gives "amp"; an empty path gives an empty name.
QString projectBaseName(const QString& projectFile)
{
    return QFileInfo(projectFile).fileName().section(QLatin1Char('.'), 0, 0);
}
} // namespace CircuitRunSupport
