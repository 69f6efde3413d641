/*
 * Drives one project manager through New, Open, Save, Save As, Close, Restore and Quit, and checks
 * what each does to the parts, the file on disk, the file name and the modified flag. Two
 * in-memory parts stand for the real ones: they hold a text, log the calls made on them and can be
 * told to fail or to read from a stream. The manager and the parts are created once and shared by
 * the tests, so a test starts from the project the former one left and first sets up its own.
 * Signals a part queues while loading arrive when events are next processed, which is why many
 * steps process events before they look at the modified flag. Boxes and file dialogs are answered
 * and recorded by a responder living in the test's scope.
 */
#include "CProjectManager.h"
#include "IClipboard.h"
#include "IPropertyEditor.h"
#include "ProjectRecordLimits.h"
#include "ServiceComponents.h"
#include "TestSupport.h"

#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/MainWindow.h>
#include <Zef/ObjectIterator.h>
#include <Zef/XmlScan.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QTimer>
#include <QTest>

#include <cstdio>

#include <sys/stat.h>

// A project part keeping one text; it records the manager's calls.
class TestPart : public QObject, public IProjectPart
{
    Q_OBJECT
    Q_INTERFACES(IProjectPart)

public:
    // The ID is what the project file's ProjectPart elements are matched by, so it has to equal
    // their ID attribute.
    explicit TestPart(const QString& id) : m_id(id) {}
    QObject* containerObject() override { return this; }
    QString projectPartID() override { return m_id; }
    // Emits the modified signal directly, in the middle of the manager's New. The manager has to
    // disregard it, and saveAndReopen checks that a new project is unmodified.
    bool newProjectPart() override { calls << "new"; text.clear(); emit projectPartModified(); return true; }
    bool loadProjectPart(QDomDocument, QDomElement part) override
    {
        // The call and its place in the order are noted before the failure is decided, so a
        // refused load still shows up in both lists.
        calls << "load";
        loadOrder() << m_id;
        if (failLoad)
            return false;
        // Like the canvas: a side effect of loading, raised by a queued call.
        QMetaObject::invokeMethod(this, "projectPartModified", Qt::QueuedConnection);
        // Keeps the ID of the element handed over, so a test can tell that a part got its own
        // element and not its neighbour's. An element without a Text child gives an empty text,
        // since a null element's text is empty.
        loadedId = part.attribute("ID");
        text = part.firstChildElement("Text").text();
        return true;
    }
    // With streams set, read from the file's text as a large part does.
    bool readProjectPart(QXmlStreamReader& xml) override
    {
        // With streams off the base class handles the element. The tests then expect "load" in the
        // calls, and "read" with it on.
        if (!streams)
            return IProjectPart::readProjectPart(xml);
        calls << "read";
        loadOrder() << m_id;
        // The reader stands on the part's start tag here. Its attributes must be taken before the
        // loop moves on to the children, as they belong to the current token.
        loadedId = xml.attributes().value("ID").toString();
        text.clear();
        // Ends at the part's end tag, and also when the text turns out malformed. The result below
        // does not tell the two apart, so a broken text has to be noticed from the reader or the
        // text itself, not from this return value.
        while (xml.readNextStartElement()) {
            // Text inside child elements is included, as the text of a DOM element includes it, so
            // both ways of loading give the same string. Comments are left out in both: "c<!--
            // note -->" reads as "c". Other children must be skipped whole, or the loop would
            // descend into them.
            if (xml.name() == QLatin1String("Text"))
                text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else
                xml.skipCurrentElement();
        }
        // Unlike loadProjectPart, a failure told by failLoad comes after the element is consumed
        // and the text is already set.
        return !failLoad;
    }
    bool initializeProjectPart() override { calls << "init"; return true; }
    bool saveProjectPart(QDomDocument doc, QDomElement part) override
    {
        calls << "save";
        // The manager supplies the part element with its ID; the part adds just its content.
        // Loading looks for the same Text child, so the two must keep the same tag name.
        QDomElement e = doc.createElement("Text");
        e.appendChild(doc.createTextNode(text));
        part.appendChild(e);
        return true;
    }
    // Empties the text without a signal. Tests that close the project rely on an empty text
    // afterwards.
    bool closeProjectPart() override { calls << "close"; text.clear(); return true; }
    // Bounds on how many records of a kind a project file may hold. They are filled in by
    // TestPartsComponent, and are empty for a part made alone.
    QVector<Zef::RecordLimit> projectRecordLimits() override { return limits; }

    QString text, loadedId;
    QStringList calls;
    QVector<Zef::RecordLimit> limits;
    // Switches a test sets for one call. The parts outlive the test, so they must be set back
    // before the first check that could leave the function, or later tests would run with them on.
    bool failLoad = false, streams = false;
    // One list for both parts, because the calls of a single part cannot show which part was
    // loaded first. It grows with each load until a test clears it.
    static QStringList& loadOrder()
    {
        static QStringList order;
        return order;
    }

signals:
    // The interface declares this as a virtual function; declaring it as a signal here lets moc
    // supply the body, and the manager can connect to it through containerObject().
    void projectPartModified() override;

private:
    QString m_id;
};

// Exposes two parts, the solve blocks first.
class TestPartsComponent : public Zef::AbstractComponent
{
    Q_OBJECT

public:
    // The static pointer makes repeated calls return the same component, so the parts found
    // through the factory and those the tests change are the same objects.
    static Zef::AbstractComponent* CreateInstance()
    {
        static TestPartsComponent* c = new TestPartsComponent;
        return c;
    }
    QObject* fetchObject(const QString& completeName) const override
    {
        // Matches on the end of the name, so the prefix in front of the dot does not matter. Other
        // names go on to the base class.
        if (completeName.endsWith(".solveBlocks"))
            return solveBlocks;
        if (completeName.endsWith(".circuit"))
            return circuit;
        return Zef::AbstractComponent::fetchObject(completeName);
    }
    // These initialisers run before the constructor's body, which already sets parents and limits
    // on both parts.
    TestPart* circuit = new TestPart("TarvelCircuit");
    TestPart* solveBlocks = new TestPart("SolveBlockSet");

private:
    TestPartsComponent()
    {
        // The same name is used to register the component and to find it again in initTestCase;
        // the three must agree.
        setComponentName("TestPartsComponent");
        setGuiXmlFileName(QStringLiteral(TARVEL_TEST_DATA_DIR "/data/TestPartsComponent.xml"));
        // The component becomes the owner of both parts and deletes them with itself.
        circuit->setParent(this);
        solveBlocks->setParent(this);
        // The application's bounds, the output variables' with the circuit's as in the editor.
        circuit->limits = ProjectRecordLimits::partLimits("TarvelCircuit") + ProjectRecordLimits::partLimits("OutputVariables")
                          + ProjectRecordLimits::projectLimits();
        // Just the solve blocks' own bounds. The bounds for the project as a whole were given to
        // the circuit above and need not be repeated.
        solveBlocks->limits = ProjectRecordLimits::partLimits("SolveBlockSet");
    }
};

// Qt Test runs the private slots without parameters in the order they are declared, and calls a
// slot ending in _data first to fill the table of the test with that name. All of them work on the
// same manager and parts, so a new test should begin by saving, opening or closing a project
// rather than count on the state it finds.
class TestProject : public QObject
{
    Q_OBJECT

    CProjectManager* manager = nullptr;
    // Both pointers are null until initTestCase has created the components, and neither is owned
    // here.
    TestPartsComponent* parts = nullptr;
    // Removed with its content when the test object goes. Files stay from one test to the next, so
    // names such as "bad.trvproj" may already exist.
    QTemporaryDir dir;

    // Only builds the name; nothing is created on disk.
    QString path(const QString& name) const { return dir.filePath(name); }
    // A change of a part once the project has settled.
    static void modify(TestPart* part)
    {
        // Delivers what an earlier load has queued, so that the direct signal below comes
        // afterwards, as a user's change would.
        QCoreApplication::processEvents();
        emit part->projectPartModified();
    }
    // Forgets the calls logged so far, so a following check sees just those of the step under
    // test. Texts and the shared load order stay.
    void clearCalls()
    {
        parts->circuit->calls.clear();
        parts->solveBlocks->calls.clear();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Set before the components are created. shippedProjectIsSavedElsewhere changes this root
        // for a while and puts the same directory back.
        Zef::Application::setApplicationRoot(QStringLiteral(TARVEL_SOURCE_DIR));
        // The plug-in's registration, then the test parts after it.
        auto* factory = Zef::ComponentFactory::instance();
        factory->registerComponentInfo("CProjectManagerComponent", &CProjectManagerComponent::CreateInstance,
                                       &CProjectManagerComponent::staticMetaObject);
        factory->registerComponentInfo("CPropertyEditorComponent", &CPropertyEditorComponent::CreateInstance,
                                       &CPropertyEditorComponent::staticMetaObject);
        // A second name for the same component. servicesAreFound expects both names to lead to one
        // instance.
        factory->registerComponentInfo("PropertyEditorComponent", &CPropertyEditorComponent::CreateInstance,
                                       &CPropertyEditorComponent::staticMetaObject);
        factory->registerComponentInfo("CClipboardComponent", &CClipboardComponent::CreateInstance,
                                       &CClipboardComponent::staticMetaObject);
        factory->registerComponentInfo("TestPartsComponent", &TestPartsComponent::CreateInstance,
                                       &TestPartsComponent::staticMetaObject);
        // Creates what was registered above; the manager and the test parts can be asked for only
        // after this.
        factory->createAllComponents();
        manager = CProjectManagerComponent::instance()->projectManager();
        // The cast is unchecked and relies on the name having been registered with
        // TestPartsComponent's own creator. A null result stays null through the cast and is
        // caught by the check below.
        parts = static_cast<TestPartsComponent*>(factory->findComponent("TestPartsComponent"));
        QVERIFY(manager && parts);
    }

    void servicesAreFound()
    {
        // Two service names, one object: code that asks for the extended interface works on the
        // same project as code that asks for the plain one.
        QCOMPARE(Zef::AbstractComponent::findObject("IProject"), manager);
        QCOMPARE(Zef::AbstractComponent::findObject("IProjectExt"), manager);
        // The first project part is the project object, and that pointer is an IProject too.
        Zef::AbstractComponent* owner = nullptr;
        auto* first = Zef::findFirstObject<IProjectPart>("com.halvorix.IProjectPart/1.0", &owner);
        QCOMPARE(first, static_cast<IProjectPart*>(manager));
        // Compares bare addresses, without the types. Code that is handed the pointer as one
        // interface and uses it as the other works only if both begin at the same place in the
        // object.
        QCOMPARE(static_cast<void*>(first), static_cast<void*>(static_cast<IProject*>(manager)));
        QCOMPARE(owner->componentName(), QStringLiteral("CProjectManagerComponent"));

        auto* factory = Zef::ComponentFactory::instance();
        QVERIFY(factory->findComponent("CPropertyEditorComponent"));
        QCOMPARE(factory->findComponent("PropertyEditorComponent"), factory->findComponent("CPropertyEditorComponent"));
        QObject* editor = Zef::AbstractComponent::findObject("IPropertyEditor");
        // The text is the interface's identifier, and qt_metacast gives null unless the class
        // declares that interface to moc.
        QVERIFY(editor && editor->qt_metacast("com.halvorix.IPropertyEditor/1.0"));
        QVERIFY(editor->property("ReadOnly").isValid());
        Zef::AbstractComponent* pe = factory->findComponent("PropertyEditorComponent");
        // The component's own editor widget must be another object than the editor service found
        // above, while offering the same interface.
        QWidget* own = pe->fetchWidget("PropertyEditorComponent.propertyEditor");
        QVERIFY(own && own != editor && own->qt_metacast("com.halvorix.IPropertyEditor/1.0"));
        // A newly made widget belongs to the caller, hence the delete below.
        QWidget* made = pe->createWidget("CPropertyEditorComponent.propertyEditor");
        QVERIFY(made && made != editor);
        delete made;
        // The identifier is put together from the service name, so a service must be registered
        // under exactly its interface's name. The name is also the failure text, as the line
        // number would be the same for all six.
        for (const char* name : {"IQObjectLoadSave", "IXmlUtils", "IDefaultPropertyManager", "IMathUtils",
                                 "IClipboard", "IClipboardWidget"}) {
            QObject* o = Zef::AbstractComponent::findObject(name);
            QVERIFY2(o && o->qt_metacast((QByteArray("com.halvorix.") + name + "/1.0").constData()), name);
        }
        // Circuit first, whichever part its component lists first, and without the manager itself,
        // although that is a project part too and was the first one found above. Saving and
        // loading follow this order.
        QCOMPARE(manager->projectParts(), (QList<IProjectPart*>{parts->circuit, parts->solveBlocks}));
    }

    void saveAndReopen()
    {
        QSignalSpy nameSpy(manager, &CProjectManager::currentProjectFileNameChanged);
        QVERIFY(manager->newProject());
        QVERIFY(!manager->isModified()); // parts' own signals during New do not count
        // Set directly, without a signal, so the project still counts as unmodified.
        parts->circuit->text = "alpha";
        parts->solveBlocks->text = "beta";
        const QString file = path("two.trvproj");
        QVERIFY(manager->saveProjectAs(file));
        QCOMPARE(manager->currentProjectFileName(), file);
        // New adds nothing to the count, since no project had a name before and the name stays
        // empty. This holds while no earlier slot gives the project a name.
        QCOMPARE(nameSpy.count(), 1);

        // The file is read back with Qt's own parser, not by the manager, so an error made the
        // same way in writing and reading would not go unnoticed.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QDomDocument doc;
        QVERIFY(doc.setContent(&f));
        QCOMPARE(doc.doctype().name(), QStringLiteral("TarvelGUIProject"));
        QCOMPARE(doc.documentElement().tagName(), QStringLiteral("TarvelGUIProject"));
        QStringList ids;
        for (QDomElement e = doc.documentElement().firstChildElement("ProjectPart"); !e.isNull();
             e = e.nextSiblingElement("ProjectPart"))
            ids << e.attribute("ID");
        QCOMPARE(ids, QStringList({"TarvelCircuit", "SolveBlockSet"}));

        // Differs from what was saved, so the later comparison with "alpha" proves that the text
        // came from the file.
        parts->circuit->text = "changed";
        clearCalls();
        QSignalSpy cleared(manager, &CProjectManager::projectCleared);
        QVERIFY(manager->openProject(file));
        QCOMPARE(parts->circuit->text, QStringLiteral("alpha"));
        QCOMPARE(parts->solveBlocks->text, QStringLiteral("beta"));
        QCOMPARE(parts->circuit->loadedId, QStringLiteral("TarvelCircuit"));
        QCOMPARE(parts->solveBlocks->loadedId, QStringLiteral("SolveBlockSet"));
        // The part is emptied, then loaded, then initialised, each once. A close is not part of
        // opening.
        QCOMPARE(parts->circuit->calls, QStringList({"new", "load", "init"}));
        QCOMPARE(cleared.count(), 1);
        QCoreApplication::processEvents(); // the parts' queued signals of loading
        QVERIFY(!manager->isModified());
        // Opening signals the name once even though it is the name the project already had.
        QCOMPARE(nameSpy.count(), 2);
        QCOMPARE(nameSpy.last().at(0).toString(), file);
    }

    void partModifiedMarksModified()
    {
        QVERIFY(manager->newProject());
        // Created after New, so that the one signal counted below is the part's change.
        QSignalSpy spy(manager, &CProjectManager::projectModifiedChanged);
        modify(parts->solveBlocks);
        QVERIFY(manager->isModified());
        // The same flag asked through the manager's other getter; the two must agree.
        QVERIFY(manager->isProjectModified());
        QCOMPARE(spy.count(), 1);
        QVERIFY(manager->saveProjectAs(path("saved.trvproj")));
        QVERIFY(!manager->isModified());
    }

    void saveCopyLeavesProjectAlone()
    {
        QVERIFY(manager->saveProjectAs(path("main.trvproj")));
        // Modified before the copy is written, so that the test can see the copy does not clear
        // the flag.
        modify(parts->circuit);
        QSignalSpy nameSpy(manager, &CProjectManager::currentProjectFileNameChanged);
        // Unlike saveProjectAs, this takes over neither the name nor the saved state: the project
        // stays "main", still modified and without a name signal.
        QVERIFY(manager->saveProjectToFile(path("copy.trvproj")));
        QVERIFY(QFile::exists(path("copy.trvproj")));
        QCOMPARE(manager->currentProjectFileName(), path("main.trvproj"));
        QVERIFY(manager->isModified());
        QCOMPARE(nameSpy.count(), 0);

        // The text of the copy, without a detour through a document (which would
        // spell the ">" and the line break its own way).
        parts->circuit->text = QStringLiteral("a > b\nc");
        QVERIFY(manager->saveProjectToFile(path("copy.trvproj")));
        const QByteArray text = manager->projectText();
        QCOMPARE(text, ZefTest::readFile(path("copy.trvproj")));
        QVERIFY(text.contains("a &gt; b"));
        // The declaration, the document type and the root as files have always begun;
        // text beyond ASCII in UTF-8.
        QVERIFY2(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE TarvelGUIProject>\n"
                                 "<TarvelGUIProject>\n  <ProjectPart ID=\"TarvelCircuit\">"),
                 text.left(160).constData());
        // Sequences of two, three and four bytes. The last one lies beyond 16 bits and takes two
        // units in a QString, so it would break if those were written one by one. They must appear
        // as bytes in the text, not as character references.
        parts->circuit->text = QString::fromUtf8("\xc3\xbc \xe2\x82\xac \xf0\x9d\x84\x9e");
        QVERIFY(manager->projectText().contains("\xc3\xbc \xe2\x82\xac \xf0\x9d\x84\x9e"));
        QCOMPARE(manager->currentProjectFileName(), path("main.trvproj"));
        QVERIFY(manager->isModified());
        QCOMPARE(nameSpy.count(), 0);
    }

    void badFilesLeaveProjectUntouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("truncated") << QByteArray("<!DOCTYPE TarvelGUIProject>\n<TarvelGUIProject>\n<ProjectPart ID=\"T")
                                   << "line 3, column";
        QTest::newRow("bad after its parts")
            << QByteArray("<!DOCTYPE TarvelGUIProject>\n<TarvelGUIProject>\n<ProjectPart ID=\"TarvelCircuit\"><Text>new</Text>"
                          "</ProjectPart>\n<ProjectPart ID=\"SolveBlockSet\"></Other></TarvelGUIProject>")
            << "at line 4, column";
        QTest::newRow("other root") << QByteArray("<Other/>") << "is not a TarvelGUI project file";
        QTest::newRow("empty") << QByteArray() << "line 1, column";
        QTest::newRow("plain text") << QByteArray("hello\n")
                                    << "is not a TarvelGUI project file: Start tag expected. at line 1, column";
        QTest::newRow("100000 levels")
            << ZefTest::deepXml(100000, "TarvelGUIProject", "<!DOCTYPE TarvelGUIProject>\n", "ProjectPart")
            << "is not a TarvelGUI project file: the elements are nested more than 256 levels deep at line 2";
        // What the parse would build beyond the bytes is refused before it is built.
        QTest::newRow("an entity 300,000 times in one value")
            << "<!DOCTYPE TarvelGUIProject [<!ENTITY e \"" + QByteArray(4096, 'v') + "\">]>\n<TarvelGUIProject><ProjectPart ID=\"T\" "
                   "Title=\"" + QByteArray("&e;").repeated(300000) + "\"/></TarvelGUIProject>"
            << "entity references expand to more than 65536 characters in one value at line 2";
        QTest::newRow("40,000 attributes")
            << "<!DOCTYPE TarvelGUIProject><TarvelGUIProject><ProjectPart ID=\"T\"" + ZefTest::xmlAttributes(40000)
                   + "/></TarvelGUIProject>"
                                           << "an element has more than 256 attributes at line 1";
        // Seven bytes a comment, about 7 MB in all and ten times the number allowed.
        QTest::newRow("1,000,000 comments")
            << "<!DOCTYPE TarvelGUIProject><TarvelGUIProject>" + QByteArray("<!---->").repeated(1000000) + "</TarvelGUIProject>"
            << "the text has more than 100000 comments at line 1";
    }

    void badFilesLeaveProjectUntouched()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        // Sets up a named project with an unsaved change, the state in which a careless open would
        // lose work.
        QVERIFY(manager->saveProjectAs(path("good.trvproj")));
        parts->circuit->text = "unsaved";
        modify(parts->circuit);
        clearCalls();
        const QString bad = path("bad.trvproj");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        ZefTest::ScriptedResponder responder;
        QVERIFY(!manager->openProject(bad));
        // openProject itself does not ask about the unsaved change: the one box is the refusal.
        // The question belongs to the file commands, such as fileClose and fileNew.
        QCOMPARE(responder.shown.size(), 1);
        QVERIFY2(responder.shown.at(0).text.contains(expected), qPrintable(responder.shown.at(0).text));
        QVERIFY(responder.shown.at(0).text.contains(bad));
        // Not even "new" was called, so the text was rejected before the project was given up.
        QVERIFY(parts->circuit->calls.isEmpty());
        QCOMPARE(parts->circuit->text, QStringLiteral("unsaved"));
        QCOMPARE(manager->currentProjectFileName(), path("good.trvproj"));
        QVERIFY(manager->isModified());
        // A file that does not exist is refused too, with a box of its own.
        QVERIFY(!manager->openProject(path("missing.trvproj")));
        QCOMPARE(responder.shown.size(), 2);
    }

    // What cannot be read whole, or would build more records of a kind than allowed,
    // is refused with a box before any part is touched; each refusal is quick and
    // small (its time and peak memory are printed).
    void refusedBeforeReading_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("records"); // the parts, for "records"
        QTest::addColumn<QString>("expected");   // empty: it opens
        // Puts a record a number of times into one part. Rows that mix records build the whole
        // content first and pass a count of 1.
        const auto repeated = [](const QByteArray& id, const QByteArray& record, int count) {
            return "<ProjectPart ID=\"" + id + "\">" + record.repeated(count) + "</ProjectPart>";
        };
        const QByteArray element = "<CircuitElement ElementType=\"resistor.ece\" ID=\"1\"/>";
        QTest::newRow("FIFO") << "fifo" << QByteArray() << "not a regular file";
        QTest::newRow("link to /dev/zero") << "devzero" << QByteArray() << "not a regular file";
        QTest::newRow("folder") << "folder" << QByteArray() << "not a regular file";
        // The file is made with 300 << 20 = 314,572,800 bytes; the bound is 256 << 20 =
        // 268,435,456. Size is judged before content, as the text is not a whole project either.
        QTest::newRow("300 MB") << "large" << QByteArray() << "it is 314,572,800 bytes; at most 268,435,456 are read";
        // Exactly at the bound, which still opens; the next row has one more and is refused. The
        // pair fixes the comparison as "more than", not "at least".
        QTest::newRow("100,000 elements") << "records" << repeated("TarvelCircuit", element, 100000) << "";
        QTest::newRow("100,001 elements") << "records" << repeated("TarvelCircuit", element, 100001)
                                          << "it holds 100,001 elements; at most 100,000 are read";
        QTest::newRow("200,001 nodes")
            << "records" << repeated("TarvelCircuit", "<CircuitNode><ElementNode ElementID=\"9\"/></CircuitNode>", 200001)
            << "it holds 200,001 nodes; at most 200,000 are read";
        QTest::newRow("10,001 global variables")
            << "records" << repeated("TarvelCircuit", "<GlobalVar Name=\"g\" Value=\"1\"/>", 10001)
            << "it holds 10,001 global variables; at most 10,000 are read";
        // Neither test part has this ID. The bound is found because the circuit part brings the
        // output variables' limits along with its own.
        QTest::newRow("100,001 output variables") << "records" << repeated("OutputVariables", "<OutputVar/>", 100001)
                                                  << "it holds 100,001 output variables; at most 100,000 are read";
        QTest::newRow("10,001 solve blocks") << "records" << repeated("SolveBlockSet", "<SolveBlock/>", 10001)
                                             << "it holds 10,001 solve blocks; at most 10,000 are read";
        QTest::newRow("1,000,000 solve blocks") << "records" << repeated("SolveBlockSet", "<SolveBlock/>", 1000000)
                                                << "it holds 1,000,000 solve blocks; at most 10,000 are read";
        // 100 blocks of 1,001 statements make 100,100. The bound is on the sum over the file, so
        // blocks that are small by themselves do not get round it.
        QTest::newRow("statements over blocks")
            << "records"
            << repeated("SolveBlockSet", "<SolveBlock>" + QByteArray("<Statement ID=\"x\"/>").repeated(1001) + "</SolveBlock>", 100)
            << "it holds 100,100 statements; at most 100,000 are read";
        // Elements of no known kind count as well, against a wider bound of their own.
        QTest::newRow("1,000,001 unknown circuit records")
            << "records" << repeated("TarvelCircuit", "<x/>", 1000001)
            << "it holds 1,000,001 circuit records of other kinds; at most 1,000,000 are read";
        QTest::newRow("1,000,001 records in an unclaimed part")
            << "records" << repeated("Other", "<x/>", 1000001)
            << "it holds 1,000,001 records in parts no reader takes; at most 1,000,000 are read";
        // 99,999 elements with 10 properties and one with 11 make 999,990 + 11 = 1,000,001. The
        // elements are exactly 100,000 and so within their own bound, which leaves the properties
        // as the reason.
        QTest::newRow("1,000,001 element properties")
            << "records"
            << repeated("TarvelCircuit",
                        QByteArray("<CircuitElement>" + QByteArray("<Property/>").repeated(10) + "</CircuitElement>").repeated(99999)
                            + "<CircuitElement>" + QByteArray("<Property/>").repeated(11) + "</CircuitElement>",
                        1)
            << "it holds 1,000,001 element properties; at most 1,000,000 are read";
        // 100,000 elements with 10 properties are 1,100,000 records, 200,000 nodes with 4 children
        // another 1,000,000. Elements, nodes and element properties each stand exactly at their
        // bound, so it is the sum of 2,100,000 that is refused.
        QTest::newRow("2,100,000 records, none over its kind's limit")
            << "records"
            << repeated("TarvelCircuit",
                        QByteArray("<CircuitElement>" + QByteArray("<Property/>").repeated(10) + "</CircuitElement>").repeated(100000)
                            + QByteArray("<CircuitNode><ElementNode/><ElementNode/><Property/><Property/></CircuitNode>").repeated(200000),
                        1)
            << "it holds 2,100,000 records; at most 2,000,000 are read";
        // A record's kind depends on the part it stands in: 10,001 SolveBlock elements under
        // "Other" are not solve blocks, and neither are 10,001 "Other" elements in the solve
        // blocks' part. With either counted as solve blocks, the file would be refused.
        QTest::newRow("records of other parts are not counted")
            << "records" << repeated("Other", "<SolveBlock/>", 10001) + repeated("SolveBlockSet", "<Other/>", 10001) << "";
    }

    void refusedBeforeReading()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, records);
        QFETCH(QString, expected);
        // A project held is scanned whole before it is read, an empty one not: both
        // refuse before any part is touched.
        for (const bool held : {true, false}) {
            // A failed check in the helper returns from the helper only. Without the test below,
            // the second round would run on after a failure and blur the first report.
            refusedBeforeReadingWith(kind, records, expected, held);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A slot with parameters is not run by Qt Test on its own, so this can stand among the tests.
    // It makes the bad file, opens it with a project held or with none, and checks that nothing
    // but a box came of it.
    void refusedBeforeReadingWith(const QString& kind, QByteArray records, const QString& expected, bool held)
    {
        if (held) {
            QVERIFY(manager->saveProjectAs(path("good.trvproj")));
            parts->circuit->text = "unsaved";
            modify(parts->circuit);
        } else {
            QVERIFY(manager->closeProject());
            // Delivers signals still queued, so that none arrives during the open and marks the
            // empty project modified.
            QCoreApplication::processEvents();
        }
        clearCalls();
        const QString bad = path("bad.trvproj");
        // The name may still be taken, for instance by the file badFilesLeaveProjectUntouched
        // leaves, and making a FIFO, a link or a folder over it would fail. The first call removes
        // files, links and FIFOs, the second a folder.
        QFile::remove(bad);
        QDir(bad).removeRecursively();
        // A plain open of a FIFO for reading waits until somebody writes to it, so a manager that
        // did not look at the kind of file first could hang here. /dev/zero, in the next case,
        // would deliver bytes without end.
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
        else if (kind == QLatin1String("devzero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), bad));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(bad));
        else if (kind == QLatin1String("large")) {
            // Sparse: no disk is used.
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write("<!DOCTYPE TarvelGUIProject>\n<TarvelGUIProject>") > 0);
            // Extends the file to its size without writing the bytes between; they read as zeros.
            QVERIFY(f.resize(300 << 20));
        } else {
            ZefTest::writeFile(dir.path(), QStringLiteral("bad.trvproj"),
                               "<!DOCTYPE TarvelGUIProject>\n<TarvelGUIProject>" + records + "</TarvelGUIProject>");
        }
        records.clear();
        ZefTest::ScriptedResponder responder;
        bool opened = false;
        // Measures just the open: the file is already written, and the result leaves through the
        // captured variable.
        const ZefTest::Cost cost = ZefTest::costOf([&] { opened = manager->openProject(bad); });
        std::printf("Open Project: %-40s %-5s %s in %5lld ms (processor %5lld ms), peak memory %+7lld kB\n",
                    QTest::currentDataTag(), held ? "held" : "empty", opened ? "opened " : "refused", cost.ms,
                    cost.cpuMs, cost.peakKb);
        // Written out at once, so the figures are there even if a later row ends the program.
        std::fflush(stdout);
        // Cleaned up before the checks, as a failing check leaves the function at once.
        QFile::remove(bad);
        QDir(bad).removeRecursively();
        // Rows expected to open stop here, so the time and memory bounds below apply to refusals
        // only.
        if (expected.isEmpty()) {
            QVERIFY(opened);
            QVERIFY(responder.shown.isEmpty());
            return;
        }
        QVERIFY(!opened);
        QCOMPARE(responder.titles(), QStringList{"Open Project"});
        QVERIFY2(responder.shown.at(0).text.contains(expected), qPrintable(responder.shown.at(0).text));
        QVERIFY(responder.shown.at(0).text.contains(bad));
        QVERIFY(parts->circuit->calls.isEmpty());
        QVERIFY(parts->solveBlocks->calls.isEmpty());
        // With a project held, the unsaved text, name and flag are all as before. Without one,
        // closing emptied the text, and the refused open has not changed that.
        QCOMPARE(parts->circuit->text, held ? QStringLiteral("unsaved") : QString());
        QCOMPARE(manager->currentProjectFileName(), held ? path("good.trvproj") : QString());
        QCOMPARE(manager->isModified(), held);
        // processor time: a busy machine stretches the wall clock, not the work
        const qint64 bound = qEnvironmentVariableIsSet("TARVEL_SANITIZED") ? 15000 : 5000;
        QVERIFY2(cost.cpuMs < bound, qPrintable(QString::number(cost.cpuMs) + " ms of processor time"));
        // 256 * 1024 kB, that is 256 MiB above the level before the open. A negative figure fails
        // too.
        QVERIFY(cost.peakKb >= 0 && cost.peakKb < 256 * 1024);
    }

    // Parts load in their order whatever the file's: the part whose turn it is reads
    // its element from the stream at once, one that comes early is held until its
    // turn. A second element of a part is kept like a foreign one.
    void partsLoadInTheirOrder_data()
    {
        QTest::addColumn<QByteArray>("parts");
        QTest::addColumn<bool>("streamed");
        // The comment inside Text and the extra element test that reading drops the one and skips
        // the other without losing its place.
        const QByteArray circuit = "<ProjectPart ID=\"TarvelCircuit\"><Text>c<!-- note --></Text><Other/></ProjectPart>";
        // The blanks around the letter must survive both the streamed and the held way.
        const QByteArray solve = "<ProjectPart ID=\"SolveBlockSet\"><Text> s </Text></ProjectPart>";
        const QByteArray again = "<ProjectPart ID=\"TarvelCircuit\"><Text>again</Text></ProjectPart>";
        QTest::newRow("file order, streamed") << circuit + solve + again << true;
        // The altered element stands before the original one, so "x" is the first circuit element
        // here and the one to be loaded; "c" is then the second and is kept as foreign.
        QTest::newRow("solve blocks first, streamed") << solve + QByteArray(again).replace("again", "x") + circuit << true;
        QTest::newRow("solve blocks first, from documents") << solve + circuit + again << false;
    }
    void partsLoadInTheirOrder()
    {
        // This name hides the member of the same name, so the component is reached through
        // this->parts in the rest of the function.
        QFETCH(QByteArray, parts);
        QFETCH(bool, streamed);
        const QString file = path("order.trvproj");
        QVERIFY(ZefTest::writeFile(dir.path(), "order.trvproj",
                                   "<!DOCTYPE TarvelGUIProject>\n<TarvelGUIProject><Stray/>" + parts + "</TarvelGUIProject>")
                    == file);
        // The search text includes the "c", so it is true for the first row only. The other rows
        // begin with the solve blocks.
        const bool circuitFirst = parts.startsWith("<ProjectPart ID=\"TarvelCircuit\"><Text>c");
        this->parts->circuit->streams = this->parts->solveBlocks->streams = streamed;
        clearCalls();
        // The list is shared and has grown with the loads of earlier tests.
        TestPart::loadOrder().clear();
        // More than silence: Qt Test fails the test if an announced message does not come. Here it
        // proves that the second circuit element is reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\"TarvelCircuit\" .* belongs to no component"));
        const bool opened = manager->openProject(file);
        // Set back before the first check, since a failure there would leave the parts streaming
        // for the tests that follow.
        this->parts->circuit->streams = this->parts->solveBlocks->streams = false;
        QVERIFY(opened);
        QCOMPARE(TestPart::loadOrder(), QStringList({"TarvelCircuit", "SolveBlockSet"}));
        // The first circuit element wins in all rows. It is "c" in the first and third and "x" in
        // the second.
        QCOMPARE(this->parts->circuit->text, circuitFirst || !streamed ? QStringLiteral("c") : QStringLiteral("x"));
        QCOMPARE(this->parts->solveBlocks->text, QStringLiteral(" s "));
        // The circuit's element comes in its turn and is streamed; the solve blocks'
        // came early when listed first, and was held.
        QCOMPARE(this->parts->circuit->calls, QStringList({"new", streamed ? "read" : "load", "init"}));
        QCOMPARE(this->parts->solveBlocks->calls,
                 QStringList({"new", streamed && circuitFirst ? "read" : "load", "init"}));
    }

    void unknownPartsAreKept()
    {
        const QString file = path("foreign.trvproj");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The unclaimed part carries an extra attribute, a nested element and an escaped
        // character, so that a loss of any of them on the way through the manager can be seen.
        f.write("<!DOCTYPE TarvelGUIProject>\n<TarvelGUIProject>"
                "<ProjectPart ID=\"Foreign\" Extra=\"1\"><Keep a=\"b\">text &amp; more</Keep></ProjectPart>"
                "<ProjectPart ID=\"TarvelCircuit\"><Text>c</Text></ProjectPart></TarvelGUIProject>");
        f.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\"Foreign\" .* belongs to no component"));
        QVERIFY(manager->openProject(file));
        QCOMPARE(parts->circuit->text, QStringLiteral("c"));
        QCOMPARE(parts->solveBlocks->text, QString()); // absent: loaded from an empty element
        // Writes over the file just opened; the loop below then looks for the unclaimed part in
        // the new file.
        QVERIFY(manager->saveProject());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QDomDocument doc;
        QVERIFY(doc.setContent(&f));
        QDomElement foreign;
        for (QDomElement e = doc.documentElement().firstChildElement("ProjectPart"); !e.isNull();
             e = e.nextSiblingElement("ProjectPart"))
            if (e.attribute("ID") == QLatin1String("Foreign"))
                foreign = e;
        QVERIFY(!foreign.isNull());
        QCOMPARE(foreign.attribute("Extra"), QStringLiteral("1"));
        QCOMPARE(foreign.firstChildElement("Keep").text(), QStringLiteral("text & more"));
        // The kept parts belong to the project they came with. A new project must not carry them
        // into its own file.
        QVERIFY(manager->newProject());
        QVERIFY(manager->saveProjectAs(path("fresh.trvproj")));
        QVERIFY(!manager->projectDocument().toString().contains("Foreign"));
    }

    void failedSaveKeepsModified()
    {
        QVERIFY(manager->saveProjectAs(path("ok.trvproj")));
        modify(parts->circuit);
        ZefTest::ScriptedResponder responder;
        // The folder does not exist. The name must stay at the last file that was really written,
        // or the next plain Save would go to a place that cannot take it.
        QVERIFY(!manager->saveProjectAs(path("no/such/folder/x.trvproj")));
        QCOMPARE(responder.shown.size(), 1);
        QVERIFY(responder.shown.at(0).text.startsWith("Cannot save the project file"));
        QVERIFY(manager->isModified());
        QCOMPARE(manager->currentProjectFileName(), path("ok.trvproj"));
    }

    // A save onto a full disk or into a read-only folder says so, keeps the changes
    // unsaved and leaves the old file byte for byte.
    void hinderedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<ZefTest::Hindrance>("hindrance");
        QTest::addColumn<bool>("saveAs");
        // Save and Save As are both tried, because the file at stake differs: the project's own in
        // the first two rows, a foreign one in the last two.
        QTest::newRow("Save, read-only folder") << ZefTest::Hindrance::ReadOnlyFolder << false;
        QTest::newRow("Save, size limit") << ZefTest::Hindrance::SizeLimit << false;
        QTest::newRow("Save As, read-only folder") << ZefTest::Hindrance::ReadOnlyFolder << true;
        QTest::newRow("Save As, size limit") << ZefTest::Hindrance::SizeLimit << true;
    }
    void hinderedSaveKeepsTheOldFile()
    {
        QFETCH(ZefTest::Hindrance, hindrance);
        QFETCH(bool, saveAs);
        const QString folder = path(QStringLiteral("hindered"));
        QVERIFY(QDir().mkpath(folder));
        const QString current = folder + QStringLiteral("/current.trvproj");
        const QString other = folder + QStringLiteral("/other.trvproj");
        // Save As aims at a file that already exists with other content, so a write that begins by
        // truncating its target would show.
        ZefTest::writeFile(folder, QStringLiteral("other.trvproj"), "another project");
        parts->circuit->text = QStringLiteral("saved");
        QVERIFY(manager->saveProjectAs(current));
        const QByteArray before = ZefTest::readFile(current);
        parts->circuit->text = QStringLiteral("changed");
        modify(parts->circuit);
        QVERIFY(manager->isModified());
        // The findings come back as one string, so the lambda joins them with "|": saved,
        // modified, file name, box texts. A failed save gives "0|1|", the current name, "|" and
        // the message. The texts must not contain the separator themselves, which the count of
        // four below checks.
        const QString answer = ZefTest::hindered(hindrance, folder, [&] {
            ZefTest::ScriptedResponder responder;
            const bool saved = saveAs ? manager->saveProjectAs(other) : manager->saveProject();
            QStringList texts;
            for (const Zef::PromptRecord& r : qAsConst(responder.shown))
                texts << r.title + QStringLiteral(": ") + r.text;
            return QStringList{QString::number(saved), QString::number(manager->isModified()),
                               manager->currentProjectFileName(), texts.join(QLatin1Char('\n'))}
                .join(QLatin1Char('|'));
        });
        const QStringList got = answer.split(QLatin1Char('|'));
        QCOMPARE(got.size(), 4);
        QCOMPARE(got.mid(0, 3), (QStringList{"0", "1", current}));
        QVERIFY2(got.at(3).startsWith(QStringLiteral("Save Project: Cannot save the project file \"%1\": ")
                                          .arg(saveAs ? other : current)),
                 qPrintable(got.at(3)));
        // The box texts were joined with line breaks, so having none means that one box was shown
        // and that its text is a single line.
        QVERIFY2(!got.at(3).contains(QLatin1Char('\n')), qPrintable(got.at(3)));
        QCOMPARE(ZefTest::readFile(current), before);
        QCOMPARE(ZefTest::readFile(other), QByteArray("another project"));
        // Hidden files are listed as well, so a temporary file left by the failed save would be
        // found.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"current.trvproj", "other.trvproj"}));
        // The next row starts with a fresh folder, without the files of this one.
        QVERIFY(QDir(folder).removeRecursively());
    }

    // The suffix added to a chosen name must not overwrite another file unasked.
    void addedSuffixDoesNotOverwriteUnasked()
    {
        QVERIFY(manager->saveProjectAs(path("taken.trvproj")));
        QFile taken(path("taken.trvproj"));
        QVERIFY(taken.open(QIODevice::ReadOnly));
        const QByteArray before = taken.readAll();
        taken.close();
        // Moves the project to another name, so that "taken" is a foreign file from here on.
        QVERIFY(manager->saveProjectAs(path("other.trvproj")));
        parts->circuit->text = "other text";
        ZefTest::ScriptedResponder responder;
        // Chosen without the suffix. The file dialog could not warn about "taken.trvproj", as that
        // is not the name the user picked, so the manager has to ask itself.
        responder.fileNames << path("taken");
        responder.buttons << QMessageBox::No;
        QVERIFY(!manager->fileSaveAs());
        // The file dialog and the question about overwriting. Answering No ends the command with
        // the file unchanged and the project under its old name.
        QCOMPARE(responder.shown.size(), 2);
        QVERIFY(taken.open(QIODevice::ReadOnly));
        QCOMPARE(taken.readAll(), before);
        taken.close();
        QCOMPARE(manager->currentProjectFileName(), path("other.trvproj"));
        responder.fileNames << path("taken");
        responder.buttons << QMessageBox::Yes;
        QVERIFY(manager->fileSaveAs());
        QCOMPARE(manager->currentProjectFileName(), path("taken.trvproj"));
    }

    // A project of the installation's data (a demo) is saved with Save As, proposed in
    // the user's folder; the shipped file stays as it was.
    void shippedProjectIsSavedElsewhere()
    {
        // Adds to the scripted responder a list of the places proposed by the file dialog, and
        // then lets it answer as usual. With no file name lined up, the dialog counts as
        // cancelled.
        struct Responder : ZefTest::ScriptedResponder
        {
            QStringList dirs;
            QString fileName(const Zef::PromptRecord& rec, const QString& dir, const QString& filter) override
            {
                dirs << dir;
                return ZefTest::ScriptedResponder::fileName(rec, dir, filter);
            }
        };
        const QString install = path("install");
        QVERIFY(QDir().mkpath(install + "/data/examples"));
        const QString shipped = install + "/data/examples/demo.trvproj";
        parts->circuit->text = "shipped";
        // Saved while the application root is still elsewhere, so this folder is not yet the
        // installation's and the save goes through. Only afterwards is the root moved to it.
        QVERIFY(manager->saveProjectAs(shipped));
        Zef::Application::setApplicationRoot(install);
        // A guard, because a failing check returns early, and the tests that follow would
        // otherwise run with the wrong root.
        const auto restoreRoot = qScopeGuard([] { Zef::Application::setApplicationRoot(TARVEL_SOURCE_DIR); });
        const QByteArray before = ZefTest::readFile(shipped);
        QVERIFY(manager->openProject(shipped));
        parts->circuit->text = "user's change";
        modify(parts->circuit);
        // The proposal keeps the file's name and changes the folder.
        const QString home = QDir::home().filePath("demo.trvproj");
        {
            Responder responder; // Ctrl+S, then the dialog cancelled
            // The responder lives in its own block in each step, so titles, folders and answers
            // start afresh.
            QVERIFY(!manager->fileSave());
            QCOMPARE(responder.titles(), QStringList({"Save Project As"}));
            QCOMPARE(responder.dirs, QStringList({home}));
        }
        {
            Responder responder; // the unsaved-changes question answered Yes
            responder.buttons << QMessageBox::Yes;
            // Yes leads on to Save As, and cancelling that must count as cancelling the whole. A
            // true result would let the caller throw the unsaved change away.
            QVERIFY(!manager->maybeSave());
            QCOMPARE(responder.titles(), QStringList({"Unsaved Changes", "Save Project As"}));
        }
        QCOMPARE(ZefTest::readFile(shipped), before);
        QVERIFY(manager->isModified());
        const QString mine = path("mine.trvproj");
        {
            Responder responder;
            responder.fileNames << mine;
            QVERIFY(manager->fileSave());
            QCOMPARE(responder.dirs, QStringList({home}));
        }
        QCOMPARE(ZefTest::readFile(shipped), before);
        QCOMPARE(manager->currentProjectFileName(), mine);
        QVERIFY(ZefTest::readFile(mine).contains("user's change"));
        ZefTest::ScriptedResponder none; // the user's own file: saved in place
        // Now the project lies outside the installation, and a plain Save must write to it without
        // any dialog.
        modify(parts->circuit);
        QVERIFY(manager->fileSave());
        QVERIFY(none.shown.isEmpty());
    }

    void unsavedChangesQuestion()
    {
        QVERIFY(manager->saveProjectAs(path("q.trvproj")));
        // The file on disk still has the earlier text. Finding "edited" after the reopen further
        // down therefore proves that Yes saved before it closed.
        parts->circuit->text = "edited";
        modify(parts->circuit);
        ZefTest::ScriptedResponder responder;
        responder.buttons << QMessageBox::Cancel;
        // Cancel makes the command fail and leaves the text where it was, so the same project can
        // be closed again with another answer.
        QVERIFY(!manager->fileClose());
        QCOMPARE(parts->circuit->text, QStringLiteral("edited"));
        QCOMPARE(responder.shown.last().title, QStringLiteral("Unsaved Changes"));
        responder.buttons << QMessageBox::Yes; // saves, then closes
        QVERIFY(manager->fileClose());
        QVERIFY(manager->currentProjectFileName().isEmpty());
        QVERIFY(manager->openProject(path("q.trvproj")));
        QCOMPARE(parts->circuit->text, QStringLiteral("edited"));
        modify(parts->circuit);
        // No discards the change and goes on; the new project must not inherit the modified flag.
        responder.buttons << QMessageBox::No;
        QVERIFY(manager->fileNew());
        QVERIFY(!manager->isModified());
    }

    // A part that fails to load: the open is refused and the file stays as it was.
    void failedPartLoadRefusesOpen()
    {
        parts->circuit->text = "kept on disk";
        QVERIFY(manager->saveProjectAs(path("fail.trvproj")));
        QFile f(path("fail.trvproj"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        // Closed first, so the failing open starts from an empty project. Nothing is asked, as the
        // project was just saved.
        QVERIFY(manager->fileClose());
        ZefTest::ScriptedResponder responder;
        parts->circuit->failLoad = true;
        const bool opened = manager->openProject(path("fail.trvproj"));
        parts->circuit->failLoad = false;
        QVERIFY(!opened);
        QCOMPARE(responder.shown.size(), 1);
        // The message names the part by its ID, so it can be told from a file that is malformed.
        QVERIFY(responder.shown.at(0).text.contains("\"TarvelCircuit\" could not be loaded"));
        // The failed project must not keep its name: a later Save would write the half-loaded
        // state over a sound file.
        QVERIFY(manager->currentProjectFileName().isEmpty());
        QVERIFY(!manager->isModified());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // Into an empty project the text is read at once, its form found by the parts'
    // reading: a text that goes bad late is refused with the box of a bad file (the
    // scan's reason and place) after its parts read, and leaves an empty project.
    void badLateLeavesEmptyProject_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray head = "<!DOCTYPE TarvelGUIProject>\n<TarvelGUIProject>\n";
        // Left without its end tag, so each row can close it in its own way. The 20,000 lines of
        // records put the fault behind them, when the circuit has already taken its text.
        const QByteArray circuit = "<ProjectPart ID=\"TarvelCircuit\"><Text>new</Text>" + QByteArray("<x/>\n").repeated(20000);
        const QByteArray blocks = "<ProjectPart ID=\"SolveBlockSet\"><Text>blocks</Text></ProjectPart>\n";
        QTest::newRow("inside the circuit after its records") << head + circuit + "<y></x></ProjectPart>" + blocks + "</TarvelGUIProject>";
        QTest::newRow("after the circuit part") << head + circuit + "</ProjectPart>\n<ProjectPart ID=\"SolveBlockSet\"></Other>";
        QTest::newRow("after the last part") << head + circuit + "</ProjectPart>" + blocks + "</TarvelGUIProject><junk/>";
        QTest::newRow("cut short") << head + circuit + "</ProjectPart>" + blocks;
        QTest::newRow("blocks first, circuit bad")
            << head + blocks + circuit + "&undeclared;</ProjectPart></TarvelGUIProject>";
    }

    void badLateLeavesEmptyProject()
    {
        QFETCH(QByteArray, content);
        // The scan gives the reason and place the box must name. Since the message is built from
        // it below, it need not be spelled out per row, and the check that follows makes sure that
        // each row really is malformed.
        const Zef::XmlScan scan = Zef::scanXml(content, 1 << 30);
        QVERIFY(!scan);
        parts->circuit->streams = true;
        // An empty project is the condition for reading at once; with one held, the text would be
        // scanned first and the parts left alone.
        QVERIFY(manager->closeProject());
        QCoreApplication::processEvents();
        clearCalls();
        ZefTest::writeFile(dir.path(), QStringLiteral("late.trvproj"), content);
        const QString file = path("late.trvproj");
        ZefTest::ScriptedResponder responder;
        QSignalSpy names(manager, &CProjectManager::currentProjectFileNameChanged);
        const bool opened = manager->openProject(file);
        parts->circuit->streams = false;
        QVERIFY(!opened);
        QCOMPARE(responder.titles(), QStringList{"Open Project"});
        // The form of the message is that of a bad file found by the scan, so a user sees the same
        // box whichever way the fault was met.
        QCOMPARE(responder.shown.at(0).text, QStringLiteral("\"%1\" is not a TarvelGUI project file: %2 at line %3, column %4.")
                                                 .arg(file, scan.error)
                                                 .arg(scan.line)
                                                 .arg(scan.column));
        // Read, then emptied: no text of the file stays in any part.
        QVERIFY2(parts->circuit->calls.mid(0, 2) == QStringList({"new", "read"}), qPrintable(parts->circuit->calls.join(' ')));
        // However far the loading got, it ends with the part emptied and initialised again, the
        // state New leaves.
        QCOMPARE(parts->circuit->calls.mid(parts->circuit->calls.size() - 2), QStringList({"new", "init"}));
        QCOMPARE(parts->circuit->text, QString());
        QCOMPARE(parts->solveBlocks->text, QString());
        QCoreApplication::processEvents();
        QVERIFY(manager->currentProjectFileName().isEmpty());
        QVERIFY(!manager->isModified());
        // A name signal during the failed open is allowed, but not with the bad file's name.
        for (const QList<QVariant>& name : qAsConst(names))
            QVERIFY(name.at(0).toString().isEmpty());
        // A sound file opens after it.
        parts->circuit->text = "sound";
        // Shows that the failure left nothing behind that would hinder the next save, close or
        // open.
        QVERIFY(manager->saveProjectAs(path("sound.trvproj")));
        QVERIFY(manager->closeProject());
        QVERIFY(manager->openProject(path("sound.trvproj")));
        QCOMPARE(parts->circuit->text, QStringLiteral("sound"));
    }

    // A snapshot of unsaved work goes away for another document and comes back whole:
    // texts, parts nobody claims, file name and modified flag; the file is not touched.
    void restoreBringsBackASnapshot()
    {
        const QString file = path("snap.trvproj");
        ZefTest::writeFile(dir.path(), "snap.trvproj",
                           "<!DOCTYPE TarvelGUIProject>\n<TarvelGUIProject><ProjectPart ID=\"Foreign\"><K/></ProjectPart>"
                           "<ProjectPart ID=\"TarvelCircuit\"><Text>saved</Text></ProjectPart></TarvelGUIProject>");
        ZefTest::ScriptedResponder responder;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\"Foreign\" .* belongs to no component"));
        QVERIFY(manager->openProject(file));
        // Taken before the change, to show at the end that neither restore wrote to the file.
        const QByteArray onDisk = ZefTest::readFile(file);
        parts->circuit->text = "unsaved";
        modify(parts->circuit);
        // Taken from the parts as they are now, so it holds the text "unsaved" and the unclaimed
        // part, neither of which depends on the file.
        const QDomDocument snapshot = manager->projectDocument();

        QDomDocument other;
        QVERIFY(other.setContent(QByteArray("<!DOCTYPE TarvelGUIProject><TarvelGUIProject><ProjectPart ID=\"TarvelCircuit\"><Text>inner</Text>"
                                            "</ProjectPart></TarvelGUIProject>")));
        QSignalSpy nameSpy(manager, &CProjectManager::currentProjectFileNameChanged);
        // The second argument becomes the project's name and the third its modified flag. An empty
        // name makes it an unnamed project, and false must hold even after the queued signals of
        // loading are delivered.
        QVERIFY(manager->restoreProject(other, QString(), false));
        QCoreApplication::processEvents(); // the parts' queued signals of loading
        QCOMPARE(parts->circuit->text, QStringLiteral("inner"));
        QVERIFY(manager->currentProjectFileName().isEmpty());
        QVERIFY(!manager->isModified());
        // The unclaimed part of the outer project must not leak into the inner one; it lives on in
        // the snapshot alone.
        QVERIFY(!manager->projectDocument().toString().contains("Foreign"));
        QCOMPARE(nameSpy.count(), 1);

        // The warning comes again, because the snapshot brings the unclaimed part back. The
        // document restored in between had none, so nothing was announced for it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\"Foreign\" .* belongs to no component"));
        QVERIFY(manager->restoreProject(snapshot, file, true));
        QCoreApplication::processEvents();
        QCOMPARE(parts->circuit->text, QStringLiteral("unsaved"));
        QCOMPARE(manager->currentProjectFileName(), file);
        // Still true after the queued signals were delivered, and due to the flag passed in, as no
        // part was changed since.
        QVERIFY(manager->isModified());
        QCOMPARE(manager->projectDocument().toString(), snapshot.toString());
        QCOMPARE(ZefTest::readFile(file), onDisk);
        QCOMPARE(nameSpy.count(), 2);
        QVERIFY(responder.shown.isEmpty());
    }

    // A document that is no project leaves the work alone; a part that fails leaves an
    // empty project. Both say so.
    void restoreRefusals_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("failLoad");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("textAfter");
        // In the first two rows the document is rejected by its root, so the text "work" stays. In
        // the last one the root is fine and has no parts, yet each part is still loaded, from an
        // empty element, and the circuit's failure comes after the old project is gone.
        QTest::newRow("other root") << QByteArray("<Other/>") << false << "\"Untitled\" is not a TarvelGUI project."
                                    << "work";
        QTest::newRow("empty document") << QByteArray() << false << "is not a TarvelGUI project." << "work";
        QTest::newRow("part fails") << QByteArray("<!DOCTYPE TarvelGUIProject><TarvelGUIProject/>") << true
                                    << "The project \"Untitled\" could not be opened: its part \"TarvelCircuit\" "
                                       "could not be loaded."
                                    << "";
    }
    void restoreRefusals()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, failLoad);
        QFETCH(QString, expected);
        QFETCH(QString, textAfter);
        QVERIFY(manager->saveProjectAs(path("work.trvproj")));
        parts->circuit->text = "work";
        modify(parts->circuit);
        QDomDocument doc;
        // The result is not checked, as the empty row does not parse. It hands on a document
        // without a root, which is the case meant.
        doc.setContent(content);
        ZefTest::ScriptedResponder responder;
        parts->circuit->failLoad = failLoad;
        const bool restored = manager->restoreProject(doc, QString(), false);
        parts->circuit->failLoad = false;
        QVERIFY(!restored);
        QCOMPARE(responder.shown.size(), 1);
        QVERIFY2(responder.shown.at(0).text.contains(expected), qPrintable(responder.shown.at(0).text));
        QCOMPARE(parts->circuit->text, textAfter);
        // The two kinds of refusal end differently: a failed part leaves an unnamed, unmodified,
        // empty project, a rejected document leaves name and change as they were.
        QCOMPARE(manager->currentProjectFileName(), failLoad ? QString() : path("work.trvproj"));
        QCOMPARE(manager->isModified(), !failLoad);
    }

    // File > Quit with unsaved work: Cancel keeps the program and the work.
    void quitCancelledKeepsRunning()
    {
        auto* window = Zef::Components::MainWindow::instance();
        manager->watchMainWindow();
        window->show();
        parts->circuit->text = "unsaved";
        modify(parts->circuit);
        ZefTest::ScriptedResponder responder;
        responder.buttons << QMessageBox::Cancel;
        // Quit inside a running loop: a quit ends the loop with 0, else it times out with 7.
        QEventLoop loop;
        // Fires once the loop below runs. Triggered directly, the quit would come before there was
        // a loop to end.
        QTimer::singleShot(0, window->fileQuitAction(), &QAction::trigger);
        QTimer::singleShot(300, &loop, [&loop] { loop.exit(7); });
        QCOMPARE(loop.exec(), 7);
        // One question for one quit; asking again for the window's closing would show as a second
        // box.
        QCOMPARE(responder.shown.size(), 1);
        QVERIFY(window->isVisible());
        QVERIFY(manager->isModified());
        QCOMPARE(parts->circuit->text, QStringLiteral("unsaved"));
        // Drops the unsaved change, so that nothing is left to ask about when the window goes and
        // the program ends.
        responder.buttons << QMessageBox::No;
        QVERIFY(manager->fileNew());
        window->hide();
    }
};

// The generated main creates the application object before the test object, which the signals,
// timers and widgets used above need. The include below is required because classes with Q_OBJECT
// are defined in a source file.
QTEST_MAIN(TestProject)
#include "tst_project.moc"
