// Where the program's own files go: the installation's folder where it can be written,
// else the per-user folder of the same name, with one log line and the reason.
#include <WritableFolder.h>
#include <TestSupport.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
QStringList s_log;
void keep(QtMsgType, const QMessageLogContext&, const QString& text) { s_log << text; }
} // namespace

class TestWritableFolder : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QString user() const { return m_root.filePath("data/TarvelGUI"); }

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName("TarvelGUI");
        QCoreApplication::setOrganizationName(QString());
        qputenv("XDG_DATA_HOME", m_root.filePath("data").toLocal8Bit());
        QCOMPARE(WritableFolder::perUser(m_root.filePath("install/Output")), user() + "/Output");
    }

    // A folder that can be written is kept, made when missing.
    void writableKept()
    {
        const QString folder = m_root.filePath("install/Output");
        QCOMPARE(WritableFolder::choose(folder), folder);
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(WritableFolder::problem(folder), QString());
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty()); // the probe leaves nothing
    }

    // A read-only installation: the per-user folder, made (or not, for Later), one log
    // line naming both folders and the reason; a second call logs nothing more.
    void readOnlyInstallation_data()
    {
        QTest::addColumn<bool>("later");
        QTest::newRow("made now") << false;
        QTest::newRow("made later") << true;
    }
    void readOnlyInstallation()
    {
        QFETCH(bool, later);
        const QString install = m_root.filePath(later ? "ro-later" : "ro-now");
        QVERIFY(QDir().mkpath(install));
        const QString name = later ? "PublishedProjects" : "SubCircuits";
        const QString folder = install + "/" + name;
        const auto make = later ? WritableFolder::Make::Later : WritableFolder::Make::Now;
        const QString result = ZefTest::hindered(ZefTest::Hindrance::ReadOnlyFolder, install, [&] {
            s_log.clear();
            qInstallMessageHandler(keep);
            QString problem;
            const QString first = WritableFolder::choose(folder, &problem, make);
            const QString second = WritableFolder::choose(folder, nullptr, make);
            qInstallMessageHandler(nullptr);
            return QStringList {first, second, problem, QString::number(QFileInfo(first).isDir()),
                                QString::number(QFileInfo::exists(folder)), s_log.join("|")}
                .join('\n');
        });
        const QStringList parts = result.split('\n');
        QCOMPARE(parts.size(), 6);
        QCOMPARE(parts[0], user() + "/" + name);
        QCOMPARE(parts[1], parts[0]);
        QCOMPARE(parts[2], QString());
        QCOMPARE(parts[3], later ? "0" : "1");
        QCOMPARE(parts[4], "0");
        QVERIFY2(parts[5].startsWith(QStringLiteral("The folder %1 cannot be made in %2: ").arg(folder, install))
                     && parts[5].endsWith(" Using " + parts[0] + " instead.") && !parts[5].contains('|'),
                 qPrintable(parts[5]));
    }

    // Neither folder can be written: the folder itself, and a reason naming both.
    void nowhereToWrite()
    {
        QTemporaryDir blocked;
        const QString install = blocked.filePath("install");
        QVERIFY(QDir().mkpath(install));
        // the per-user data folder is a file
        QFile file(blocked.filePath("data"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString result = ZefTest::hindered(ZefTest::Hindrance::ReadOnlyFolder, install, [&] {
            qputenv("XDG_DATA_HOME", blocked.filePath("data").toLocal8Bit());
            QString problem;
            const QString chosen = WritableFolder::choose(install, &problem);
            return chosen + '\n' + problem;
        });
        const QStringList parts = result.split('\n');
        QCOMPARE(parts.value(0), install);
        QVERIFY2(parts.value(1).startsWith(QStringLiteral("The folder %1 cannot be written: ").arg(install))
                     && parts.value(1).contains(blocked.filePath("data")),
                 qPrintable(result));
    }
};

QTEST_GUILESS_MAIN(TestWritableFolder)
#include "tst_writablefolder.moc"
