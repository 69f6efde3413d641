/*
 * Keeps at most one open project for each client and answers that client's calls from it. A call
 * finds its caller through clientKey(), which selects the entry in m_clients and in m_errors, so
 * loadFile() has to come before the queries; without a valid project they return empty values.
 * loadFile() takes a reference on a project that clients may share, and closeFile() or a later
 * loadFile() of another project gives it back. Solver output and plots are passed on to the
 * project's CircuitGraphs object, which is shared in the same way.
 */
#include "CircuitFileWSComponent.h"

#include "CircuitFile.h"
#include "CircuitGraphs.h"

#include <Zef/ComponentFactory.h>

#include <QApplication>
#include <QImage>

namespace
{
// Turns null by itself when the component is deleted, so CreateInstance() then makes a new one and
// does not return a dangling pointer.
QPointer<CircuitFileWSComponent> s_created;
} // namespace

Zef::AbstractComponent* CircuitFileWSComponent::CreateInstance()
{
    if (!s_created)
        s_created = new CircuitFileWSComponent;
    return s_created;
}

CircuitFileWSComponent* CircuitFileWSComponent::instance()
{
    // Asked from the factory by class name once and kept while the component lives. If the factory
    // gives nothing of this type, the pointer stays null and the next call asks again.
    static QPointer<CircuitFileWSComponent> s_instance;
    if (!s_instance)
        s_instance = qobject_cast<CircuitFileWSComponent*>(
            Zef::ComponentFactory::instance()->createComponent(QStringLiteral("CircuitFileWSComponent")));
    return s_instance;
}

// fetchObject() answers to this same name, so the two have to be changed together.
CircuitFileWSComponent::CircuitFileWSComponent() { addExposedObjectName(QStringLiteral("Core")); }

CircuitFileWSComponent::~CircuitFileWSComponent() = default;

// Read anew at each call, because it names the client being served at the moment; nothing in this
// class sets it. Without the property the key is an empty string, and such callers share one
// entry.
QString CircuitFileWSComponent::clientKey() const { return property("CurrentClientGUID").toString(); }

CircuitFile* CircuitFileWSComponent::currentCircuitFile() const
{
    const QString key = clientKey();
    const auto it = m_clients.find(key);
    if (it == m_clients.end())
        return nullptr;
    CircuitFile* file = it->data();
    if (CircuitFile::IsValid(file))
        return file;
    // The project is deleted or no longer accepted by IsValid(): its entry is dropped during a
    // query, which is why m_clients is mutable.
    m_clients.erase(it);
    return nullptr;
}

bool CircuitFileWSComponent::loadFile(const QString& circuitFile)
{
    const QString key = clientKey();
    if (CircuitFile* file = currentCircuitFile()) {
        // The name it was opened by, compared as given: its file may be gone by now.
        if (file->answersTo(circuitFile) || file->circuitFileName() == CircuitFile::canonicalName(circuitFile)) {
            m_errors.remove(key);
            return true;
        }
        // Given back before the new project is loaded, so after a failed load the client has no
        // project open rather than the old one.
        file->deref();
        m_clients.remove(key);
    }
    QString error;
    CircuitFile* file = CircuitFile::GetCircuitFile(circuitFile, &error);
    if (!file) {
        m_errors.insert(key, error);
        return false;
    }
    m_errors.remove(key);
    m_clients.insert(key, file);
    // GetCircuitFile() takes no reference. This one is matched by the deref() in closeFile() or in
    // a later loadFile().
    file->ref();
    return true;
}

QString CircuitFileWSComponent::loadError() const { return m_errors.value(clientKey()); }

namespace
{
// The valid project of the caller, or null.
CircuitFile* validFile(CircuitFile* file) { return file && file->isValid() ? file : nullptr; }
} // namespace

// Width and height each fetch the picture; without a valid project the null pixmap makes both 0.
int CircuitFileWSComponent::circuitDiagramWidth() const { return circuitDiagram().width(); }
int CircuitFileWSComponent::circuitDiagramHeight() const { return circuitDiagram().height(); }

QPixmap CircuitFileWSComponent::circuitDiagram() const
{
    CircuitFile* file = validFile(currentCircuitFile());
    return file ? file->circuitDiagram() : QPixmap();
}

QVariantMap CircuitFileWSComponent::circuitDiagramMap() const
{
    CircuitFile* file = validFile(currentCircuitFile());
    return file ? file->circuitDiagramMap() : QVariantMap();
}

QString CircuitFileWSComponent::solveBlocks() const
{
    CircuitFile* file = validFile(currentCircuitFile());
    return file ? file->solveBlocks() : QString();
}

QString CircuitFileWSComponent::nativeCircuitFile() const
{
    CircuitFile* file = validFile(currentCircuitFile());
    return file ? file->nativeCircuitFile() : QString();
}

QString CircuitFileWSComponent::elementProperties(int index) const
{
    CircuitFile* file = validFile(currentCircuitFile());
    return file ? file->elementProperties(index) : QString();
}

QString CircuitFileWSComponent::circuitProperties() const
{
    CircuitFile* file = validFile(currentCircuitFile());
    return file ? file->circuitProperties() : QString();
}

// Touches only the caller's entries: other clients of the project hold it by references of their
// own.
void CircuitFileWSComponent::closeFile()
{
    if (CircuitFile* file = currentCircuitFile()) {
        file->deref();
        m_clients.remove(clientKey());
    }
    // Done without an open project too, so a client whose load failed leaves no entry behind.
    m_errors.remove(clientKey());
}

// Not tied to the calling client: it ends the run now waiting, whichever project that belongs to,
// and returns false when there is none.
bool CircuitFileWSComponent::stopRuns() { return CircuitGraphs::stopRunning(); }

// ---- the solver run and plots, one run object per opened project

double CircuitFileWSComponent::runTimeLimit() const
{
    if (m_runTimeLimit > 0)
        return m_runTimeLimit;
    // The server program's --run-limit, else ten minutes.
    const double limit = qApp ? qApp->property("RunTimeLimit").toDouble() : 0.0;
    return limit > 0 ? limit : 600.0;
}

void CircuitFileWSComponent::setRunTimeLimit(double seconds) { m_runTimeLimit = seconds; }

CircuitGraphs* CircuitFileWSComponent::currentGraphs() const
{
    CircuitGraphs* graphs = CircuitGraphs::of(validFile(currentCircuitFile()));
    // Set at each access, because the run object belongs to the project. The value is read when a
    // run starts, so a run already waiting keeps its old limit.
    if (graphs)
        graphs->setRunTimeLimit(runTimeLimit());
    return graphs;
}

QVariantMap CircuitFileWSComponent::outputVariables() const
{
    CircuitGraphs* graphs = currentGraphs();
    return graphs ? graphs->outputVariables() : QVariantMap();
}

// Can block for as long as the run time limit, since it returns when the run is over. A run that
// is over is not repeated.
QString CircuitFileWSComponent::solverOutput()
{
    CircuitGraphs* graphs = currentGraphs();
    return graphs ? graphs->solverOutput() : QString();
}

QPixmap CircuitFileWSComponent::plotGraph(const QString& fileName, const QString& yAxisColumnName,
                                          const QString& xAxisColumnName, const QColor& backgroundColor)
{
    CircuitGraphs* graphs = currentGraphs();
    return graphs ? graphs->plotGraph(fileName, yAxisColumnName, xAxisColumnName, backgroundColor) : QPixmap();
}

QObject* CircuitFileWSComponent::fetchObject(const QString& completeName) const
{
    // Only the part after the last dot counts: "A.Core" and "Core" both give this object.
    if (completeName.split(QLatin1Char('.')).last() == QLatin1String("Core"))
        return const_cast<CircuitFileWSComponent*>(this);
    return nullptr;
}

QWidget* CircuitFileWSComponent::fetchWidget(const QString&) const { return nullptr; }
void CircuitFileWSComponent::initializeComponent()
{
    setComponentName(QStringLiteral("CircuitFileWS"));
    // Made at start; a folder taken instead of the installation's is logged once.
    CircuitFile::projectsFolder();
    // The path is not needed here; the call has the run folder chosen at start, before the first
    // run.
    ServerSideSimulationRoot();
}
void CircuitFileWSComponent::finalizeComponent() {}
// Deleting a project deletes its CircuitGraphs child too, whose destructor ends a solver process
// still running.
void CircuitFileWSComponent::aboutToFinalize() { CircuitFile::DeleteAllCircuitFiles(); }

QString CircuitFileWSComponent::productName() const { return QStringLiteral("Circuit File Web Service"); }
QString CircuitFileWSComponent::organization() const { return QStringLiteral("Halvorix"); }
QImage CircuitFileWSComponent::programLogo() const { return QImage(); }
QString CircuitFileWSComponent::version() const { return QStringLiteral("1.0"); }
QString CircuitFileWSComponent::shortDescription() const
{
    return QStringLiteral("Opens saved projects on the server for remote clients");
}
QString CircuitFileWSComponent::homepage() const { return QStringLiteral("https://www.halvorix.com"); }
QString CircuitFileWSComponent::bugAddress() const { return homepage(); }
QList<Zef::AboutPerson> CircuitFileWSComponent::authors() const
{
    return {Zef::AboutPerson(QStringLiteral("TarvelGUI developers"), QStringLiteral("Server projects"))};
}
QList<Zef::AboutPerson> CircuitFileWSComponent::credits() const { return {}; }
QString CircuitFileWSComponent::license() const { return QStringLiteral("Distributed with TarvelGUI under its licence."); }
QString CircuitFileWSComponent::copyrightStatement() const { return QString(); }
