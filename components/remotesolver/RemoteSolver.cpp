/*
 * Supplies one RemoteSolver to the framework, which sets it up through initializeComponent. It is
 * also found by name through instance(), and its menu slot opens a dialog starting from the stored
 * endpoint.
 */
#include "RemoteSolver.h"
#include "UseRemoteSolverDialog.h"

#include <Zef/ComponentFactory.h>
#include <Zef/Prompts.h>

#include <QPointer>

Zef::AbstractComponent* RemoteSolver::CreateInstance()
{
    // made again after the framework destroyed it
    static QPointer<RemoteSolver> component;
    if (!component)
        component = new RemoteSolver;
    return component;
}

RemoteSolver* RemoteSolver::instance()
{
    return qobject_cast<RemoteSolver*>(
        Zef::ComponentFactory::instance()->findComponent(QStringLiteral("RemoteSolver")));
}

QObject* RemoteSolver::fetchObject(const QString& completeName) const
{
    // Only the last dotted part counts: "RemoteSolver.controller" and plain "controller" both give
    // this object, other names null.
    if (completeName.section(QLatin1Char('.'), -1) == QLatin1String("controller"))
        return const_cast<RemoteSolver*>(this);
    return nullptr;
}

QWidget* RemoteSolver::fetchWidget(const QString&) const { return nullptr; }

void RemoteSolver::initializeComponent()
{
    setComponentName(QStringLiteral("RemoteSolver"));
    setGuiXmlFileName(QStringLiteral(":/RemoteSolver_GUIXML/RemoteSolver.xml"));
}

void RemoteSolver::creationAnnounced() {}

void RemoteSolver::useRemoteSolver()
{
    UseRemoteSolverDialog dialog(componentHostWidget());
    dialog.setEndpoint(m_endpoint);
    Zef::Prompts::execDialog(&dialog);
}
