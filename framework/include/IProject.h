#pragma once
// The framework's project manager and project object (one object). It is exposed
// under the names "IProject" and "IProjectExt", and it is the first exposed object
// answering "com.halvorix.IProjectPart/1.0"; the pointer that cast gives is also a
// valid IProject* (IProject derives from IProjectPart as its first base).
//
// Signals of the container object:
//   currentProjectFileNameChanged(QString fileName)
//   projectCleared()                  after New, Close, and before Open loads
//   projectModifiedChanged(bool modified)
// Qt properties: "DefaultProjectPath" (QString, writable): the folder the file
// dialogs start in; "ProjectModified" (bool, read only).
#include "IProjectPart.h"
#include <QByteArray>
#include <QString>

class IProjectExt : virtual public IContainer
{
public:
    // Path of the current project file; empty while the project has no file.
    virtual QString currentProjectFileName() = 0;
    virtual QString defaultProjectPath() = 0;
    virtual void setDefaultProjectPath(const QString& path) = 0;
    virtual bool isProjectModified() = 0;
    virtual void setProjectModified(bool modified) = 0;
};

class IProject : public IProjectPart
{
public:
    // The yes-or-no query: true while the project has unsaved changes.
    virtual bool isModified() = 0;
    // Clears the project and starts a new one without a file (no question asked).
    virtual bool newProject() = 0;
    // Opens a project file as the current project. A file that cannot be read or
    // parsed leaves the current project untouched and shows a message box.
    virtual bool openProject(const QString& fileName) = 0;
    // Saves to the current file (asks for a name when there is none).
    virtual bool saveProject() = 0;
    // Saves to the file, which becomes the current project file.
    virtual bool saveProjectAs(const QString& fileName) = 0;
    // Writes the whole project to the file as a copy: the current project file
    // name and the modified flag stay as they are.
    virtual bool saveProjectToFile(const QString& fileName) = 0;
    // Loads a project document as openProject() loads a file (a document that is no
    // project, or a part that fails, is refused with a message box), then makes
    // fileName (empty: no file) the current project file and sets the modified flag.
    // No question about unsaved changes is asked.
    virtual bool restoreProject(const QDomDocument& document, const QString& fileName, bool modified) = 0;
    // Closes the current project (no question asked); the project is then empty.
    virtual bool closeProject() = 0;
    // Asks whether to save unsaved changes: true when the caller may go on (saved,
    // discarded, or nothing to save), false when the user cancelled.
    virtual bool maybeSave() = 0;
    // The whole project as a document, as saveProjectToFile() would write it.
    virtual QDomDocument projectDocument() = 0;
    // The text saveProjectToFile() would write (UTF-8), without a document made of
    // it; empty when it could not be written.
    virtual QByteArray projectText() { return projectDocument().toByteArray(2); }
};

Q_DECLARE_INTERFACE(IProjectExt, "com.halvorix.IProjectExt/1.0")
Q_DECLARE_INTERFACE(IProject, "com.halvorix.IProject/1.0")
