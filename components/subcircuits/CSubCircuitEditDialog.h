#pragma once
// The save-as-subcircuit wizard reopened on a saved subcircuit: its internal project
// becomes the current project while the dialog is open, and the symbol, ports and
// exposed names come back from the file. The user's project is kept aside and put
// back on every way out.
#include "CSubCircuitSaveDialog.h"

#include <QDomDocument>

class CSubCircuitEditDialogData;
class ICircuitEditor;
class ICircuitSolver;
class IProject;
class IXmlUtils;

class CSubCircuitEditDialog : public CSubCircuitSaveDialog
{
    Q_OBJECT

public:
    // What loading needs of the framework.
    struct Services
    {
        IXmlUtils* xml = nullptr;
        IProject* project = nullptr;
        ICircuitEditor* editor = nullptr;
        ICircuitSolver* solver = nullptr;
    };

    explicit CSubCircuitEditDialog(QWidget* parent = nullptr);
    ~CSubCircuitEditDialog() override;

    // Reads a subcircuit file into the wizard with the framework's services. Without
    // a service, or with a file that cannot be read or whose internal project cannot
    // be opened, the wizard stays without a circuit (and refuses to save) and false
    // comes back; an internal project that cannot be read is told in a box.
    bool loadFile(const QString& path);
    bool loadFile(const QString& path, const Services& services);

    // Whether the user's project is kept aside (the internal one is current).
    bool holdsUserProject() const;

protected slots:
    void accept() override;
    void reject() override;

private:
    // The symbol, ports, exposed output variables and parameters of a subcircuit
    // document, onto the bound circuit.
    void restoreFromDocument(const QDomDocument& doc, IXmlUtils* xml);
    void restoreUserProject();
    CSubCircuitEditDialogData* d;
};
