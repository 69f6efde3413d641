#pragma once
// The subcircuit component: keeps the subcircuit library folder, registers one
// description per *.subckt file there with the dictionary, and is the element
// factory and symbol loader of the type "subckt".
#include <IAboutData.h>
#include <ICircuitElementStandIn.h>
#include <ICircuitSolver.h>
#include <Zef/AbstractComponent.h>

#include <QColor>
#include <QDomDocument>
#include <QDomElement>

class CSubCircuitComponentData;
class CSubCircuit;
class CSubCircuitDesc;
class QMenu;

class CSubCircuitComponent : public Zef::AbstractComponent,
                             virtual public IAboutData,
                             virtual public ICircuitElementFactory,
                             virtual public ICircuitElementSymbolLoader,
                             virtual public ICircuitElementStandInFactory
{
    Q_OBJECT
    Q_INTERFACES(IAboutData ICircuitElementFactory ICircuitElementSymbolLoader ICircuitElementStandInFactory)
    Q_PROPERTY(QString SubCircuitItemColorName READ subCircuitItemColorName WRITE setSubCircuitItemColorName)

public:
    CSubCircuitComponent();
    ~CSubCircuitComponent() override;

    static Zef::AbstractComponent* CreateInstance();
    static CSubCircuitComponent* instance();

    QObject* containerObject() override;

    // The library folder, made (with its parents) whenever it is missing.
    QString subCircuitsDirectory() const;
    QColor subCircuitItemColor() const;
    QString subCircuitItemColorName() const;
    void setSubCircuitItemColorName(const QString& name);

    // Registers the description of one library file, or reloads it when known.
    void registerDescFromFile(const QString& path);
    // One port per "Node" of the description's port list, in file order.
    static void addPorts(CSubCircuit* element, CSubCircuitDesc* desc);

    // The description registered for a file, null when none.
    CSubCircuitDesc* descOfFile(const QString& path) const;

    // A saved element record of a "*.subckt" type whose file is missing or cannot be
    // used: an element standing in for it (CSubCircuit::makeStandIn), listed with its
    // file in one box; null for a record that is no such type. A file there but not
    // yet registered is registered and its element made.
    ICircuitElement* standInElement(const QDomElement& record) override;
    // Lists an element whose saved connections named ports its file no longer has;
    // the elements of one turn of the event loop are shown in one box.
    void noteLostPorts(const QString& caption, const QString& type, const QStringList& ports);
    // An element whose kept connections were joined again when its file had the ports.
    void noteRejoinedPorts(const QString& caption, const QString& type, const QStringList& ports);
    // True while a change of the type's file waits for its rebuild.
    bool isFollowPending(const QString& type) const;
    // Whether nothing now holds circuit objects across an event loop of its own: no
    // popup menu, modal dialog or prompt, no mouse button down, no wire being drawn,
    // no value being typed, and the main event loop is the one running.
    static bool mayRebuildNow();

    // Framework hooks
    QObject* fetchObject(const QString& completeName) const override;
    QWidget* fetchWidget(const QString& completeName) const override;
    void creationAnnounced() override;
    void initializeComponent() override;
    void finalizeComponent() override;

    // IAboutData
    QString productName() const override;
    QString organization() const override;
    QImage programLogo() const override;
    QString version() const override;
    QString shortDescription() const override;
    QString homepage() const override;
    QString bugAddress() const override;
    QList<Zef::AboutPerson> authors() const override;
    QList<Zef::AboutPerson> credits() const override;
    QString license() const override;
    QString copyrightStatement() const override;

    // ICircuitElementFactory
    ICircuitElement* createElement(QString name) override;
    bool deleteElement(ICircuitElement* element) override;

    // ICircuitElementSymbolLoader: a new symbol owned by the caller, a copy of the
    // description's picture; null for a description that is not a subcircuit's.
    ICircuitElementSymbol* symbol(IElementDesc* desc) override;

protected slots:
    void slotElementRightClicked(QString name, QMenu* menu);
    // Edits the subcircuit of the explorer row in the edit dialog.
    void slotEditSubCircuit();
    void slotSubCircuitFileChanged(const QString& path);
    void slotOpenSubCircuit();
    void slotRemoveSubCircuit();
    // Runs the save-as-subcircuit wizard on the current circuit and registers the file.
    void saveAsSubCircuit();
    // Lets the user pick a library file and edits it.
    void loadSubCircuit();

private slots:
    // One box for the elements refused since the last one.
    void showRefusals();
    void showStandIns();
    void showLostPorts();
    // An entry of the folder came or went: stand-ins whose file is back become elements.
    void slotLibraryFolderChanged();
    // The rebuild of the types changed since the last one, when it may be done now;
    // else asked again a little later.
    void followPending();
    // The internal elements of the circuit's subcircuit elements, kept as they come and go.
    void slotElementAdded(ICircuitElement* element);
    void slotElementRemoved(ICircuitElement* element);

private:
    // The key of a library entry: its absolute path, links not resolved.
    QString canonical(const QString& path) const;
    // Watches a regular file's entry; true when it was watched on another file before.
    bool watch(const QString& key);
    // Why no element of the description may be made; empty when one may. With
    // inCircuit, also when it would take the circuit's subcircuit elements together
    // beyond the internal-element limit.
    QString refusal(CSubCircuitDesc* desc, bool inCircuit = false) const;
    // Logs the refusal and shows it, with others of the same turn, in one box.
    void refuse(const QString& name, const QString& reason);
    // Runs the edit dialog on a library file, registers the file it saved and
    // reloads the one it opened.
    void editSubCircuit(const QString& path);
    // The user's project rebuilt from its own text when the current circuit holds
    // elements of one of the types, so that they follow their files. Never at once: a
    // burst of changes gives one rebuild, and none runs while the edit dialog has the
    // project aside or anything holds circuit objects (mayRebuildNow).
    void followFiles(const QStringList& types);
    // The steps the circuit editor's undo history holds.
    int undoSteps() const;
    // Tells (log and status bar) what a rebuild of the project from before lost:
    // values of subcircuit elements reset or gone, output variables dropped, the undo
    // history (undoSteps steps) emptied; lost values leave the project modified.
    // Values of the project before a rebuild whose parameters the elements lack now: kept
    // with each element for when its file has them again.
    void keepGoneValues(const QDomDocument& before);
    void tellRebuildLosses(const QDomDocument& before, int undoSteps, const QString& files);
    // Size, time and file of an entry: a change notice for a file as it was last read is passed over.
    static QString fileSignature(const QString& path);
    CSubCircuitComponentData* d;
};
