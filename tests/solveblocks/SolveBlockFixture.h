#pragma once
// A running solve block editor beside the real circuit model and framework services,
// and a solver input file that only collects the text and the errors.
#include "CCircuitFileIOComponent.h"
#include "CCircuitNode.h"
#include "CCircuitSolverComponent.h"
#include "CSolveBlockEditor.h"
#include "CSolveBlockEditorComponent.h"
#include "CSolveBlockWidget.h"
#include "ServiceComponents.h"

#include <ICircuit.h>
#include <ICircuitFile.h>
#include <ICircuitOutputVariable.h>
#include <ICircuitSolver.h>
#include <ISolveBlockStatement.h>
#include <ISolveBlockStatementFactoryExplorer.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>

#include <QTextStream>

namespace SolveBlockFixture
{
// Starts the circuit model, the property editor's services and the solve block
// editor as the program does; stops them again when it goes.
class Session
{
public:
    // withWriter: the circuit file writer runs beside, assembling the solver input file.
    explicit Session(bool withWriter = false)
    {
        // The GUI descriptions of the sources expose the circuit solver and the services.
        Zef::Application::setApplicationRoot(QStringLiteral(TARVEL_SOURCE_DIR));
        Zef::ComponentFactory* f = Zef::ComponentFactory::instance();
        f->registerComponentInfo(QStringLiteral("CCircuitSolverComponent"), &CCircuitSolverComponent::CreateInstance,
                                 &CCircuitSolverComponent::staticMetaObject);
        f->registerComponentInfo(QStringLiteral("CPropertyEditorComponent"), &CPropertyEditorComponent::CreateInstance,
                                 &CPropertyEditorComponent::staticMetaObject);
        f->registerComponentInfo(QStringLiteral("CSolveBlockEditorComponent"),
                                 &CSolveBlockEditorComponent::CreateInstance,
                                 &CSolveBlockEditorComponent::staticMetaObject);
        if (withWriter)
            f->registerComponentInfo(QStringLiteral("CCircuitFileIOComponent"), &CCircuitFileIOComponent::CreateInstance,
                                     &CCircuitFileIOComponent::staticMetaObject);
        f->createAllComponents();
    }
    ~Session() { Zef::ComponentFactory::instance()->destroyAllComponents(); }

    CSolveBlockEditorComponent* component() const { return CSolveBlockEditorComponent::instance(); }
    CSolveBlockEditor* editor() const { return component()->editor(); }
    ICircuit* circuit() const { return component()->circuit(); }
    ISolveBlockStatement* create(const QString& name) const
    {
        return editor()->statementFactoryExporer()->createStatement(name);
    }
    CSolveBlockWidget* addBlock(int type = 0, const QString& comment = QString()) const
    {
        auto* block = new CSolveBlockWidget(editor()->widget(), false);
        block->setSolveBlockType(CSolveBlockWidget::SolveBlockType(type));
        block->setComment(comment);
        return block;
    }
    // A node output variable of the circuit under the name.
    ICircuitOutputVariable* addVariable(const QString& name, bool ac = false) const
    {
        auto* node = new CCircuitNode(circuit()->containerObject());
        ICircuitOutputVariable* v = circuit()->addOutputVariable(node);
        v->setOutputVariableName(name);
        v->setACType(ac);
        return v;
    }
};

class CollectingFile : public QObject, public ICircuitFile
{
public:
    QStringList reported;
    QObject* containerObject() override { return this; }
    void setCircuit(ICircuit*) override {}
    ICircuit* circuit() const override { return nullptr; }
    void addPartWriter(ICircuitFilePartWriter*) override {}
    void removePartWriter(ICircuitFilePartWriter*) override {}
    int partWriterCount() override { return 0; }
    ICircuitFilePartWriter* partWriter(int) override { return nullptr; }
    void writeCircuitFile(const QString&) override {}
    void notifyError(const QString& error) override { reported << error; }
    QStringList errors() const override { return reported; }
};

// The part's text as the writer asks for it, with the errors reported meanwhile.
inline QString writePart(ICircuitFilePartWriter* writer, QStringList* errors = nullptr)
{
    CollectingFile file;
    writer->setCircuitFile(&file);
    QString text;
    {
        QTextStream out(&text);
        writer->writePart(out);
    }
    writer->setCircuitFile(nullptr);
    if (errors)
        *errors = file.reported;
    return text;
}

inline QString written(ISolveBlockStatement* s)
{
    QString text;
    QTextStream out(&text);
    s->write(out);
    out.flush();
    return text;
}
} // namespace SolveBlockFixture
