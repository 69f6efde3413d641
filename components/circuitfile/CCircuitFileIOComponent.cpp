#include "CCircuitFileIOComponent.h"
#include "CCircuitBlockWriter.h"
#include "CCircuitFile.h"
#include "CCircuitFileHeaderPartWriter.h"

#include <ICircuitSolver.h>
#include <IDefaultPropertyManager.h>
#include <Zef/Application.h>

#include <QPointer>

namespace
{
QPointer<CCircuitFileIOComponent> s_instance;
}

Zef::AbstractComponent* CCircuitFileIOComponent::CreateInstance()
{
    if (!s_instance)
        s_instance = new CCircuitFileIOComponent;
    return s_instance;
}

CCircuitFileIOComponent::CCircuitFileIOComponent() : m_file(new CCircuitFile(this))
{
    m_file->setModelFolders({Zef::Application::dataDirectory() + QStringLiteral("/models")});
}

CCircuitFileIOComponent::~CCircuitFileIOComponent()
{
    if (CCircuitBlockWriter::defaultPropertyManager())
        CCircuitBlockWriter::setDefaultPropertyManager(nullptr);
}

CCircuitFile* CCircuitFileIOComponent::circuitFile() const { return m_file; }

QObject* CCircuitFileIOComponent::containerObject() { return this; }

QObject* CCircuitFileIOComponent::fetchObject(const QString& completeName) const
{
    auto* self = const_cast<CCircuitFileIOComponent*>(this);
    const QString last = completeName.section(QLatin1Char('.'), -1);
    if (last == QLatin1String("controller"))
        return self;
    if (last == QLatin1String("circuitFile"))
        return m_file;
    if (last == QLatin1String("headerPartWriter"))
        return new CCircuitFileHeaderPartWriter(self);
    if (last == QLatin1String("circuitBlockWriter"))
        return new CCircuitBlockWriter(self);
    return nullptr;
}

void CCircuitFileIOComponent::creationAnnounced()
{
    QStringList names;
    const QList<QObject*> writers = findObjects(QStringLiteral("ICircuitFilePartWriter"), names);
    for (QObject* object : writers)
        if (auto* writer = qobject_cast<ICircuitFilePartWriter*>(object))
            m_file->addPartWriter(writer);
    if (auto* solver = qobject_cast<ICircuitSolver*>(findObject(QStringLiteral("ICircuitSolver"))))
        m_file->setCircuit(solver->circuit());
    if (auto* defaults = qobject_cast<IDefaultPropertyManager*>(findObject(QStringLiteral("IDefaultPropertyManager"))))
        CCircuitBlockWriter::setDefaultPropertyManager(defaults);
}

ICircuitFile* CCircuitFileIOComponent::createCircuitFile()
{
    auto* file = new CCircuitFile;
    file->setModelFolders(m_file->modelFolders());
    const int count = m_file->partWriterCount();
    for (int i = 0; i < count; ++i)
        file->addPartWriter(m_file->partWriter(i));
    return file;
}
