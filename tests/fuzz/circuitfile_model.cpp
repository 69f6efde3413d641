// A model file of any bytes copied into the circuit block, and the same bytes laid
// out as a section: the assembly ends, and breaking never loses a character.
#include "CCircuitBlockWriter.h"
#include "CCircuitFile.h"
#include "CircuitFileText.h"
#include "WriterFakes.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace WriterFakes;

namespace
{
// Non-blank characters of the text once continuation prefixes are taken off.
QString essence(const QString& laidOut)
{
    QString out;
    for (const QString& line : laidOut.split(QLatin1Char('\n'))) {
        QString body = line;
        if (body.startsWith(QLatin1Char('+')))
            body.remove(0, 1);
        for (const QChar c : body)
            if (c != QLatin1Char(' '))
                out += c;
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("fuzz.mod"));
    static Scene scene;
    static CCircuitBlockWriter writer;
    static CCircuitFile* file = [] {
        auto* f = new CCircuitFile;
        f->setModelFolders({dir.path()});
        f->setCircuit(scene.circuit);
        f->addPartWriter(&writer);
        scene.circuit->models.append({QStringLiteral("m"), path});
        return f;
    }();
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    out.write(bytes);
    out.close();
    const QString text = file->circuitFileContents();
    if (text.isNull() || !text.endsWith(QLatin1String("end_cf\n\n")))
        std::abort();

    // As raw section text: comments keep their own prefix, so compare other lines only.
    const QString raw = QString::fromLatin1(bytes).remove(QLatin1Char('\r'));
    QString plain;
    for (const QString& line : raw.split(QLatin1Char('\n')))
        if (!line.startsWith(QLatin1Char('#')) && !line.startsWith(QLatin1Char('+')))
            plain += line + QLatin1Char('\n');
    if (essence(CircuitFileText::layOut(plain)) != essence(plain))
        std::abort();
    return 0;
}
