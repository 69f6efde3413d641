/*
 * Builds a working solver over the source tree's data and joins its circuit to a circuit file with
 * a block writer and a header writer. The constructor does all the wiring, after which add() puts
 * elements into the circuit by type name and clear() empties it for the next round. The names in
 * types are valid arguments for add().
 */
#pragma once
// A circuit model over the shipped element library and symbols, with the framework's
// default-property manager, for the randomized test and the benchmark.
#include "CCircuitBlockWriter.h"
#include "CCircuitFile.h"
#include "CCircuitFileHeaderPartWriter.h"
#include "CCircuitSolver.h"
#include "CCircuitSolverComponent.h"
#include "CElementDescDictComponent.h"
#include "CServiceObjects.h"
#include "CXmlUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>

#include <memory>

class ShippedCircuit
{
public:
    std::unique_ptr<CElementDescDictComponent> dict;
    CXmlUtils xml;
    CDefaultPropertyManager defaults;
    std::unique_ptr<CCircuitSolver> solver;
    CCircuitFileHeaderPartWriter header;
    CCircuitBlockWriter block;
    CCircuitFile file;
    QStringList types; // complete names of every shipped element type

    ShippedCircuit()
    {
        CCircuitSolverComponent::CreateInstance(); // the name service
        dict.reset(new CElementDescDictComponent);
        const QString data = QStringLiteral(TARVEL_SOURCE_DIR "/data");
        // Sorted by name so that the libraries are captured in the same order on every file
        // system.
        for (const QString& lib : QDir(data + "/elements").entryList({"*.lib"}, QDir::Files, QDir::Name))
            dict->captureSnapshot(data + "/elements/" + lib);
        for (int i = 0; i < dict->snapshotCount(); ++i)
            types << dict->snapshot(i).name;
        solver.reset(new CCircuitSolver);
        solver->setElementDescDict(dict.get());
        solver->setXmlUtils(&xml);
        solver->setSymbolFilesPath(data + "/symbols");
        solver->setDefaultPropertyManager(&defaults);
        // A static setting shared by all block writers, not only the member here. The destructor
        // clears it, since it points into this object.
        CCircuitBlockWriter::setDefaultPropertyManager(&defaults);
        file.setCircuit(solver->circuit());
        file.addPartWriter(&block);
        file.addPartWriter(&header);
    }
    ~ShippedCircuit()
    {
        // Needs the solver to reach the circuit, so it comes before the reset.
        clear();
        solver.reset();
        CCircuitBlockWriter::setDefaultPropertyManager(nullptr);
    }
    ICircuit* circuit() const { return solver->circuit(); }
    ICircuitElement* add(const QString& type)
    {
        // An unknown type may give null, which is returned without touching the circuit.
        ICircuitElement* e = solver->createElement(type);
        if (e)
            circuit()->addElement(e);
        return e;
    }
    void clear()
    {
        circuit()->clearCircuit();
        // Objects released with deleteLater() normally wait for an event loop. Delivering those
        // events here frees them at once, so repeated rounds do not pile them up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
