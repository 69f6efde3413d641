/*
 * Declares one QObject that offers several interfaces at once: the dictionary, the snapshot index,
 * the parser registry and the about data. Clients keep a pointer to one interface and return to
 * the object through containerObject(), where qobject_cast yields another interface and signals
 * can be connected. captureSnapshot() feeds the index that snapshotCount() and snapshot() read
 * out. The two signals let views follow descriptions that come and go without reading the whole
 * dictionary again.
 */
#pragma once
// The element description dictionary: indexes description library files into
// snapshots, parses a description the first time it is asked for by complete name
// and keeps it; other components may register descriptions of their own.
#include <IAboutData.h>
#include <IElementDescDict.h>
#include <Zef/AbstractComponent.h>

class CElementDescDictComponentData;
class CElementDescSnapshotTreeWidget;

// An interface that clients reach with qobject_cast must stand in Q_INTERFACES as well as among
// the bases; with the base alone the cast gives null.
class CElementDescDictComponent : public Zef::AbstractComponent,
                                  virtual public IElementDescDict,
                                  virtual public IElementDescSnapshotReader,
                                  virtual public IElementDescReader,
                                  virtual public IAboutData,
                                  virtual public IElementDescDictExt
{
    Q_OBJECT
    Q_INTERFACES(
        IElementDescDict IElementDescSnapshotReader IElementDescReader IAboutData IElementDescDictExt)
    Q_PROPERTY(QString ComponentsPath READ componentsPath WRITE setComponentsPath)

public:
    CElementDescDictComponent();
    ~CElementDescDictComponent() override;

    static Zef::AbstractComponent* CreateInstance();
    // The snapshot tree falls back on this when its reader leads to no dictionary, and it tests
    // the result for null.
    static CElementDescDictComponent* instance();

    QObject* containerObject() override;

    QString componentsPath() const;
    void setComponentsPath(const QString& path);

    // IElementDescDict
    void registerDesc(IElementDesc* desc) override;
    void unregisterDesc(IElementDesc* desc) override;
    int descCount() override;
    // Indexes run from 0 to descCount() - 1.
    IElementDesc* desc(int index) override;
    // The views test the result for null before they use it.
    IElementDesc* desc(const QString& completeName) override;

    // IElementDescSnapshotReader
    Q_INVOKABLE void captureSnapshot(const QString& path) override;
    int snapshotCount() override;
    SElementDescSnapshot snapshot(int index) override;

    // IElementDescReader
    void registerParser(IElementDescParser* parser) override;
    void unregisterParser(IElementDescParser* parser) override;
    int parserCount() override;
    IElementDescParser* parser(int index) override;
    IElementDesc* loadDesc(const QString& name, const QString& fileName, int start, int end) override;

    // Called from the GUI description.
    Q_INVOKABLE void captureSnapshot2(const QString& file);
    Q_INVOKABLE void setNodeColor(const QString& type, const QString& color);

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

    // Framework hooks
    QObject* fetchObject(const QString& completeName) const override;
    QWidget* fetchWidget(const QString& completeName) const override;
    void addChildWidget(QWidget* parent, QWidget* child, const QString& hint) override;
    void creationAnnounced() override;
    void initializeComponent() override;
    void finalizeComponent() override;

    CElementDescSnapshotTreeWidget* snapshotTree() const;

signals:
    // CElementExplorer connects to both signals by their text, so a changed name or argument type
    // breaks the connection at run time, not at compile time.
    void descRegistered(IElementDesc* desc);
    void descUnregistered(IElementDesc* desc);

private:
    // Drops the snapshots of one library file and scans it again.
    void reindex(const QString& path);
    CElementDescDictComponentData* d;
};
