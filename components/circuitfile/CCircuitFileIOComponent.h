#pragma once
// The circuit file component: owns the desktop circuit file, hands out the header
// and circuit block writers, gathers every part writer and makes further circuit
// files on request.
#include <ICircuitFile.h>
#include <Zef/AbstractComponent.h>

class CCircuitFile;

class CCircuitFileIOComponent : public Zef::AbstractComponent, virtual public ICircuitFileCreator
{
    Q_OBJECT
    Q_INTERFACES(ICircuitFileCreator)

public:
    static Zef::AbstractComponent* CreateInstance();
    ~CCircuitFileIOComponent() override;

    CCircuitFile* circuitFile() const;

    // Zef::AbstractComponent
    QObject* fetchObject(const QString& completeName) const override;
    void creationAnnounced() override;

    // IContainer
    QObject* containerObject() override;

    // ICircuitFileCreator
    ICircuitFile* createCircuitFile() override;

protected:
    CCircuitFileIOComponent();

private:
    CCircuitFile* m_file;
};
