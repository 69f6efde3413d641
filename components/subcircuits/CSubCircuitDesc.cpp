#include "CSubCircuitDesc.h"

#include "SubCircuitItemColor.h"

#include <IXmlUtils.h>
#include <Zef/ObjectIterator.h>
#include <Zef/XmlScan.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cstring>

const qint64 CSubCircuitDesc::MaxFileSize = 64 * 1024 * 1024;
const int CSubCircuitDesc::MaxPixmapSide = 2048;
const int CSubCircuitDesc::MaxGridSide = 100;

namespace
{
struct SPort
{
    QString name;
    QString type;
    QString color;
};

int intAttribute(const QDomElement& e, const QString& name, int fallback)
{
    if (!e.hasAttribute(name))
        return fallback;
    bool ok = false;
    const int value = e.attribute(name).toInt(&ok);
    return ok ? value : fallback;
}
} // namespace

class CSubCircuitDescData
{
public:
    QString fileName;
    QDomDocument document;
    QString name;
    QString completeName;
    QPixmap pixmap;
    Zef::DataStore dataStore;
    Zef::DataStore stparams, iparams, rparams, igparams, sparams;
    Zef::DataStore outputVariables, outputVariablesAC;
    QList<SPort> ports;
    QStringList requiredNodeNames;
    QStringList analog, digital, temperature, power, variables;
    // The file is read at the first question, not at construction.
    bool parsed = false;

    void parseXML();
    void composePixmap(const QDomElement& root);
    void readPorts(const QDomElement& info);
    void readOutputVariables(const QDomElement& info);
    void readParameters(const QDomElement& info);
    Zef::DataStore* parameterStore(const QString& type);
};

void CSubCircuitDescData::parseXML()
{
    parsed = true;
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    document.clear();
    QDomDocument doc;
    if (!Zef::parseXml(&file, CSubCircuitDesc::MaxFileSize, &doc))
        return;
    document = doc;
    const QDomElement root = document.documentElement();
    composePixmap(root);
    const QDomElement info = root.firstChildElement(QStringLiteral("SubCircuitInfo"));
    readPorts(info);
    readOutputVariables(info);
    readParameters(info);
}

CSubCircuitDesc::StoredSymbol CSubCircuitDesc::storedSymbol(const QDomElement& root, IXmlUtils* xml)
{
    StoredSymbol symbol;
    // The stored picture: width x height ARGB words, rows from the top, as many bytes
    // as were stored and the image holds.
    const QDomElement stored = root.firstChildElement(QStringLiteral("Pixmap"));
    const int width = intAttribute(stored, QStringLiteral("Width"), 0);
    const int height = intAttribute(stored, QStringLiteral("Height"), 0);
    if (xml && width > 0 && height > 0 && width <= MaxPixmapSide && height <= MaxPixmapSide) {
        QImage image(width, height, QImage::Format_ARGB32);
        if (!image.isNull()) {
            image.fill(Qt::transparent);
            const QByteArray bytes = xml->binaryData(stored);
            const qsizetype count = qMin<qsizetype>(bytes.size(), image.sizeInBytes());
            if (count > 0)
                std::memcpy(image.bits(), bytes.constData(), size_t(count));
            symbol.picture = image;
        }
    }
    const QDomElement dims = root.firstChildElement(QStringLiteral("Dimensions"));
    symbol.gridSize = QSize(qBound(1, intAttribute(dims, QStringLiteral("Width"), 5), MaxGridSide),
                            qBound(1, intAttribute(dims, QStringLiteral("Height"), 5), MaxGridSide));
    symbol.centred = dims.hasAttribute(QStringLiteral("Alignment"))
                     && dims.attribute(QStringLiteral("Alignment")) != QLatin1String("ZoomFit");
    return symbol;
}

void CSubCircuitDescData::composePixmap(const QDomElement& root)
{
    IXmlUtils* xml = Zef::findFirstObject<IXmlUtils>("com.halvorix.IXmlUtils/1.0");
    if (!xml)
        return;
    const CSubCircuitDesc::StoredSymbol symbol = CSubCircuitDesc::storedSymbol(root, xml);
    const QImage& user = symbol.picture;
    const int cw = (5 * symbol.gridSize.width() + 5) * 2;
    const int ch = (5 * symbol.gridSize.height() + 5) * 2;
    QPixmap canvas(cw, ch);
    canvas.fill(Qt::white);
    const QRect inner(5, 5, cw - 10, ch - 10);
    {
        QPainter p(&canvas);
        p.fillRect(inner, subCircuitItemColor());
        if (!user.isNull()) {
            if (!symbol.centred) {
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(inner, user);
            } else {
                const QPoint centre((cw - 1) / 2, (ch - 1) / 2);
                p.drawImage(centre - QPoint(user.width() / 2, user.height() / 2), user);
            }
        }
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(inner.adjusted(0, 0, -1, -1));
    }
    pixmap = canvas;
}

void CSubCircuitDescData::readPorts(const QDomElement& info)
{
    const QDomElement nodes = info.firstChildElement(QStringLiteral("Nodes"));
    for (QDomElement n = nodes.firstChildElement(QStringLiteral("Node")); !n.isNull();
         n = n.nextSiblingElement(QStringLiteral("Node"))) {
        SPort port{n.attribute(QStringLiteral("ElementNodeName")), n.attribute(QStringLiteral("ElementNodeType")),
                   n.attribute(QStringLiteral("Color"))};
        ports.append(port);
        requiredNodeNames.append(port.name);
        if (port.type == QLatin1String("e") || port.type == QLatin1String("a"))
            analog.append(port.name);
        else if (port.type == QLatin1String("d"))
            digital.append(port.name);
        else if (port.type == QLatin1String("t"))
            temperature.append(port.name);
        else if (port.type == QLatin1String("p"))
            power.append(port.name);
        else if (port.type == QLatin1String("g"))
            variables.append(port.name);
    }
}

void CSubCircuitDescData::readOutputVariables(const QDomElement& info)
{
    const QDomElement list = info.firstChildElement(QStringLiteral("OutputVariables"));
    for (QDomElement v = list.firstChildElement(QStringLiteral("OutputVariable")); !v.isNull();
         v = v.nextSiblingElement(QStringLiteral("OutputVariable"))) {
        Zef::DataStore& store =
            v.attribute(QStringLiteral("OutVarType")) == QLatin1String("OutVarAC") ? outputVariablesAC : outputVariables;
        store[v.attribute(QStringLiteral("Name"))] = QString();
    }
}

Zef::DataStore* CSubCircuitDescData::parameterStore(const QString& type)
{
    if (type == QLatin1String("stparams"))
        return &stparams;
    if (type == QLatin1String("iparams"))
        return &iparams;
    if (type == QLatin1String("rparams"))
        return &rparams;
    if (type == QLatin1String("igparams"))
        return &igparams;
    if (type == QLatin1String("sparams"))
        return &sparams;
    return nullptr;
}

void CSubCircuitDescData::readParameters(const QDomElement& info)
{
    const QDomElement list = info.firstChildElement(QStringLiteral("Parameters"));
    for (QDomElement p = list.firstChildElement(QStringLiteral("Parameter")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("Parameter"))) {
        if (Zef::DataStore* store = parameterStore(p.attribute(QStringLiteral("ParameterType"))))
            (*store)[p.attribute(QStringLiteral("Name"))] = p.attribute(QStringLiteral("ParameterValue"));
    }
}

// ---- CSubCircuitDesc ----

CSubCircuitDesc::CSubCircuitDesc(const QString& path) : d(new CSubCircuitDescData)
{
    d->fileName = path;
    if (!path.isEmpty()) {
        d->name = path.section(QLatin1Char('/'), -1);
        d->completeName = d->name;
    }
}

CSubCircuitDesc::~CSubCircuitDesc() { delete d; }

void CSubCircuitDesc::reload()
{
    auto* fresh = new CSubCircuitDescData;
    fresh->fileName = d->fileName;
    fresh->name = d->name;
    fresh->completeName = d->completeName;
    delete d;
    d = fresh;
}

CSubCircuitDescData* CSubCircuitDesc::data()
{
    if (!d->parsed)
        d->parseXML();
    return d;
}

bool CSubCircuitDesc::queryInterface(const QString& name, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (name == QLatin1String("CSubCircuitDesc"))
        *out = this;
    else if (name == QLatin1String("IElementDesc"))
        *out = static_cast<IElementDesc*>(this);
    else if (name == QLatin1String("IElementBasicParametersDesc"))
        *out = static_cast<IElementBasicParametersDesc*>(this);
    else if (name == QLatin1String("IElementDescNodeInfo"))
        *out = static_cast<IElementDescNodeInfo*>(this);
    else if (name == QLatin1String("ISubCircuitElementDesc"))
        *out = static_cast<ISubCircuitElementDesc*>(this);
    else if (name == QLatin1String("ICircuitElementSymbol"))
        *out = static_cast<ICircuitElementSymbol*>(this);
    return *out != nullptr;
}

bool CSubCircuitDesc::destroySelf()
{
    delete this;
    return true;
}

QString CSubCircuitDesc::name() { return d->name; }
QString CSubCircuitDesc::completeName() { return d->completeName; }
int CSubCircuitDesc::type() { return ElementDescType::SubCircuit; }
Zef::DataStore CSubCircuitDesc::dataStore() { return d->dataStore; }

QString CSubCircuitDesc::xmlFileName() { return d->fileName.isEmpty() ? QString() : d->fileName; }
QDomDocument CSubCircuitDesc::xmlDocument() { return data()->document; }

Zef::DataStore CSubCircuitDesc::stparams() { return data()->stparams; }
Zef::DataStore CSubCircuitDesc::iparams() { return data()->iparams; }
Zef::DataStore CSubCircuitDesc::rparams() { return data()->rparams; }
Zef::DataStore CSubCircuitDesc::igparams() { return data()->igparams; }
Zef::DataStore CSubCircuitDesc::sparams() { return data()->sparams; }
Zef::DataStore CSubCircuitDesc::outputVariables() { return data()->outputVariables; }
Zef::DataStore CSubCircuitDesc::outputVariables_AC() { return data()->outputVariablesAC; }

QStringList CSubCircuitDesc::requiredNodeNames() { return data()->requiredNodeNames; }

QString CSubCircuitDesc::nodeType(const QString& nodeName)
{
    for (const SPort& p : qAsConst(data()->ports))
        if (p.name == nodeName)
            return p.type;
    return QString();
}

QColor CSubCircuitDesc::nodeColor(const QString& nodeName)
{
    for (const SPort& p : qAsConst(data()->ports))
        if (p.name == nodeName)
            return QColor(p.color);
    return QColor();
}

QStringList CSubCircuitDesc::mainNodesAnalog() { return data()->analog; }
QStringList CSubCircuitDesc::mainNodesDigital() { return data()->digital; }
QStringList CSubCircuitDesc::mainTemperatureNodes() { return data()->temperature; }
QStringList CSubCircuitDesc::mainPowerNodes() { return data()->power; }
QStringList CSubCircuitDesc::mainVariables() { return data()->variables; }

QPixmap CSubCircuitDesc::pixmap() { return data()->pixmap; }
QPointF CSubCircuitDesc::hotspot() { return QPointF(0, 0); }
QSvgRenderer* CSubCircuitDesc::svgRenderer() { return nullptr; }
