// Qt's warnings of a connection or call by name that names nothing fail a test program:
// each wrong form warns in words the suite's failure patterns match, and a program that
// makes one unguarded fails under CTest though it returns success.
#include <TestSupport.h>

#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <functional>

class BadConnectTest : public QObject
{
    Q_OBJECT

    static QStringList patterns()
    {
        QFile f(QStringLiteral(TARVEL_BAD_CONNECT_FILE));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void wrongFormsMatch_data()
    {
        QTest::addColumn<int>("form");
        QTest::newRow("no such signal") << 0;
        QTest::newRow("no such slot") << 1;
        QTest::newRow("parentheses expected") << 2;
        QTest::newRow("null sender") << 3;
        QTest::newRow("incompatible arguments") << 4;
        QTest::newRow("no such method") << 5;
    }
    void wrongFormsMatch()
    {
        QFETCH(int, form);
        const QStringList list = patterns();
        QVERIFY2(list.size() >= 5, TARVEL_BAD_CONNECT_FILE);
        QTimer timer;
        QObject* none = nullptr;
        ZefTest::WarningCollector warnings(true);
        const std::function<void()> wrong[] = {
            [&] { QObject::connect(&timer, SIGNAL(timedOut()), &timer, SLOT(start())); },
            [&] { QObject::connect(&timer, SIGNAL(timeout()), &timer, SLOT(begin())); },
            [&] { QObject::connect(&timer, SIGNAL(timeout), &timer, SLOT(start())); },
            [&] { QObject::connect(none, SIGNAL(destroyed()), &timer, SLOT(start())); },
            [&] { QObject::connect(&timer, SIGNAL(timeout()), &timer, SLOT(start(QString))); },
            [&] { QMetaObject::invokeMethod(&timer, "begin"); },
        };
        wrong[form]();
        QCOMPARE(warnings.messages.size(), 1);
        bool matched = false;
        for (const QString& p : list)
            matched = matched || QRegularExpression(p).match(warnings.messages.first()).hasMatch();
        QVERIFY2(matched, qPrintable(warnings.messages.first()));
    }

    // Run alone by CTest, which must count it failed: nothing catches the warning here.
    void unguardedWrongConnect()
    {
        QTimer timer;
        QVERIFY(!QObject::connect(&timer, SIGNAL(timedOut()), &timer, SLOT(start())));
    }
};

QTEST_GUILESS_MAIN(BadConnectTest)
#include "tst_badconnect.moc"
