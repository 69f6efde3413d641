/*
 * Provides the publishing component as one shared object and opens its two dialogs on request.
 * initializeComponent() gives it the name and GUI description. publish() first makes sure that
 * there is a circuit with at least one element, then runs the wizard; both dialogs get the server
 * endpoint stored in the component.
 */
#include "Publish.h"
#include "PublishWizard.h"
#include "PublishedProjectsDialog.h"

#include <ICircuit.h>
#include <ICircuitSolver.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>

#include <QPointer>

Zef::AbstractComponent* Publish::CreateInstance()
{
    // made again after the framework destroyed it
    static QPointer<Publish> component;
    if (!component)
        component = new Publish;
    return component;
}

Publish* Publish::instance()
{
    // Goes through the factory by name; the cast turns a missing component into null.
    return qobject_cast<Publish*>(Zef::ComponentFactory::instance()->createComponent(QStringLiteral("Publish")));
}

QObject* Publish::fetchObject(const QString& completeName) const
{
    // The last dotted part decides: "controller" and "Publish.controller" both give this object.
    const QStringList parts = completeName.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.last() == QLatin1String("controller"))
        return const_cast<Publish*>(this);
    return nullptr;
}

QWidget* Publish::fetchWidget(const QString&) const { return nullptr; }

void Publish::initializeComponent()
{
    setComponentName(QStringLiteral("Publish"));
    setGuiXmlFileName(QStringLiteral(":/Publish_GUIXML/Publish.xml"));
}

void Publish::creationAnnounced() {}

void Publish::publish()
{
    // A missing solver and a solver without a circuit end in the same warning.
    auto* solver = ZEF_FIND_FIRST(ICircuitSolver);
    ICircuit* circuit = solver ? solver->circuit() : nullptr;
    if (!circuit) {
        Zef::Prompts::warning(componentHostWidget(), tr("ERROR"), tr("No circuit was found."));
        return;
    }
    if (circuit->elementCount() == 0) {
        Zef::Prompts::warning(componentHostWidget(), tr("ERROR"), tr("Cannot publish an empty circuit!"));
        return;
    }
    PublishWizard wizard(componentHostWidget(), m_endpoint);
    Zef::Prompts::execDialog(&wizard);
}

void Publish::viewPublishedProjects()
{
    PublishedProjectsDialog dialog(nullptr, m_endpoint);
    Zef::Prompts::execDialog(&dialog);
}
