// The published projects dialog against the stand-in service: fetching, forgetting
// the list on a new server text, removing by button and by context menu, and the
// "Error" box of a failed call.
#include "MenuResponder.h"
#include "PublishedProjectsDialog.h"
#include "StandinProcess.h"

#include <TestSupport.h>
#include <Zef/Prompts.h>

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
const QByteArray Key = "pp-Key-9931";
} // namespace

class TestPublishedProjects : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home, m_store;
    // Declared after the two folders, so it is destroyed before them: the process object is gone
    // by the time its store is deleted.
    StandinProcess m_standin;
    MenuResponder m_answers;
    // Tests may replace it halfway, as failedCalls does; the helpers below therefore look their
    // widgets up on each call instead of keeping pointers.
    std::unique_ptr<PublishedProjectsDialog> m_dialog;

    QListWidget* list() const { return m_dialog->findChild<QListWidget*>("lstProjects"); }
    QPushButton* button(const char* name) const { return m_dialog->findChild<QPushButton*>(name); }
    // Keeps row order, so comparing with a list checks the sorting as well as the content.
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << list()->item(i)->text();
        return out;
    }
    // Makes the store hold exactly these files by removing the old ones first. A failing QVERIFY
    // in here leaves just this helper; the calling test runs on with the failure recorded.
    void store(const QStringList& files)
    {
        for (const QString& f : QDir(m_store.path()).entryList(QDir::Files))
            QFile::remove(m_store.filePath(f));
        for (const QString& f : files)
            QVERIFY(!ZefTest::writeFile(m_store.path(), f, "x").isEmpty());
    }
    // Callers read the list right after this, so they rely on the click returning once the call is
    // over, even though events are handled meanwhile.
    void fetch()
    {
        button("cmdFetch")->click();
    }
    int calls(const QString& method) { return m_standin.loggedMethods().count(method); }

private slots:
    void initTestCase()
    {
        if (!StandinProcess::available())
            QFAIL("the stand-in service is not built");
        qputenv("HOME", m_home.path().toLocal8Bit());
        QVERIFY(!ZefTest::writeFile(m_home.path(), ".tarvelgui2_publish_key", Key + "\n").isEmpty());
        QFile::setPermissions(m_home.filePath(".tarvelgui2_publish_key"), QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(!ZefTest::writeFile(m_home.path(), "server.key", Key).isEmpty());
        QVERIFY2(m_standin.start({"--store", m_store.path(), "--key-file", m_home.filePath("server.key")}),
                 qPrintable(m_standin.error()));
        Zef::Prompts::setResponder(&m_answers);
    }
    // The responder is a member of this object; the global pointer to it has to be cleared before
    // the object goes.
    void cleanupTestCase() { Zef::Prompts::setResponder(nullptr); }

    // The reset comes first so that faults and log entries of the previous test cannot reach the
    // new dialog. The dialog is really shown because cancelDuringACall checks its visibility and
    // sends it keys and clicks.
    void init()
    {
        m_standin.reset();
        m_answers.shown.clear();
        m_answers.menus.clear();
        m_dialog.reset(new PublishedProjectsDialog(nullptr, m_standin.url()));
        m_dialog->show();
    }
    void cleanup() { m_dialog.reset(); }

    void form()
    {
        QCOMPARE(m_dialog->windowTitle(), QString("View Published Projects"));
        QCOMPARE(m_dialog->size(), QSize(612, 429));
        QCOMPARE(m_dialog->findChild<QLineEdit*>("txtPublishServer")->text(), m_standin.url());
        QCOMPARE(button("cmdFetch")->text(), QString("Fetch .."));
        QVERIFY(!list()->isEnabled());
        QVERIFY(!button("cmdDelete")->isEnabled());
        button("cmdDone")->click();
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    }

    void fetchAndForget()
    {
        // Stored in reverse to show that the names arrive sorted.
        store({"b.ctrvproj", "a.ctrvproj"});
        fetch();
        QCOMPARE(names(), (QStringList {"a.ctrvproj", "b.ctrvproj"}));
        QVERIFY(list()->isEnabled() && button("cmdDelete")->isEnabled());
        // A single typed character is enough to drop the list, since its names belong to the
        // server text they were fetched from. The text is put back below, or the next fetch would
        // go to an address ending in x.
        QTest::keyClick(m_dialog->findChild<QLineEdit*>("txtPublishServer"), Qt::Key_X);
        QCOMPARE(list()->count(), 0);
        QVERIFY(!list()->isEnabled() && !button("cmdDelete")->isEnabled());

        // an empty list still enables the list and Delete
        m_dialog->findChild<QLineEdit*>("txtPublishServer")->setText(m_standin.url());
        store({});
        fetch();
        QCOMPARE(list()->count(), 0);
        QVERIFY(list()->isEnabled() && button("cmdDelete")->isEnabled());
        QVERIFY(m_answers.shown.isEmpty());
    }

    void deleteRemovesTheCurrentItemOnly()
    {
        store({"a.ctrvproj", "b.ctrvproj", "c.ctrvproj"});
        fetch();
        // Fetching selects nothing, so Delete is enabled yet has no item to act on.
        button("cmdDelete")->click(); // no current item: no call
        QCOMPARE(calls("removeProject"), 0);
        list()->setCurrentRow(1);
        button("cmdDelete")->click();
        QCOMPARE(names(), (QStringList {"a.ctrvproj", "c.ctrvproj"}));
        QCOMPARE(QDir(m_store.path()).entryList(QDir::Files), (QStringList {"a.ctrvproj", "c.ctrvproj"}));
        // The removal has to be the last logged call: a dialog that fetched again after deleting
        // would fail here, as the last entry would then carry no projectName.
        const QVariantMap sent = m_standin.log().last().toMap();
        QCOMPARE(sent.value("key").toString(), QString("matched"));
        QCOMPARE(sent.value("params").toMap().value("projectName").toString(), QString("b.ctrvproj"));
    }

    void contextMenu()
    {
        store({"a.ctrvproj", "b.ctrvproj"});
        fetch();
        QWidget* viewport = list()->viewport();
        // Item rectangles are in viewport coordinates, which is why the events go to the viewport
        // and not to the list widget.
        const QPoint onB = list()->visualItemRect(list()->item(1)).center();
        // dismissed: selected, nothing removed
        QContextMenuEvent dismissed(QContextMenuEvent::Mouse, onB, viewport->mapToGlobal(onB));
        QApplication::sendEvent(viewport, &dismissed);
        QCOMPARE(m_answers.menus, QList<QStringList> {QStringList {"Delete"}});
        // The right click makes row 1 current even though the menu was dismissed.
        QCOMPARE(list()->currentRow(), 1);
        QCOMPARE(list()->count(), 2);
        // beside the items: no menu
        const QPoint below = list()->visualItemRect(list()->item(1)).bottomLeft() + QPoint(5, 10);
        // Guards the test itself: a point outside the viewport would show no menu for the wrong
        // reason.
        QVERIFY(viewport->rect().contains(below));
        QContextMenuEvent beside(QContextMenuEvent::Mouse, below, viewport->mapToGlobal(below));
        QApplication::sendEvent(viewport, &beside);
        QCOMPARE(m_answers.menus.size(), 1);
        // chosen
        m_answers.menuChoices << "Delete";
        // Row 1 is still current from the first click, so this shows that Delete acts on the item
        // under the mouse, "a", and not on the one selected before.
        const QPoint onA = list()->visualItemRect(list()->item(0)).center();
        QContextMenuEvent chosen(QContextMenuEvent::Mouse, onA, viewport->mapToGlobal(onA));
        QApplication::sendEvent(viewport, &chosen);
        QCOMPARE(names(), QStringList {"b.ctrvproj"});
        QCOMPARE(calls("removeProject"), 1);
    }

    // Entries that are no names are left out: their Delete would send an empty name.
    void onlyNamesListed()
    {
        // Of the six entries the map, the null, the list and the empty string must go, which
        // leaves a and b.
        const QVariantList entries {"a.ctrvproj", QVariantMap {{"name", "x.ctrvproj"}}, QVariant(), QVariantList {"y"},
                                    "", "b.ctrvproj"};
        m_standin.control({{"faults", QVariantList {QVariantMap {{"method", "projects"}, {"kind", "result"},
                                                                 {"result", QVariantMap {{"projects", entries}}}}}}});
        fetch();
        QCOMPARE(names(), (QStringList {"a.ctrvproj", "b.ctrvproj"}));
        QVERIFY(m_answers.shown.isEmpty());
    }

    // A call that would wait 10 s is ended at once by Cancel (the dialog stays), by
    // Escape or by a close request (the dialog goes); no box, the list as it was.
    void cancelDuringACall_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("how");
        QTest::newRow("fetch, Cancel") << "projects" << "cancel";
        QTest::newRow("fetch, Escape") << "projects" << "escape";
        QTest::newRow("remove, close") << "removeProject" << "close";
        QTest::newRow("remove, Cancel") << "removeProject" << "cancel";
    }
    void cancelDuringACall()
    {
        QFETCH(QString, method);
        QFETCH(QString, how);
        store({"a.ctrvproj"});
        fetch();
        list()->setCurrentRow(0);
        // Set after the first fetch, which would otherwise be the call that is delayed.
        m_standin.control({{"faults", QVariantList {QVariantMap {{"method", method}, {"kind", "delay"}, {"delayMs", 10000}}}}});
        QElapsedTimer stopped;
        bool heldBack = false;
        // Runs while the click further down is still waiting for its reply, so it fires only if
        // the dialog handles events during a call. The captured locals outlive it because that
        // click returns before they go out of scope.
        QTimer::singleShot(300, m_dialog.get(), [&] {
            QPushButton* cancel = button("cmdCancel");
            heldBack = cancel && cancel->isEnabled() && !button("cmdFetch")->isEnabled()
                       && !button("cmdDelete")->isEnabled() && !list()->isEnabled();
            stopped.start();
            if (how == "cancel" && cancel)
                QTest::mouseClick(cancel, Qt::LeftButton);
            else if (how == "escape")
                QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
            else
                m_dialog->close();
        });
        if (method == "projects")
            fetch();
        else
            button("cmdDelete")->click();
        // Still invalid if the timer did not fire, that is if the call ended within 300 ms or held
        // up the event loop.
        QVERIFY(stopped.isValid());
        // Far below the 10000 ms delay, so the call was ended by the user's action and not by its
        // reply.
        QVERIFY2(stopped.elapsed() < 1000, qPrintable(QString::number(stopped.elapsed())));
        QVERIFY(heldBack);
        QVERIFY(m_answers.shown.isEmpty());
        QCOMPARE(m_dialog->isVisible(), how == "cancel");
        QVERIFY(!button("cmdCancel")->isEnabled());
        QCOMPARE(names(), method == "projects" ? QStringList() : QStringList {"a.ctrvproj"});
        if (how == "cancel")
            QVERIFY(button("cmdFetch")->isEnabled() && button("cmdDone")->isEnabled());
    }

    // method, fault kind; a failed fetch empties the list but keeps its state, a
    // failed removal keeps the item
    void failedCalls_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("fetch, error code") << "projects" << "error" << "E_STANDIN: Scripted failure of projects";
        QTest::newRow("fetch, 503") << "projects" << "503" << "E_NETWORK: Server replied 503";
        QTest::newRow("fetch, no code") << "projects" << "nocode" << "E_";
        QTest::newRow("remove, error code") << "removeProject" << "error" << "E_STANDIN: Scripted failure of removeProject";
        QTest::newRow("remove, closed") << "removeProject" << "close" << "E_NETWORK: ";
        // An empty kind scripts no fault: the refusal comes from a real mismatch of keys.
        QTest::newRow("remove, wrong key") << "removeProject" << "" << "E_KEY: The publish key does not match";
    }
    void failedCalls()
    {
        QFETCH(QString, method);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        store({"a.ctrvproj"});
        fetch();
        list()->setCurrentRow(0);
        if (kind.isEmpty()) {
            // The dialog is rebuilt so that it picks up the wrong key. The right one is written
            // back before Delete is clicked, both for later tests and because the checks below may
            // return early; E_KEY is still expected, so the dialog must have read its key by then.
            QVERIFY(!ZefTest::writeFile(m_home.path(), ".tarvelgui2_publish_key", "other").isEmpty());
            m_dialog.reset(new PublishedProjectsDialog(nullptr, m_standin.url()));
            fetch();
            list()->setCurrentRow(0);
            QVERIFY(!ZefTest::writeFile(m_home.path(), ".tarvelgui2_publish_key", Key).isEmpty());
        } else {
            m_standin.control({{"faults", QVariantList {QVariantMap {{"method", method}, {"kind", kind}}}}});
        }
        // Drops anything shown during the preparation, so the count of 1 belongs to the failing
        // call.
        m_answers.shown.clear();
        if (method == "projects")
            fetch();
        else
            button("cmdDelete")->click();
        QCOMPARE(m_answers.shown.size(), 1);
        QCOMPARE(m_answers.shown[0].title, QString("Error"));
        QCOMPARE(m_answers.shown[0].icon, QMessageBox::Information);
        QVERIFY2(m_answers.shown[0].text.startsWith(text), qPrintable(m_answers.shown[0].text));
        QVERIFY(!m_answers.shown[0].text.contains(QString::fromLatin1(Key)));
        QCOMPARE(names(), method == "projects" ? QStringList() : QStringList {"a.ctrvproj"});
        QVERIFY(list()->isEnabled() && button("cmdDelete")->isEnabled());
        if (kind.isEmpty()) // (a scripted fault answers after the stand-in acted)
            QCOMPARE(QDir(m_store.path()).entryList(QDir::Files), QStringList {"a.ctrvproj"});
    }
};

QTEST_MAIN(TestPublishedProjects)
#include "tst_publishedprojects.moc"
