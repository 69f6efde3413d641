#pragma once
// For the circuit readers' fuzz targets: one canvas bound to the real circuit model
// over the shipped element library and symbols, made once for the whole run.
#include "FuzzSupport.h"

#include "CCircuitEditor.h"
#include "CCircuitEditorCmds.h"
#include "CCircuitSolver.h"
#include "CCircuitSolverComponent.h"
#include "CElementDescDictComponent.h"
#include "CQObjectLoadSave.h"
#include "CXmlUtils.h"

#include <CUndoRedoStack.h>
#include <QHash>
#include <QRegularExpression>
#include <Zef/Prompts.h>

namespace CircuitCanvas
{
// Answers every prompt as a user pressing Escape would.
class Silent : public Zef::PromptResponder
{
};

inline CCircuitEditor* canvas()
{
    static CCircuitEditor* instance = [] {
        FuzzSupport::app();
        Zef::Prompts::setResponder(new Silent);
        CCircuitSolverComponent::CreateInstance();
        auto* dict = new CElementDescDictComponent;
        const QString data = QStringLiteral(TARVEL_SOURCE_DIR "/data");
        for (const char* lib : {"ece", "dce", "gce", "tce", "xce", "gme"})
            dict->captureSnapshot(data + QStringLiteral("/elements/%1.lib").arg(QLatin1String(lib)));
        auto* xml = new CXmlUtils;
        auto* loadSave = new CQObjectLoadSave;
        auto* solver = new CCircuitSolver;
        solver->setElementDescDict(dict);
        solver->setXmlUtils(xml);
        solver->setSymbolFilesPath(data + QStringLiteral("/symbols"));
        auto* c = new CCircuitEditor;
        c->setXmlUtils(xml);
        c->setQObjectLoadSave(loadSave);
        c->setCircuitElementFactory(solver);
        c->setCircuitSolver(solver);
        CCircuitEditorCmds::Circuit = solver->circuit();
        CCircuitEditorCmds::CircuitEditor = c;
        CCircuitEditorCmds::CircuitSolver = solver;
        CCircuitEditorCmds::CircuitElementFactory = solver;
        CCircuitEditorCmds::QObjectLoadSave = loadSave;
        CCircuitEditorCmds::XmlUtils = xml;
        return c;
    }();
    return instance;
}

// A saved text with its element IDs (which every save numbers afresh) numbered by first
// appearance, so that two saves of one circuit compare equal.
inline QByteArray sameIds(const QByteArray& text)
{
    static const QRegularExpression id(QStringLiteral("( (?:Element)?ID)=\"(-?\\d+)\""));
    QHash<QString, int> numbers;
    QString out = QString::fromLatin1(text);
    QString result;
    int last = 0;
    for (auto it = id.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!numbers.contains(m.captured(2)))
            numbers.insert(m.captured(2), numbers.size());
        result += out.midRef(last, m.capturedStart() - last);
        result += QStringLiteral("%1=\"%2\"").arg(m.captured(1)).arg(numbers.value(m.captured(2)));
        last = m.capturedEnd();
    }
    result += out.midRef(last);
    return result.toLatin1();
}

// Saves what was read (so the writer meets it too), then empties the canvas.
inline void roundAndReset(CCircuitEditor* c)
{
    QDomDocument doc;
    QDomElement part = doc.createElement(QStringLiteral("ProjectPart"));
    doc.appendChild(part);
    c->saveProjectPart(doc, part);
    c->circuitDocument();
    c->newProjectPart();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
} // namespace CircuitCanvas
