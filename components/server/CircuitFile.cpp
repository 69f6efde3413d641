/*
 * Loads project files from one folder into shared, reference-counted objects and answers queries
 * about them with text, HTML, a diagram and its image map. The constructor runs the whole load, so
 * a project is either ready or able to tell why not before a caller gets it. The steps build on
 * each other: circuit, solve blocks, then the solver input, for which the project itself acts as a
 * part writer, and the diagram. Live projects are children of a global registry; pictures sit in a
 * byte-bounded cache that is refilled from each project's PNG. Property tables are built on first
 * request and kept.
 */
#include "CircuitFile.h"

#include <ElementRunRefusal.h>

#include "CircuitDiagram.h"

#include <CircuitRecordReader.h>
#include <ProjectRecordLimits.h>
#include <Zef/RegularFile.h>
#include <OutputVariableKeyword.h>
#include <TerminalNodeName.h>
#include <WritableFolder.h>

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitOutputVariable.h>
#include <ICircuitSolver.h>
#include <IEditableProperties.h>
#include <IPropertyEditor.h>
#include <IQObjectLoadSave.h>
#include <ISolveBlock.h>
#include <ISolveBlockStatement.h>
#include <Zef/Application.h>
#include <Zef/ObjectIterator.h>
#include <Zef/PictureEncoding.h>
#include <Zef/XmlScan.h>

#include <QAtomicInt>
#include <QBuffer>
#include <QCache>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMetaProperty>
#include <QObjectCleanupHandler>
#include <QPainterPath>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextStream>

namespace
{
const QString rootTag = QStringLiteral("TarvelGUIProject");

// Loaded projects are made with this object as parent, so its child list is the register that
// GetCircuitFile and IsValid search.
Q_GLOBAL_STATIC(QObjectCleanupHandler, registry)

// A diagram's picture, made known with its PNG while it is kept: the server hands that
// PNG out instead of encoding the picture again.
struct KeptDiagram
{
    QPixmap picture;
    // Copies of a pixmap share its cache key, so the key forgotten by the destructor is the one
    // made known here. A copy of this object would forget the PNG while the other still needs it,
    // hence no copying.
    KeptDiagram(const QPixmap& picture, const QByteArray& png) : picture(picture) { Zef::setPictureEncoding(picture, png); }
    ~KeptDiagram() { Zef::forgetPictureEncoding(picture.cacheKey()); }
    Q_DISABLE_COPY(KeptDiagram)
};

// The diagrams of the loaded projects as pictures, bounded in bytes in total; a project
// whose picture went draws it again from its PNG.
using DiagramCache = QCache<const CircuitFile*, KeptDiagram>;
Q_GLOBAL_STATIC_WITH_ARGS(DiagramCache, diagramCache, (CircuitFile::DiagramCacheBytes))

int pictureBytes(const QPixmap& picture) { return qMax(1, picture.width() * picture.height() * qMax(1, picture.depth() / 8)); }

void keepDiagram(const CircuitFile* project, const QPixmap& picture, const QByteArray& png)
{
    // The cache takes ownership and counts in bytes: 1000 by 500 pixels at 32 bits cost 2000000.
    // QCache deletes at once an object that costs more than its whole limit, so callers must go on
    // with their own pixmap, not with the kept one.
    diagramCache()->insert(project, new KeptDiagram(picture, png), pictureBytes(picture));
}

// A service of another plug-in, looked up until it is found and kept while it lives.
template <class T> T* service()
{
    // One holder for each T. QPointer turns null when the found object dies, so the next call
    // searches again; the first object that casts to T wins, and the result is null when there is
    // none.
    static QPointer<QObject> holder;
    if (!holder) {
        Zef::ObjectIterator it;
        for (QObject* o = it.firstObject(); o && !holder; o = it.nextObject())
            if (qobject_cast<T*>(o))
                holder = o;
    }
    return qobject_cast<T*>(holder.data());
}

int intAttr(const QDomElement& e, const QString& name) { return CircuitRecordReader::intAttr(e, name); }

QList<QDomElement> children(const QDomElement& parent, const QString& tag)
{
    return CircuitRecordReader::childRecords(parent, tag);
}

QList<QDomElement> descendants(const QDomElement& parent, const QString& tag)
{
    return CircuitRecordReader::descendantRecords(parent, tag);
}

// The records of a project's circuit read as the desktop reads them; the first record
// the desktop would skip refuses the project, with the reason the desktop logs.
class ServerRecordReader : public CircuitRecordReader
{
public:
    ServerRecordReader(ICircuit* circuit, ICircuitElementFactoryCollection* factories, IQObjectLoadSave* loader)
        : CircuitRecordReader(serverOptions()), m_owner(circuit->containerObject()), m_loader(loader)
    {
        setCircuit(circuit, circuit->solver(), nullptr, factories);
    }

protected:
    static Options serverOptions()
    {
        Options o;
        o.refuseUnusable = true;
        o.laterIdReplaces = true;
        o.nestedTerminals = true;
        o.anyShapeTypeDraws = true;
        return o;
    }
    // The order matters: stored properties come after the model, so they replace what assignModel
    // set, and ID, X and Y come last, so they win over property records of the same names. The
    // code goes on after a skip; loadCircuit looks at refusal() once the element is read.
    void elementRead(ICircuitElement* element, const CircuitRecord& rec) override
    {
        QObject* eo = element->containerObject();
        eo->setParent(m_owner);
        const QString model = rec.attribute(QStringLiteral("ModelName"));
        if (!model.isEmpty())
            element->assignModel(model);
        m_loader->loadPropertyRecords(eo, rec.properties());
        // Connections kept in the records' earlier form name other elements by the IDs
        // of that save; they are not joined here, so the circuit is not run without them.
        if (rec.firstChild(QStringLiteral("LostConnection")))
            skip(rec, "elements keep connections their terminals do not show",
                 QStringLiteral("element %1 keeps connections to terminals it does not have")
                     .arg(rec.attribute(QStringLiteral("ID"))));
        // A subcircuit element that keeps connections or stands in for a file that
        // cannot be used is not run as if whole (nothing is joined again here).
        const QString refusal = elementRunRefusal(element);
        if (!refusal.isEmpty())
            skip(rec, "elements cannot be run as they stand",
                 QStringLiteral("element %1 (%2) cannot be run: %3")
                     .arg(element->elementCaption(), rec.attribute(QStringLiteral("ElementType")), refusal));
        eo->setProperty("ID", intAttr(rec, QStringLiteral("ID")));
        const QPointF at = position(rec);
        eo->setProperty("X", at.x());
        eo->setProperty("Y", at.y());
    }
    void nodeRead(ICircuitNode* node, const CircuitRecord& rec) override
    {
        QObject* no = node->containerObject();
        no->setParent(m_owner);
        m_loader->loadPropertyRecords(no, rec.properties());
        // Kept as a QPainterPath in the property the diagram reads back; an empty path makes the
        // diagram route the wire instead.
        no->setProperty("NodePath", QVariant::fromValue(shape(rec, options())));
        const QPointF at = position(rec);
        no->setProperty("X", at.x());
        no->setProperty("Y", at.y());
    }

private:
    QObject* m_owner;
    IQObjectLoadSave* m_loader;
};

QString solveBlockTitle(int type)
{
    switch (type) {
    case 0: return QStringLiteral("DC Simulation");
    case 1: return QStringLiteral("AC Simulation");
    case 2: return QStringLiteral("Startup Simulation");
    case 3: return QStringLiteral("Transient Simulation");
    case 4: return QStringLiteral("SSW Analysis");
    default: return QString();
    }
}

// The keyword brings its own line break, as loadSolveBlocks adds none after it: type 3 completes
// the line solve_type=trns.
QString solveTypeLine(int type)
{
    static const char* const keywords[] = {"dc\n", "ac\n", "startup\n", "trns\n", "ssw\n"};
    return type >= 0 && type < 5 ? QString::fromLatin1(keywords[type]) : QString();
}

const QString tableStart = QStringLiteral("<table width=\"90%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n");
const QString basicRow = QStringLiteral("<tr><td colspan=\"2\" bgcolor=\"#858585\" style=\"color: #ffffff\"><center>"
                                        "Basic Properties</center></td></tr>\n");
const QString noneRow = QStringLiteral("<tr><td colspan=\"2\"><center><i>None</i></center></td></tr>\n");
const QString tableEnd = QStringLiteral("</table>");

QString groupRow(const QString& title)
{
    return QStringLiteral("<tr><td colspan=\"2\" bgcolor=\"#858585\" style=\"color: #ffffff\"><center>") +
           title.toHtmlEscaped() + QStringLiteral("</center></td></tr>\n");
}

// Opens a row that the caller must close, as valueCell does; the two are used in pairs.
QString nameCell(const QString& name) { return QStringLiteral("<tr><td width=\"50%\">") + name.toHtmlEscaped() + QStringLiteral("</td>"); }

// An empty value shows as a blank cell.
QString valueCell(const QString& value)
{
    const QString text = value.isEmpty() ? QStringLiteral("&nbsp;") : value.toHtmlEscaped();
    return QStringLiteral("<td width=\"50%\">") + text + QStringLiteral("</td></tr>\n");
}
} // namespace

// Everything a CircuitFile knows, with the steps of its loading. The strings, the map and the
// circuit are filled by loadFile, the two table caches later by the const queries of CircuitFile.
class CircuitFileData
{
public:
    // Starts at 0: a project nobody has called ref() on is still held by the registry, and stays
    // until a deref() brings the count back to 0 or DeleteAllCircuitFiles deletes it.
    QAtomicInt refCount = 0;
    CircuitFile* owner = nullptr;
    bool valid = false;
    // Set by the last deref(); lookups pass over the project from then on, though it stays in the
    // registry until the event loop deletes it.
    bool dying = false;
    QString name;
    // The names clients gave that led here, so that the same name finds the project
    // without resolving it again (its file may be gone).
    QStringList givenNames;
    // The diagram as PNG; its picture is kept in the shared cache below.
    QByteArray diagramPng;
    QVariantMap diagramMap;
    QString solveBlockHtml;
    QString solveBlockText;
    QString solverInputText;
    QString solverInputHtml;
    ICircuit* circuit = nullptr;
    // Finished tables from elementProperties. An entry is kept for the project's life, so it shows
    // the values of the first request.
    QHash<ICircuitElement*, QString> elementCache;
    QString circuitCache;
    QString error;

    bool loadFile(const QString& path);
    ICircuit* loadCircuit(QDomDocument document);
    bool loadCircuit(QDomDocument document, QDomElement part, ICircuit* circuit);
    void loadOutputVariables(QDomDocument document, ICircuit* circuit);
    bool loadSolveBlocks(QDomDocument document, QDomElement part);
    QString assembleSolverInput(const QString& path);
    // The picture and image map of the circuit and of the text boxes below root.
    bool loadCircuitDiagram(QDomElement root);
    static QString convertToHtml(const QTextDocument& document);
    static QString outvarText(ICircuitOutputVariable* variable);
    static QString externalNodeName(ICircuitElement* element, ICircuitElementNode* terminal)
    {
        return terminalNodeName(element, terminal);
    }
    // Returns false so that a loading step can record its reason and give up in one return
    // statement.
    bool fail(const QString& why)
    {
        error = why;
        return false;
    }
};

// ---- registry and sharing

QString CircuitFile::projectsFolder()
{
    // Projects are only read: the installation's folder when it is there, else made
    // there or, where the installation cannot be written, the per-user one.
    const QString folder = Zef::Application::applicationRoot() + QStringLiteral("/TarvelGUIProjects");
    return QFileInfo(folder).isDir() ? folder : WritableFolder::choose(folder);
}

namespace
{
// A name stays inside the projects folder: no absolute path, no ".." section, no
// NUL or backslash.
QString refusedName(const QString& name)
{
    // The length comes first, so the checks that split and scan work on a bounded string. An empty
    // result means the name may be used.
    if (name.size() > CircuitFile::MaxNameLength)
        return QStringLiteral("the name is longer than a path can be");
    // Counted in UTF-8 bytes, not characters: 200 letters of two bytes each make 400 and are
    // refused.
    for (const QString& section : name.split(QLatin1Char('/')))
        if (section.toUtf8().size() > 255)
            return QStringLiteral("a part of the name is longer than a file name can be");
    if (name.contains(QChar(0)))
        return QStringLiteral("the name holds a NUL character");
    if (name.contains(QLatin1Char('\\')))
        return QStringLiteral("the name holds a backslash");
    if (name.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(name))
        return QStringLiteral("the name is an absolute path");
    // Only a whole section counts: a/../b is refused, a..b/c is not.
    if (name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QStringLiteral("the name leaves the projects folder");
    return QString();
}
} // namespace

namespace
{
// What the opener says of a path that is no regular file.
QString whatIsThere(const QString& path)
{
    QFile probe;
    QString problem;
    return Zef::RegularFile::open(&probe, path, &problem) ? QStringLiteral("not a regular file") : problem;
}
} // namespace

// Turns a given name into the path of the real file relative to the projects folder, links
// resolved, so two spellings of one file give one name: with folder /opt/P, the file /opt/P/a/b
// gives a/b. An empty result means refusal, with the reason in error when the caller passes one.
QString CircuitFile::canonicalName(const QString& name, QString* error)
{
    QString why = refusedName(name);
    if (why.isEmpty()) {
        // The slash added to folder in the comparison below keeps a sibling folder P2 from passing
        // as P.
        const QString folder = QFileInfo(projectsFolder()).canonicalFilePath();
        const QFileInfo info(projectsFolder() + QLatin1Char('/') + name);
        const QString path = info.canonicalFilePath();
        // canonicalFilePath is empty for a path that does not exist. A link whose target is gone
        // is told apart by isSymLink and reported by the next branch; an empty name resolves to
        // the folder itself and ends there too.
        if (folder.isEmpty() || (path.isEmpty() && !info.isSymLink()))
            why = QStringLiteral("no project \"%1\" in the projects folder").arg(name);
        else if (path.isEmpty() || !QFileInfo(path).isFile())
            why = QStringLiteral("\"%1\" is not a file: %2").arg(name, whatIsThere(info.filePath()));
        else if (!path.startsWith(folder + QLatin1Char('/')))
            why = QStringLiteral("\"%1\" lies outside the projects folder").arg(name);
        else
            return path.mid(folder.size() + 1);
    }
    if (error)
        *error = why;
    return QString();
}

bool CircuitFile::answersTo(const QString& given) const { return d->givenNames.contains(given); }

// Past MaxGivenNames a new spelling is not remembered; it still finds the project through
// canonicalName while the file can be resolved.
void CircuitFile::addGivenName(const QString& given)
{
    if (!d->givenNames.contains(given) && d->givenNames.size() < MaxGivenNames)
        d->givenNames.append(given);
}

// Three steps, cheapest first: a project that already answered to this very name, one whose
// canonical name matches, and at last a fresh load. Dying projects are passed over, so a name
// asked for again after the last deref() is loaded anew. No ref() is taken here for the caller.
// Null means failure.
CircuitFile* CircuitFile::GetCircuitFile(const QString& given, QString* error)
{
    const QObjectList all = registry()->children();
    for (QObject* o : all) {
        auto* file = qobject_cast<CircuitFile*>(o);
        if (file && !file->isDying() && file->answersTo(given))
            return file;
    }
    QString why;
    const QString name = canonicalName(given, &why);
    if (!name.isEmpty()) {
        for (QObject* o : all) {
            auto* file = qobject_cast<CircuitFile*>(o);
            if (file && !file->isDying() && file->d->name == name) {
                file->addGivenName(given);
                return file;
            }
        }
        auto* file = new CircuitFile(name, registry());
        if (file->isValid()) {
            registry()->add(file);
            file->addGivenName(given);
            return file;
        }
        // The reason lives in the project, so it is copied before the failed project is deleted.
        why = file->loadError();
        delete file;
    }
    qWarning("CircuitFileWS: project \"%s\" not loaded: %s", qPrintable(given.left(256)), qPrintable(why));
    if (error)
        *error = why;
    return nullptr;
}

bool CircuitFile::IsValid(CircuitFile* project)
{
    // Compares the pointer without following it, so it may be asked about a project already
    // deleted. A dying project still counts until the event loop deletes it.
    return project && registry()->children().contains(project);
}

void CircuitFile::DeleteAllCircuitFiles()
{
    // A copy of the list, since each delete takes its object out of the registry's own. Reference
    // counts are not asked.
    const QObjectList all = registry()->children();
    for (QObject* o : all)
        if (qobject_cast<CircuitFile*>(o))
            delete o;
}

CircuitFile::CircuitFile(const QString& name, QObject* parent) : QObject(parent), d(new CircuitFileData)
{
    // loadFile uses owner as parent, part writer and cache key, and name in its messages, so both
    // are set before it runs.
    d->owner = this;
    d->name = name;
    d->valid = d->loadFile(projectsFolder() + QLatin1Char('/') + name);
}

CircuitFile::~CircuitFile()
{
    // At program exit the global cache may already be gone. Otherwise the entry must go with the
    // project: its key is this address, which a later project may get, and its removal also
    // forgets the PNG.
    if (diagramCache.exists())
        diagramCache()->remove(this);
    // The solver's object is a child of this project, or has no such parent yet when the solve
    // blocks failed to load; deleting it here covers both. A child deleted this way leaves the
    // parent's list, so QObject does not delete it again.
    if (d->circuit && d->circuit->solver())
        delete d->circuit->solver()->containerObject();
    delete d;
}

void CircuitFile::ref() { d->refCount.ref(); }

bool CircuitFile::deref()
{
    // QAtomicInt::deref is true while the count is not 0, so a false result means the last user
    // has gone. Deletion waits for the event loop, so calls already under way on this object can
    // finish.
    if (d->refCount.deref())
        return true;
    d->dying = true;
    deleteLater();
    return false;
}

bool CircuitFile::isDying() const { return d->dying; }
bool CircuitFile::isValid() const { return d->valid; }
QString CircuitFile::loadError() const { return d->error; }
QString CircuitFile::circuitFileName() const { return d->name; }
// On a miss the PNG is decoded and offered to the cache again; the local pixmap is returned, since
// the cache may have turned it down. The result is null when there is no PNG or it does not
// decode.
QPixmap CircuitFile::circuitDiagram() const
{
    if (const KeptDiagram* kept = diagramCache()->object(this))
        return kept->picture;
    QPixmap picture;
    if (d->diagramPng.isEmpty() || !picture.loadFromData(d->diagramPng, "PNG"))
        return QPixmap();
    keepDiagram(this, picture, d->diagramPng);
    return picture;
}

qint64 CircuitFile::diagramCacheBytes() { return diagramCache()->totalCost(); }
QVariantMap CircuitFile::circuitDiagramMap() const { return d->diagramMap; }
QString CircuitFile::solveBlocks() const { return d->solveBlockHtml; }
QString CircuitFile::nativeCircuitFile() const { return d->solverInputHtml; }
QString CircuitFile::nativeCircuitFilePlain() const { return d->solverInputText; }
ICircuit* CircuitFile::circuit() const { return d->circuit; }

// These members make the project a part writer of the solver input: assembleSolverInput adds it to
// the file, and writePart then puts out the solve blocks loaded before.
void CircuitFile::setCircuitFile(ICircuitFile*) {}
int CircuitFile::priority() { return 3; }
QString CircuitFile::partName() { return QString(); }
void CircuitFile::writePart(QTextStream& out) { out << d->solveBlockText; }

// ---- loading

bool CircuitFileData::loadFile(const QString& path)
{
    // The checks go from cheap to costly, and the first failure ends the load. A link whose target
    // is gone passes the test for existence, so that the opener can say what is wrong with it.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return fail(QStringLiteral("no project \"%1\" in the projects folder").arg(name));
    if (info.isFile() && info.size() > CircuitFile::MaxProjectSize)
        return fail(QStringLiteral("\"%1\" is larger than %2 bytes").arg(name).arg(CircuitFile::MaxProjectSize));
    // Opened before anything else looks at what it is: a pipe, a device or a folder
    // is refused here, unread.
    QFile file;
    QString problem;
    if (!Zef::RegularFile::open(&file, path, &problem, CircuitFile::MaxProjectSize))
        return fail(QStringLiteral("\"%1\" is not a file: %2").arg(name, problem));
    // canonicalName's answer may be out of date by now: a link on the path can have changed since.
    const QString folder = QFileInfo(CircuitFile::projectsFolder()).canonicalFilePath();
    if (folder.isEmpty() || !info.canonicalFilePath().startsWith(folder + QLatin1Char('/')))
        return fail(QStringLiteral("\"%1\" lies outside the projects folder").arg(name));
    // One byte over the limit is asked for, so a file that has grown since the size check shows as
    // too large to parseProject, not cut to a size that fits.
    const QByteArray bytes = file.read(CircuitFile::MaxProjectSize + 1);
    file.close();
    // Counted before anything is built, as the desktop counts them, then parsed in one
    // pass.
    QDomDocument document;
    ProjectRecordLimits::Excess excess;
    Zef::XmlScan refusal;
    if (!ProjectRecordLimits::parseProject(bytes, CircuitFile::MaxProjectSize, &document, &excess, &refusal)) {
        if (excess)
            return fail(QStringLiteral("\"%1\" holds %2").arg(name, excess.text()));
        return fail(QStringLiteral("not a TarvelGUI project file: %1 at line %2, column %3")
                        .arg(refusal.error)
                        .arg(refusal.line)
                        .arg(refusal.column));
    }
    const QDomElement root = document.documentElement();
    if (document.doctype().name() != rootTag || root.tagName() != rootTag)
        return fail(QStringLiteral("not a TarvelGUI project file: no \"TarvelGUIProject\" document"));

    // Held in the member from here on, so the destructor of CircuitFile deletes the solver even
    // when a later step fails.
    circuit = loadCircuit(document);
    if (!circuit)
        return false;
    for (const QDomElement& part : children(root, QStringLiteral("ProjectPart"))) {
        // The first part with this ID is read and later ones are left alone.
        if (part.attribute(QStringLiteral("ID")) == QLatin1String("SolveBlockSet")) {
            if (!loadSolveBlocks(document, part))
                return false;
            break;
        }
    }
    if (circuit->solver())
        circuit->solver()->containerObject()->setParent(owner);
    // Needs the solve blocks loaded above, since writePart hands out their text; without a
    // SolveBlockSet that text is empty.
    solverInputText = assembleSolverInput(path);
    QTextDocument text;
    text.setPlainText(solverInputText);
    solverInputHtml = convertToHtml(text);
    // The outcome is not asked: a project whose picture cannot be encoded still counts as loaded.
    loadCircuitDiagram(root);
    return true;
}

bool CircuitFileData::loadCircuitDiagram(QDomElement root)
{
    diagramMap.clear();
    CircuitDiagram::Diagram made = CircuitDiagram::draw(circuit, root);
    diagramMap = made.map;
    diagramPng.clear();
    QBuffer buffer(&diagramPng);
    buffer.open(QIODevice::WriteOnly);
    // Quick compression: a schematic is mostly one colour.
    if (!made.picture.save(&buffer, "PNG", Zef::QuickPngQuality))
        return false;
    keepDiagram(owner, made.picture, diagramPng);
    return true;
}

QString CircuitFileData::assembleSolverInput(const QString& path)
{
    // Without a creator, or a file from it, the solver input stays empty and the project still
    // loads.
    auto* creator = service<ICircuitFileCreator>();
    ICircuitFile* file = creator ? creator->createCircuitFile() : nullptr;
    if (!file)
        return QString();
    // The desktop solve block editor's writer has no blocks here: this project writes them.
    for (int i = file->partWriterCount() - 1; i >= 0; --i) {
        // Counting down keeps the indexes still to come right when a writer is removed.
        ICircuitFilePartWriter* w = file->partWriter(i);
        if (w && w->containerObject() && qobject_cast<ICircuitSolveBlocks*>(w->containerObject()))
            file->removePartWriter(w);
    }
    if (auto* models = qobject_cast<ICircuitFileModelFolders*>(file->containerObject()))
        models->setModelFolders({QFileInfo(path).absolutePath(), Zef::Application::dataDirectory() + QStringLiteral("/models")});
    file->addPartWriter(owner);
    file->setCircuit(circuit);
    auto* ext = qobject_cast<ICircuitFileExt*>(file->containerObject());
    const QString text = ext ? ext->circuitFileContents() : QString();
    // The writer is the project itself, which outlives the file, so it is taken out before the
    // file is deleted.
    file->removePartWriter(owner);
    delete file->containerObject();
    return text;
}

// All circuit parts of the document are read into one circuit. On failure the solver's object is
// deleted here, as the project does not hold the circuit yet, and the result is null with the
// reason in error.
ICircuit* CircuitFileData::loadCircuit(QDomDocument document)
{
    auto* creator = service<ICircuitSolverCreator>();
    if (!creator) {
        fail(QStringLiteral("no circuit model"));
        return nullptr;
    }
    ICircuitSolver* solver = creator->createCircuitSolver();
    ICircuit* c = solver ? solver->circuit() : nullptr;
    if (!c) {
        fail(QStringLiteral("the circuit model made no circuit"));
        return nullptr;
    }
    bool ok = true;
    for (const QDomElement& part : CircuitRecordReader::circuitParts(document.documentElement())) {
        if (!loadCircuit(document, part, c)) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        delete solver->containerObject();
        return nullptr;
    }
    // Controlled elements find their control nodes once every node is there.
    CircuitRecordReader::resolveControls(c);
    // Output variables name nodes and elements of the whole circuit, so they wait until every part
    // is read.
    loadOutputVariables(document, c);
    return c;
}

// Adds one part to the circuit: elements, then nodes, then global variables. What was read before
// a failure is not undone here; the caller drops the whole solver.
bool CircuitFileData::loadCircuit(QDomDocument document, QDomElement part, ICircuit* c)
{
    auto* factories = service<ICircuitElementFactoryCollection>();
    if (!factories)
        return fail(QStringLiteral("no element factory collection"));
    auto* loader = service<IQObjectLoadSave>();
    if (!loader)
        return fail(QStringLiteral("no object property loader"));
    QObject* co = c->containerObject();
    // Each part sets the title, so with several parts the last one stays.
    if (auto* title = qobject_cast<ICircuitTitle*>(co))
        title->setTitle(part.attribute(QStringLiteral("Title")));

    ServerRecordReader reader(c, factories, loader);
    // A record may be refused after its element was made (the element read as it stands).
    for (const QDomElement& rec : children(part, QStringLiteral("CircuitElement")))
        if (!reader.readElement(CircuitRecord::fromDom(rec)) || !reader.refusal().isEmpty())
            return fail(reader.refusal());
    if (!c->solver())
        return fail(QStringLiteral("the circuit has no solver"));
    static const int pathType = qRegisterMetaType<QPainterPath>("QPainterPath");
    Q_UNUSED(pathType)
    for (const QDomElement& rec : children(part, QStringLiteral("CircuitNode")))
        if (!reader.readNode(CircuitRecord::fromDom(rec)))
            return fail(reader.refusal());

    for (const QDomElement& g : children(part, QStringLiteral("GlobalVar")))
        CircuitRecordReader::readGlobalVariable(c, g);
    return true;
}

// Turns records into output variables by looking up what they name. A record whose node, element
// or terminal is not found, or whose type is not 0 to 2, is passed over without failing the load.
void CircuitFileData::loadOutputVariables(QDomDocument document, ICircuit* c)
{
    QDomElement part;
    for (const QDomElement& p : descendants(document.documentElement(), QStringLiteral("ProjectPart"))) {
        if (p.attribute(QStringLiteral("ID")) == QLatin1String("OutputVariables")) {
            part = p;
            break;
        }
    }
    // The first element with the caption wins when several share it.
    auto elementByCaption = [c](const QString& caption) -> ICircuitElement* {
        for (int i = 0; i < c->elementCount(); ++i)
            if (c->element(i) && c->element(i)->elementCaption() == caption)
                return c->element(i);
        return nullptr;
    };
    for (const QDomElement& v : children(part, QStringLiteral("OutputVar"))) {
        ICircuitOutputVariable* var = nullptr;
        switch (intAttr(v, QStringLiteral("Type"))) {
        case 0:
            for (int i = 0; i < c->nodeCount() && !var; ++i)
                if (c->node(i) && c->node(i)->nodeName() == v.attribute(QStringLiteral("Node")))
                    var = c->addOutputVariable(c->node(i));
            break;
        case 1:
            if (ICircuitElement* e = elementByCaption(v.attribute(QStringLiteral("Element"))))
                if (ICircuitElementNode* t = e->elementNode(v.attribute(QStringLiteral("ElementNode"))))
                    var = c->addOutputVariable(e, t);
            break;
        case 2:
            if (ICircuitElement* e = elementByCaption(v.attribute(QStringLiteral("Element"))))
                var = c->addOutputVariable(e, v.attribute(QStringLiteral("ElementVarName")));
            break;
        default:
            break;
        }
        if (var) {
            var->setOutputVariableName(v.attribute(QStringLiteral("Name")));
            // Any text other than true, a missing attribute included, gives false.
            var->setACType(v.attribute(QStringLiteral("ACType")) == QLatin1String("true"));
        }
    }
}

// ---- solve blocks and solver input

bool CircuitFileData::loadSolveBlocks(QDomDocument document, QDomElement part)
{
    // Builds two texts side by side: the HTML table that solveBlocks() returns and the plain
    // blocks that writePart adds to the solver input. Needs circuit to be set, as statements get
    // its object as parent.
    auto* factory = service<ISolveBlockStatementFactory>();
    auto* loader = service<IQObjectLoadSave>();
    if (!factory || !loader)
        return fail(QStringLiteral("the solve blocks cannot be read: no statement factory or property loader"));
    solveBlockHtml.clear();
    solveBlockText.clear();
    QTextStream html(&solveBlockHtml, QIODevice::WriteOnly);
    QTextStream text(&solveBlockText, QIODevice::WriteOnly);
    html << "<table style=\"border: 1px; border-style: solid\">\n";
    int number = 0;
    for (const QDomElement& block : children(part, QStringLiteral("SolveBlock"))) {
        ++number;
        // A block without the property, or with an unreadable number, is type 0, a DC simulation.
        int type = 0;
        for (const QDomElement& p : children(block, QStringLiteral("Property"))) {
            if (p.attribute(QStringLiteral("Name")) == QLatin1String("SolveBlockType")) {
                type = p.attribute(QStringLiteral("Value")).toInt();
                break;
            }
        }
        html << "<tr><td style=\"background-color: #858585; font-size: large; text-align: "
             << "center; border: 1px; border-style: solid; color: #ffffff\">" << solveBlockTitle(type) << "</td></tr>\n";
        text << "\n# Solve Block " << number << "\n"
             << "begin_solve\n"
             << "solve_type=" << solveTypeLine(type);
        for (const QDomElement& s : children(block, QStringLiteral("Statement"))) {
            ISolveBlockStatement* statement = factory->createStatement(s.attribute(QStringLiteral("ID")));
            // A statement the factory does not make leaves no trace in either text.
            if (!statement)
                continue;
            QObject* so = statement->containerObject();
            // Each statement lives only for this pass: it is hung under the circuit's object,
            // filled from its record, written to both texts and deleted.
            so->setParent(circuit->containerObject());
            loader->loadProperties(so, document, s);
            html << "<tr><td>\n" << statement->toHtml() << "\n" << "</td></tr>\n";
            statement->write(text);
            delete so;
        }
        text << "end_solve\n";
    }
    html << "</table>\n";
    html.flush();
    text.flush();
    return true;
}

// One coloured run for each text fragment, one line break for each block. Text without a
// foreground colour, as setPlainText leaves it here, comes out black.
QString CircuitFileData::convertToHtml(const QTextDocument& document)
{
    QString out = QStringLiteral("<code>");
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid())
                continue;
            const QTextCharFormat format = f.charFormat();
            const QString colour = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color().name()
                                                                                     : QStringLiteral("#000000");
            // Escaping must come before the spaces are replaced; the other way round the ampersand
            // of each entity would be escaped itself.
            QString t = f.text().toHtmlEscaped();
            t.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
            out += QStringLiteral("<font color=\"") + colour + QStringLiteral("\">") + t + QStringLiteral("</font>");
        }
        out += QStringLiteral("<br/>\n");
    }
    out += QStringLiteral("</code>");
    return out;
}

// ---- summaries

QString CircuitFileData::outvarText(ICircuitOutputVariable* v)
{
    if (!v)
        return QString();
    QString letter;
    if (v->circuitNode())
        letter = v->circuitNode()->nodeType();
    else if (v->circuitElementNode())
        letter = v->circuitElementNode()->nodeType();
    const QString kind = outputVariableKeyword(letter, v->isACType());
    switch (v->outputVariableType()) {
    case 0:
        return kind + QStringLiteral("_of_") + (v->circuitNode() ? v->circuitNode()->nodeName() : QString());
    case 1:
        return kind + QStringLiteral("_of_") + externalNodeName(v->circuitElement(), v->circuitElementNode());
    case 2:
        return v->elementOutputVariableName() + QStringLiteral("_of_") +
               (v->circuitElement() ? v->circuitElement()->elementName() : QString());
    default:
        return QString();
    }
}

// index is the number in the diagram map's E keys; outside the circuit it gives an empty string.
// The table lists the object's Qt properties first, then the element's editable ones by group.
QString CircuitFile::elementProperties(int index) const
{
    ICircuit* c = d->circuit;
    if (!c || index < 0 || index >= c->elementCount())
        return QString();
    ICircuitElement* element = c->element(index);
    if (!element)
        return QString();
    const auto cached = d->elementCache.constFind(element);
    if (cached != d->elementCache.constEnd())
        return *cached;
    QObject* o = element->containerObject();
    auto* values = service<IPropertyValueText>();
    QString html = tableStart + basicRow;
    const QMetaObject* meta = o->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (qstrcmp(p.name(), "objectName") == 0)
            continue;
        html += nameCell(QString::fromLatin1(p.name()));
        bool known = false;
        // i is an index into the meta-object, objectName included, so it must not be renumbered
        // for the skipped row. Without the service known stays false and the cell reads Unknown.
        const QString text = values ? values->valueText(o, i, &known) : QString();
        html += known ? valueCell(text) : QStringLiteral("<td width=\"50%\"><i>Unknown</i></td></tr>\n");
    }
    if (auto* props = qobject_cast<IEditableProperties*>(o)) {
        // QMap sorts the groups by title, and each list keeps its properties in index order:
        // groups B, A, B for properties 0, 1, 2 give A with 1, then B with 0 and 2.
        QMap<QString, QList<int>> groups;
        for (int i = 0; i < props->propertyCount(); ++i)
            groups[props->propertyGroup(i)].append(i);
        for (auto g = groups.constBegin(); g != groups.constEnd(); ++g) {
            html += groupRow(g.key());
            for (int i : g.value())
                html += nameCell(props->propertyName(i)) + valueCell(props->propertyValueString(i));
        }
    }
    html += tableEnd;
    d->elementCache.insert(element, html);
    return html;
}

QString CircuitFile::circuitProperties() const
{
    ICircuit* c = d->circuit;
    if (!c)
        return QString();
    // The finished table is never empty, so an empty string can stand for one not built yet.
    if (!d->circuitCache.isEmpty())
        return d->circuitCache;
    auto* title = qobject_cast<ICircuitTitle*>(c->containerObject());
    const QString t = title ? title->title() : QString();
    QString html = tableStart + basicRow;
    html += QStringLiteral("<tr><td width=\"50%\">Title</td><td width=\"50%\">") +
            (t.isEmpty() ? QStringLiteral("&nbsp;") : t.toHtmlEscaped()) + QStringLiteral("</td></tr>\n");
    html += QStringLiteral("<tr><td width=\"50%\">Realtime</td><td width=\"50%\">false</td></tr>\n");
    html += groupRow(QStringLiteral("Global Variables"));
    if (c->globalVariableCount() == 0)
        html += noneRow;
    for (int i = 0; i < c->globalVariableCount(); ++i)
        html += nameCell(c->globalVariableName(i)) + valueCell(c->globalVariableValue(i).toString());
    html += groupRow(QStringLiteral("Output Variables"));
    if (c->outputVariableCount() == 0)
        html += noneRow;
    for (int i = 0; i < c->outputVariableCount(); ++i) {
        ICircuitOutputVariable* v = c->outputVariable(i);
        // outvarText returns raw text, so it is escaped here. A null variable still gets its row,
        // with both cells empty.
        html += nameCell(v ? v->outputVariableName() : QString()) + QStringLiteral("<td width=\"50%\">") +
                CircuitFileData::outvarText(v).toHtmlEscaped() + QStringLiteral("</td></tr>\n");
    }
    html += tableEnd;
    d->circuitCache = html;
    return html;
}
