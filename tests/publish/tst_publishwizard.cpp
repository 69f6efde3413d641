// The wizard's size for a screen and the rule for the published folder's name.
#include "PublishWizard.h"

#include <QtTest>

class TestPublishWizard : public QObject
{
    Q_OBJECT

private slots:
    void sizeFor_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("size");
        QTest::newRow("full hd") << QSize(1920, 1080) << QSize(1056, 702);
        QTest::newRow("small, both at the minimum") << QSize(1024, 600) << QSize(600, 450);
        QTest::newRow("truncated") << QSize(1281, 1001) << QSize(704, 650);
        QTest::newRow("no screen") << QSize() << QSize(600, 450);
    }
    void sizeFor()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, size);
        QCOMPARE(PublishWizard::sizeFor(screen), size);
    }

    void projectName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("usable");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("ok") << "ok" << true;
        QTest::newRow("dots inside") << "amp.v2" << true;
        QTest::newRow("three dots") << "..." << true;
    }
    void projectName()
    {
        QFETCH(QString, name);
        QFETCH(bool, usable);
        QCOMPARE(PW_OutputPage::nameProblem(name).isEmpty(), usable);
    }
};

QTEST_MAIN(TestPublishWizard)
#include "tst_publishwizard.moc"
