// The subcircuit edit dialog's reading of a file: the embedded project (unpacked and
// parsed, then handed to a project object that keeps nothing), the symbol picture,
// its size and placement, the ports and the exposed entries, into a wizard bound to
// two connected resistors. Whatever the bytes, the user's project is put back
// exactly when it was set aside.
#include "CSubCircuitEditDialog.h"
#include "CSubCircuitEditor.h"
#include "CSubCircuitItem.h"
#include "EditorFixture.h"
#include "FuzzSupport.h"

#include <IProject.h>
#include <Zef/Prompts.h>

namespace
{
// Counts the documents it is asked to make current; the circuit stays as it is.
class FakeProject : public QObject, public IProject, public IProjectExt
{
    Q_OBJECT
    Q_INTERFACES(IProjectPart IProject IProjectExt)
public:
    QObject* containerObject() override { return this; }
    QString projectPartID() override { return QString(); }
    bool newProjectPart() override { return true; }
    bool loadProjectPart(QDomDocument, QDomElement) override { return true; }
    bool initializeProjectPart() override { return true; }
    bool saveProjectPart(QDomDocument, QDomElement) override { return true; }
    bool closeProjectPart() override { return true; }
    bool isModified() override { return true; }
    bool newProject() override { return true; }
    bool openProject(const QString&) override { return true; }
    bool saveProject() override { return true; }
    bool saveProjectAs(const QString&) override { return true; }
    bool saveProjectToFile(const QString&) override { return true; }
    bool restoreProject(const QDomDocument& doc, const QString& fileName, bool modified) override
    {
        ++restores;
        // The user's own document comes back with its name and flag.
        if (restores % 2 == 0 && (doc.documentElement().tagName() != QLatin1String("User")
                                  || fileName != QLatin1String("/user.trvproj") || !modified))
            std::abort();
        return true;
    }
    bool closeProject() override { return true; }
    bool maybeSave() override { return true; }
    QDomDocument projectDocument() override
    {
        QDomDocument doc;
        doc.appendChild(doc.createElement(QStringLiteral("User")));
        return doc;
    }
    QString currentProjectFileName() override { return QStringLiteral("/user.trvproj"); }
    QString defaultProjectPath() override { return QString(); }
    void setDefaultProjectPath(const QString&) override {}
    bool isProjectModified() override { return true; }
    void setProjectModified(bool) override {}
    int restores = 0;
signals:
    void projectPartModified() override;
};

struct Setup
{
    EditorFixture::Bench bench;
    FakeProject project;
    CSubCircuitEditDialog::Services services;
    Setup()
    {
        Zef::Prompts::setResponder(new Zef::PromptResponder);
        ICircuitElement* r1 = bench.place(QStringLiteral("resistor.ece"), QPointF(0, 0));
        ICircuitElement* r2 = bench.place(QStringLiteral("resistor.ece"), QPointF(300, 0));
        bench.solver->makeConnection(r1->elementNode(QStringLiteral("n")), r2->elementNode(QStringLiteral("p")));
        services.xml = &bench.xml;
        services.project = &project;
        services.editor = bench.canvas.get();
        services.solver = bench.solver.get();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::app();
    static Setup* s = new Setup;
    const QString path = FuzzSupport::file(QStringLiteral("edited.subckt"), data, size);
    s->project.restores = 0;
    {
        CSubCircuitEditDialog dialog;
        dialog.loadFile(path, s->services);
        // Bound exactly when the internal project was made current.
        if ((dialog.circuit() != nullptr) != dialog.holdsUserProject() || s->project.restores != int(dialog.holdsUserProject()))
            std::abort();
        CSubCircuitEditor* designer = dialog.subCircuitEditor();
        const QPair<int, int> gridSize = designer->subCircuitItemSize();
        if (gridSize.first < 1 || gridSize.second < 1 || gridSize.first > 100 || gridSize.second > 100)
            std::abort();
        designer->subCircuitItem()->pixmap().toImage();
        QMetaObject::invokeMethod(&dialog, "reject");
    }
    if (s->project.restores % 2 != 0)
        std::abort();
    EditorFixture::Bench::settle();
    return 0;
}

#include "subcircuit_edit.moc"
