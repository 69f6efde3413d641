// The subcircuit edit dialog over the real project object, circuit model and
// services: what a saved subcircuit brings back into the wizard, saving it again, the
// user's project kept aside and put back on every way out, bad files, and the
// component's edit and load actions.
#include "SubCircuitSaveFixture.h"

#include "CSubCircuitEditDialog.h"
#include "CSubCircuitEditor.h"
#include "CSubCircuitItem.h"
#include "CSubCircuitNodeItem.h"
#include "CSubCircuitSelectionDialog.h"
#include "DesignerFixture.h"

#include <BoundedUncompress.h>

#include <QAction>
#include <QListView>
#include <QMenu>

using namespace SubCircuitSaveFixture;
using Data = CSubCircuitSaveDialogData;

namespace
{
// R1 and C1 in series to ground; the user's own project is elsewhere.
struct Bench
{
    // Declared before userFile, whose value the constructor takes from the bench's root folder.
    // The constructor fixes the name only; the file appears with userWork().
    Workbench w;
    QString userFile;

    Bench() { userFile = w.root.path() + QStringLiteral("/user.trvproj"); }

    // Placing order matters: R1 goes first and is therefore element(0), which saveAmp() and the
    // tests use to reach its nodes.
    void buildFilter()
    {
        ICircuitElement* r1 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R1"));
        ICircuitElement* c1 = w.place(QStringLiteral("capacitor.ece"), QStringLiteral("C1"), QPointF(0, 200));
        ICircuitElement* g1 = w.place(QStringLiteral("ground.ece"), QStringLiteral("G1"), QPointF(200, 200));
        w.solver()->makeConnection(r1->elementNode(QStringLiteral("n")), c1->elementNode(QStringLiteral("p")));
        w.solver()->makeConnection(c1->elementNode(QStringLiteral("n")), g1->elementNode(QStringLiteral("ground")));
    }

    // Saves "amp": a 40 x 30 red picture centred on an 8 x 6 box, R1's p a port at a
    // fractional place, R1_r as Rload and C1_c in group 3, R1's AC i as iac.
    void saveAmp()
    {
        // Runs the real save wizard over the filter, so the file the edit tests load is one the
        // program wrote itself. The filter stays in the circuit afterwards until userWork() or
        // clearCircuit() removes it.
        buildFilter();
        CSubCircuitSaveDialog wizard;
        wizard.setCircuitEditor(w.canvas.get());
        wizard.setCircuit(w.circuit());
        CSubCircuitEditor* designer = wizard.subCircuitEditor();
        designer->setSubCircuitItemSize(qMakePair(8, 6));
        QPixmap picture(40, 30);
        picture.fill(Qt::red);
        designer->subCircuitItem()->setPixmap(picture);
        designer->subCircuitItem()->setPixmapAlignment(CSubCircuitItem::Center);
        QWidget source;
        // The port is made the way a user makes it, by dropping the payload of R1's node p on the
        // box. The checks after it make sure exactly the port meant is moved and renamed.
        QVERIFY(DesignerFixture::drop(designer->scene(), QPointF(38, 7),
                                      DesignerFixture::payloadOf(w.circuit()->element(0)->elementNode(QStringLiteral("p"))),
                                      &source));
        CSubCircuitNodeItem* port = designer->subCircuitItem()->subCircuitNodeItems().value(0);
        QVERIFY(port);
        // The 7 is not what reaches the file: roundTrip() finds Y stored as 10.
        port->setPos(40, 7);
        port->setCurrentName(QStringLiteral("in"));
        // Column 0 holds the exposed name, which is changed here. Lookup by "R1_r" still finds the
        // item afterwards, as the later tests show, so the lookup does not depend on the edited
        // text.
        QTreeWidgetItem* r = itemNamed(wizard.paramItemList(), QStringLiteral("R1_r"));
        r->setText(0, QStringLiteral("Rload"));
        r->setCheckState(0, Qt::Checked);
        // Both parameters get group 3. On loading, the dialog's group counter must therefore
        // continue at 4.
        r->setData(0, Data::GroupRole, 3);
        QTreeWidgetItem* c = itemNamed(wizard.paramItemList(), QStringLiteral("C1_c"));
        c->setCheckState(0, Qt::Checked);
        c->setData(0, Data::GroupRole, 3);
        // R1_i is offered twice, as OutVar and as OutVarAC, so name and type are both needed to
        // pick the item. The plain one stays unchecked, which roundTrip() checks.
        for (QTreeWidgetItem* item : wizard.outvarItemList())
            if (item->data(0, Data::OutVarTypeRole).toString() == QLatin1String("OutVarAC")
                && item->data(0, Data::ProposedNameRole).toString() == QLatin1String("R1_i")) {
                item->setText(0, QStringLiteral("iac"));
                item->setCheckState(0, Qt::Checked);
            }
        wizard.setSubCircuitName(QStringLiteral("amp"));
        // The slot is called by name through the meta-object. It may decline to close the wizard,
        // so the result is what tells whether amp was saved.
        QMetaObject::invokeMethod(&wizard, "accept");
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
    }

    // The user's work: one resistor saved to userFile, then a second one unsaved.
    void userWork()
    {
        // Clears away the parts of the filter that saveAmp() left behind, so the user's project
        // holds Rmine and Rnew alone.
        w.circuit()->clearCircuit();
        w.place(QStringLiteral("resistor.ece"), QStringLiteral("Rmine"));
        QVERIFY(w.project()->saveProjectAs(userFile));
        // Placed after the save, so Rnew exists in memory but not in userFile. A project put back
        // by reading the file again would lack it, and projectState() would differ.
        w.place(QStringLiteral("resistor.ece"), QStringLiteral("Rnew"), QPointF(100, 0));
        w.project()->setProjectModified(true);
    }

    // File name, modified flag and the document (a project's element numbers left
    // out: each save numbers afresh).
    QString projectState() const
    {
        // One string for the whole state lets a single comparison cover name, flag and content,
        // and shows the difference when it fails.
        return QStringLiteral("%1|%2|%3")
            .arg(w.project()->currentProjectFileName())
            .arg(w.project()->isModified())
            .arg(canonical(w.project()->projectDocument().documentElement()));
    }
    // Writes an element as text that can be compared: tag, attributes, then the children nested
    // inside, as in "<A x=1<B y=2>>". Child order counts; text nodes are not visited. With project
    // set, ID and ElementID are left out, otherwise they are compared like the rest.
    static QString canonical(const QDomElement& e, bool project = true)
    {
        QStringList attributes;
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.size(); ++i)
            if (!project || (map.item(i).nodeName() != QLatin1String("ID")
                             && map.item(i).nodeName() != QLatin1String("ElementID")))
                attributes << map.item(i).nodeName() + QLatin1Char('=') + map.item(i).nodeValue();
        // QDom gives no fixed order of attributes, so two equal elements could otherwise yield
        // different text.
        attributes.sort();
        QString text = QLatin1Char('<') + e.tagName() + QLatin1Char(' ') + attributes.join(QLatin1Char(' '));
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            text += canonical(c, project);
        return text + QLatin1Char('>');
    }

    // A copy of amp's file whose embedded project is replaced by these bytes.
    QString withProject(const QString& name, const QByteArray& stored)
    {
        // Needs amp on disk, so saveAmp() must have run before.
        QDomDocument doc = readDocument(w.file(QStringLiteral("amp")));
        QDomElement info = doc.documentElement().firstChildElement(QStringLiteral("CircuitInfo"));
        QDomElement old = info.firstChildElement(QStringLiteral("TarvelProjectFile"));
        // A new element takes the place of the old one, so nothing of the earlier stored project
        // remains in it.
        QDomElement fresh = doc.createElement(QStringLiteral("TarvelProjectFile"));
        // The bytes are stored as given. A caller who wants a readable project has to compress it
        // first.
        w.xml()->storeBinaryData(doc, fresh, stored);
        info.replaceChild(fresh, old);
        return ZefTest::writeFile(w.folder(), name + QStringLiteral(".subckt"), doc.toByteArray(1));
    }
};

QTreeWidgetItem* outvarItem(CSubCircuitSaveDialog& d, const char* proposed, const char* type)
{
    // Goes by the proposed name, which stays the same when the user renames the item: the item
    // shown as "iac" is still found as R1_i. The type is needed because two items share that name.
    for (QTreeWidgetItem* item : d.outvarItemList())
        if (item->data(0, Data::ProposedNameRole).toString() == QLatin1String(proposed)
            && item->data(0, Data::OutVarTypeRole).toString() == QLatin1String(type))
            return item;
    return nullptr;
}

// An item's exposed state: name, checked, group ("-" for none).
QString exposure(QTreeWidgetItem* item)
{
    // The item must not be null. An unset group is an invalid variant and prints as "-", so it
    // stays distinct from group 0. R1_r as saved in amp gives "Rload|1|3".
    const QVariant group = item->data(0, Data::GroupRole);
    return QStringLiteral("%1|%2|%3")
        .arg(item->text(0))
        .arg(item->checkState(0) == Qt::Checked)
        .arg(group.isValid() ? QString::number(group.toInt()) : QStringLiteral("-"));
}

// The subcircuit document with its embedded project's bytes unpacked.
QString comparable(const QString& path, IXmlUtils* xml)
{
    // Element numbers change with each save, so the packed project differs even when nothing was
    // edited. It is taken out, unpacked and compared without its numbers, while the outer document
    // keeps its own.
    QDomDocument doc = readDocument(path);
    QDomElement info = doc.documentElement().firstChildElement(QStringLiteral("CircuitInfo"));
    QDomElement embedded = info.firstChildElement(QStringLiteral("TarvelProjectFile"));
    QByteArray stored, project;
    xml->readBinaryData(embedded, stored);
    BoundedUncompress::uncompress(stored, &project);
    // Removed before the outer text is built, or the packed bytes could make equal files look
    // different.
    info.removeChild(embedded);
    QDomDocument inner;
    inner.setContent(project);
    return Bench::canonical(doc.documentElement(), false) + Bench::canonical(inner.documentElement());
}

// Presses OK and tells whether the dialog took it. A refusal leaves the result at Rejected, the
// value a new QDialog starts with, so the same dialog can be tried again.
bool accepted(CSubCircuitSaveDialog& d)
{
    QMetaObject::invokeMethod(&d, "accept");
    return d.result() == QDialog::Accepted;
}
} // namespace

class TestSubCircuitEdit : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip()
    {
        Bench b;
        b.saveAmp();
        const QString amp = b.w.file(QStringLiteral("amp"));
        // A port off the grid, as another writer may leave it.
        QDomDocument doc = readDocument(amp);
        // The wizard wrote 10 for a port placed at 7, so a place off the grid can only be had by
        // editing the document.
        QDomElement node = doc.documentElement().firstChildElement(QStringLiteral("SubCircuitInfo"))
                               .firstChildElement(QStringLiteral("Nodes")).firstChildElement(QStringLiteral("Node"));
        QCOMPARE(node.attribute(QStringLiteral("Y")), QStringLiteral("10"));
        node.setAttribute(QStringLiteral("Y"), QStringLiteral("7.25"));
        ZefTest::writeFile(b.w.folder(), QStringLiteral("amp.subckt"), doc.toByteArray(1));
        // Taken after the edit of Y, so saving again has to preserve 7.25 as well.
        const QString first = comparable(amp, b.w.xml());
        // Replaces the circuit by the user's own work. From here on the dialog has something to
        // keep aside.
        b.userWork();
        const QString user = b.projectState();

        CSubCircuitEditDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit SubCircuit"));
        dialog.loadFile(amp);
        QVERIFY(dialog.holdsUserProject());
        QCOMPARE(dialog.privatePointer()->ui.txtSCFileName->text(), QStringLiteral("amp"));
        // The internal project is current, without a file.
        QCOMPARE(dialog.circuit(), b.w.circuit());
        // Three elements are R1, C1 and G1; the user's project has two, so the count alone shows
        // which one is current.
        QCOMPARE(b.w.circuit()->elementCount(), 3);
        QCOMPARE(b.w.circuit()->element(0)->elementCaption(), QStringLiteral("R1"));
        QVERIFY(b.w.project()->currentProjectFileName().isEmpty());
        QVERIFY(!b.w.project()->isModified());

        CSubCircuitItem* box = dialog.subCircuitEditor()->subCircuitItem();
        QCOMPARE(box->pixmap().size(), QSize(40, 30));
        QCOMPARE(box->pixmap().toImage().pixel(3, 3), QColor(Qt::red).rgba());
        QCOMPARE(dialog.subCircuitEditor()->subCircuitItemSize(), qMakePair(8, 6));
        QCOMPARE(box->pixmapAlignment(), CSubCircuitItem::Center);
        const QList<CSubCircuitNodeItem*> ports = box->subCircuitNodeItems();
        QCOMPARE(ports.size(), 1);
        // Loading keeps the stored place and does not move the port to the grid.
        QCOMPARE(ports[0]->pos(), QPointF(40, 7.25));
        // The port must be tied to the node of the element just rebuilt from the embedded project,
        // not merely carry its name.
        QCOMPARE(ports[0]->terminal(), b.w.circuit()->element(0)->elementNode(QStringLiteral("p")));
        QCOMPARE(ports[0]->defaultName(), QStringLiteral("R1_p"));
        QCOMPARE(ports[0]->currentName(), QStringLiteral("in"));

        QCOMPARE(exposure(itemNamed(dialog.paramItemList(), QStringLiteral("R1_r"))), QStringLiteral("Rload|1|3"));
        QCOMPARE(exposure(itemNamed(dialog.paramItemList(), QStringLiteral("C1_c"))), QStringLiteral("C1_c|1|3"));
        // Two items with one proposed name: the stored "iac" must go to the AC item and leave the
        // other unchecked under its own name.
        QCOMPARE(exposure(outvarItem(dialog, "R1_i", "OutVarAC")), QStringLiteral("iac|1|-"));
        QCOMPARE(exposure(outvarItem(dialog, "R1_i", "OutVar")), QStringLiteral("R1_i|0|-"));
        // One above the highest stored group, 3, so a group made next does not merge with the
        // loaded one.
        QCOMPARE(dialog.privatePointer()->groupCounter, 4);

        // Not over the file: the dialog and the internal project stay. Then saved again
        // unchanged over it: the same document, and the user's work is back.
        ZefTest::ScriptedResponder answers;
        // The answers are used in order: No for the first accept, Yes for the second.
        answers.buttons = {QMessageBox::No, QMessageBox::Yes};
        QVERIFY(!accepted(dialog));
        // After the No nothing may have been given back yet, since the user is still editing the
        // internal circuit.
        QVERIFY(dialog.holdsUserProject());
        QCOMPARE(dialog.circuit(), b.w.circuit());
        QCOMPARE(b.w.circuit()->element(0)->elementCaption(), QStringLiteral("R1"));
        QVERIFY(accepted(dialog));
        QCOMPARE(answers.titles(), QStringList({"Overwrite confirmation", "Overwrite confirmation"}));
        // Covers the off-grid port, the picture settings, the exposed names and the embedded
        // circuit in one comparison with the text taken before loading.
        QCOMPARE(comparable(amp, b.w.xml()), first);
        QVERIFY(!dialog.holdsUserProject());
        QCOMPARE(b.projectState(), user);
    }

    // The user's project, modified and with a file, is the same afterwards on every
    // way through an edit, and its file is not touched.
    void projectSafety_data()
    {
        // "file" is a name in the subcircuit folder, "how" the way the dialog ends, and "boxes"
        // the message titles expected from loading alone.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("accepted") << "amp" << "accept" << QStringList();
        QTest::newRow("cancelled") << "amp" << "cancel" << QStringList();
        QTest::newRow("destroyed unanswered") << "amp" << "none" << QStringList();
        // No such file is written, and loading it brings up no message box.
        QTest::newRow("unreadable file") << "missing" << "cancel" << QStringList();
        QTest::newRow("embedded project broken") << "broken" << "cancel" << QStringList({"Edit SubCircuit"});
        QTest::newRow("embedded document no project") << "foreign" << "cancel" << QStringList({"Open Project"});
    }
    void projectSafety()
    {
        QFETCH(QString, file);
        QFETCH(QString, how);
        QFETCH(QStringList, boxes);
        Bench b;
        b.saveAmp();
        // The length is given because a plain C string would end at the first zero byte: 4 bytes
        // of prefix and 8 of text make 12. The prefix is the size header of qCompress data, here
        // 16, and no zlib stream follows it.
        b.withProject(QStringLiteral("broken"), QByteArray("\0\0\0\x10not zlib", 12));
        // This one unpacks without error but its root is not a project, so it fails a step later
        // than "broken" and in another message box.
        b.withProject(QStringLiteral("foreign"), qCompress(QByteArray("<Other/>")));
        const QByteArray ampBytes = ZefTest::readFile(b.w.file(QStringLiteral("amp")));
        // Comes after the subcircuit files are made, because saveAmp() works in the same project
        // object.
        b.userWork();
        const QString user = b.projectState();
        const QByteArray userBytes = ZefTest::readFile(b.userFile);

        ZefTest::ScriptedResponder answers;
        {
            // The block ends the dialog's life before the last checks, so they also cover what its
            // destructor puts back.
            CSubCircuitEditDialog dialog;
            dialog.loadFile(b.w.file(file));
            // Checked before the dialog is closed, so boxes raised by accept or reject are not
            // counted here.
            QCOMPARE(answers.titles(), boxes);
            if (how == QLatin1String("accept")) {
                // A new name avoids the overwrite question and lets the last check demand that amp
                // itself is byte for byte the same.
                dialog.setSubCircuitName(QStringLiteral("amp3"));
                QVERIFY(accepted(dialog));
                QVERIFY(QFile::exists(b.w.file(QStringLiteral("amp3"))));
            } else if (how == QLatin1String("cancel")) {
                QMetaObject::invokeMethod(&dialog, "reject");
            }
            // In the "none" row the dialog may still hold the user's project at this point, so the
            // state is compared after the block only.
            if (how != QLatin1String("none"))
                QCOMPARE(b.projectState(), user);
        }
        QCOMPARE(b.projectState(), user);
        // Putting the project back must not save it: the file still lacks Rnew, which lives in
        // memory.
        QCOMPARE(ZefTest::readFile(b.userFile), userBytes);
        QCOMPARE(ZefTest::readFile(b.w.file(QStringLiteral("amp"))), ampBytes);
    }

    // A file that cannot be read leaves a wizard without name or circuit whose
    // accept writes nothing.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not XML") << QByteArray("not a subcircuit");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("100000 levels") << ZefTest::deepXml(100000, "SubCircuit");
    }
    void badFiles()
    {
        QFETCH(QByteArray, content);
        Bench b;
        b.userWork();
        const QString user = b.projectState();
        // Written byte for byte, so the later comparison with content shows whether accept touched
        // the file.
        const QString path = ZefTest::writeFile(b.w.folder(), QStringLiteral("bad.subckt"), content);
        CSubCircuitEditDialog dialog;
        dialog.loadFile(path);
        QVERIFY(!dialog.circuit());
        QVERIFY(dialog.privatePointer()->ui.txtSCFileName->text().isEmpty());
        // Gives the wizard a name, so that the refusal below cannot be put down to an empty name
        // field. The name is also that of the bad file, which an accept would overwrite.
        dialog.setSubCircuitName(QStringLiteral("bad"));
        QVERIFY(!accepted(dialog));
        QCOMPARE(ZefTest::readFile(path), content);
        // Compared while the dialog still exists: after a failed load the user's project has to be
        // current without waiting for a close.
        QCOMPARE(b.projectState(), user);
    }

    // Stored entries that name nothing, and stored values out of range.
    void oddEntries()
    {
        Bench b;
        b.saveAmp();
        QDomDocument doc = readDocument(b.w.file(QStringLiteral("amp")));
        QDomElement root = doc.documentElement();
        QDomElement pixmap = root.firstChildElement(QStringLiteral("Pixmap"));
        // The stored picture is 40 wide. The declared 4096 makes the dialog fall back to the
        // default pixmap.
        pixmap.setAttribute(QStringLiteral("Width"), 4096);
        QDomElement dims = root.firstChildElement(QStringLiteral("Dimensions"));
        // Only Width goes; Height stays at 6. The missing side reads as 5 and becomes 6, so the
        // box ends up 6 x 6.
        dims.removeAttribute(QStringLiteral("Width"));
        dims.removeAttribute(QStringLiteral("Alignment"));
        QDomElement sub = root.firstChildElement(QStringLiteral("SubCircuitInfo"));
        QDomElement node = sub.firstChildElement(QStringLiteral("Nodes")).firstChildElement(QStringLiteral("Node"));
        // The embedded circuit has three elements and none answers to 7. The port must still be
        // shown, with its stored colour but without a terminal.
        node.setAttribute(QStringLiteral("ElementID"), 7);
        node.setAttribute(QStringLiteral("Color"), QStringLiteral("#00ff00"));
        // Qt parses "inf" as a number, so a check for failed conversion would let it through. The
        // port must end up at X 0, with its stored Y of 10 kept.
        node.setAttribute(QStringLiteral("X"), QStringLiteral("inf"));
        QDomElement params = sub.firstChildElement(QStringLiteral("Parameters"));
        QDomElement first = params.firstChildElement(QStringLiteral("Parameter"));
        // Cleared before the clones are made, so both copies carry the empty group too.
        first.setAttribute(QStringLiteral("Group"), QString());
        QDomElement again = first.cloneNode().toElement();
        again.setAttribute(QStringLiteral("Name"), QStringLiteral("Rlast"));
        // Appended behind the original entry for R1_r, which makes "Rlast" the later of the two.
        params.appendChild(again);
        QDomElement stray = first.cloneNode().toElement();
        // Names a parameter the circuit does not have, so it must not check an item.
        stray.setAttribute(QStringLiteral("OriginalName"), QStringLiteral("R9_r"));
        params.appendChild(stray);
        const QString path = ZefTest::writeFile(b.w.folder(), QStringLiteral("odd.subckt"), doc.toByteArray(1));

        CSubCircuitEditDialog dialog;
        dialog.loadFile(path);
        CSubCircuitItem* box = dialog.subCircuitEditor()->subCircuitItem();
        QCOMPARE(box->pixmap().toImage(), CSubCircuitItem::defaultPixmap().toImage());
        QCOMPARE(dialog.subCircuitEditor()->subCircuitItemSize(), qMakePair(6, 6)); // 5, rounded up
        QCOMPARE(box->pixmapAlignment(), CSubCircuitItem::ZoomFit);
        CSubCircuitNodeItem* port = box->subCircuitNodeItems().value(0);
        QVERIFY(port && !port->terminal());
        QCOMPARE(port->brush().color(), QColor(Qt::green));
        QCOMPARE(port->pos(), QPointF(0, 10));
        // The last of two entries wins; an empty group is none; nothing else is checked.
        QCOMPARE(exposure(itemNamed(dialog.paramItemList(), QStringLiteral("R1_r"))), QStringLiteral("Rlast|1|-"));
        int checked = 0;
        // The two checked items are R1_r and C1_c. A third would mean that the stray entry had
        // been applied to something.
        for (QTreeWidgetItem* item : dialog.paramItemList())
            checked += item->checkState(0) == Qt::Checked;
        QCOMPARE(checked, 2);
        // C1_c still has group 3, so the counter reaches 4 although R1_r lost its group.
        QCOMPARE(dialog.privatePointer()->groupCounter, 4);
        QMetaObject::invokeMethod(&dialog, "reject");
    }

    // amp saved as amp2, from the explorer's menu and from "Load Sub-Circuit...":
    // amp2 becomes an element type and amp is read again.
    void componentActions_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("Edit amp.subckt") << true;
        QTest::newRow("Load Sub-Circuit...") << false;
    }
    // OK in the edit dialog: the placed elements are rebuilt from the saved file at
    // once, keeping their connections where the port names are still there.
    void placedElementsFollowTheEdit()
    {
        Bench b;
        b.saveAmp();
        const QString amp = b.w.file(QStringLiteral("amp"));
        // Makes amp.subckt known as an element type, without which the two place() calls below
        // would have nothing to build.
        b.w.component()->registerDescFromFile(amp);
        b.w.circuit()->clearCircuit();
        ICircuitElement* x1 = b.w.place(QStringLiteral("amp.subckt"), QStringLiteral("X1"));
        ICircuitElement* x2 = b.w.place(QStringLiteral("amp.subckt"), QStringLiteral("X2"), QPointF(300, 0));
        ICircuitElement* r9 = b.w.place(QStringLiteral("resistor.ece"), QStringLiteral("R9"), QPointF(150, 200));
        QVERIFY(x1 && x2 && r9);
        // Two separate joints, X1 in to R9 p and X2 in to R9 n. They make the two nodes counted at
        // the end.
        b.w.solver()->makeConnection(x1->elementNode(QStringLiteral("in")), r9->elementNode(QStringLiteral("p")));
        b.w.solver()->makeConnection(x2->elementNode(QStringLiteral("in")), r9->elementNode(QStringLiteral("n")));
        QVERIFY(b.w.project()->saveProjectAs(b.userFile));
        // Collects the property names of an element. If the element's object offers no editable
        // properties the cast gives null and the list stays empty.
        const auto names = [](ICircuitElement* e) {
            QStringList list;
            auto* p = qobject_cast<IEditableProperties*>(e->containerObject());
            for (int i = 0; p && i < p->propertyCount(); ++i)
                list << p->propertyName(i);
            return list;
        };
        // Shows that the placed element starts with the old name, so finding Rbot later is the
        // effect of the edit.
        QVERIFY(names(x2).contains(QStringLiteral("Rload")));

        ZefTest::ScriptedResponder answers;
        answers.dialogResults = {QDialog::Accepted};
        answers.buttons = {QMessageBox::Yes}; // amp.subckt is replaced
        // Runs for the dialog the component opens, which the test does not construct itself. It
        // does the user's part: rename one exposed parameter and press OK. The port "in" keeps its
        // name, which the connections depend on.
        answers.onDialog = [&](QDialog* dialog) {
            if (auto* edit = qobject_cast<CSubCircuitEditDialog*>(dialog)) {
                itemNamed(edit->paramItemList(), QStringLiteral("R1_r"))->setText(0, QStringLiteral("Rbot"));
                QMetaObject::invokeMethod(edit, "accept");
            }
        };
        QMenu menu;
        // The component fills the menu handed to it. Its first action is the edit entry, as
        // componentActions() checks by text.
        QMetaObject::invokeMethod(b.w.component(), "slotElementRightClicked", Q_ARG(QString, "amp.subckt"),
                                  Q_ARG(QMenu*, &menu));
        menu.actions().first()->trigger();

        QCOMPARE(b.w.project()->currentProjectFileName(), b.userFile);
        // The placed elements were rebuilt, so the old pointers must not be used again. They are
        // set to null and found anew by caption; whatever is neither X1 nor X2 is taken as R9.
        x1 = x2 = r9 = nullptr;
        for (int i = 0; i < b.w.circuit()->elementCount(); ++i) {
            ICircuitElement* e = b.w.circuit()->element(i);
            (e->elementCaption() == QLatin1String("X1") ? x1 : e->elementCaption() == QLatin1String("X2") ? x2 : r9) = e;
        }
        QVERIFY(x1 && x2 && r9);
        // Both placed elements must follow, and the old name must be gone rather than stand beside
        // the new one.
        for (ICircuitElement* e : {x1, x2}) {
            QVERIFY2(names(e).contains(QStringLiteral("Rbot")), qPrintable(names(e).join(QLatin1Char(' '))));
            QVERIFY(!names(e).contains(QStringLiteral("Rload")));
        }
        // Both still joined at R9.
        QCOMPARE(b.w.circuit()->nodeCount(), 2);
        // The overwrite question may be among the titles; what must not appear is the notice about
        // lost connections.
        QVERIFY(answers.titles().isEmpty() || !answers.titles().contains(QStringLiteral("Subcircuit Connections Lost")));
    }

    void componentActions()
    {
        QFETCH(bool, fromMenu);
        Bench b;
        b.saveAmp();
        const QString amp = b.w.file(QStringLiteral("amp"));
        b.w.component()->registerDescFromFile(amp);
        // This pointer is kept through the whole test. The last checks read it again, so the
        // description has to be refreshed in place.
        CSubCircuitDesc* desc = b.w.component()->descOfFile(amp);
        QVERIFY(desc);
        QCOMPARE(desc->rparams().keys(), QStringList({"Rload", "C1_c"}));
        // The file changes behind the description's back.
        QDomDocument doc = readDocument(amp);
        QDomElement p = doc.documentElement().firstChildElement(QStringLiteral("SubCircuitInfo"))
                            .firstChildElement(QStringLiteral("Parameters")).firstChildElement(QStringLiteral("Parameter"));
        // Changes the file without telling the component. Its description still says Rload until
        // something makes it read again.
        p.setAttribute(QStringLiteral("Name"), QStringLiteral("Rchanged"));
        const QByteArray changed = doc.toByteArray(1);
        ZefTest::writeFile(b.w.folder(), QStringLiteral("amp.subckt"), changed);
        b.userWork();
        const QString user = b.projectState();

        ZefTest::ScriptedResponder answers;
        // One result for each dialog that may open. The menu way opens the edit dialog alone; the
        // load action opens the file selection first.
        answers.dialogResults = {QDialog::Accepted, QDialog::Accepted};
        QStringList seen;
        answers.onDialog = [&](QDialog* dialog) {
            seen << dialog->windowTitle();
            // Picks the first file of the list. The folder holds amp alone at this point, and the
            // name recorded later confirms it was the one loaded.
            if (auto* selection = qobject_cast<CSubCircuitSelectionDialog*>(dialog)) {
                auto* list = selection->findChild<QListView*>(QStringLiteral("filesList"));
                list->setCurrentIndex(list->model()->index(0, 0));
                QMetaObject::invokeMethod(selection, "accept");
            } else if (auto* edit = qobject_cast<CSubCircuitEditDialog*>(dialog)) {
                // Recorded before the rename, so the list shows which file the dialog was opened
                // on and not the new name.
                seen << edit->privatePointer()->ui.txtSCFileName->text();
                edit->setSubCircuitName(QStringLiteral("amp2"));
                QMetaObject::invokeMethod(edit, "accept");
            }
        };
        if (fromMenu) {
            QMenu menu;
            QMetaObject::invokeMethod(b.w.component(), "slotElementRightClicked", Q_ARG(QString, "amp.subckt"),
                                      Q_ARG(QMenu*, &menu));
            QStringList texts;
            for (QAction* a : menu.actions())
                texts << a->text();
            QCOMPARE(texts, QStringList({"Edit amp.subckt", "Open amp.subckt - internal circuit", "Remove amp.subckt"}));
            menu.actions().first()->trigger();
            QCOMPARE(seen, QStringList({"Edit SubCircuit", "amp"}));
        } else {
            QAction* load = b.w.component()->fetchAction(QStringLiteral("CSubCircuitComponent.loadSubCircuit"));
            QVERIFY(load);
            QCOMPARE(load->text(), QStringLiteral("Load Sub-Circuit..."));
            load->trigger();
            QCOMPARE(seen, QStringList({"SubCircuit selection", "Edit SubCircuit", "amp"}));
        }
        QVERIFY(QFile::exists(b.w.file(QStringLiteral("amp2"))));
        QVERIFY(b.w.dict()->desc(QStringLiteral("amp2.subckt")));
        // The description obtained at the start now shows the name from the disk, although the
        // edit was saved under another name.
        QCOMPARE(desc->rparams().keys(), QStringList({"Rchanged", "C1_c"}));
        // Saving as amp2 must leave amp's bytes as the test wrote them, and the user's unsaved
        // work must be current again.
        QCOMPARE(ZefTest::readFile(amp), changed);
        QCOMPARE(b.projectState(), user);
    }
};

QTEST_MAIN(TestSubCircuitEdit)
#include "tst_subcircuitedit.moc"
