#pragma once
// The neighbours of the circuit file component in a run: a host component exposing a
// graph system and a project manager, a component with a part writer that comes and
// goes, and the scripted fake engine installed where the runner looks for it.
#include "WriterFakes.h"

#include <IGraphSystem.h>
#include <IProject.h>
#include <Zef/AbstractComponent.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTextStream>

namespace RunFixtures
{
// Logs just the two calls that change what is shown, in the order they come, so a test can check
// that closing went before loading: "close", then "load " and the file name.
class FakeGraph : public QObject, virtual public IGraphSystem
{
    Q_OBJECT
    Q_INTERFACES(IGraphSystem)
public:
    QObject* containerObject() override { return this; }
    void closeAllOpenGraphWindows() override { calls << QStringLiteral("close"); }
    void loadCircuitFile(const QString& fileName) override { calls << QStringLiteral("load ") + fileName; }
    QStringList graphNames() const override { return {}; }
    QPixmap graphPixmap(const QString&) const override { return QPixmap(); }
    void registerEvaluator(IGraphCurveEvaluator*) override {}
    void unregisterEvaluator(IGraphCurveEvaluator*) override {}
    QStringList calls;
};

// New, open, save, restore and close calls report success and change nothing. In particular a save
// leaves modified set, and opening a file does not fill fileName; the test sets these fields
// itself.
class FakeProject : public QObject, public IProject, public IProjectExt
{
    Q_OBJECT
    Q_INTERFACES(IProjectPart IProject IProjectExt)
public:
    QObject* containerObject() override { return this; }
    QString projectPartID() override { return QStringLiteral("project"); }
    bool newProjectPart() override { return true; }
    bool loadProjectPart(QDomDocument, QDomElement) override { return true; }
    bool initializeProjectPart() override { return true; }
    bool saveProjectPart(QDomDocument, QDomElement) override { return true; }
    bool closeProjectPart() override { return true; }
    // Does not touch the modified flag; only setProjectModified() or a direct write does.
    void projectPartModified() override {}
    bool isModified() override { return modified; }
    bool newProject() override { return true; }
    bool openProject(const QString&) override { return true; }
    bool saveProject() override { return true; }
    bool saveProjectAs(const QString&) override { return true; }
    bool saveProjectToFile(const QString&) override { return true; }
    bool restoreProject(const QDomDocument&, const QString&, bool) override { return true; }
    bool closeProject() override { return true; }
    bool maybeSave() override { return true; }
    QDomDocument projectDocument() override { return QDomDocument(); }
    QString currentProjectFileName() override { return fileName; }
    QString defaultProjectPath() override { return QString(); }
    void setDefaultProjectPath(const QString&) override {}
    bool isProjectModified() override { return modified; }
    // Both isModified() and isProjectModified() read this one flag, so they cannot disagree.
    void setProjectModified(bool m) override { modified = m; }
    QString fileName;
    bool modified = false;
signals:
    void projectCleared();
};

// Exposes the graph system and the project objects.
class HostComponent : public Zef::AbstractComponent
{
    Q_OBJECT
public:
    static Zef::AbstractComponent* CreateInstance() { return new HostComponent; }
    HostComponent()
    {
        addExposedObjectName(QStringLiteral("IGraphSystem"));
        addExposedObjectName(QStringLiteral("IProjectExt"));
        addExposedObjectName(QStringLiteral("IProject"));
    }
    QObject* fetchObject(const QString& name) const override
    {
        // Accepts a bare or a qualified name: "IProject" and "host.IProject" both give "IProject".
        const QString last = name.section(QLatin1Char('.'), -1);
        // The function is const, and so is the member seen from here. The cast hands out the
        // member itself, not a copy, so the calls it logs show up in graph.
        if (last == QLatin1String("IGraphSystem"))
            return const_cast<FakeGraph*>(&graph);
        // Both names lead to the same object, so a change made through one interface is seen
        // through the other.
        if (last == QLatin1String("IProjectExt") || last == QLatin1String("IProject"))
            return const_cast<FakeProject*>(&project);
        return Zef::AbstractComponent::fetchObject(name);
    }
    FakeGraph graph;
    FakeProject project;
};

// A section writer writing a fixed text ("%1" counts its turns) and reporting the
// errors it is given.
class TestPartWriter : public QObject, virtual public ICircuitFilePartWriter
{
    Q_OBJECT
    Q_INTERFACES(ICircuitFilePartWriter)
public:
    TestPartWriter(int priority = 3, const QString& name = QStringLiteral("Late"),
                   const QString& text = QStringLiteral("late line\n"))
        : m_priority(priority), m_name(name), m_text(text) {}
    QObject* containerObject() override { return this; }
    // Must be called before writePart() when errors is not empty, as file is null until then.
    void setCircuitFile(ICircuitFile* f) override { file = f; }
    int priority() override { return m_priority; }
    QString partName() override { return m_name; }
    void writePart(QTextStream& out) override
    {
        // Errors are reported before any text is written. The list is not emptied, so a later turn
        // reports them again.
        for (const QString& error : qAsConst(errors))
            file->notifyError(error);
        ++turns;
        // The marker is looked for first because arg() warns about a text without one. With "run
        // %1" the first turn writes "run 1" and the second "run 2"; other texts come out
        // unchanged.
        out << (m_text.contains(QLatin1String("%1")) ? m_text.arg(turns) : m_text);
    }
    void setText(const QString& text) { m_text = text; }
    ICircuitFile* file = nullptr;
    QStringList errors;
    int turns = 0;

private:
    int m_priority;
    QString m_name, m_text;
};

// Brings its part writer into the run when it is created and takes it away when it is destroyed. A
// test reaches the same writer through the public member to set its text and errors.
class LateComponent : public Zef::AbstractComponent
{
    Q_OBJECT
public:
    static Zef::AbstractComponent* CreateInstance() { return new LateComponent; }
    LateComponent() { addExposedObjectName(QStringLiteral("ICircuitFilePartWriter")); }
    QObject* fetchObject(const QString& name) const override
    {
        if (name.section(QLatin1Char('.'), -1) == QLatin1String("ICircuitFilePartWriter"))
            return const_cast<TestPartWriter*>(&writer);
        return Zef::AbstractComponent::fetchObject(name);
    }
    TestPartWriter writer;
};

// Copies the fake engine to path as an executable.
inline bool installEngine(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy() does not overwrite, so an engine from an earlier run has to go first. The
    // result is ignored because having nothing to remove is normal.
    QFile::remove(path);
    // Permissions are set only after a successful copy, and false means that either step failed.
    // Execution is granted to the owner whatever the source file allows.
    return QFile::copy(QStringLiteral(TARVEL_TEST_DATA_DIR "/fake_engine.sh"), path)
        && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
} // namespace RunFixtures
