// The node-colour table is one per process: in TarvelGUI and in TarvelServer, a colour
// one plug-in sets is the colour another plug-in reads. Each program runs from a private
// installation whose plug-in folder holds the setter and the reader plug-ins only.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestNodeColours : public QObject
{
    Q_OBJECT

private slots:
    void sharedTable_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("pluginFolder");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("TarvelGUI") << "TarvelGUI" << "plugins" << QStringList();
        QTest::newRow("TarvelServer") << "TarvelServer" << "server/plugins" << QStringList{"--listen", "127.0.0.1:0"};
    }
    void sharedTable()
    {
        QFETCH(QString, program);
        QFETCH(QString, pluginFolder);
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString plugins = dir.filePath(pluginFolder);
        QVERIFY(QDir().mkpath(plugins) && QDir().mkpath(dir.filePath("home")));
        QVERIFY(QFile::copy(TARVEL_STAGE_DIR "/" + program, dir.filePath(program)));
        QVERIFY(QFile::link(TARVEL_STAGE_DIR "/lib", dir.filePath("lib"))); // its run path: $ORIGIN/lib
        // The plug-ins' run path: $ORIGIN/../lib (server/lib, as in the staged tree).
        const QString pluginLibs = QDir(plugins).absoluteFilePath("../lib");
        if (!QFileInfo::exists(pluginLibs))
            QVERIFY(QFile::link(TARVEL_STAGE_DIR "/lib", pluginLibs));
        for (const char* lib : {"libnodecolourset.so", "libnodecolourget.so"})
            QVERIFY2(QFile::copy(QString(ZEF_TEST_ROOT "/nodecolours/") + lib, plugins + '/' + lib), lib);

        const QString out = dir.filePath("colours.txt");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.filePath("home"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // "e" sets the analog colour too; "q" is no letter: the default colour.
        env.insert("TARVEL_NODE_COLOURS", "t=#101010,e=#202020,d=#303030,g=#404040,p=#505050,x=#606060,q=#707070");
        env.insert("TARVEL_NODE_COLOURS_OUT", out);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(dir.filePath(program), arguments);
        QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(out) && process.state() == QProcess::Running && timer.elapsed() < 60000)
            process.waitForReadyRead(100);
        const bool written = QFile::exists(out);
        process.kill();
        process.waitForFinished(10000);
        QVERIFY2(written, qPrintable(program + " wrote no table; it printed: " + process.readAll()));

        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts),
                 QStringList({"t #101010 t", "e #202020 e", "d #303030 d", "g #404040 g", "p #505050 p",
                              "x #606060 x", "a #707070 a"}));
    }
};

QTEST_GUILESS_MAIN(TestNodeColours)
#include "tst_nodecolours.moc"
