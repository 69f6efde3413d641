/*
 * Loads the drawing and the terminals of an element type from an XML file and keeps them for
 * reuse. CSymbolFileCache::read() compares the file's present state with the one it remembers and
 * calls CircuitSymbolFiles::read() only when they differ. That function checks the name, limits
 * the size, parses, gathers the terminals and then takes an SVG or, failing that entry, a picture.
 * CCircuitElementSymbol presents a picture and a renderer, and shares the ownership of the
 * renderer.
 */
#include "CCircuitElementSymbol.h"

#include <IXmlUtils.h>
#include <Zef/RegularFile.h>

#include <Zef/XmlScan.h>

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtMath>
#include <QSvgRenderer>

#include <sys/stat.h>

namespace
{
// 16 MiB, or 16777216 bytes, serves as the limit for both the file and the parsed text.
const qint64 MaxSymbolFileSize = 16 * 1024 * 1024;
}

CCircuitElementSymbol::CCircuitElementSymbol(const QPixmap& pixmap, const QPointF& hotspot,
                                             const QSharedPointer<QSvgRenderer>& renderer)
    : m_pixmap(pixmap), m_hotspot(hotspot), m_renderer(renderer)
{
}

CCircuitElementSymbol::~CCircuitElementSymbol() = default;

bool CCircuitElementSymbol::queryInterface(const QString& name, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (name == QLatin1String("CCircuitElementSymbol"))
        *out = this;
    else if (name == QLatin1String("ICircuitElementSymbol"))
        *out = static_cast<ICircuitElementSymbol*>(this);
    return *out != nullptr;
}

bool CCircuitElementSymbol::destroySelf()
{
    delete this;
    return true;
}

QPixmap CCircuitElementSymbol::pixmap() { return m_pixmap; }
QPointF CCircuitElementSymbol::hotspot() { return m_hotspot; }
// The pointer is lent: it stays valid while this symbol or another holder keeps a share of the
// renderer.
QSvgRenderer* CCircuitElementSymbol::svgRenderer() { return m_renderer.data(); }

namespace
{
// A missing number counts as 0; an unreadable or non-finite one too, with a warning.
double numberOf(const QDomElement& e, const QString& attribute, const QString& path)
{
    if (!e.hasAttribute(attribute))
        return 0;
    const QString text = e.attribute(attribute);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok && qIsFinite(value))
        return value;
    qWarning("Symbol file '%s': %s=\"%s\" of <%s> is not a number; 0 is used", qPrintable(path),
             qPrintable(attribute), qPrintable(text), qPrintable(e.tagName()));
    return 0;
}

QPointF pointOf(const QDomElement& e, const QString& path)
{
    return QPointF(numberOf(e, QStringLiteral("X"), path), numberOf(e, QStringLiteral("Y"), path));
}
} // namespace

QString CircuitSymbolFiles::symbolFilePath(const QString& dir, const QString& name)
{
    // The name becomes part of a path, so separators and ".." are refused wherever they stand,
    // even in "a..b". The name "res" in the folder "lib" gives "lib/res_symbol.xml".
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)) || name.contains(QLatin1String("..")))
        return QString();
    return QStringLiteral("%1/%2_symbol.xml").arg(dir, name);
}

bool CircuitSymbolFiles::read(IXmlUtils* xml, const QString& dir, const QString& name, SSymbolFileContent& content)
{
    // Emptied before the first test, so a failed read leaves nothing of the caller's earlier
    // content.
    content = SSymbolFileContent();
    if (!xml)
        return false;
    const QString path = symbolFilePath(dir, name);
    if (path.isEmpty()) {
        qWarning("Element name '%s' cannot name a symbol file", qPrintable(name));
        return false;
    }
    QFile file;
    QString problem;
    if (!Zef::RegularFile::open(&file, path, &problem)) {
        // exists() follows links and is false for a broken one. The second test reports such a
        // link as unreadable and not as missing.
        if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
            qWarning("Symbol file for element '%s' cannot be read: %s", qPrintable(name), qPrintable(problem));
        else
            qWarning("Symbol file for element '%s' not found", qPrintable(name));
        return false;
    }
    // one byte more than a symbol file may hold, so that a larger one is refused
    QByteArray bytes = file.read(MaxSymbolFileSize + 1);
    // The text ends at the first zero byte, and whatever follows is ignored. A file that begins
    // with one becomes empty and is refused below.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);

    // Latin-1 turns each byte into one character, so the text is as long as the bytes read and the
    // same limit fits both.
    QDomDocument doc;
    // a document that does not parse counts as empty, whatever was read before the error
    if (!Zef::parseXml(QString::fromLatin1(bytes), MaxSymbolFileSize, &doc) || doc.documentElement().isNull()) {
        qWarning("Symbol file '%s' for '%s' contained no information", qPrintable(path), qPrintable(name));
        return false;
    }
    const QDomElement root = doc.documentElement();

    QSet<QString> terminalNames;
    for (const QDomElement& e : xml->childElements(root, QStringLiteral("ElementNode"))) {
        const QString terminal = e.attribute(QStringLiteral("Name"));
        if (terminalNames.contains(terminal)) {
            // Two terminals of one name would share one "Nodes" property.
            qWarning("Symbol file '%s' repeats the terminal '%s'; the repeated entry is ignored",
                     qPrintable(path), qPrintable(terminal));
            continue;
        }
        // Entries without a Name share the empty name, so only the first of them is kept.
        terminalNames.insert(terminal);
        content.terminals.append({terminal, e.attribute(QStringLiteral("Color")), pointOf(e, path)});
    }

    const QDomElement svg = xml->firstChildElement(root, QStringLiteral("SymbolSVG"));
    // The SVG entry comes first: where it exists, the picture is not looked at, even if the SVG
    // data is missing.
    if (!svg.isNull()) {
        QByteArray data;
        if (!xml->readBinaryData(svg, data) || data.isEmpty()) {
            qWarning("Symbol for '%s' is a null SVG", qPrintable(name));
            content = SSymbolFileContent();
            return false;
        }
        content.renderer.reset(new QSvgRenderer);
        // Data that does not load is only warned about. The read still succeeds, with terminals,
        // hotspot and a renderer that is not valid.
        if (!content.renderer->load(data))
            qWarning("Could not load SVG data into renderer");
        content.hotspot = pointOf(svg, path);
        return true;
    }

    const QDomElement pic = xml->firstChildElement(root, QStringLiteral("SymbolPixmap"));
    if (!pic.isNull()) {
        xml->readPixmap(pic, content.pixmap);
        content.hotspot = pointOf(pic, path);
    }
    // One test covers both a file without a picture entry and an entry that gave no picture. The
    // terminals gathered above are dropped as well.
    if (content.pixmap.isNull()) {
        qWarning("Symbol for '%s' is a null image", qPrintable(name));
        content = SSymbolFileContent();
        return false;
    }
    return true;
}

bool CSymbolFileCache::read(IXmlUtils* xml, const QString& dir, const QString& name, SSymbolFileContent& content)
{
    const QString path = CircuitSymbolFiles::symbolFilePath(dir, name);
    // During a hold a known path is answered without touching the disk. A path that was checked
    // but could not be read has no entry, so it is tried again.
    if (m_held && m_checked.contains(path)) {
        const auto it = m_entries.constFind(path);
        if (it != m_entries.constEnd()) {
            content = it->content;
            return true;
        }
    }
    if (m_held)
        m_checked.insert(path);
    // The state is taken before the file is read. If the file changes in between, the older stamp
    // is stored and the next check reads it again. A size of -1 marks a file whose state could not
    // be had.
    Stamp stamp;
    struct stat st;
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0) {
        stamp.size = st.st_size;
        // Seconds and nanoseconds are joined into one number: 5 s and 20 ns give 5000000020.
        stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        stamp.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        stamp.inode = st.st_ino;
        stamp.device = st.st_dev;
        const auto it = m_entries.constFind(path);
        if (it != m_entries.constEnd() && it->stamp == stamp) {
            content = it->content;
            return true;
        }
    }
    // The old entry goes before the new read, so a failure cannot leave outdated content behind.
    m_entries.remove(path);
    if (!CircuitSymbolFiles::read(xml, dir, name, content))
        return false;
    if (stamp.size >= 0)
        m_entries.insert(path, Entry{stamp, content});
    return true;
}

void CSymbolFileCache::hold(bool on)
{
    m_held = on;
    // Cleared at both ends, so each hold begins with a fresh check of each file. Holds do not
    // nest: the first hold(false) ends them.
    m_checked.clear();
}
