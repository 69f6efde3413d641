/*
 * Carries a project through new, open, save and close by driving the exposed IProjectPart objects
 * in a fixed order and tracking the file name and modified flag. Opening checks the file, then
 * passes its part elements to loadParts() from a stream; restoring a parsed document takes the
 * same path through another PartSource. Saving streams each part's text, followed by the elements
 * no part claimed, so foreign content survives a round trip. While parts are driven, and until
 * their queued signals have drained, change notifications are ignored. The file commands at the
 * end wrap these operations in prompts about unsaved changes.
 */
#include "CProjectManager.h"

#include <Zef/RegularFile.h>

#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Memory.h>
#include <Zef/ProjectReading.h>
#include <Zef/Prompts.h>
#include <Zef/RecordLimits.h>
#include <Zef/SaveFile.h>
#include <Zef/XmlRead.h>
#include <Zef/XmlScan.h>
#include <Zef/XmlWrite.h>

#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QSet>
#include <QVector>
#include <QXmlStreamReader>

namespace
{
const QString rootTag = QStringLiteral("TarvelGUIProject");
const QString partTag = QStringLiteral("ProjectPart");
const QString idAttribute = QStringLiteral("ID");
// projectParts() moves the part with this ID to the end, so it is driven after the others.
const QString lastPartID = QStringLiteral("SolveBlockSet");
const QString projectSuffix = QStringLiteral("trvproj");
// Larger project files are refused unread.
const qint64 MaxProjectSize = 256 * 1024 * 1024;

// The "ProjectPart" elements of a project document, in order.
class DocumentParts : public CProjectManager::PartSource
{
public:
    explicit DocumentParts(const QDomDocument& doc) : m_doc(doc) {}
    bool next() override
    {
        // A null m_at means the walk has not begun. It is null again after the last element, so a
        // further call would start over; the caller has to stop at the first false.
        m_at = m_at.isNull() ? m_doc.documentElement().firstChildElement(partTag) : m_at.nextSiblingElement(partTag);
        return !m_at.isNull();
    }
    QString id() const override { return m_at.attribute(idAttribute); }
    bool read(IProjectPart* part) override { return part->loadProjectPart(m_doc, m_at); }
    // The element can be handed out as it is, because m_doc keeps the whole tree alive until the
    // held part's turn.
    QDomElement hold() override { return m_at; }
    QDomElement keep(QDomDocument& into) override { return into.importNode(m_at, true).toElement(); }
    QDomElement missing(const QString& id) override
    {
        // Made outside the tree: the caller's document stays as it is.
        QDomDocument owner = m_doc;
        QDomElement e = owner.createElement(partTag);
        e.setAttribute(idAttribute, id);
        return e;
    }

private:
    QDomDocument m_doc;
    QDomElement m_at;
};

// The "ProjectPart" elements of a project text, read as they come from a reader that
// stands on the open root element; the text's form is found as it is read.
class StreamParts : public CProjectManager::PartSource
{
public:
    // The source keeps references to the text and its reader, so both must outlive it. id() reads
    // the attributes of the current start element and has to be called before read(), hold() or
    // keep() moves the reader on.
    explicit StreamParts(Zef::ProjectReading& text) : m_text(text), m_xml(text.reader())
    {
        // hold() appends to this root, so a root must exist before the first element is held.
        m_held.appendChild(m_held.createElement(rootTag));
    }
    bool sound() const override { return m_text.sound(); }
    bool finish() override { return m_text.finish(); }
    bool next() override
    {
        // False means either the end of the root element or a reading error; loadParts() tells the
        // two apart through finish().
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == partTag)
                return true;
            m_xml.skipCurrentElement();
        }
        return false;
    }
    QString id() const override { return m_xml.attributes().value(idAttribute).toString(); }
    bool read(IProjectPart* part) override
    {
        const bool read = part->readProjectPart(m_xml);
        // A reader still on the start tag would make the next readNextStartElement() descend into
        // this part's children instead of going on to its sibling.
        if (m_xml.isStartElement()) // the part read nothing
            m_xml.skipCurrentElement();
        return read;
    }
    QDomElement hold() override
    {
        // Reading the element into m_held also moves the stream past it, so the following parts
        // can be read while this one waits.
        QDomElement e = keep(m_held);
        m_held.documentElement().appendChild(e);
        return e;
    }
    QDomElement keep(QDomDocument& into) override { return Zef::readDomElement(m_xml, into); }
    QDomElement missing(const QString& id) override
    {
        QDomElement e = m_held.createElement(partTag);
        e.setAttribute(idAttribute, id);
        return e;
    }

private:
    Zef::ProjectReading& m_text;
    QXmlStreamReader& m_xml;
    QDomDocument m_held;
};

// Keeps the modified flag untouched while parts are driven.
struct BusyGuard
{
    // A count rather than a flag lets guarded sections nest: the inner guard's end brings 2 back
    // to 1, and signals stay ignored until the outer one ends.
    explicit BusyGuard(int& count) : c(count) { ++c; }
    ~BusyGuard() { --c; }
    int& c;
};
} // namespace

CProjectManager::CProjectManager(QObject* parent)
    : QObject(parent), m_defaultPath(QDir::homePath()),
      m_filter(tr("TarvelGUI Projects (*.trvproj);;All Files (*)"))
{
    setObjectName(QStringLiteral("IProject"));
}

CProjectManager::~CProjectManager() = default;

void CProjectManager::setDefaultProjectPath(const QString& path)
{
    m_defaultPath = path;
}

void CProjectManager::setProjectModified(bool modified)
{
    // Setting the same value again is silent, so a series of edits emits one change until the flag
    // is reset.
    if (m_modified == modified)
        return;
    m_modified = modified;
    if (modified)
        m_holding = true; // an edit made since, even one undone later, is held
    updateWindowTitle();
    emit projectModifiedChanged(modified);
    if (modified)
        emit projectPartModified();
}

void CProjectManager::setFileName(const QString& fileName, bool forceSignal)
{
    // Compared before the assignment. A forced signal tells receivers about a reload even when the
    // same file is opened again.
    const bool changed = m_fileName != fileName;
    m_fileName = fileName;
    updateWindowTitle();
    if (changed || forceSignal)
        emit currentProjectFileNameChanged(m_fileName);
}

void CProjectManager::onPartModified()
{
    // Signals raised while parts are being driven, or queued by them during that time, do not
    // count as user edits.
    if (m_busy == 0 && !m_settling)
        setProjectModified(true);
}

void CProjectManager::settleLater()
{
    // Parts may raise projectPartModified() by queued calls while they are new,
    // loaded or closed; those arrive before this call and are not changes.
    m_settling = true;
    // When two resets follow each other before the event loop runs, the first queued call finds
    // ticket 1 against a current 2 and does nothing. The second one ends the settling, after the
    // signals queued by both.
    const int ticket = ++m_settleTicket;
    QMetaObject::invokeMethod(
        this,
        [this, ticket]() {
            if (ticket == m_settleTicket)
                m_settling = false;
        },
        Qt::QueuedConnection);
}

// Collects the parts anew on each call, so components exposed since the last one are included and
// get their signal connected.
QList<IProjectPart*> CProjectManager::projectParts()
{
    QList<IProjectPart*> parts, last;
    QSet<QObject*> seen;
    Zef::ObjectIterator it;
    for (QObject* o = it.firstObject(); o; o = it.nextObject()) {
        if (o == this || seen.contains(o))
            continue;
        seen.insert(o);
        auto* part = qobject_cast<IProjectPart*>(o);
        // A project object also implements IProjectPart, as this class does, but must not be
        // driven as a part of a project.
        if (!part || qobject_cast<IProject*>(o))
            continue;
        // The signal is found by name because the object is known here just by its interface. The
        // check spares parts without it a failed connect, and UniqueConnection keeps repeated
        // calls from connecting twice.
        if (o->metaObject()->indexOfSignal("projectPartModified()") >= 0)
            connect(o, SIGNAL(projectPartModified()), this, SLOT(onPartModified()), Qt::UniqueConnection);
        (part->projectPartID() == lastPartID ? last : parts) << part;
    }
    return parts + last;
}

// Empties the project through newProjectPart() or closeProjectPart(). A part that refuses is only
// warned about: the rest of the reset goes on and the result is true.
bool CProjectManager::resetProject(bool close)
{
    {
        BusyGuard busy(m_busy);
        const QList<IProjectPart*> parts = projectParts();
        for (IProjectPart* p : parts)
            if (!(close ? p->closeProjectPart() : p->newProjectPart()))
                qWarning("Zef: project part \"%s\" could not %s", qPrintable(p->projectPartID()),
                         close ? "close" : "start a new project");
        // A second pass, so that a part initializes when all the others have already been reset.
        if (!close)
            for (IProjectPart* p : parts)
                p->initializeProjectPart();
        m_unknownParts.clear();
        m_unknownDocument = QDomDocument();
    }
    // From here on the project counts as holding nothing, which lets readProject() check the next
    // file's form while reading it. setProjectModified(false) below leaves this as it is.
    m_holding = false;
    // Runs before control returns to the event loop, so signals the parts queued above arrive
    // while settling is on.
    settleLater();
    setFileName(QString(), false);
    setProjectModified(false);
    emit projectCleared();
    return true;
}

bool CProjectManager::newProject()
{
    return resetProject(false);
}

bool CProjectManager::closeProject()
{
    return resetProject(true);
}

bool CProjectManager::openProject(const QString& fileName)
{
    const bool opened = readProject(fileName);
    // The file's document is gone: its memory goes back rather than staying resident.
    Zef::releaseFreeMemory();
    return opened;
}

bool CProjectManager::readProject(const QString& fileName)
{
    QWidget* parent = Zef::AbstractComponent::componentHostWidget();
    const QString title = tr("Open Project");
    // A pipe or a device is refused before anything waits on it, a larger file unread.
    QFile file;
    QString problem;
    if (!Zef::RegularFile::open(&file, fileName, &problem, MaxProjectSize)) {
        Zef::Prompts::critical(parent, title, tr("Cannot open the project file \"%1\": %2.").arg(fileName, problem));
        return false;
    }
    // The text is bounded and its records counted before any part is touched, then
    // streamed: a part that reads from the stream never holds the file as a document
    // besides what it builds. Its form is found as it is read, unless a project is held
    // that a text found bad halfway would lose: then it is scanned whole first.
    QVector<Zef::RecordLimit> limits;
    // The parts' limits are joined into one list, and an excess reports its index in that list;
    // the message below looks the limit up there.
    for (IProjectPart* part : projectParts())
        limits += part->projectRecordLimits();
    // All three conditions matter: an untitled project without the modified flag can still hold
    // edits that were undone or a restored document.
    const bool holdsNothing = m_fileName.isEmpty() && !m_modified && !m_holding;
    Zef::ProjectReading text;
    const bool started = text.start(&file, MaxProjectSize, limits,
                                    holdsNothing ? Zef::ProjectReading::WhileReading : Zef::ProjectReading::BeforeReading);
    file.close();
    const auto notAProjectFile = [&]() {
        Zef::Prompts::critical(parent, title,
                               tr("\"%1\" is not a TarvelGUI project file: %2 at line %3, column %4.")
                                   .arg(fileName, text.refusal().error)
                                   .arg(text.refusal().line)
                                   .arg(text.refusal().column));
    };
    // A start that failed because of too many records also returns false, so it is left to the
    // more precise message below.
    if (!started && !text.excess()) {
        notAProjectFile();
        return false;
    }
    if (const Zef::RecordExcess excess = text.excess()) {
        Zef::Prompts::critical(parent, title,
                               tr("The project file \"%1\" could not be opened: it holds %2. The file was left "
                                  "unchanged.")
                                   .arg(fileName, Zef::recordExcessText(limits.at(excess.index), excess.count)));
        return false;
    }
    QXmlStreamReader& xml = text.reader();
    QStringList failedParts;
    StreamParts source(text);
    // A wrong doctype or root element skips loadParts() altogether, leaving the current project as
    // it was. The results that loadParts() itself reports as failures come after the parts were
    // emptied.
    switch (text.doctype() != rootTag || xml.name() != rootTag ? NotAProject : loadParts(source, fileName, &failedParts)) {
    case NotAProject:
        Zef::Prompts::critical(parent, title, tr("\"%1\" is not a TarvelGUI project file.").arg(fileName));
        return false;
    case NotWellFormed:
        notAProjectFile();
        return false;
    case PartFailed:
        Zef::Prompts::critical(parent, title,
                               tr("The project file \"%1\" could not be opened: its part \"%2\" could not be "
                                  "loaded. The file was left unchanged.")
                                   .arg(fileName, failedParts.join(QStringLiteral("\", \""))));
        return false;
    case Loaded:
        break;
    }
    // The name is set after a successful load only. It is made absolute so that a later change of
    // the working directory does not redirect a save.
    setFileName(QFileInfo(fileName).absoluteFilePath(), true);
    const QString dir = QFileInfo(fileName).absolutePath();
    if (!dir.isEmpty())
        m_defaultPath = dir;
    return true;
}

bool CProjectManager::restoreProject(const QDomDocument& document, const QString& fileName, bool modified)
{
    QWidget* parent = Zef::AbstractComponent::componentHostWidget();
    const QString title = tr("Open Project");
    // The substitute name is for messages; the file name stored below stays empty for an untitled
    // project, so saving it asks for a name.
    const QString name = fileName.isEmpty() ? tr("Untitled") : fileName;
    QStringList failedParts;
    switch (loadDocument(document, name, &failedParts)) {
    // A parsed document has no unread text left, and its source keeps the default finish(), so the
    // second case is listed for completeness of the switch.
    case NotAProject:
    case NotWellFormed:
        Zef::Prompts::critical(parent, title, tr("\"%1\" is not a TarvelGUI project.").arg(name));
        return false;
    case PartFailed:
        Zef::Prompts::critical(parent, title,
                               tr("The project \"%1\" could not be opened: its part \"%2\" could not be loaded.")
                                   .arg(name, failedParts.join(QStringLiteral("\", \""))));
        return false;
    case Loaded:
        break;
    }
    setFileName(fileName, true);
    // Loading cleared the flag, so the caller's value has to be applied afterwards. This direct
    // call is not held back by the settling that loadParts() started.
    setProjectModified(modified);
    return true;
}

CProjectManager::LoadResult CProjectManager::loadDocument(const QDomDocument& doc, const QString& source,
                                                          QStringList* failedParts)
{
    const QDomElement root = doc.documentElement();
    // A document without a doctype is accepted here, while one that names a different root is
    // refused.
    if (root.tagName() != rootTag || (!doc.doctype().isNull() && doc.doctype().name() != rootTag))
        return NotAProject;
    DocumentParts parts(doc);
    return loadParts(parts, source, failedParts);
}

// Empties all parts, then loads them in projectParts() order whatever the order in the source.
// Reading goes on after a part fails, so that failedParts names all the failures met, but any
// failure ends in an empty project.
CProjectManager::LoadResult CProjectManager::loadParts(PartSource& source, const QString& sourceName,
                                                       QStringList* failedParts)
{
    bool whole = true;
    {
        BusyGuard busy(m_busy);
        const QList<IProjectPart*> parts = projectParts();
        for (IProjectPart* p : parts)
            p->newProjectPart();
        m_unknownParts.clear();
        m_unknownDocument = QDomDocument();
        emit projectCleared();

        // Each part gets the first element of its ID; the rest is kept as it is. Parts
        // load in their order: the element of the part whose turn it is is read at once,
        // one that comes early is held until its part's turn.
        QVector<bool> claimed(parts.size(), false);
        QVector<QDomElement> held(parts.size());
        // Index of the part whose turn it is. The parts before it are done, and a claimed part
        // after it waits in held.
        int next = 0;
        const auto load = [&](int i, const QDomElement& element) {
            if (!parts.at(i)->loadProjectPart(element.ownerDocument(), element))
                *failedParts << parts.at(i)->projectPartID();
        };
        while (source.next()) {
            const QString id = source.id();
            int owner = -1;
            // Claimed parts are passed over, so a second element with the same ID goes to another
            // part of that ID if there is one, and otherwise to the unknown elements.
            for (int i = 0; i < parts.size() && owner < 0; ++i)
                if (!claimed.at(i) && parts.at(i)->projectPartID() == id)
                    owner = i;
            if (owner < 0) {
                qWarning("Zef: project part \"%s\" of \"%s\" belongs to no component; it is kept as it is",
                         qPrintable(id), qPrintable(sourceName));
                m_unknownParts << source.keep(m_unknownDocument);
                continue;
            }
            claimed[owner] = true;
            // With parts A, B, C and a file ordered B, A, C, B is held while next is 0. A is then
            // read directly, the loop below loads B and moves next to 2, and C is read directly in
            // its turn.
            if (owner != next) {
                held[owner] = source.hold();
                continue;
            }
            if (!source.read(parts.at(owner)))
                *failedParts << id;
            // Stops before held parts are loaded from a text already known to be broken.
            if (!source.sound())
                break;
            for (++next; next < parts.size() && !held.at(next).isNull(); ++next) {
                load(next, held.at(next));
                held[next] = QDomElement();
            }
        }
        // The text's end read before the parts it lacks load: a text that is not
        // well-formed loads no more.
        whole = source.finish();
        // Catches up from the first part that had no element. If the file has B and C but no A,
        // next is still 0: A gets an empty element, then the held B and C load.
        for (; whole && next < parts.size(); ++next)
            load(next, claimed.at(next) ? held.at(next) : source.missing(parts.at(next)->projectPartID()));
        held.clear();
        for (IProjectPart* p : parts)
            p->initializeProjectPart();
    }
    // Tested before failedParts, since a part may have failed merely because the text broke off
    // inside it.
    if (!whole) {
        resetProject(false); // what was read of it goes
        return NotWellFormed;
    }
    if (!failedParts->isEmpty()) {
        // A half-loaded project saved later would overwrite the parts that failed:
        // start afresh.
        resetProject(false);
        return PartFailed;
    }
    settleLater();
    setProjectModified(false);
    m_holding = true;
    return Loaded;
}

QDomDocument CProjectManager::projectDocument()
{
    QDomDocument doc;
    // When writing failed the text is empty, and the returned document has no root element.
    doc.setContent(projectText());
    return doc;
}

QByteArray CProjectManager::projectText()
{
    // Streamed part by part: only the text is held, never a document of the project.
    QByteArray text;
    Zef::XmlWriter xml(&text);
    xml.writeStartDocument();
    Zef::continueDocument(xml, rootTag);
    // Signals that parts raise while writing themselves must not mark the project as modified.
    BusyGuard busy(m_busy);
    const QList<IProjectPart*> parts = projectParts();
    for (IProjectPart* p : parts) {
        xml.writeStartElement(partTag);
        xml.writeAttribute(idAttribute, p->projectPartID());
        // A part that fails still leaves its element, with the ID and whatever it wrote; saving is
        // not aborted.
        if (!p->writeProjectPart(xml))
            qWarning("Zef: project part \"%s\" wrote nothing", qPrintable(p->projectPartID()));
        xml.writeEndElement();
    }
    for (const QDomElement& e : qAsConst(m_unknownParts))
        Zef::writeDomNode(xml, e);
    xml.writeEndDocument();
    // An empty result stands for failure, and writeProject() turns it into a message instead of
    // replacing the file.
    return xml.hasError() ? QByteArray() : text;
}

bool CProjectManager::writeProject(const QString& fileName)
{
    QWidget* parent = Zef::AbstractComponent::componentHostWidget();
    const QString title = tr("Save Project");
    if (fileName.isEmpty())
        return false;
    QString reason;
    {
        // The inner block ends the text's lifetime before releaseFreeMemory() is called, so its
        // memory can be given back.
        const QByteArray text = projectText();
        reason = text.isEmpty() ? tr("the project text could not be written") : Zef::saveFile(fileName, text);
    }
    Zef::releaseFreeMemory(); // the text's memory
    if (!reason.isEmpty()) {
        Zef::Prompts::critical(parent, title,
                               tr("Cannot save the project file \"%1\": %2.").arg(fileName, reason));
        return false;
    }
    return true;
}

bool CProjectManager::saveProjectToFile(const QString& fileName)
{
    // Writes a copy: the project keeps its own file name and its modified flag, unlike in
    // saveProjectAs().
    return writeProject(fileName);
}

bool CProjectManager::saveProjectAs(const QString& fileName)
{
    if (!writeProject(fileName))
        return false;
    setProjectModified(false);
    setFileName(QFileInfo(fileName).absoluteFilePath(), false);
    m_defaultPath = QFileInfo(fileName).absolutePath();
    return true;
}

// Shipped data (the demo projects) belongs to the installation: a staged build or an
// update puts it back, so a project of it is saved elsewhere.
static bool isShippedFolder(const QString& folder)
{
    // Canonical paths resolve symbolic links and are empty for paths that do not exist, hence the
    // tests for emptiness. The added slash keeps a sibling such as "data2" from passing as a
    // folder inside "data".
    const QString data = QFileInfo(Zef::Application::dataDirectory()).canonicalFilePath();
    const QString path = QFileInfo(folder).canonicalFilePath();
    return !data.isEmpty() && !path.isEmpty() && (path == data || path.startsWith(data + QLatin1Char('/')));
}

static bool isShippedFile(const QString& fileName)
{
    return !fileName.isEmpty() && isShippedFolder(QFileInfo(fileName).absolutePath());
}

bool CProjectManager::saveProject()
{
    if (m_fileName.isEmpty() || isShippedFile(m_fileName)) {
        const QString name = askSaveFileName();
        // An empty name means the dialog was cancelled; the false result also stops a caller that
        // came through maybeSave().
        return !name.isEmpty() && saveProjectAs(name);
    }
    if (!writeProject(m_fileName))
        return false;
    setProjectModified(false);
    return true;
}

QString CProjectManager::askSaveFileName()
{
    // A shipped project is proposed under its name in the user's folder (home when the
    // last folder is the installation's).
    const QString folder = isShippedFolder(m_defaultPath) ? QDir::homePath() : m_defaultPath;
    // An ordinary project is proposed under its present path, an untitled one just opens the
    // folder. A shipped "demo.trvproj" becomes "demo.trvproj" in the chosen folder.
    QString proposal = m_fileName;
    if (m_fileName.isEmpty())
        proposal = folder;
    else if (isShippedFile(m_fileName))
        proposal = QDir(folder).filePath(QFileInfo(m_fileName).fileName());
    QString name = Zef::Prompts::getSaveFileName(Zef::AbstractComponent::componentHostWidget(),
                                                 tr("Save Project As"), proposal, m_filter);
    // "plant" becomes "plant.trvproj", while a name with any suffix, such as "plant.xml", is kept.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) {
        name += QLatin1Char('.') + projectSuffix;
        // The dialog asked about the name without the suffix, not about this file.
        if (QFileInfo::exists(name)
            && Zef::Prompts::question(Zef::AbstractComponent::componentHostWidget(), tr("Save Project As"),
                                      tr("\"%1\" already exists. Do you want to replace it?").arg(name))
                   != QMessageBox::Yes)
            return QString();
    }
    return name;
}

// Yes passes on the result of saving, so a failed save or a cancelled file dialog stops the caller
// as Cancel does. No lets it go on and discards the changes.
bool CProjectManager::maybeSave()
{
    if (!m_modified)
        return true;
    const QMessageBox::StandardButton answer = Zef::Prompts::question(
        Zef::AbstractComponent::componentHostWidget(), tr("Unsaved Changes"),
        tr("The project has unsaved changes. Do you want to save them?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        return saveProject();
    return answer == QMessageBox::No;
}

bool CProjectManager::fileNew()
{
    return maybeSave() && newProject();
}

bool CProjectManager::fileOpen()
{
    // Asked before the file dialog, so the changes are settled even if no file is chosen
    // afterwards.
    if (!maybeSave())
        return false;
    const QString name = Zef::Prompts::getOpenFileName(Zef::AbstractComponent::componentHostWidget(),
                                                       tr("Open Project"), m_defaultPath, m_filter);
    return !name.isEmpty() && openProject(name);
}

bool CProjectManager::fileSave()
{
    return saveProject();
}

bool CProjectManager::fileSaveAs()
{
    const QString name = askSaveFileName();
    return !name.isEmpty() && saveProjectAs(name);
}

bool CProjectManager::fileClose()
{
    return maybeSave() && closeProject();
}

void CProjectManager::updateWindowTitle()
{
    QMainWindow* window = Zef::AbstractComponent::mainWindow();
    if (!window)
        return;
    const QString name = m_fileName.isEmpty() ? tr("Untitled") : QFileInfo(m_fileName).fileName();
    const QString app = QGuiApplication::applicationDisplayName();
    // Qt shows an asterisk at "[*]" while the window's modified state is set and nothing there
    // otherwise. The two-argument arg() fills both places in one pass, so a "%2" in a file name is
    // not replaced.
    window->setWindowTitle(app.isEmpty() ? name + QStringLiteral("[*]")
                                         : QStringLiteral("%1[*] - %2").arg(name, app));
    window->setWindowModified(m_modified);
}

void CProjectManager::watchMainWindow()
{
    QMainWindow* window = Zef::AbstractComponent::mainWindow();
    // Repeated calls for the same window do nothing; a new main window is picked up by calling
    // this again.
    if (!window || window == m_watchedWindow)
        return;
    m_watchedWindow = window;
    window->installEventFilter(this);
    updateWindowTitle();
}

bool CProjectManager::eventFilter(QObject* watched, QEvent* event)
{
    // The order of the tests matters: maybeSave() may open a dialog, so it runs for a close of the
    // watched window alone. Ignoring the event and returning true keeps the window open.
    if (watched == m_watchedWindow && event->type() == QEvent::Close && !maybeSave()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
