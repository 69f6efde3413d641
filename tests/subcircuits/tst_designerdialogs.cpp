// The picture dialog and the size dialog of the symbol designer: forms, ranges, the
// placement shown, the picture read from the file field and the file prompt.
#include "CSubCircuitEditor.h"
#include "CSubCircuitPixmapDialog.h"

#include <OddFiles.h>
#include <TestSupport.h>

#include <QDialog>

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace
{
// Records where the file prompt starts and what it offers.
class FileResponder : public ZefTest::ScriptedResponder
{
public:
    // Both stay null until a file prompt is really asked, so comparing them also shows that the
    // prompt came up.
    QString dir, filter;
    // Notes the arguments and then lets the base class answer, so the names queued in fileNames
    // still decide what the prompt returns.
    QString fileName(const Zef::PromptRecord& rec, const QString& d, const QString& f) override
    {
        dir = d;
        filter = f;
        return ZefTest::ScriptedResponder::fileName(rec, d, f);
    }
};

// Looks through the whole tree of children by type and object name, and gives null if either does
// not match. The object names of the forms are therefore something these tests depend on.
template <class T> T* child(QWidget* w, const char* name)
{
    return w->findChild<T*>(QLatin1String(name));
}
} // namespace

class TestDesignerDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Both end in .png, but m_bad holds plain text: the name alone must not make a file count as a
    // picture. They lie in m_dir and go with it.
    QString m_png, m_bad;

private slots:
    void initTestCase()
    {
        // The sides differ, so a picture read with width and height swapped would not compare
        // equal to 40 by 20.
        QPixmap p(40, 20);
        p.fill(Qt::darkGreen);
        m_png = m_dir.filePath(QStringLiteral("pic.png"));
        QVERIFY(p.save(m_png));
        m_bad = ZefTest::writeFile(m_dir.path(), QStringLiteral("bad.png"), "no picture here");
    }

    void forms()
    {
        CSubCircuitPixmapDialog pixmap;
        QCOMPARE(pixmap.objectName(), QStringLiteral("CSubCircuitPixmapDialog"));
        QCOMPARE(pixmap.windowTitle(), QStringLiteral("Sub Circuit Pixmap"));
        QCOMPARE(pixmap.size(), QSize(400, 403));
        // A new dialog starts with zoom-fit; placementShown() relies on this when it switches to
        // centre first.
        QVERIFY(pixmap.isAlignZoomFit());
        QVERIFY(!pixmap.isAlignCenter());
        QCOMPARE(child<QLabel>(&pixmap, "lblPreview")->text(), QStringLiteral("Preview"));
        QCOMPARE(child<QLabel>(&pixmap, "lblPreview")->maximumSize(), QSize(100, 100));
        QCOMPARE(child<QToolButton>(&pixmap, "cmdSelectImageFile")->text(), QStringLiteral("..."));

        // The size dialog as the designer opens it.
        CSubCircuitEditor designer;
        ZefTest::ScriptedResponder answers;
        // Set at the end of the callback. If the dialog never came up, the comparisons inside
        // would not run and the test would pass without having checked anything.
        bool checked = false;
        answers.onDialog = [&](QDialog* size) {
            QCOMPARE(size->objectName(), QStringLiteral("CSubCircuitSizeDialog"));
            QCOMPARE(size->windowTitle(), QStringLiteral("Configure Sub-Circuit Item Size"));
            QCOMPARE(size->size(), QSize(347, 211));
            auto* w = child<QSpinBox>(size, "sbWidth");
            auto* h = child<QSpinBox>(size, "sbHeight");
            QCOMPARE(qMakePair(w->minimum(), w->maximum()), qMakePair(2, 100));
            QCOMPARE(qMakePair(h->minimum(), h->maximum()), qMakePair(2, 50));
            // Both values lie just outside their range. A QSpinBox pulls them to the nearest
            // limit: 101 becomes 100 and 1 becomes 2.
            w->setValue(101);
            h->setValue(1);
            QCOMPARE(qMakePair(w->value(), h->value()), qMakePair(100, 2));
            QVERIFY(child<QLabel>(size, "label")->wordWrap());
            checked = true;
        };
        designer.showResizeDialog();
        QVERIFY(checked);
    }

    void placementShown()
    {
        CSubCircuitPixmapDialog d;
        // The two placements exclude each other, so each setter has to clear the other one. Going
        // to centre and back checks both directions.
        d.setAlignCenter(true);
        QVERIFY(d.isAlignCenter());
        QVERIFY(!d.isAlignZoomFit());
        d.setAlignZoomFit(true);
        QVERIFY(d.isAlignZoomFit());
        QVERIFY(!d.isAlignCenter());
    }

    void pictureFromField_data()
    {
        // A key that the test turns into a path; m_dir's paths are looked up there by the same
        // words.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QSize>("size"); // null size: a null picture
        QTest::newRow("empty") << "" << QSize();
        QTest::newRow("picture") << "png" << QSize(40, 20);
        QTest::newRow("unreadable") << "bad" << QSize();
        QTest::newRow("missing") << "missing" << QSize();
    }
    void pictureFromField()
    {
        QFETCH(QString, field);
        QFETCH(QSize, size);
        CSubCircuitPixmapDialog d;
        // "missing" gives a path in the temporary folder at which no file is made. The empty key
        // falls through to a null string, which clears the field.
        const QString path = field == QLatin1String("png") ? m_png
                             : field == QLatin1String("bad") ? m_bad
                             : field == QLatin1String("missing") ? m_dir.filePath(QStringLiteral("none.png"))
                                                                 : QString();
        // No prompt is involved: pixmap() is expected to follow whatever text stands in the field,
        // typed or chosen.
        child<QLineEdit>(&d, "txtFileName")->setText(path);
        // A default QSize is (-1, -1) and thus invalid, which is how a row says that a null
        // picture is expected.
        QCOMPARE(d.pixmap().isNull(), !size.isValid());
        if (size.isValid())
            QCOMPARE(d.pixmap().size(), size);
    }

    // The preview shows a set picture; the file field stays as it is.
    void setPixmapShowsPreview()
    {
        CSubCircuitPixmapDialog d;
        child<QLineEdit>(&d, "txtFileName")->setText(QStringLiteral("kept"));
        QPixmap p(300, 10);
        p.fill(Qt::red);
        d.setPixmap(p);
        const QLabel* preview = child<QLabel>(&d, "lblPreview");
        // The 300 by 10 source comes out as 100 by 100, so the label's pixmap has the size of the
        // preview area and not the shape of the source.
        QCOMPARE(preview->pixmap(Qt::ReturnByValue).size(), QSize(100, 100));
        QCOMPARE(child<QLineEdit>(&d, "txtFileName")->text(), QStringLiteral("kept"));
    }

    void chooseFile_data()
    {
        QTest::addColumn<QString>("answer"); // "png", "bad", "missing", "" (cancelled)
        // The text expected afterwards, given as a key or literally: "png" stands for the path of
        // the good picture, "before" for itself.
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QString>("box"); // what the box says of the file; empty: no box
        QTest::newRow("picture") << "png" << "png" << true << "";
        QTest::newRow("unreadable picture") << "bad" << "before" << true << "not a picture that can be read";
        QTest::newRow("no such file") << "missing" << "before" << true << "the file is missing";
        QTest::newRow("cancelled") << "" << "before" << true << "";
    }
    void chooseFile()
    {
        QFETCH(QString, answer);
        QFETCH(QString, field);
        QFETCH(bool, preview);
        QFETCH(QString, box);
        CSubCircuitPixmapDialog d;
        QPixmap before(10, 10);
        before.fill(Qt::blue);
        d.setPixmap(before);
        child<QLineEdit>(&d, "txtFileName")->setText(QStringLiteral("before"));
        // Unknown keys come back unchanged. That is what lets "before" pass through and makes one
        // function serve both the answer and the field column.
        auto path = [&](const QString& key) {
            return key == QLatin1String("png") ? m_png
                   : key == QLatin1String("bad") ? m_bad
                   : key == QLatin1String("missing") ? m_dir.filePath(QStringLiteral("none.png"))
                                                     : key;
        };
        // For the cancelled row nothing is queued, so the prompt has no name to give back.
        FileResponder answers;
        if (!answer.isEmpty())
            answers.fileNames << path(answer);
        child<QToolButton>(&d, "cmdSelectImageFile")->click();
        // The prompt comes first and the box, if one is expected, second. Comparing the whole list
        // also shows that no further box came up.
        QStringList titles{QStringLiteral("Select Image for Sub-Circuit")};
        if (!box.isEmpty())
            titles << QStringLiteral("Picture Not Read");
        QCOMPARE(answers.titles(), titles);
        if (!box.isEmpty()) {
            // The box is the last thing shown. It has to give the reason and also the path, so
            // that the user knows which file is meant.
            QVERIFY2(answers.shown.last().text.contains(box), qPrintable(answers.shown.last().text));
            QVERIFY(answers.shown.last().text.contains(path(answer)));
        }
        // The prompt starts in the home folder even though the field already holds a text.
        QCOMPARE(answers.dir, QDir::homePath());
        QCOMPARE(answers.filter, QStringLiteral("Images (*.png)"));
        // The field changes only for a picture that could be read; in the other rows it keeps
        // "before".
        QCOMPARE(child<QLineEdit>(&d, "txtFileName")->text(), path(field));
        const QLabel* label = child<QLabel>(&d, "lblPreview");
        // True in each row: a failed or cancelled choice must not wipe the picture set beforehand.
        QCOMPARE(!label->pixmap(Qt::ReturnByValue).isNull(), preview);
    }

    // A named pipe called like a picture, chosen in the shown dialog with a real click:
    // refused with a box at once, and the dialog still answers Escape. Were the open to
    // wait on the pipe, a watchdog opens its other end after 5 s, which ends the wait
    // and fails the test.
    void aPipeNamedLikeAPictureIsRefused()
    {
        const QString fifo = m_dir.filePath(QStringLiteral("pipe.png"));
        // Makes the named pipe at that path. unmade tells why it could not be made and is empty on
        // success.
        ZefTest::OddFile pipe(QStringLiteral("pipe"), fifo);
        QVERIFY2(pipe.unmade.isEmpty(), qPrintable(pipe.unmade));
        CSubCircuitPixmapDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        child<QLineEdit>(&d, "txtFileName")->setText(QStringLiteral("before"));
        FileResponder answers;
        answers.fileNames << fifo;
        // Atomic because two threads share them: the test thread sets done, the watchdog sets
        // waited.
        std::atomic<bool> done{false}, waited{false};
        std::thread watchdog([&] {
            // 500 rounds of 10 ms make the 5 s. Looking at done in each round lets the thread end
            // within about 10 ms once the click is over.
            for (int i = 0; i < 500 && !done; ++i)
                usleep(10000);
            if (done)
                return;
            // Opening a pipe for writing with O_NONBLOCK fails unless somebody has it open for
            // reading. A valid descriptor therefore proves that the dialog sits in its open, and
            // the same call wakes it up.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            waited = fd >= 0;
            if (fd >= 0)
                ::close(fd);
        });
        QElapsedTimer clock;
        clock.start();
        // Runs the prompt and the box to their end before it returns, since the responder answers
        // both.
        QTest::mouseClick(child<QToolButton>(&d, "cmdSelectImageFile"), Qt::LeftButton);
        // Must come before join(); otherwise the watchdog would sit out its 5 s and the time check
        // below would fail.
        done = true;
        watchdog.join();
        QVERIFY2(!waited, "the picture's open waited on the pipe");
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(answers.titles(),
                 QStringList() << QStringLiteral("Select Image for Sub-Circuit") << QStringLiteral("Picture Not Read"));
        QVERIFY2(answers.shown.last().text.contains(fifo) && answers.shown.last().text.contains(QStringLiteral("named pipe")),
                 qPrintable(answers.shown.last().text));
        QCOMPARE(child<QLineEdit>(&d, "txtFileName")->text(), QStringLiteral("before"));
        // Sent to the dialog itself: it must still take keys after the refusal, and Escape has to
        // close it as a rejection.
        QTest::keyClick(&d, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(d.isHidden(), 5000);
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }
};

ZEFTEST_MAIN(TestDesignerDialogs)
#include "tst_designerdialogs.moc"
