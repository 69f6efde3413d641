// The solve block editor's reader of its project part: any part element loads
// without a crash, and what it loads writes and saves again.
#include "SolveBlockFuzzEditor.h"

#include <ICircuitFile.h>

#include <QApplication>
#include <QDomDocument>
#include <QTextStream>
#include <Zef/XmlScan.h>

#include <cstdint>
#include <cstdlib>

namespace
{
// Stands in for the circuit file the editor is given: setters do nothing and getters return null,
// zero or an empty list, so blocks load and save with no circuit behind them.
class NullFile : public QObject, public ICircuitFile
{
public:
    QObject* containerObject() override { return this; }
    void setCircuit(ICircuit*) override {}
    ICircuit* circuit() const override { return nullptr; }
    void addPartWriter(ICircuitFilePartWriter*) override {}
    void removePartWriter(ICircuitFilePartWriter*) override {}
    int partWriterCount() override { return 0; }
    ICircuitFilePartWriter* partWriter(int) override { return nullptr; }
    void writeCircuitFile(const QString&) override {}
    void notifyError(const QString&) override {}
    QStringList errors() const override { return {}; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so the pointer handed to the shared editor stays valid after this run returns.
    static NullFile file;
    SolveBlockFuzzEditor* e = SolveBlockFuzzEditor::instance();
    e->editor.setCircuitFile(&file);
    QDomDocument doc;
    // Text that does not parse ends the run before the editor has loaded anything, so there is
    // nothing to clear.
    if (!Zef::parseXml(QByteArray(reinterpret_cast<const char*>(data), int(size)), FuzzSupport::MaxXml, &doc))
        return 0;
    // Any root element must be accepted, whatever its tag.
    if (!e->editor.loadProjectPart(doc, doc.documentElement()))
        abort();
    QString text;
    {
        QTextStream out(&text);
        e->editor.writePart(out);
    }
    QDomDocument saved;
    QDomElement part = saved.createElement(QStringLiteral("ProjectPart"));
    saved.appendChild(part);
    e->editor.saveProjectPart(saved, part);
    // What was saved loads into as many blocks again.
    const int blocks = e->editor.blocks().size();
    // Emptied first, so that blocks of the first load cannot be counted with the second: three
    // blocks saved must come back as three.
    e->editor.newProjectPart();
    e->editor.loadProjectPart(saved, part);
    if (e->editor.blocks().size() != blocks)
        abort();
    // The editor instance is shared by all runs, so it is left empty for the next input.
    e->editor.newProjectPart();
    QCoreApplication::processEvents();
    return 0;
}
