#pragma once
#include "IProject.h"
#include <QDomDocument>
#include <QList>
#include <QObject>
#include <QPointer>

// The project manager and project object: owns the project file and drives every
// exposed IProjectPart through new, open, save and close.
class CProjectManager : public QObject, public IProject, public IProjectExt
{
    Q_OBJECT
    Q_INTERFACES(IProjectPart IProject IProjectExt)
    Q_PROPERTY(QString DefaultProjectPath READ defaultProjectPath WRITE setDefaultProjectPath)
    Q_PROPERTY(bool ProjectModified READ isModified)
    Q_PROPERTY(QString FileFilter READ fileFilter WRITE setFileFilter)

public:
    explicit CProjectManager(QObject* parent = nullptr);
    ~CProjectManager() override;

    QObject* containerObject() override { return this; }

    // IProjectExt
    QString currentProjectFileName() override { return m_fileName; }
    QString defaultProjectPath() override { return m_defaultPath; }
    void setDefaultProjectPath(const QString& path) override;
    bool isProjectModified() override { return m_modified; }
    void setProjectModified(bool modified) override;

    // IProject
    bool isModified() override { return m_modified; }
    bool newProject() override;
    bool openProject(const QString& fileName) override;
    bool saveProject() override;
    bool saveProjectAs(const QString& fileName) override;
    bool saveProjectToFile(const QString& fileName) override;
    bool restoreProject(const QDomDocument& document, const QString& fileName, bool modified) override;
    bool closeProject() override;
    QDomDocument projectDocument() override;
    QByteArray projectText() override;

    // IProjectPart: the project object is no part of its own project.
    QString projectPartID() override { return QString(); }
    bool newProjectPart() override { return true; }
    bool loadProjectPart(QDomDocument, QDomElement) override { return true; }
    bool initializeProjectPart() override { return true; }
    bool saveProjectPart(QDomDocument, QDomElement) override { return true; }
    bool closeProjectPart() override { return true; }

    QString fileFilter() const { return m_filter; }
    void setFileFilter(const QString& filter) { m_filter = filter; }

    // Every exposed project part, "SolveBlockSet" last; connects their
    // projectPartModified() signals.
    QList<IProjectPart*> projectParts();
    // Asks to save unsaved changes: true when the caller may go on.
    bool maybeSave() override;
    // Shows the modified flag and file name in the main window's title.
    void updateWindowTitle();
    // Watches the main window's close to ask about unsaved changes.
    void watchMainWindow();

public slots:
    bool fileNew();
    bool fileOpen();
    bool fileSave();
    bool fileSaveAs();
    bool fileClose();

signals:
    void projectPartModified();
    void currentProjectFileNameChanged(const QString& fileName);
    void projectCleared();
    void projectModifiedChanged(bool modified);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onPartModified();

public:
    // The part elements of a project, one after the other: each read by its part at
    // once, held for a later turn, kept for no part, or made empty for a part the
    // project lacks.
    class PartSource
    {
    public:
        virtual ~PartSource() = default;
        virtual bool next() = 0;
        virtual QString id() const = 0;
        virtual bool read(IProjectPart* part) = 0;
        virtual QDomElement hold() = 0;
        virtual QDomElement keep(QDomDocument& into) = 0;
        virtual QDomElement missing(const QString& id) = 0;
        // A text read as it comes: whether it is well-formed so far; the rest of it
        // read after the last part, false when it is not.
        virtual bool sound() const { return true; }
        virtual bool finish() { return true; }
    };

private:
    bool writeProject(const QString& fileName);
    // openProject() but for handing back the memory of the file's text; the text is
    // streamed to the parts.
    bool readProject(const QString& fileName);
    enum LoadResult { Loaded, NotAProject, NotWellFormed, PartFailed };
    // Hands a parsed document to the parts (source names it in warnings); a part
    // that fails, or a streamed text found not well-formed, leaves an empty project (a
    // failed part is listed in failedParts).
    LoadResult loadDocument(const QDomDocument& doc, const QString& source, QStringList* failedParts);
    LoadResult loadParts(PartSource& source, const QString& sourceName, QStringList* failedParts);
    bool resetProject(bool close);
    void settleLater();
    void setFileName(const QString& fileName, bool forceSignal);
    QString askSaveFileName();

    QString m_fileName;
    QString m_defaultPath;
    QString m_filter;
    bool m_modified = false;
    bool m_holding = false; // a project loaded or edited since the last new or close
    int m_busy = 0;
    bool m_settling = false;
    int m_settleTicket = 0;
    QDomDocument m_unknownDocument; // holds copies of the parts nobody claimed
    QList<QDomElement> m_unknownParts;
    QPointer<QObject> m_watchedWindow;
};
