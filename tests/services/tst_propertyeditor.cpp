/*
 * Drives CPropertyEditor through its in-place editors and checks the rows shown, the values that
 * reach the edited object and the change signal. The usual path is setObject, then findItem and
 * editProperty, then key clicks or a chosen entry, and last a look at the arguments of
 * propertyValueChanged. Rows come from two sources, Qt properties and the object's own editable
 * properties, and the checks keep the two apart by their index. Each test builds its own object
 * and editor, so the tests don't depend on their order.
 */
#include "CPropertyEditor.h"
#include "CServiceObjects.h"
#include "ServiceComponents.h"
#include "TestObjects.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// Qt Test runs each private slot as a test, except that a slot ending in _data only fills the rows
// for the slot named before the suffix. The helpers stay out of the slots section so that they are
// not run.
class TestPropertyEditor : public QObject
{
    Q_OBJECT

private:
    // An element shown in an editor, with a spy on the editor's change signal.
    struct Shown
    {
        // The spy is connected before setObject, so a signal sent while the rows are first filled
        // would be counted too and upset the later counts.
        Shown() : spy(&editor, &CPropertyEditor::propertyValueChanged) { editor.setObject(&element, false); }
        TestElement element;
        // Declared between element and spy on purpose: the spy's initializer needs a finished
        // editor, and on destruction the editor goes while its element still lives.
        CPropertyEditor editor;
        QSignalSpy spy;
    };

    static QStringList shownNames(CPropertyEditor& editor)
    {
        // The names come in item order, over all sections, so one list comparison checks both
        // which rows exist and where they stand.
        QStringList names;
        for (int i = 0; i < editor.propertyItemCount(); ++i)
            names << editor.propertyItem(i)->propertyName();
        return names;
    }

private slots:
    void listsQtAndEditableProperties()
    {
        TestElement element;
        CPropertyEditor editor;
        editor.setObject(&element, false);
        QCOMPARE(editor.object(), &element);
        // The Qt properties, shape to colour, come before the editable ones, R, N1 and mode.
        QCOMPARE(shownNames(editor), QStringList({"shape", "flag", "caption", "gain", "colour", "R", "N1", "mode"}));
        // The section is titled by SectionName; groups follow in first-use order.
        QCOMPARE(editor.topLevelItem(0)->text(0), QStringLiteral("Element"));
        QCOMPARE(editor.topLevelItem(1)->text(0), QStringLiteral("rparams"));
        QCOMPARE(editor.topLevelItem(2)->text(0), QStringLiteral("Nodes"));

        CPropertyItem* shape = editor.findItem("shape");
        // A row has an index for each source, and the one that doesn't apply is negative. Here
        // shape is a Qt property, so only its Qt index counts.
        QVERIFY(shape && shape->editablePropertyIndex() < 0 && shape->qtPropertyIndex() >= 0);
        QCOMPARE(editor.displayText(shape), QStringLiteral("Round"));
        // Column 1 is the value column; a bool is shown there as a check box.
        QCOMPARE(editor.findItem("flag")->checkState(1), Qt::Unchecked);
        // Editable properties count from 0 in their own list: R is 0, N1 is 1, mode is 2.
        QCOMPARE(editor.findItem("mode")->editablePropertyIndex(), 2);
        QCOMPARE(editor.displayText(editor.findItem("R")), QStringLiteral("1k"));
    }

    void hiddenPropertiesStayHidden()
    {
        TestElement element;
        CPropertyEditor editor;
        editor.setObject(&element, false);
        QVERIFY(!editor.findItem("hidden"));
        QVERIFY(!editor.findItem("secret"));
        QVERIFY(!editor.findItem("objectName"));
        emit element.propertyConfigurationChanged(); // rebuilds later
        // The value changes while the rebuild is still waiting, so neither a value update nor the
        // rebuild itself may bring the row in.
        element.setHidden(5);
        // Runs the waiting rebuild; without it the checks below would only see the old rows.
        QCoreApplication::processEvents();
        QVERIFY(!editor.findItem("hidden"));
        QVERIFY(!editor.findItem("secret"));
        // Shows that the rebuild filled the editor again, since the two checks above would also
        // pass on an empty one.
        QVERIFY(editor.findItem("R"));
    }

    void nullObjectEmpties()
    {
        TestElement element;
        CPropertyEditor editor;
        editor.setObject(&element, false);
        // An open in-place editor is left behind on purpose, so clearing the object has to close
        // it as well.
        QVERIFY(editor.editProperty(editor.findItem("caption")));
        editor.setObject(nullptr, false);
        QCOMPARE(editor.object(), nullptr);
        QCOMPARE(editor.propertyItemCount(), 0);
        QCOMPARE(editor.topLevelItemCount(), 0);
        QVERIFY(!editor.currentEditor());
    }

    void destroyedObjectEmpties()
    {
        // On the heap, so that it can be deleted while the editor shows it and has a row open.
        auto* element = new TestElement;
        CPropertyEditor editor;
        editor.setObject(element, false);
        QVERIFY(editor.editProperty(editor.findItem("R")));
        delete element;
        QCOMPARE(editor.object(), nullptr);
        QCOMPARE(editor.propertyItemCount(), 0);
    }

    void oneSignalPerEdit_data()
    {
        // The typed text and the expected variants are separate columns because the signal carries
        // typed values: the text 2.5 must arrive as a double.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("oldValue");
        QTest::addColumn<QVariant>("newValue");
        QTest::newRow("text") << "caption" << "Q7" << QVariant("C1") << QVariant("Q7");
        QTest::newRow("double") << "gain" << "2.5" << QVariant(1.0) << QVariant(2.5);
        // Alpha comes first in the text but last in the QColor constructor: #80112233 is alpha
        // 0x80, red 0x11, green 0x22, blue 0x33.
        QTest::newRow("colour") << "colour" << "#80112233" << QVariant(QColor(Qt::red))
                                << QVariant(QColor(0x11, 0x22, 0x33, 0x80));
        QTest::newRow("editable text") << "R" << "4.7k" << QVariant("1k") << QVariant("4.7k");
        QTest::newRow("node name") << "N1" << "out" << QVariant("e$1") << QVariant("out");
    }

    void oneSignalPerEdit()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QVariant, oldValue);
        QFETCH(QVariant, newValue);
        Shown shown;
        TestElement& element = shown.element;
        CPropertyEditor& editor = shown.editor;
        QSignalSpy& spy = shown.spy;
        QWidget* w = editor.editProperty(editor.findItem(name));
        QVERIFY(w);
        auto* line = qobject_cast<QLineEdit*>(w);
        // The editor widget may be a line edit itself or a widget that holds one.
        if (!line)
            line = w->findChild<QLineEdit*>();
        QVERIFY(line);
        line->selectAll();
        QTest::keyClicks(line, typed);
        QCOMPARE(spy.count(), 0); // typing alone commits nothing
        QTest::keyClick(line, Qt::Key_Return);
        // Return has already committed the value, so closing the editor afterwards must not send a
        // second signal.
        editor.closeEditor();
        QCOMPARE(spy.count(), 1);
        // The arguments are the object, the property name, the old value and the new value, in
        // that order.
        const QList<QVariant> args = spy.takeFirst();
        QCOMPARE(args.at(0).value<QObject*>(), &element);
        QCOMPARE(args.at(1).toString(), name);
        QCOMPARE(args.at(2), oldValue);
        QCOMPARE(args.at(3), newValue);
    }

    // Once a typed value is confirmed, Ctrl+Z and Ctrl+Y are the window's Undo and Redo
    // (the change is on the undo stack); while typing, Ctrl+Z undoes the typing.
    void undoKeysAfterConfirming_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::newRow("line") << "R" << "4.7k";
        QTest::newRow("editable choice") << "mode" << "medium"; // Return there picks the text
    }
    void undoKeysAfterConfirming()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        // Shortcuts fire only in an active window that holds their actions, so this test needs a
        // real window around the editor.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        TestElement element;
        // The window owns the editor once the layout takes it. The window was declared first and
        // so is destroyed last, which means the element goes before its editor here.
        auto* editor = new CPropertyEditor;
        layout->addWidget(editor);
        QSignalSpy changes(editor, &CPropertyEditor::propertyValueChanged);
        QAction undo(&window);
        QAction redo(&window);
        undo.setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Z));
        redo.setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Y));
        window.addAction(&undo);
        window.addAction(&redo);
        QSignalSpy undone(&undo, &QAction::triggered);
        QSignalSpy redone(&redo, &QAction::triggered);
        editor->setObject(&element, false);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget* w = editor->editProperty(editor->findItem(name));
        auto* line = w ? qobject_cast<QLineEdit*>(w) : nullptr;
        if (w && !line)
            line = w->findChild<QLineEdit*>();
        QVERIFY(line);
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, typed);
        // Not confirmed yet: the line must take the key for itself, so the action stays silent and
        // the text changes back.
        QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(undone.count(), 0);
        QVERIFY(line->text() != typed);

        // The undo has spoilt the typed text, so it is entered again before it is confirmed.
        line->selectAll();
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(changes.count(), 1);
        // After Return the line is still open and focused, yet the key must now pass it by and
        // trigger the window's action.
        QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(undone.count(), 1);
        QCOMPARE(redone.count(), 1);
        // The unchanged text proves that the line did not also undo its own typing.
        QCOMPARE(line->text(), typed);
        editor->closeEditor();
        QCOMPARE(changes.count(), 1); // the line's own undo committed nothing
    }

    void choicesCommitAtOnce()
    {
        Shown shown;
        TestElement& element = shown.element;
        CPropertyEditor& editor = shown.editor;
        QSignalSpy& spy = shown.spy;

        auto* combo = qobject_cast<QComboBox*>(editor.editProperty(editor.findItem("shape")));
        QVERIFY(combo);
        QCOMPARE(combo->count(), 3);
        combo->setCurrentIndex(2);
        // Qt sends activated only when a user picks an entry, not after setCurrentIndex, so the
        // signal is raised by hand.
        QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, 2));
        // Checked with the combo box still open: the choice reaches the element without
        // closeEditor.
        QCOMPARE(element.shape(), TestElement::Triangle);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(2).toInt(), int(TestElement::Round));
        QCOMPARE(spy.at(0).at(3).toInt(), int(TestElement::Triangle));

        // A check box, then the object's own editor.
        editor.findItem("flag")->setCheckState(1, Qt::Checked);
        QVERIFY(element.flag());
        QCOMPARE(spy.count(), 2);
        auto* own = qobject_cast<QComboBox*>(editor.editProperty(editor.findItem("mode")));
        QVERIFY(own);
        QCOMPARE(own->currentText(), QStringLiteral("fast"));
        own->setCurrentIndex(1);
        QMetaObject::invokeMethod(own, "activated", Q_ARG(int, 1));
        // Closing after the choice adds no signal; the count goes from 2 to 3 for the choice
        // alone.
        editor.closeEditor();
        QCOMPARE(element.props.at(2).value.toString(), QStringLiteral("slow"));
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(2).at(1).toString(), QStringLiteral("mode"));
        QCOMPARE(spy.at(2).at(3).toString(), QStringLiteral("slow"));

        // The same value again is no edit.
        editor.findItem("flag")->setCheckState(1, Qt::Checked);
        QCOMPARE(spy.count(), 3);
    }

    void notificationsAroundEditorLife()
    {
        Shown shown;
        TestElement& element = shown.element;
        CPropertyEditor& editor = shown.editor;
        QSignalSpy& spy = shown.spy;

        auto* line = qobject_cast<QLineEdit*>(editor.editProperty(editor.findItem("R")));
        QVERIFY(line);
        // A note reads event, property name, editable index. R is editable property 0; a Qt
        // property such as caption has -1.
        QCOMPARE(element.notes, QStringList({"created:R:0"}));
        line->selectAll();
        QTest::keyClicks(line, "1 0");
        QCOMPARE(element.notes.first(), QStringLiteral("created:R:0"));
        QCOMPARE(element.notes.last(), QStringLiteral("edited:R:0"));
        // Moving to another row closes the editor; the object resets the bad value.
        QVERIFY(editor.editProperty(editor.findItem("caption")));
        // The old editor is announced as going before the new one is announced as created, so the
        // last two notes are destroy:R:0 and created:caption:-1.
        QCOMPARE(element.notes.at(element.notes.size() - 2), QStringLiteral("destroy:R:0"));
        QCOMPARE(element.notes.last(), QStringLiteral("created:caption:-1"));
        QCOMPARE(element.props.at(0).value.toString(), QStringLiteral("1k"));
        QCOMPARE(editor.displayText(editor.findItem("R")), QStringLiteral("1k"));
        // Only the commit is signalled; the element putting its own value back does not count as a
        // second edit.
        QCOMPARE(spy.count(), 1);
        editor.setObject(nullptr, false);
        QCOMPARE(element.notes.last(), QStringLiteral("destroy:caption:-1"));

        // An editor still open when the property editor goes is announced too.
        auto* doomed = new CPropertyEditor;
        doomed->setObject(&element, false);
        QVERIFY(doomed->editProperty(doomed->findItem("gain")));
        QCOMPARE(element.notes.last(), QStringLiteral("created:gain:-1"));
        delete doomed;
        QCOMPARE(element.notes.last(), QStringLiteral("destroy:gain:-1"));
    }

    void defaultsShown()
    {
        TestElement element;
        CDefaultPropertyManager manager;
        CPropertyEditor editor;
        editor.setDefaultPropertyManager(&manager);
        manager.setDefaultProperty(&element, &element);
        // The cast is needed because the interface is only one base of the element, and the
        // comparison needs both pointers to be of the interface type.
        QCOMPARE(manager.defaultProperty(&element), static_cast<IDefaultProperty*>(&element));
        // Now differs from the default C1, which is what makes the value bold and puts the default
        // into its tool tip.
        element.setCaption("X9");
        editor.setObject(&element, false);
        CPropertyItem* caption = editor.findItem("caption");
        QVERIFY(caption->font(1).bold());
        QVERIFY(caption->toolTip(1).contains("Default value: C1"));
        QVERIFY(!editor.findItem("R")->font(1).bold());
        QVERIFY(!editor.findItem("gain")->toolTip(1).contains("Default"));
        // A null provider takes the entry out again.
        manager.setDefaultProperty(&element, nullptr);
        QCOMPARE(manager.defaultProperty(&element), nullptr);
    }

    void readOnlyRefusesEdits()
    {
        TestElement element;
        CPropertyEditor editor;
        editor.setObject(&element, false);
        // QObject::setProperty returns true only for a declared property, so this also proves that
        // ReadOnly is one and not a dynamic property.
        QVERIFY(editor.setProperty("ReadOnly", true));
        QVERIFY(editor.isReadOnly());
        QVERIFY(!editor.editProperty(editor.findItem("caption")));
        QVERIFY(!(editor.findItem("flag")->flags() & Qt::ItemIsUserCheckable));
        // Refusing to open an editor is not enough; a direct commit has to be refused as well.
        QVERIFY(!editor.commitValue(editor.findItem("caption"), "Z"));
        QCOMPARE(element.caption(), QStringLiteral("C1"));
        editor.setProperty("ReadOnly", false);
        // Editing works again at once, without a new setObject.
        QVERIFY(editor.editProperty(editor.findItem("caption")));
    }

    void parentObjectProperties()
    {
        TestElement parent;
        auto* child = new QObject(&parent);
        CPropertyEditor editor;
        editor.setObject(child, false);
        // A plain QObject gives no rows of its own, so rows found later can only come from the
        // parent.
        QCOMPARE(editor.propertyItemCount(), 0);
        child->setProperty("_ShowParentObjectProps_", true);
        // The same object is set again because the flag is a dynamic property; the call must
        // rebuild the rows even though the pointer hasn't changed.
        editor.setObject(child, false);
        QVERIFY(editor.findItem("caption", "Element"));
        // The row belongs to the parent, so an edit there would change the parent and not the
        // child.
        QCOMPARE(editor.findItem("caption")->object(), &parent);
    }

    void externalChangesShow()
    {
        TestElement element;
        CPropertyEditor editor;
        editor.setObject(&element, false);
        element.setCaption("Zed");
        // Read right after the setter, with no event processing between, so the row has to follow
        // directly.
        QCOMPARE(editor.findItem("caption")->text(1), QStringLiteral("Zed"));
        element.setPropertyValue(0, "22");
        QCOMPARE(editor.findItem("R")->text(1), QStringLiteral("22"));
    }

    void valueTextIsTheEditorsText()
    {
        // The component answers the editor's own text for each row, and "(data)" rows as unknown.
        auto* component = static_cast<CPropertyEditorComponent*>(CPropertyEditorComponent::CreateInstance());
        auto* texts = qobject_cast<IPropertyValueText*>(component);
        QVERIFY(texts);
        ValueKinds kinds;
        kinds.values = {1, QStringLiteral("a")};
        CPropertyEditor editor;
        editor.setObject(&kinds, false);
        int unknown = 0;
        for (int i = 0; i < editor.propertyItemCount(); ++i) {
            auto* item = static_cast<CPropertyItem*>(editor.propertyItem(i));
            bool known = true;
            const QString text = texts->valueText(&kinds, item->qtPropertyIndex(), &known);
            QCOMPARE(known ? text : QStringLiteral("(data)"), editor.displayText(item));
            // Counted so that the check after the loop can prove that at least one row took the
            // unknown branch.
            unknown += known ? 0 : 1;
        }
        QVERIFY(unknown > 0);
        bool known = false;
        QCOMPARE(texts->valueText(&kinds, kinds.metaObject()->indexOfProperty("Rotation"), &known),
                 QStringLiteral("R90"));
        QVERIFY(known);
        QCOMPARE(texts->valueText(nullptr, 0, &known), QString());
        QVERIFY(!known);
        // Set to true first, so that a false afterwards can only have been written by the call.
        known = true;
        // propertyCount is one past the last valid index.
        QCOMPARE(texts->valueText(&kinds, kinds.metaObject()->propertyCount(), &known), QString());
        QVERIFY(!known);
        delete component;
    }
};

QTEST_MAIN(TestPropertyEditor)
#include "tst_propertyeditor.moc"
