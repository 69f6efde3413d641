/*
 * Describes one subcircuit library file to the rest of the program: its ports, parameters, output
 * variables and composed picture. Constructing a description stores the path and the name; the
 * first question about the content goes through data(), which parses the file once. Parsing checks
 * the whole document before it keeps anything, so an unusable file leaves a problem text and
 * otherwise empty answers. reload() swaps the private record for an unread one, and the next
 * question reads the file again. A separate counter walks nested subcircuits through the
 * dictionary to find how many elements a placed one would bring.
 */
#include "CSubCircuitDesc.h"

#include "SubCircuitItemColor.h"

#include <Zef/RegularFile.h>

#include <IElementDescDict.h>
#include <IXmlUtils.h>
#include <MissingProvider.h>
#include <Zef/ObjectIterator.h>
#include <Zef/XmlScan.h>

#include <QFile>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <cstring>

// The size limit in bytes, 64 MiB, handed to the XML parser with the open file.
const qint64 CSubCircuitDesc::MaxFileSize = 64 * 1024 * 1024;
// The longest side of a stored picture. At 4 bytes a pixel the largest one takes 2048 x 2048 x 4
// bytes, which is 16 MiB.
const int CSubCircuitDesc::MaxPixmapSide = 2048;
// Caps the box's grid size, which also bounds the composed picture: 100 steps give (5 * 100 + 5) *
// 2 = 1010 pixels a side.
const int CSubCircuitDesc::MaxGridSide = 100;
const int CSubCircuitDesc::PictureMargin = 5;

namespace
{
// A port as written in the file. The colour stays text until nodeColor turns it into a QColor.
struct SPort
{
    QString name;
    QString type;
    QString color;
};

// An attribute that is absent, is not a whole number or does not fit an int gives the fallback, so
// callers choose what bad input means: 0 for picture sides, which is then refused, and 5 for grid
// sizes.
int intAttribute(const QDomElement& e, const QString& name, int fallback)
{
    if (!e.hasAttribute(name))
        return fallback;
    bool ok = false;
    const int value = e.attribute(name).toInt(&ok);
    return ok ? value : fallback;
}
} // namespace

// Everything known about one file. reload() replaces the record as a whole, so a new field needs
// no resetting there unless it must survive a reload, as the path, the names and logProblems do.
class CSubCircuitDescData
{
public:
    QString fileName;
    QDomDocument document;
    QString name;
    QString completeName;
    QPixmap pixmap;
    // The box drawn inside the picture's margin, around the picture's centre.
    QRectF drawnBox;
    Zef::DataStore dataStore;
    Zef::DataStore stparams, iparams, rparams, igparams, sparams;
    Zef::DataStore outputVariables, outputVariablesAC;
    QList<SPort> ports;
    // The names of all ports in file order, including those whose type fits none of the groups
    // below.
    QStringList requiredNodeNames;
    QStringList analog, digital, temperature, power, variables;
    // Why the file cannot be used; empty when it can.
    QString problem;
    // When false, a problem is still recorded and returned by problem(), but not written to the
    // log.
    bool logProblems = true;
    // The file is read at the first question, not at construction.
    bool parsed = false;

    void parseXML();
    void readFile();
    bool openRegularFile(QFile* file);
    QString checkDocument(const QDomElement& root) const;
    void composePixmap(const QDomElement& root);
    void readPorts(const QDomElement& info);
    void readOutputVariables(const QDomElement& info);
    void readParameters(const QDomElement& info);
    Zef::DataStore* parameterStore(const QString& type);
};

void CSubCircuitDescData::parseXML()
{
    // Set before reading, so a failed reading counts as done too: the file is not tried, or
    // logged, again at each question, but first after a reload().
    parsed = true;
    readFile();
    // One line for each reading that finds the file unusable.
    if (!problem.isEmpty() && logProblems)
        qWarning("Subcircuit library: %s cannot be used: %s", qPrintable(name), qPrintable(problem));
}

void CSubCircuitDescData::readFile()
{
    // A description without a path has nothing to read and reports no problem; its lists stay
    // empty.
    if (fileName.isEmpty())
        return;
    QFile file;
    if (!openRegularFile(&file))
        return;
    document.clear();
    QDomDocument doc;
    QString error;
    int line = 0;
    // Caught before the parser so that the user gets a plain reason instead of an XML error.
    if (file.size() == 0) {
        problem = QStringLiteral("the file is empty");
        return;
    }
    if (!Zef::parseXml(&file, CSubCircuitDesc::MaxFileSize, &doc, &error, &line)) {
        // The line number is added when the parser gives one; an error with no position leaves it
        // at 0.
        problem = line > 0 ? QStringLiteral("not a readable subcircuit file: %1 (line %2)").arg(error).arg(line)
                           : QStringLiteral("not a readable subcircuit file: %1").arg(error);
        return;
    }
    // From here on nothing is stored unless the document passes. A refused file therefore keeps a
    // null document and no ports, and whoever walks its elements finds none.
    problem = checkDocument(doc.documentElement());
    if (!problem.isEmpty())
        return;
    document = doc;
    const QDomElement root = document.documentElement();
    composePixmap(root);
    const QDomElement info = root.firstChildElement(QStringLiteral("SubCircuitInfo"));
    readPorts(info);
    readOutputVariables(info);
    readParameters(info);
}

// A device or a pipe is never read, and opening does not wait on one.
bool CSubCircuitDescData::openRegularFile(QFile* file)
{
    return Zef::RegularFile::open(file, fileName, &problem);
}

// What makes a well-formed document unusable as a subcircuit.
QString CSubCircuitDescData::checkDocument(const QDomElement& root) const
{
    // The checks run from the root name to the picture to the port positions, and the first
    // failure is the one reported.
    if (root.tagName() != QLatin1String("SubCircuit"))
        return QStringLiteral("no subcircuit in it (its root element is <%1>)").arg(root.tagName());
    const QDomElement stored = root.firstChildElement(QStringLiteral("Pixmap"));
    // A file without a picture is fine, but a picture element has to give both sides. A missing or
    // unreadable Width counts as 0 and is refused, while the message shows the attribute's own
    // text.
    if (!stored.isNull()) {
        const int width = intAttribute(stored, QStringLiteral("Width"), 0);
        const int height = intAttribute(stored, QStringLiteral("Height"), 0);
        if (width <= 0 || height <= 0 || width > CSubCircuitDesc::MaxPixmapSide
            || height > CSubCircuitDesc::MaxPixmapSide)
            return QStringLiteral("its picture is %1 x %2 pixels; each side must be 1 to %3")
                .arg(stored.attribute(QStringLiteral("Width")), stored.attribute(QStringLiteral("Height")))
                .arg(CSubCircuitDesc::MaxPixmapSide);
    }
    const QDomElement nodes =
        root.firstChildElement(QStringLiteral("SubCircuitInfo")).firstChildElement(QStringLiteral("Nodes"));
    for (QDomElement n = nodes.firstChildElement(QStringLiteral("Node")); !n.isNull();
         n = n.nextSiblingElement(QStringLiteral("Node")))
        if (!CSubCircuitDesc::finiteCoordinate(n, QStringLiteral("X"))
            || !CSubCircuitDesc::finiteCoordinate(n, QStringLiteral("Y")))
            return QStringLiteral("port \"%1\" is at (%2, %3), not a finite position")
                .arg(n.attribute(QStringLiteral("ElementNodeName")), n.attribute(QStringLiteral("X")),
                     n.attribute(QStringLiteral("Y")));
    return QString();
}

// Writes to value on success and leaves it untouched on failure; value may be null when the check
// alone is wanted, as in checkDocument.
bool CSubCircuitDesc::finiteCoordinate(const QDomElement& node, const QString& name, double* value)
{
    bool ok = true;
    // A missing coordinate is 0, as it always was.
    const double v = node.hasAttribute(name) ? node.attribute(name).toDouble(&ok) : 0.0;
    // The text "inf" or "nan" converts without an error, so the conversion flag is not enough and
    // the number itself is tested too.
    if (!ok || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

// Reads the picture and the box settings from a root element without needing a description. It
// tests the picture's sides itself because it can be called on a document checkDocument has not
// seen. The picture stays null when there is no usable one or no XML service.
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
            // A new QImage holds undefined pixels. Clearing it first makes the part that short
            // data does not reach transparent: a 2 x 2 picture needs 16 bytes, and with 8 stored
            // the second row stays clear.
            image.fill(Qt::transparent);
            const QByteArray bytes = xml->binaryData(stored);
            // The smaller of both sizes keeps the copy inside the source and the image. ARGB32
            // rows are width * 4 bytes with no padding, so one copy covers all rows.
            const qsizetype count = qMin<qsizetype>(bytes.size(), image.sizeInBytes());
            if (count > 0)
                std::memcpy(image.bits(), bytes.constData(), size_t(count));
            symbol.picture = image;
        }
    }
    const QDomElement dims = root.firstChildElement(QStringLiteral("Dimensions"));
    // A missing or unreadable size becomes 5 grid steps, and others are pulled into range: 0
    // becomes 1 and 250 becomes 100.
    symbol.gridSize = QSize(qBound(1, intAttribute(dims, QStringLiteral("Width"), 5), MaxGridSide),
                            qBound(1, intAttribute(dims, QStringLiteral("Height"), 5), MaxGridSide));
    // Without an Alignment the picture is stretched to the box, just as with "ZoomFit"; another
    // value keeps its size and centres it.
    symbol.centred = dims.hasAttribute(QStringLiteral("Alignment"))
                     && dims.attribute(QStringLiteral("Alignment")) != QLatin1String("ZoomFit");
    return symbol;
}

// Builds the symbol in layers: white margin, item colour, stored picture, black border. Without
// the XML service the pixmap and the drawn box stay empty, yet readFile goes on to the ports and
// parameters.
void CSubCircuitDescData::composePixmap(const QDomElement& root)
{
    IXmlUtils* xml = ZEF_FIND_FIRST(IXmlUtils);
    if (!xml) {
        MissingProvider::warn("Subcircuit library", "IXmlUtils", "subcircuit symbols are drawn without their pictures");
        return;
    }
    const CSubCircuitDesc::StoredSymbol symbol = CSubCircuitDesc::storedSymbol(root, xml);
    const QImage& user = symbol.picture;
    const int m = CSubCircuitDesc::PictureMargin;
    // Each grid step takes 10 pixels and the margin is added on both sides, so the sides are even.
    // A 5 x 5 grid gives (5 * 5 + 5) * 2 = 60 pixels, with an inner box of 50.
    const int cw = (5 * symbol.gridSize.width() + m) * 2;
    const int ch = (5 * symbol.gridSize.height() + m) * 2;
    QPixmap canvas(cw, ch);
    canvas.fill(Qt::white);
    const QRect inner(m, m, cw - 2 * m, ch - 2 * m);
    {
        QPainter p(&canvas);
        // Shows through wherever the stored picture is transparent, and fills the box when there
        // is no picture.
        p.fillRect(inner, subCircuitItemColor());
        if (!user.isNull()) {
            if (!symbol.centred) {
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(inner, user);
            } else {
                // For a canvas 60 wide the centre is 59 / 2 = 29, so a picture 20 wide starts at
                // 29 - 10 = 19.
                const QPoint centre((cw - 1) / 2, (ch - 1) / 2);
                p.drawImage(centre - QPoint(user.width() / 2, user.height() / 2), user);
            }
        }
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        // An outline one pixel wide reaches one pixel past the rectangle's width and height.
        // Shrinking by 1 keeps the right and bottom lines inside the box, and drawing it last
        // keeps the picture from covering it.
        p.drawRect(inner.adjusted(0, 0, -1, -1));
    }
    // The inner block has ended the painter by now, so the pixmap is copied with no painting
    // active on it.
    pixmap = canvas;
    // Coordinates are relative to the picture's centre: a 60 pixel canvas gives a box from -25 to
    // 25 each way.
    drawnBox = QRectF(-(cw / 2.0 - m), -(ch / 2.0 - m), cw - 2 * m, ch - 2 * m);
}

// Keeps each port in file order and also sorts its name into a group by type letter; "e" and "a"
// share the analog group. A port with another letter is still listed and required, but belongs to
// no group.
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
        // Just the names matter here, stored as keys with empty values. A type other than
        // "OutVarAC", or none, goes to the ordinary store.
        Zef::DataStore& store =
            v.attribute(QStringLiteral("OutVarType")) == QLatin1String("OutVarAC") ? outputVariablesAC : outputVariables;
        store[v.attribute(QStringLiteral("Name"))] = QString();
    }
}

// Maps a saved parameter type to its store; null for an unknown type, whose parameters
// readParameters then skips.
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
        // When a name occurs twice within one type, the later value replaces the earlier.
        if (Zef::DataStore* store = parameterStore(p.attribute(QStringLiteral("ParameterType"))))
            (*store)[p.attribute(QStringLiteral("Name"))] = p.attribute(QStringLiteral("ParameterValue"));
    }
}

// ---- CSubCircuitDesc ----

CSubCircuitDesc::CSubCircuitDesc(const QString& path, bool logProblems) : d(new CSubCircuitDescData)
{
    d->fileName = path;
    d->logProblems = logProblems;
    if (!path.isEmpty()) {
        // The file name with its suffix serves as both names: "/lib/amp.subckt" gives
        // "amp.subckt". Neither needs the file to be read.
        d->name = path.section(QLatin1Char('/'), -1);
        d->completeName = d->name;
    }
}

CSubCircuitDesc::~CSubCircuitDesc() { delete d; }

// Forgets the content but keeps this object, so pointers to the description stay valid. The
// identity is copied before the old record is deleted, and reading waits for the next question.
void CSubCircuitDesc::reload()
{
    auto* fresh = new CSubCircuitDescData;
    fresh->fileName = d->fileName;
    fresh->name = d->name;
    fresh->completeName = d->completeName;
    fresh->logProblems = d->logProblems;
    delete d;
    d = fresh;
}

namespace
{
// Counts elements through nested subcircuits. The results are remembered for the life of one
// counter, so a file used many times is walked once per count and later changes to files are not
// missed by the next one.
struct SElementCounter
{
    IElementDescDict* dict = nullptr;
    // A ceiling far below the qint64 limit. Nesting multiplies: ten copies a level would pass that
    // limit at about 19 levels. A running total below the ceiling plus a nested result of at most
    // the ceiling still fits.
    static constexpr qint64 Saturation = 1000000000000000LL;
    QHash<CSubCircuitDesc*, qint64> known;
    // The descriptions on the current path of the recursion, so that a file which contains itself,
    // directly or through others, ends the descent.
    QSet<CSubCircuitDesc*> open;

    // A nested subcircuit counts as one element plus its contents. With three elements, one of
    // them a subcircuit of four plain ones, the result is 3 + 4 = 7. Asking for a nested document
    // reads that file if it is still unread, and an unusable file adds nothing beyond its own
    // element.
    qint64 count(CSubCircuitDesc* desc)
    {
        auto it = known.constFind(desc);
        if (it != known.constEnd())
            return it.value();
        open.insert(desc);
        qint64 total = 0;
        const QDomElement list = desc->xmlDocument()
                                     .documentElement()
                                     .firstChildElement(QStringLiteral("CircuitInfo"))
                                     .firstChildElement(QStringLiteral("Elements"));
        for (QDomElement e = list.firstChildElement(QStringLiteral("Element")); !e.isNull() && total < Saturation;
             e = e.nextSiblingElement(QStringLiteral("Element"))) {
            total += 1;
            const QString type = e.attribute(QStringLiteral("ElementType"));
            // Without a dictionary the nested types cannot be looked up, so each element counts as
            // one.
            if (!type.endsWith(QLatin1String(".subckt")) || !dict)
                continue;
            IElementDesc* inner = dict->desc(type);
            void* sub = nullptr;
            if (!inner || !inner->queryInterface(QStringLiteral("CSubCircuitDesc"), &sub) || !sub)
                continue;
            auto* nested = static_cast<CSubCircuitDesc*>(sub);
            // A description already on the path adds just the 1 counted above; descending again
            // would never end.
            if (!open.contains(nested))
                total += count(nested);
        }
        open.remove(desc);
        const qint64 result = qMin(total, Saturation);
        known.insert(desc, result);
        return result;
    }
};
} // namespace

qint64 CSubCircuitDesc::internalElementCount()
{
    SElementCounter counter;
    counter.dict = ZEF_FIND_FIRST(IElementDescDict);
    return counter.count(this);
}

QString CSubCircuitDesc::problem()
{
    return data()->problem;
}

// The gate to the file's content: accessors that need it must come through here, not through d
// directly, or they would return empty values before the first reading.
CSubCircuitDescData* CSubCircuitDesc::data()
{
    if (!d->parsed)
        d->parseXML();
    return d;
}

// Each interface pointer is cast before it becomes void*, because the bases can lie at different
// addresses within the object. The caller has to cast back to exactly the type it named. An
// unknown name gives null and false.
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

// Deletes the object itself, so it must have been made with new and must not be touched after the
// call.
bool CSubCircuitDesc::destroySelf()
{
    delete this;
    return true;
}

QString CSubCircuitDesc::name() { return d->name; }
QString CSubCircuitDesc::completeName() { return d->completeName; }
int CSubCircuitDesc::type() { return ElementDescType::SubCircuit; }
Zef::DataStore CSubCircuitDesc::dataStore()
{
    // The explorer shows "ToolTip" over the row.
    CSubCircuitDescData* data = this->data();
    // The reason is added when the store is asked for, and a tooltip already there is kept.
    if (!data->problem.isEmpty() && !data->dataStore.hasKey(QStringLiteral("ToolTip")))
        data->dataStore.setValue(QStringLiteral("ToolTip"),
                                 QStringLiteral("%1 cannot be used: %2").arg(data->name, data->problem));
    return data->dataStore;
}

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

// The first port of that name decides; an unknown name gives a null string.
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
    // An unknown port gives an invalid colour, as does a colour text QColor cannot read, so
    // callers should test isValid().
    return QColor();
}

QStringList CSubCircuitDesc::mainNodesAnalog() { return data()->analog; }
QStringList CSubCircuitDesc::mainNodesDigital() { return data()->digital; }
QStringList CSubCircuitDesc::mainTemperatureNodes() { return data()->temperature; }
QStringList CSubCircuitDesc::mainPowerNodes() { return data()->power; }
QStringList CSubCircuitDesc::mainVariables() { return data()->variables; }

QPixmap CSubCircuitDesc::pixmap() { return data()->pixmap; }
QRectF CSubCircuitDesc::drawnBox() { return data()->drawnBox; }
QPointF CSubCircuitDesc::hotspot() { return QPointF(0, 0); }
QSvgRenderer* CSubCircuitDesc::svgRenderer() { return nullptr; }
