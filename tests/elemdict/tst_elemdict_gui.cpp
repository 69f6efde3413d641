// The dictionary started by the framework from its shipped GUI description: the
// library path is set, every shipped library file is scanned and the snapshot view
// lists every entry.
#include "CElementDescDictComponent.h"
#include "CElementDescSnapshotTreeWidget.h"

#include <TestSupport.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>

#include <QTemporaryDir>
#include <QTreeWidget>

namespace
{
// Stops at the first failure and leaves in place what was already copied. QFile::copy() does not
// overwrite, so a file already present under the target makes the result false. An empty source
// folder still gives an empty target folder and true.
bool copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        const QString target = to + QLatin1Char('/') + e.fileName();
        if (e.isDir() ? !copyTree(e.filePath(), target) : !QFile::copy(e.filePath(), target))
            return false;
    }
    return true;
}

// Entries in the shipped files, counted by their closing lines.
int shippedEntryCount()
{
    int count = 0;
    for (const char* type : {"ece", "dce", "tce", "gce", "gme", "xce"}) {
        QFile f(QStringLiteral(TARVEL_SOURCE_DIR "/data/elements/") + QLatin1String(type)
            + QStringLiteral(".lib"));
        // The -1 cannot pass for a count: the caller's lower bound rejects it.
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        // Adds one for a line that is exactly "end" plus the type once blanks are trimmed, so
        // "endece" counts in ece.lib and nowhere else.
        for (const QByteArray& line : f.readAll().split('\n'))
            count += line.trimmed() == QByteArray("end") + type;
    }
    return count;
}
} // namespace

class TestElemDictGui : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

private slots:
    void startsFromGuiDescription()
    {
        QVERIFY(copyTree(
            QStringLiteral(TARVEL_SOURCE_DIR "/data/gui"), m_root.filePath(QStringLiteral("data/gui"))));
        QVERIFY(copyTree(QStringLiteral(TARVEL_SOURCE_DIR "/data/elements"),
            m_root.filePath(QStringLiteral("data/elements"))));
        // The copies must be in place and the root set before the components are created, as the
        // reader's path is expected below dataDirectory().
        Zef::Application::setApplicationRoot(m_root.path());

        Zef::ComponentFactory* f = Zef::ComponentFactory::instance();
        // The factory must know the class before createAllComponents() can build it.
        f->registerComponentInfo(QStringLiteral("CElementDescDictComponent"),
            &CElementDescDictComponent::CreateInstance, &CElementDescDictComponent::staticMetaObject);
        f->createAllComponents();

        auto* dict = Zef::findFirstObject<IElementDescDict>("com.halvorix.IElementDescDict/1.0");
        QVERIFY(dict);
        QCOMPARE(dict->containerObject(), static_cast<QObject*>(CElementDescDictComponent::instance()));
        auto* reader
            = Zef::findFirstObject<IElementDescSnapshotReader>("com.halvorix.IElementDescSnapshotReader/1.0");
        QVERIFY(reader);
        QCOMPARE(reader->containerObject()->property("ComponentsPath").toString(),
            Zef::Application::dataDirectory() + QStringLiteral("/elements"));
        const int expected = shippedEntryCount();
        // Rules out the -1 of an unreadable file and a near-empty count that an empty reader could
        // match by chance.
        QVERIFY(expected > 60);
        QCOMPARE(reader->snapshotCount(), expected);

        CElementDescDictComponent* comp = CElementDescDictComponent::instance();
        QCOMPARE(comp->fetchWidget(QStringLiteral("CElementDescDictComponent.elementSnapshotTree")),
            static_cast<QWidget*>(comp->snapshotTree()));
        QTreeWidget* tree = comp->snapshotTree()->treeWidget();
        QCOMPARE(tree->topLevelItemCount(), expected);
        QStringList rows;
        // Rows are gathered in tree order, so an index into this list is also the tree's row
        // number.
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            rows << tree->topLevelItem(i)->text(0);
        QVERIFY(rows.contains(QStringLiteral("ground.ece")));
        QVERIFY(rows.contains(QStringLiteral("e_ground.xce")));
        QVERIFY(rows.contains(QStringLiteral("assign_power.tce")));

        // A double click loads the entry it names.
        const int row = rows.indexOf(QStringLiteral("dff.dce"));
        // Must precede the signal. QtTest also fails the test if the announced message never
        // arrives, so this checks the load too.
        QTest::ignoreMessage(QtWarningMsg, "Desc Name = dff");
        emit tree->itemDoubleClicked(tree->topLevelItem(row), 0);
        QCOMPARE(dict->descCount(), 1);
        QCOMPARE(dict->desc(0)->completeName(), QStringLiteral("dff.dce"));

        // Comes last, after the final use of dict, reader and tree, which belong to the
        // components.
        f->destroyAllComponents();
    }
};

ZEFTEST_MAIN(TestElemDictGui)
#include "tst_elemdict_gui.moc"
