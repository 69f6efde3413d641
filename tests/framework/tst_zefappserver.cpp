// Calls by name on the fake served component "FakeWS".
#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QTimer>
#include <QtTest>
#include <TestSupport.h>
#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>
#include <Zef/ApplicationServer.h>

using Zef::Application;
using Zef::ApplicationServer;

// Lets the enumeration travel in a QVariant, which the status column of the data table needs.
Q_DECLARE_METATYPE(ApplicationServer::Status)

class TestZefAppServer : public QObject
{
    Q_OBJECT

    QObject* core() const { return Zef::AbstractComponent::findObject(QStringLiteral("FakeWS.Core")); }

private slots:
    // Runs once, so the later slots share one loaded FakeWS and whatever state it keeps. The
    // directories must be set before loadComponents(), which looks for plug-ins there.
    void initTestCase()
    {
        Application::setApplicationRoot(ZefTest::fakeRoot());
        Application::setPluginDirectory(ZefTest::fakeRoot() + QStringLiteral("/appserver"));
        QCOMPARE(Application::pluginDirectory(), ZefTest::fakeRoot() + QStringLiteral("/appserver"));
        Application::instance()->loadComponents();
        QVERIFY(core());
    }

    // Each row is one call with its expected status and value. The message column holds a fragment
    // that must occur in the reply, not the whole text.
    void call_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<ApplicationServer::Status>("status");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        // What "describe" returns for the arguments in good: a map keyed by parameter name, with
        // the colour as text. Rows that pass an equivalent argument expect this same map.
        const QVariantMap described {{"count", 3}, {"ratio", 0.5}, {"flag", true}, {"colour", "#ff0000"},
            {"names", QStringList {"a", "b"}}};
        const QVariantList good {3, 0.5, true, "#ff0000", QVariantList {"a", "b"}};
        // Copies the valid argument list and replaces one entry, so a row differs from a working
        // call in a single place. Indexes 0 to 4 stand for count, ratio, flag, colour and names.
        auto with = [&](int i, const QVariant& v) {
            QVariantList args = good;
            args[i] = v;
            return args;
        };
        QTest::newRow("echo") << "FakeWS" << "echo" << QVariantList {"hi"} << ApplicationServer::Ok
                              << QVariant("hi") << "";
        QTest::newRow("all types") << "FakeWS" << "describe" << good << ApplicationServer::Ok
                                   << QVariant(described) << "";
        // A double without a fraction is accepted for an int parameter, so 3.0 arrives as 3. The
        // row with 2.5 below is its counterpart and is refused.
        QTest::newRow("integral double for int") << "FakeWS" << "describe" << with(0, 3.0)
                                                 << ApplicationServer::Ok << QVariant(described) << "";
        // "red" and "#ff0000" name the same colour, so the result equals the one for the
        // hexadecimal form.
        QTest::newRow("colour name") << "FakeWS" << "describe" << with(3, "red") << ApplicationServer::Ok
                                     << QVariant(described) << "";
        QTest::newRow("void") << "FakeWS" << "forget" << QVariantList {} << ApplicationServer::Ok << QVariant()
                              << "";
        QTest::newRow("point") << "FakeWS" << "point" << QVariantList {} << ApplicationServer::Ok
                               << QVariant(QPointF(1.5, -2)) << "";
        QTest::newRow("unknown component") << "Nope" << "echo" << QVariantList {"x"}
                                           << ApplicationServer::UnknownComponent << QVariant() << "Nope";
        QTest::newRow("unknown method") << "FakeWS" << "nothing" << QVariantList {}
                                        << ApplicationServer::UnknownMethod << QVariant() << "nothing";
        // This row and the next four name methods that exist but may not be called from outside.
        // They must look just like a method that does not exist, so the status is UnknownMethod.
        QTest::newRow("slot") << "FakeWS" << "uncallableSlot" << QVariantList {}
                              << ApplicationServer::UnknownMethod << QVariant() << "";
        QTest::newRow("signal") << "FakeWS" << "uncallableSignal" << QVariantList {}
                                << ApplicationServer::UnknownMethod << QVariant() << "";
        QTest::newRow("deleteLater") << "FakeWS" << "deleteLater" << QVariantList {}
                                     << ApplicationServer::UnknownMethod << QVariant() << "";
        // Inherited from the component base class. Being a method of a served component is not
        // enough; it has to be an invokable the component itself declares.
        QTest::newRow("framework hook") << "FakeWS" << "setActive" << QVariantList {true}
                                        << ApplicationServer::UnknownMethod << QVariant() << "";
        QTest::newRow("private invokable") << "FakeWS" << "hidden" << QVariantList {}
                                           << ApplicationServer::UnknownMethod << QVariant() << "";
        QTest::newRow("too few") << "FakeWS" << "echo" << QVariantList {} << ApplicationServer::BadArguments
                                 << QVariant() << "takes 1 argument(s), 0 given";
        QTest::newRow("number for text") << "FakeWS" << "echo" << QVariantList {5}
                                         << ApplicationServer::BadArguments << QVariant()
                                         << "parameter text of echo expects QString";
        QTest::newRow("fraction for int") << "FakeWS" << "describe" << with(0, 2.5)
                                          << ApplicationServer::BadArguments << QVariant() << "count";
        // This is 2 to the power 32, a whole number, so a test for fractions alone would let it
        // through. It needs a range check, because a 32-bit int ends at 2147483647.
        QTest::newRow("int out of range") << "FakeWS" << "describe" << with(0, 4294967296.0)
                                          << ApplicationServer::BadArguments << QVariant() << "count";
        // The same limit for a value that arrives as a 64-bit integer. The low 32 bits of 1 << 40
        // are zero, so a plain narrowing would silently pass 0.
        QTest::newRow("large integer for int") << "FakeWS" << "describe" << with(0, qlonglong(1) << 40)
                                               << ApplicationServer::BadArguments << QVariant() << "count";
        // QVariant itself would turn "0.5" into a number and 1 into true. This row and the next
        // require the stricter rule that text is no number and a number is no bool.
        QTest::newRow("text for double") << "FakeWS" << "describe" << with(1, "0.5")
                                         << ApplicationServer::BadArguments << QVariant() << "ratio";
        QTest::newRow("number for bool") << "FakeWS" << "describe" << with(2, 1)
                                         << ApplicationServer::BadArguments << QVariant() << "flag";
        // Five hexadecimal digits fit none of the forms QColor reads, such as three or six.
        QTest::newRow("bad colour") << "FakeWS" << "describe" << with(3, "#12345")
                                    << ApplicationServer::BadArguments << QVariant() << "colour of describe expects QColor";
        // List elements are checked one by one: "a" is fine, the number 1 makes the whole argument
        // bad.
        QTest::newRow("list with number") << "FakeWS" << "describe" << with(4, QVariantList {"a", 1})
                                          << ApplicationServer::BadArguments << QVariant() << "names";
        // QPointF is fine as a return value, as the "point" row shows, but no argument is
        // converted to it.
        QTest::newRow("unconverted type") << "FakeWS" << "takesPoint" << QVariantList {QVariantMap {}}
                                          << ApplicationServer::BadArguments << QVariant() << "QPointF";
    }

    // A new server for each row keeps rows independent of one another, though the component behind
    // them is shared.
    void call()
    {
        QFETCH(QString, component);
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(ApplicationServer::Status, status);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        ApplicationServer server({QStringLiteral("FakeWS")});
        const ApplicationServer::Result result = server.call(QStringLiteral("c1"), component, method, args);
        // Compared as names so that a failing row prints a readable status.
        QCOMPARE(ApplicationServer::statusName(result.status), ApplicationServer::statusName(status));
        QCOMPARE(result.value, value);
        QVERIFY2(result.message.contains(message), qPrintable(result.message));
        // Checked after refused calls too: whatever the outcome, no client identifier may stay
        // behind on the component.
        QVERIFY(!core()->property("CurrentClientGUID").isValid());
    }

    void listsOnlyOwnInvokables()
    {
        ApplicationServer server({QStringLiteral("FakeWS")});
        QStringList names;
        for (const QMetaMethod& m : server.methods(QStringLiteral("FakeWS")))
            names.append(QString::fromLatin1(m.name()));
        // The comparison includes the order. The slot, the signal and the private invokable that
        // call_data() tries are absent from the list, so listing and calling follow the same rule.
        QCOMPARE(names, (QStringList {"echo", "whoAmI", "picture", "nullPicture", "slow", "hold", "describe", "point",
                                      "forget", "forgottenClients", "slowCallCount", "takesPoint"}));
        QVERIFY(server.methods(QStringLiteral("Nope")).isEmpty());
        // A component that is loaded but not served is unknown.
        ApplicationServer none({});
        QCOMPARE(none.call("c", "FakeWS", "echo", {"x"}).status, ApplicationServer::UnknownComponent);
    }

    void pictureComesBack()
    {
        ApplicationServer server({QStringLiteral("FakeWS")});
        const QVariant v = server.call("c", "FakeWS", "picture", {}).value;
        // The picture must come back as a real QPixmap in the variant, not as encoded bytes or
        // text.
        QCOMPARE(v.userType(), int(QMetaType::QPixmap));
        QCOMPARE(v.value<QPixmap>().size(), QSize(24, 16));
        QVERIFY(server.call("c", "FakeWS", "nullPicture", {}).value.value<QPixmap>().isNull());
    }

    void clientIdentifierDuringAndAfterACall()
    {
        ApplicationServer server({QStringLiteral("FakeWS")});
        // whoAmI answers with the identifier the server sets for the length of the call, which is
        // the first argument of call().
        QCOMPARE(server.call("alpha", "FakeWS", "whoAmI", {}).value.toString(), QStringLiteral("alpha"));
        QVERIFY(!core()->property("CurrentClientGUID").isValid());
        // A value set by someone else comes back after the call.
        core()->setProperty("CurrentClientGUID", QStringLiteral("outer"));
        QCOMPARE(server.call("beta", "FakeWS", "whoAmI", {}).value.toString(), QStringLiteral("beta"));
        QCOMPARE(core()->property("CurrentClientGUID").toString(), QStringLiteral("outer"));
        // An invalid QVariant removes a dynamic property. Without this "outer" would stay on the
        // shared object and the later checks for an absent identifier would fail.
        core()->setProperty("CurrentClientGUID", QVariant());
    }

    // The timer can only fire if "slow" runs an event loop while it waits: 20 ms falls well inside
    // the 100 ms call. The lambda then calls into the same server while the outer call is still
    // running.
    void busyDuringANestedWait()
    {
        ApplicationServer server({QStringLiteral("FakeWS")});
        ApplicationServer::Result inner;
        // Starts as Ok so that the comparison with Busy below fails if the timer never fires.
        ApplicationServer::Status innerEnd = ApplicationServer::Ok;
        QString innerGuid;
        QTimer::singleShot(20, [&] {
            QVERIFY(server.isBusy());
            inner = server.call("second", "FakeWS", "echo", {"x"});
            innerEnd = server.endClient("second");
            // Read after both refused requests. It must still be "first", since a refusal may not
            // touch the identifier of the call in progress.
            innerGuid = core()->property("CurrentClientGUID").toString();
        });
        const ApplicationServer::Result outer = server.call("first", "FakeWS", "slow", {100});
        QCOMPARE(outer.status, ApplicationServer::Ok);
        QCOMPARE(outer.value.toInt(), 100);
        QCOMPARE(inner.status, ApplicationServer::Busy);
        QCOMPARE(innerEnd, ApplicationServer::Busy);
        QCOMPARE(innerGuid, QStringLiteral("first"));
        // The busy state ends with the outer call, so the server takes requests again.
        QVERIFY(!server.isBusy());
    }

    void endClientCallsTheNamedInvokable()
    {
        ApplicationServer server({QStringLiteral("FakeWS")});
        QCOMPARE(server.endClient("gone"), ApplicationServer::Ok);
        // The component remembers the clients it was told to forget. Only the last entry is
        // compared, as the component is shared by the slots.
        QCOMPARE(server.call("x", "FakeWS", "forgottenClients", {}).value.toStringList().last(),
                 QStringLiteral("gone"));
        QVERIFY(!core()->property("CurrentClientGUID").isValid());
    }
};

ZEFTEST_MAIN(TestZefAppServer)
#include "tst_zefappserver.moc"
