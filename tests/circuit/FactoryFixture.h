/*
 * Builds a solver that makes elements from a small library and from symbol files written into a
 * temporary folder, with helpers to write more of them. The library strings pass through write
 * into the dictionary, and the symbol XML lands in the folder the solver is pointed at; add then
 * asks the solver for an element and lists it in the circuit. The warning log stands apart: it
 * diverts Qt's messages while it lives, through one static pointer. The solver holds raw pointers
 * to the dictionary and the XML utilities, so it has to go first.
 */
#pragma once
// A solver wired to a real dictionary over a small library, the real XML utilities
// and a temporary symbol folder, for the factory, connection and property tests.
#include "CCircuit.h"
#include "TestSupport.h"
#include "CCircuitElement.h"
#include "CCircuitSolver.h"
#include "CCircuitSolverComponent.h"
#include "CElementDescDictComponent.h"
#include "CXmlUtils.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace FactoryFixture
{
// Records the warnings logged while it lives.
class WarningLog
{
public:
    // The pointer is set before the handler goes in, so the first message already finds a log. The
    // class has one such pointer, so keep one log alive at a time.
    WarningLog() { s_log = this; m_previous = qInstallMessageHandler(&WarningLog::handler); }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        s_log = nullptr;
    }
    QStringList warnings;
    // Matches whole messages: the text must equal a logged entry, a part of it is not enough.
    bool contains(const QString& text) const { return warnings.contains(text); }
    // Warnings of the symbol and factory code (other noise filtered out).
    QStringList factoryWarnings() const
    {
        QStringList out;
        for (const QString& w : warnings)
            if (w.startsWith(QLatin1String("Symbol")) || w.startsWith(QLatin1String("Element")) ||
                w.startsWith(QLatin1String("Could not")))
                out.append(w);
        return out;
    }

private:
    // Static because Qt takes a plain function pointer, hence the detour through s_log. Nothing is
    // passed on to the previous handler, so messages of other types are dropped while a log lives.
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
    {
        if (s_log && type == QtWarningMsg)
            s_log->warnings.append(msg);
    }
    static inline WarningLog* s_log = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// The test library: two-terminal elements, a source with control properties, a
// digital gate, a thermal element and a general mixed one.
inline const char* libraryEce()
{
    // NOSYM is the entry for which the Fixture constructor writes no symbol file.
    return "ece name=R group=passive\n"
           "mainnodes: p n\n"
           "rparms: r=1k\n"
           "iparms: order=1\n"
           "sparms: model=none\n"
           "#display: r\n"
           "endece\n"
           "\n"
           "ece name=C group=passive\n"
           "mainnodes: p n\n"
           "rparms: c=1u\n"
           "endece\n"
           "\n"
           "ece name=VC group=controlled\n"
           "mainnodes: p n\n"
           "ind_nodes: cp\n"
           "ind_branches: cb\n"
           "rparms: gain=1\n"
           "endece\n"
           "\n"
           "ece name=NOSYM group=passive\n"
           "mainnodes: p n\n"
           "endece\n";
}

inline const char* libraryDce()
{
    return "dce name=AND group=gates\n"
           "mainnodes: a b y\n"
           "rparms: td=1n\n"
           "enddce\n";
}

struct Terminal
{
    QString name;
    double x;
    double y;
    // Last and with a default, so {"p", -20, 0} is enough to describe a terminal.
    QString color = QStringLiteral("#123456");
};

inline QByteArray svgBytes(int w = 40, int h = 20)
{
    // The view box is centred on the origin: 40 by 20 gives -20 -10 40 20, so terminals at x -20
    // and 20 sit on its left and right edges.
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%1 %2 %3 %4\" width=\"%3\" "
                          "height=\"%4\"><rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"none\" "
                          "stroke=\"#000\"/></svg>")
        .arg(-w / 2)
        .arg(-h / 2)
        .arg(w)
        .arg(h)
        .toLatin1();
}

class Fixture
{
public:
    // Members are destroyed in reverse order, so the folder outlives the objects that were given
    // paths in it.
    QTemporaryDir dir;
    std::unique_ptr<CElementDescDictComponent> dict;
    CXmlUtils xml;
    std::unique_ptr<CCircuitSolver> solver;

    Fixture()
    {
        CCircuitSolverComponent::CreateInstance(); // the name service
        dict.reset(new CElementDescDictComponent);
        dict->captureSnapshot(write(QStringLiteral("lib/ece.lib"), libraryEce()));
        dict->captureSnapshot(write(QStringLiteral("lib/dce.lib"), libraryDce()));
        solver.reset(new CCircuitSolver);
        solver->setElementDescDict(dict.get());
        solver->setXmlUtils(&xml);
        solver->setSymbolFilesPath(symbolDir());
        QDir().mkpath(symbolDir());
        writeSvgSymbol(QStringLiteral("R.ece"), {{"p", -20, 0}, {"n", 20, 0}});
        writeSvgSymbol(QStringLiteral("C.ece"), {{"p", -20, 0}, {"n", 20, 0}});
        writeSvgSymbol(QStringLiteral("VC.ece"), {{"p", 0, -20}, {"n", 0, 20}});
        writeSvgSymbol(QStringLiteral("AND.dce"), {{"a", -20, -10}, {"b", -20, 10}, {"y", 20, 0}});
    }

    ~Fixture()
    {
        // The circuit is emptied while its solver still exists, and the solver goes before the
        // dictionary and XML utilities it points to.
        solver->circuit()->clearCircuit();
        solver.reset();
    }

    QString symbolDir() const { return dir.filePath(QStringLiteral("symbols")); }
    // The name carries the library extension: R.ece becomes symbols/R.ece_symbol.xml.
    // writeSymbolBody spells the same pattern, so change both together.
    QString symbolPath(const QString& name) const { return symbolDir() + QLatin1Char('/') + name + "_symbol.xml"; }

    QString write(const QString& relative, const QByteArray& bytes)
    {
        return ZefTest::writeFile(dir.path(), relative, bytes);
    }

    static QString terminalsXml(const QList<Terminal>& terminals)
    {
        QString out;
        for (const Terminal& t : terminals)
            out += QStringLiteral("<ElementNode Name=\"%1\" Color=\"%2\" X=\"%3\" Y=\"%4\"/>")
                       .arg(t.name, t.color)
                       .arg(t.x)
                       .arg(t.y);
        return out;
    }

    static QString svgXml(const QByteArray& svg, const QString& attributes = QStringLiteral("X=\"0\" Y=\"0\""))
    {
        // Both strings go in with one arg call, so a percent sign in the attributes cannot be
        // taken for a place marker.
        return QStringLiteral("<SymbolSVG %1><![CDATA[%2]]></SymbolSVG>").arg(attributes, CXmlUtils::encodeBytes(svg));
    }

    static QString pixmapXml(const QString& attributes = QStringLiteral("X=\"3\" Y=\"4\""))
    {
        QImage image(8, 6, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The function returns a string, so QVERIFY, which returns without a value, cannot be used
        // here.
        if (!image.save(&buffer, "PNG"))
            qFatal("cannot write PNG");
        const QString body = CXmlUtils::encodeBytes(png);
        return QStringLiteral("<SymbolPixmap %1><![CDATA[%2]]></SymbolPixmap>").arg(attributes, body);
    }

    void writeSymbolBody(const QString& name, const QString& body)
    {
        write(QStringLiteral("symbols/") + name + "_symbol.xml",
              (QStringLiteral("<?xml version=\"1.0\"?><ElementSymbol>") + body + "</ElementSymbol>").toUtf8());
    }

    void writeSvgSymbol(const QString& name, const QList<Terminal>& terminals, const QByteArray& svg = svgBytes())
    {
        writeSymbolBody(name, svgXml(svg) + terminalsXml(terminals));
    }

    // A new element of that type added to the solver's circuit (null when not made).
    CCircuitElement* add(const QString& name)
    {
        ICircuitElement* e = solver->createElement(name);
        if (!e)
            return nullptr;
        solver->circuit()->addElement(e);
        return qobject_cast<CCircuitElement*>(e->containerObject());
    }

    ICircuitElementNode* terminal(ICircuitElement* e, const char* name) { return e->elementNode(QLatin1String(name)); }

    QString nodeValue(CCircuitElement* e, const char* terminalName)
    {
        // A terminal without a property gives an empty string, the same as a property with an
        // empty value.
        const int i = e->nodePropertyIndex(QLatin1String(terminalName));
        return i < 0 ? QString() : e->propertyValue(i).toString();
    }
};
} // namespace FactoryFixture
