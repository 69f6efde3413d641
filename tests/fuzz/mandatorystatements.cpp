// The reader of the mandatory statements file: any content reads without a crash, a
// content that does not parse keeps what was read before, and every statement made
// for a block type writes its text.
#include "CMandatoryStatements.h"
#include "CSolveBlockStatementFactory.h"
#include "CSolveBlockStatementFactoryExplorer.h"

#include <ISolveBlockStatement.h>

#include <QApplication>
#include <QTextStream>

#include <cstdint>
#include <cstdlib>

namespace
{
struct Reader
{
    CSolveBlockStatementFactory factory;
    CSolveBlockStatementFactoryExplorer palette;
    Reader() { palette.addFactory(&factory); }
};

Reader* theReader()
{
    static int argc = 1;
    static char name[] = "fuzz_mandatorystatements";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    Q_UNUSED(app);
    static Reader* reader = new Reader;
    return reader;
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader* r = theReader();
    qInstallMessageHandler(quiet);
    CMandatoryStatements mandatory;
    const QByteArray content(reinterpret_cast<const char*>(data), int(size));
    const bool read = mandatory.readContent(content, QStringLiteral("input.xml"));
    if (read != (mandatory.path() == QLatin1String("input.xml")))
        abort();
    for (int type = 0; type < 5; ++type) {
        const QList<ISolveBlockStatement*> statements = mandatory.createStatements(type, &r->palette);
        for (ISolveBlockStatement* s : statements) {
            QString text;
            {
                QTextStream out(&text);
                s->write(out);
            }
            s->toHtml();
            delete s->containerObject();
        }
    }
    return 0;
}
