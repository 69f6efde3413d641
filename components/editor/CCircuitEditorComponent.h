/*
 * Plugs the circuit canvas into the Zef component framework and supplies the program's about data
 * through a second base, IAboutData. The framework reaches it through the overridden virtual
 * calls, by which it also asks for actions, objects and widgets by name. Commands on the circuit
 * come in as public slots, and the protected slots take in news of the editor mode, the element
 * explorer, the active workspace widget and the current project. Three settings are Qt properties,
 * so they can be read and set by name. The state behind all this sits in one private data object.
 */
#pragma once
// The schematic editor component: owns the canvas, finds the services it needs,
// answers the names of its GUI description and opens help documents.
#include <IAboutData.h>
#include <Zef/AbstractComponent.h>

#include <QVariantMap>

class CCircuitEditor;
class CCircuitEditorComponentData;
class QMenu;

class CCircuitEditorComponent : public Zef::AbstractComponent, virtual public IAboutData
{
    Q_OBJECT
    Q_INTERFACES(IAboutData)
    Q_PROPERTY(QString CircuitFilesPath READ circuitFilesPath WRITE setCircuitFilesPath)
    Q_PROPERTY(QString ElementDocumentationPath READ elementDocumentationPath WRITE setElementDocumentationPath)
    Q_PROPERTY(bool UseOpenGL READ isUseOpenGL WRITE setUseOpenGL)

public:
    CCircuitEditorComponent();
    // Static and typed by the base class, so it can be passed as a plain function wherever
    // something makes components without knowing this class.
    static Zef::AbstractComponent* CreateInstance();
    ~CCircuitEditorComponent() override;
    static CCircuitEditorComponent* instance();
    static const QString CircuitEditorClipboardContext;

    CCircuitEditor* circuitEditor() const;
    QVariantMap textBoxColors() const;
    QString helpFileForElement(const QString& completeName) const;

    QString circuitFilesPath() const;
    void setCircuitFilesPath(const QString& path);
    QString elementDocumentationPath() const;
    void setElementDocumentationPath(const QString& path);
    bool isUseOpenGL() const;
    void setUseOpenGL(bool val);

    // Zef::AbstractComponent
    QAction* fetchAction(const QString& completeName) const override;
    QObject* fetchObject(const QString& completeName) const override;
    QWidget* fetchWidget(const QString& completeName) const override;
    void addChildWidget(QWidget* parent, QWidget* child, const QString& hint) override;
    void componentDestroyed(Zef::AbstractComponent* comp) override;
    void creationAnnounced() override;
    void initializeComponent() override;
    void aboutToFinalize() override;
    void finalizeComponent() override;
    QWidget* createWidget(const QString& name) override;

    // IAboutData
    QObject* containerObject() override { return this; }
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

    // Puts an ordinary widget viewport on a canvas; a native OpenGL one when gl is set.
    static void setViewport(CCircuitEditor* canvas, bool gl);

public slots:
    void newCircuit();
    void saveCircuit();
    void loadCircuit();
    // Shares its name with the slot that takes no argument, so a connection by member pointer must
    // pick one, for example with qOverload<QString>.
    void saveCircuit(QString fileName);
    void loadCircuit(QString fileName);
    void setManualConnectionMode(bool val);
    void showCurrentProjectHelpFile();
    // Enables Cut, Copy and Paste by what they can act on now.
    void updateClipboardActions();

protected slots:
    void on_circuitEditor_editorModeChanged();
    void slotElementExplorerElementRightClicked(QString name, QMenu* menu);
    // Receives no arguments, so what the action applies to must come from the sender or from state
    // kept earlier.
    void slotElementExplorerActionTriggered();
    void on_workspaceWidgetActivated(QWidget* widget);
    void onCurrentProjectChanged(QString projectFileName);

protected:
    // Sees events only of objects that had this component installed as their filter; returning
    // true keeps the event from the watched object.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The type is only forward declared here, so code that reads or deletes d belongs in a source
    // that includes its definition.
    CCircuitEditorComponentData* d;
    void scheduleClipboardActionsUpdate();
    static QString lastPiece(const QString& completeName);
};
