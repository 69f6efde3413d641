/*
 * Turns a component's XML GUI description into actions, menus, tool bars and placed widgets, in
 * two passes. read parses the file, makes the actions first and the menus and tool bars after
 * them, and queues in AbstractComponentData what has to wait for other objects. apply works
 * through those queues in a fixed order: trigger slots, leftover menus, leftover items, widgets,
 * properties and method calls, extender nodes. cleanup then takes back the nodes, the placed
 * widgets and the menus and bars owned here. A faulty element is reported by a warning and the
 * rest of the description still loads.
 */
#include "GuiXmlLoader.h"
#include "AbstractComponentData.h"
#include "ComponentFactoryPrivate.h"
#include <QAction>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QToolBar>
#include <QUrl>
#include <QWidget>
#include <Zef/AbstractComponent.h>
#include <Zef/LazyIcon.h>
#include <Zef/Application.h>
#include <Zef/EnumText.h>
#include <Zef/XmlScan.h>
#include <Zef/MainWindowHost.h>

namespace Zef
{

namespace
{
const QString kController = QStringLiteral("controller");
// Larger description files are refused unread.
const qint64 MaxDescriptionSize = 16 * 1024 * 1024;

// Uses d->guiFile in the message, so read sets that field before anything can warn.
void warn(const AbstractComponentData* d, const QString& message)
{
    qWarning("Zef: GUI description %s: %s", qPrintable(d->guiFile), qPrintable(message));
}

// A missing attribute reads as false, so a caller that must tell "absent" from "false" checks
// hasAttribute first, as readAction does.
bool boolAttribute(const QDomElement& e, const QString& name)
{
    const QString v = e.attribute(name).trimmed().toLower();
    return v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes");
}

// An object named "name" (this component) or "Comp.name" (any component).
QObject* resolveObject(AbstractComponent* comp, const QString& name)
{
    QString compPart, bare;
    splitCompleteName(name, &compPart, &bare);
    // A name without a component part belongs to comp itself; otherwise the owner is looked up,
    // and a component that is not found gives null.
    AbstractComponent* owner = compPart.isEmpty() ? comp : AbstractComponent::findComponent(compPart);
    if (!owner || bare.isEmpty())
        return nullptr;
    return fetchExposedObject(owner, hookName(owner, compPart, bare));
}

QAction* resolveAction(AbstractComponent* comp, const QString& name)
{
    QString compPart, bare;
    splitCompleteName(name, &compPart, &bare);
    AbstractComponent* owner = compPart.isEmpty() ? comp : AbstractComponent::findComponent(compPart);
    if (!owner || bare.isEmpty())
        return nullptr;
    return fetchExposedAction(owner, hookName(owner, compPart, bare));
}

// Asks the owning component first and then the main window. The window is asked by the bare name
// alone, so a name whose component is not found can still reach a menu of the main window.
QMenu* resolveMenu(AbstractComponent* comp, const QString& name)
{
    QString compPart, bare;
    splitCompleteName(name, &compPart, &bare);
    AbstractComponent* owner = compPart.isEmpty() ? comp : AbstractComponent::findComponent(compPart);
    if (owner)
        if (QMenu* m = owner->fetchMenu(owner->componentName() + QLatin1Char('.') + bare))
            return m;
    if (MainWindowHost* host = MainWindowHost::host())
        return host->menu(bare, QString(), false);
    return nullptr;
}

// Parses "a,b" or "axb" into numbers.
bool numbers(const QString& text, int count, QList<double>* out)
{
    QString t = text;
    t.replace(QLatin1Char('x'), QLatin1Char(','));
    const QStringList parts = t.split(QLatin1Char(','));
    if (parts.size() != count)
        return false;
    for (const QString& p : parts) {
        bool ok = false;
        // Numbers are appended before they are checked, so after a false return out may hold a
        // partial list that the caller must discard.
        out->append(p.trimmed().toDouble(&ok));
        if (!ok)
            return false;
    }
    return true;
}

// The action of a container that an item's 'before' names, or null (append).
QAction* beforeAction(AbstractComponent* comp, QWidget* container, const QString& before)
{
    if (before.isEmpty())
        return nullptr;
    QAction* b = resolveAction(comp, before);
    QString bare;
    splitCompleteName(before, nullptr, &bare);
    // Only actions already in this container qualify. A resolved action is matched by identity;
    // the object name is compared only when nothing was resolved, which reaches actions that no
    // component exposes.
    for (QAction* a : container->actions())
        if (a == b || (!b && a->objectName() == bare))
            return a;
    return nullptr;
}

// Places an item (action or separator) into a menu or tool bar; an action that is
// not known yet is placed in the second step.
void addOrDefer(
    AbstractComponent* comp, AbstractComponentData* d, QWidget* container, const QDomElement& item)
{
    const QString actionName = item.attribute(QStringLiteral("actionName"));
    QAction* before = beforeAction(comp, container, item.attribute(QStringLiteral("before")));
    // An item without an actionName is a separator. The container is its parent, so the separator
    // is deleted with the container.
    if (actionName.isEmpty()) {
        auto* separator = new QAction(container);
        separator->setSeparator(true);
        container->insertAction(before, separator);
        return;
    }
    if (QAction* action = resolveAction(comp, actionName)) {
        container->insertAction(before, action);
        return;
    }
    // The invisible action marks the position. For items A, X, B with X unknown, the container
    // holds A, placeholder, B; apply inserts X before the placeholder and deletes it, which leaves
    // A, X, B.
    auto* placeholder = new QAction(container);
    placeholder->setVisible(false);
    container->insertAction(before, placeholder);
    d->pending << PendingItem {container, placeholder, actionName};
}

// Builds one menu and, by recursion, its submenus. read calls it with last false, so a top-level
// merge target that is not there yet may be put off; apply calls it again with last true, when a
// missing target is final.
void readMenu(AbstractComponent* comp, AbstractComponentData* d, const QDomElement& e, QMenu* parentMenu,
    bool last = false)
{
    const QString name = e.attribute(QStringLiteral("name"));
    const QString title = e.attribute(QStringLiteral("title"), name);
    const QString mergeWith = e.attribute(QStringLiteral("mergeWith"));
    MainWindowHost* host = MainWindowHost::host();
    QMenu* menu = nullptr;
    if (!mergeWith.isEmpty()) {
        menu = resolveMenu(comp, mergeWith);
        // Only top-level menus wait for their target, because the queue holds no parent menu to
        // return to. The whole element is queued before any child is read, so nothing is added
        // twice.
        if (!menu && !last && !parentMenu) {
            d->pendingMenus << e;
            return;
        }
        if (!menu) {
            // Without a main window there is nothing to merge into.
            if (host || AbstractComponent::findComponent(mergeWith.section(QLatin1Char('.'), 0, -2)))
                warn(d, QStringLiteral("unknown menu \"%1\" in mergeWith").arg(mergeWith));
            return;
        }
    } else if (parentMenu) {
        // A nested menu is made here and listed as owned, so that cleanup deletes it even when its
        // parent menu belongs to the main window and lives on.
        menu = parentMenu->addMenu(title);
        menu->setObjectName(name);
        d->ownedGuiObjects << menu;
    } else if (host && (menu = host->menu(name, title, true))) {
    } else {
        // Reached without a main window, or when the window supplied no menu. The new menu has no
        // parent, so the ownedGuiObjects entry is what gets it deleted. Menus from the host or
        // from a merge are not listed there and survive cleanup.
        menu = new QMenu(title);
        menu->setObjectName(name);
        d->ownedGuiObjects << menu;
    }
    // A merged menu is recorded under this element's own name, so that name refers to the merge
    // target. The QPointer turns null if the menu is deleted elsewhere.
    if (!name.isEmpty())
        d->menus << qMakePair(name, QPointer<QMenu>(menu));
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.tagName() == QLatin1String("menuitem"))
            addOrDefer(comp, d, menu, c);
        else if (c.tagName() == QLatin1String("menu"))
            readMenu(comp, d, c, menu);
        else
            warn(d,
                QStringLiteral("unknown tag \"%1\" in menu \"%2\" (line %3)")
                    .arg(c.tagName(), name)
                    .arg(c.lineNumber()));
    }
}

void readToolBar(AbstractComponent* comp, AbstractComponentData* d, const QDomElement& e)
{
    const QString name = e.attribute(QStringLiteral("name"));
    const QString title = e.attribute(QStringLiteral("title"), name);
    QToolBar* bar = nullptr;
    if (MainWindowHost* host = MainWindowHost::host())
        bar = host->toolBar(name, title);
    // As with menus, only a bar made here is owned and deleted by cleanup; one supplied by the
    // main window is left to it.
    if (!bar) {
        bar = new QToolBar(title);
        bar->setObjectName(name);
        d->ownedGuiObjects << bar;
    }
    if (!name.isEmpty())
        d->toolBars << qMakePair(name, QPointer<QToolBar>(bar));
    // Both item tags are treated alike, so entries can be moved between a menu and a tool bar
    // without renaming them. Nested menus are not accepted here.
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.tagName() == QLatin1String("toolitem") || c.tagName() == QLatin1String("menuitem"))
            addOrDefer(comp, d, bar, c);
        else
            warn(d,
                QStringLiteral("unknown tag \"%1\" in toolbar \"%2\" (line %3)")
                    .arg(c.tagName(), name)
                    .arg(c.lineNumber()));
    }
}

// Only records the declaration and its children; no widget is fetched or made until placeWidget
// runs from apply. The place is lower-cased here because placeWidget compares it with lower-case
// words.
GuiWidgetDecl readWidget(AbstractComponentData* d, const QDomElement& e)
{
    GuiWidgetDecl w;
    w.name = e.attribute(QStringLiteral("name"));
    w.title = e.attribute(QStringLiteral("title"), w.name);
    w.place = e.attribute(QStringLiteral("place")).trimmed().toLower();
    w.hint = e.attribute(QStringLiteral("hint"));
    // The Widget kind keeps this name out of the check for unanswered objects in apply;
    // placeWidget reports a missing widget itself.
    if (!w.name.isEmpty())
        d->exposed << ExposedName {w.name, ExposedName::Widget};
    for (QDomElement c = e.firstChildElement(QStringLiteral("widget")); !c.isNull();
         c = c.nextSiblingElement(QStringLiteral("widget")))
        w.children << readWidget(d, c);
    return w;
}

void readAction(AbstractComponent* comp, AbstractComponentData* d, const QDomElement& e)
{
    const QString name = e.attribute(QStringLiteral("name"));
    if (name.isEmpty()) {
        warn(d, QStringLiteral("an action without a name (line %1)").arg(e.lineNumber()));
        return;
    }
    // An action the component supplies itself is configured, not duplicated; only
    // the attributes given change it. Otherwise the framework makes the action.
    const QString complete = comp->componentName() + QLatin1Char('.') + name;
    QAction* a = fetchExposedAction(comp, complete);
    const bool supplied = a != nullptr;
    if (!supplied) {
        // The component is the parent, so the action is deleted with it and does not appear in
        // ownedGuiObjects. The name serves as text until a title replaces it.
        a = new QAction(comp);
        a->setObjectName(name);
        a->setText(name);
        keepExposedAction(comp, complete, a);
    }
    auto has = [&](const char* attribute) { return e.hasAttribute(QLatin1String(attribute)); };
    if (has("title"))
        a->setText(e.attribute(QStringLiteral("title")));
    if (has("icon"))
        a->setIcon(pictureFileIcon({qMakePair(GuiXmlLoader::substitute(e.attribute(QStringLiteral("icon"))), QSize())}));
    if (has("shortcut"))
        a->setShortcut(QKeySequence(e.attribute(QStringLiteral("shortcut"))));
    if (has("tooltip")) {
        // Shown by the tool tip, and in the status bar while a menu entry is under the pointer.
        a->setToolTip(e.attribute(QStringLiteral("tooltip")));
        a->setStatusTip(a->toolTip());
    }
    // An action made here gets its state from the attribute even when that is absent, which means
    // false. A supplied action keeps its own state unless the attribute is given.
    if (has("checkable") || !supplied)
        a->setCheckable(boolAttribute(e, QStringLiteral("checkable")));
    // Must follow setCheckable, because Qt ignores setChecked on an action that is not checkable.
    if (a->isCheckable() && (has("checked") || !supplied))
        a->setChecked(boolAttribute(e, QStringLiteral("checked")));
    d->actions << qMakePair(name, QPointer<QAction>(a));
    d->exposed << ExposedName {name, ExposedName::Action};
    // Only the text is kept, since the target may belong to a component that cannot be found yet.
    // connectTrigger resolves it during apply.
    if (has("triggerSlot"))
        d->triggerSlots << qMakePair(name, e.attribute(QStringLiteral("triggerSlot")));
}

void connectTrigger(AbstractComponent* comp, AbstractComponentData* d, QAction* action, const QString& spec)
{
    // Splits at the last "::", so "Comp.ctrl::save()" has sep 9, which gives the object
    // "Comp.ctrl" and, from position 11, the slot "save()".
    const int sep = spec.lastIndexOf(QLatin1String("::"));
    if (!action || sep < 0) {
        warn(d, QStringLiteral("triggerSlot \"%1\" is not of the form Component.object::slot()").arg(spec));
        return;
    }
    const QString objectName = spec.left(sep).trimmed();
    const QString slot = spec.mid(sep + 2).trimmed();
    QObject* target = resolveObject(comp, objectName);
    if (!target) {
        warn(d, QStringLiteral("unknown object \"%1\" in triggerSlot \"%2\"").arg(objectName, spec));
        return;
    }
    const QMetaObject* mo = target->metaObject();
    const QByteArray methodName = slot.section(QLatin1Char('('), 0, 0).trimmed().toLatin1();
    // With parentheses the exact signature is tried first; normalizing it makes "save( bool )"
    // match "save(bool)". Without parentheses there is no signature to look up, so the search by
    // name below decides.
    int index = slot.contains(QLatin1Char('('))
        ? mo->indexOfMethod(QMetaObject::normalizedSignature(slot.toLatin1().constData()).constData())
        : -1;
    if (index < 0) {
        // Also reached when the exact signature was not found. It takes the first method of that
        // name with no parameter or a single bool, the two forms an action can serve; base class
        // methods have lower indexes and so come first.
        for (int i = 0; i < mo->methodCount() && index < 0; ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.name() == methodName
                && (m.parameterCount() == 0
                    || (m.parameterCount() == 1 && m.parameterType(0) == QMetaType::Bool)))
                index = i;
        }
    }
    if (index < 0) {
        warn(d, QStringLiteral("unknown slot \"%1\" of \"%2\"").arg(slot, objectName));
        return;
    }
    const QMetaMethod method = mo->method(index);
    const char* signal = nullptr;
    // A slot without parameters runs on every activation. A slot taking a bool is tied to toggled,
    // which fires when the checked state changes, also from code. The state that readAction sets
    // comes before this connection and therefore does not reach the slot.
    if (method.parameterCount() == 0)
        signal = "triggered()";
    else if (method.parameterCount() == 1 && method.parameterType(0) == QMetaType::Bool)
        signal = "toggled(bool)";
    if (!signal) {
        warn(d, QStringLiteral("slot \"%1\" takes arguments that an action cannot give").arg(slot));
        return;
    }
    // The "triggered()" form is found because Qt's meta object lists a signal with a default
    // argument a second time without that argument.
    const QMetaObject* amo = action->metaObject();
    const QMetaMethod sig = amo->method(amo->indexOfSignal(signal));
    QObject::connect(action, sig, target, method);
}

// Fetches one declared widget and puts it into its parent or the main window, then does the same
// for its children. A null parent marks a top-level declaration; for a nested one the place is
// ignored and only the hint counts.
void placeWidget(
    AbstractComponent* comp, AbstractComponentData* d, const GuiWidgetDecl& decl, QWidget* parent)
{
    const QString complete = comp->componentName() + QLatin1Char('.') + decl.name;
    QWidget* w = qobject_cast<QWidget*>(fetchExposedObject(comp, complete, true));
    // Returning here also skips the children, since they would have no parent widget to go into.
    if (!w) {
        warn(d, QStringLiteral("unknown widget \"%1\"").arg(complete));
        return;
    }
    if (parent) {
        comp->addChildWidget(parent, w, decl.hint);
    } else if (!decl.place.isEmpty() && decl.place != QLatin1String("none")) {
        // An empty place or "none" never gets here: the widget is fetched but not placed, and its
        // children are still handled below.
        static const QStringList docks {
            QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("bottom")};
        const bool workspace = decl.place == QLatin1String("workspace");
        if (!workspace && !docks.contains(decl.place)) {
            warn(d, QStringLiteral("unknown place \"%1\" of widget \"%2\"").arg(decl.place, complete));
        } else if (MainWindowHost* host = MainWindowHost::host()) {
            if (workspace)
                host->addWorkspaceWidget(w, decl.title);
            else
                host->addDockedWidget(w, decl.title, decl.place);
            // Recorded so that cleanup can take the widget out of the main window again. Widgets
            // added to a parent widget are not recorded.
            d->placedWidgets << w;
        }
    }
    // Runs even after an unknown place was reported, because the children depend on the widget and
    // not on where it is shown.
    for (const GuiWidgetDecl& c : decl.children)
        placeWidget(comp, d, c, w);
}

QVariant elementValue(const QDomElement& e)
{
    // A value attribute wins even when it is empty, so value="" sets an empty text whatever the
    // element contains.
    return GuiXmlLoader::substitute(
        e.hasAttribute(QStringLiteral("value")) ? e.attribute(QStringLiteral("value")) : e.text());
}

void applyProperty(AbstractComponent* comp, AbstractComponentData* d, const QDomElement& e)
{
    // Without an object attribute the component's controller is meant.
    const QString objectName = e.attribute(QStringLiteral("object"), kController);
    const QString name = e.attribute(QStringLiteral("name"));
    const QString text = elementValue(e).toString();
    QObject* obj = resolveObject(comp, objectName);
    if (!obj) {
        warn(d, QStringLiteral("unknown object \"%1\" (line %2)").arg(objectName).arg(e.lineNumber()));
        return;
    }
    const QMetaObject* mo = obj->metaObject();
    // Finds only properties declared in the class; a dynamic property set at run time is reported
    // as missing.
    const int index = mo->indexOfProperty(name.toLatin1().constData());
    if (index < 0) {
        warn(d,
            QStringLiteral("object \"%1\" has no property \"%2\" (line %3)")
                .arg(objectName, name)
                .arg(e.lineNumber()));
        return;
    }
    const QMetaProperty prop = mo->property(index);
    QVariant value;
    bool ok = false;
    // Enums and flags take this branch because their text may be key names, which convert does not
    // know. The result is passed on as an int, which QMetaProperty::write accepts for such a
    // property.
    if (prop.isEnumType()) {
        int v = 0;
        ok = enumFromText(prop, text, &v);
        value = v;
    } else {
        ok = GuiXmlLoader::convert(text, prop.userType(), &value);
    }
    if (!ok) {
        warn(d,
            QStringLiteral("value \"%1\" does not suit property \"%2\" of \"%3\" (line %4)")
                .arg(text, name, objectName)
                .arg(e.lineNumber()));
        return;
    }
    // Fails, for example, for a property without a write function.
    if (!prop.write(obj, value))
        warn(d,
            QStringLiteral("property \"%1\" of \"%2\" cannot be written (line %3)")
                .arg(name, objectName)
                .arg(e.lineNumber()));
}

// Calls a method by name with text arguments. Each candidate must have the right number of
// parameters and accept every argument after conversion; the first one that does is called, and no
// other is tried after it, even if the call fails.
void applyInvoke(AbstractComponent* comp, AbstractComponentData* d, const QDomElement& e)
{
    const QString objectName = e.attribute(QStringLiteral("object"), kController);
    const QByteArray method = e.attribute(QStringLiteral("method")).toLatin1();
    QStringList args;
    for (QDomElement a = e.firstChildElement(QStringLiteral("arg")); !a.isNull();
         a = a.nextSiblingElement(QStringLiteral("arg")))
        args << GuiXmlLoader::substitute(a.text());
    QObject* obj = resolveObject(comp, objectName);
    if (!obj) {
        warn(d, QStringLiteral("unknown object \"%1\" (line %2)").arg(objectName).arg(e.lineNumber()));
        return;
    }
    // QMetaMethod::invoke takes at most ten arguments, and the array g below has exactly that many
    // places.
    if (args.size() > 10) {
        warn(d,
            QStringLiteral("method \"%1\" is called with more than ten arguments (line %2)")
                .arg(QString::fromLatin1(method))
                .arg(e.lineNumber()));
        return;
    }
    const QMetaObject* mo = obj->metaObject();
    bool named = false;
    // Goes from the highest index down, so methods of the derived class are tried before those of
    // its bases. Within a class the later one wins: with slots set(int) and then set(QString), the
    // argument "12" goes to set(QString).
    for (int i = mo->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod m = mo->method(i);
        if (m.name() != method || m.methodType() == QMetaMethod::Constructor)
            continue;
        named = true;
        // A method with default arguments is listed once for each shorter form too, so trailing
        // defaults may be left out of the description.
        if (m.parameterCount() != args.size())
            continue;
        // Starts afresh for each candidate, because an overload that failed may have left
        // converted values behind.
        QVariantList values;
        bool ok = true;
        for (int p = 0; p < args.size() && ok; ++p) {
            QVariant v;
            ok = GuiXmlLoader::convert(args.at(p), m.parameterType(p), &v);
            values << v;
        }
        if (!ok)
            continue;
        // The generic arguments keep bare pointers into types and values, so both lists must stay
        // alive and unchanged until invoke returns.
        const QList<QByteArray> types = m.parameterTypes();
        QGenericArgument g[10];
        for (int p = 0; p < values.size(); ++p) {
            // A QVariant parameter takes the variant itself, not the value inside it.
            const void* data = m.parameterType(p) == QMetaType::QVariant
                ? static_cast<const void*>(&values.at(p))
                : values.at(p).constData();
            g[p] = QGenericArgument(types.at(p).constData(), data);
        }
        // A direct connection runs the method before invoke returns, which keeps those pointers
        // valid and makes the calls happen in the order of the description. A return value is
        // discarded.
        if (!m.invoke(obj, Qt::DirectConnection, g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9]))
            warn(d,
                QStringLiteral("calling \"%1\" of \"%2\" failed (line %3)")
                    .arg(QString::fromLatin1(method), objectName)
                    .arg(e.lineNumber()));
        return;
    }
    // Set once any method of that name was met, so the warning can tell a wrong argument list from
    // a wrong name.
    if (named)
        warn(d,
            QStringLiteral("no form of method \"%1\" of \"%2\" takes the %3 argument(s) given (line %4)")
                .arg(QString::fromLatin1(method), objectName)
                .arg(args.size())
                .arg(e.lineNumber()));
    else
        warn(d,
            QStringLiteral("object \"%1\" has no method \"%2\" (line %3)")
                .arg(objectName, QString::fromLatin1(method))
                .arg(e.lineNumber()));
}

} // namespace

// The replacements run one after another over the whole text, so an inserted path is itself
// searched for the placeholders that follow. An unknown placeholder such as ${OTHER} stays as it
// is.
QString GuiXmlLoader::substitute(const QString& text)
{
    if (!text.contains(QLatin1String("${")))
        return text;
    QString t = text;
    t.replace(QLatin1String("${APPDIR}"), Application::applicationRoot());
    t.replace(QLatin1String("${DATADIR}"), Application::dataDirectory());
    t.replace(QLatin1String("${HOME}"), QDir::homePath());
    return t;
}

// Used for both property values and method arguments. The caller may use out only after a true
// return: for a bad colour it is written although the result is false.
bool GuiXmlLoader::convert(const QString& text, int typeId, QVariant* out)
{
    const QString t = text.trimmed();
    QList<double> n;
    switch (typeId) {
    // Takes the untrimmed text, so leading and trailing spaces in a string survive; the other
    // types work on trimmed pieces.
    case QMetaType::QString:
    case QMetaType::QVariant:
        *out = text;
        return true;
    // Spelled out because QVariant's own conversion would turn words such as "off" or "no" into
    // true. Any other word is refused instead of being taken for false.
    case QMetaType::Bool: {
        const QString l = t.toLower();
        if (l == QLatin1String("true") || l == QLatin1String("1") || l == QLatin1String("yes")
            || l == QLatin1String("on"))
            *out = true;
        else if (l == QLatin1String("false") || l == QLatin1String("0") || l == QLatin1String("no")
            || l == QLatin1String("off"))
            *out = false;
        else
            return false;
        return true;
    }
    case QMetaType::QStringList: {
        QStringList list;
        // Without this check an empty text would give a list with one empty entry. Empty parts
        // inside a text are kept: "a,,b" gives three entries.
        if (!t.isEmpty())
            for (const QString& s : text.split(QLatin1Char(',')))
                list << s.trimmed();
        *out = list;
        return true;
    }
    case QMetaType::QColor: {
        const QColor c(t);
        *out = QVariant::fromValue(c);
        return c.isValid();
    }
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QRect:
    case QMetaType::QRectF: {
        // Read as floating point, then converted (rounded) to the type.
        const bool rect = typeId == QMetaType::QRect || typeId == QMetaType::QRectF;
        const bool size = typeId == QMetaType::QSize || typeId == QMetaType::QSizeF;
        if (!numbers(t, rect ? 4 : 2, &n))
            return false;
        // A rectangle reads as x, y, width, height. For a QSize, "1.6x2.4" becomes QSizeF(1.6,
        // 2.4) and the conversion below rounds it to 2 by 2.
        QVariant v = rect ? QVariant(QRectF(n[0], n[1], n[2], n[3]))
            : size        ? QVariant(QSizeF(n[0], n[1]))
                          : QVariant(QPointF(n[0], n[1]));
        if (!v.convert(typeId))
            return false;
        *out = v;
        return true;
    }
    // Reports success whatever the text is; one that makes no URL gives an invalid QUrl.
    case QMetaType::QUrl:
        *out = QUrl::fromUserInput(t);
        return true;
    default:
        break;
    }
    // Every other type relies on QVariant's conversion from a string, so "12" suits an int and
    // "abc" does not.
    QVariant v(t);
    if (!v.convert(typeId))
        return false;
    *out = v;
    return true;
}

QString GuiXmlLoader::descriptionFile(const AbstractComponent* comp)
{
    const QString own = comp->guiXmlFileName();
    if (!own.isEmpty()) {
        // Resource paths and absolute paths are used as they are. Existence is not tested for a
        // name the component gives, so that read can warn when the file is missing.
        if (own.startsWith(QLatin1Char(':')) || QFileInfo(own).isAbsolute())
            return own;
        const QString dir = Application::guiDirectory();
        return dir.isEmpty() ? own : dir + QLatin1Char('/') + own;
    }
    const QString dir = Application::guiDirectory();
    if (dir.isEmpty())
        return QString();
    QStringList names {comp->componentName(), ComponentFactoryPrivate::registeredName(comp)};
    // Both full names must still be at positions 0 and 1 here, so empty names and duplicates are
    // removed only afterwards. The order sets the priority: full names before short ones, and the
    // first existing file wins.
    names << shortComponentName(names.at(0)) << shortComponentName(names.at(1));
    names.removeAll(QString());
    names.removeDuplicates();
    for (const QString& n : qAsConst(names)) {
        const QString path = dir + QLatin1Char('/') + n + QStringLiteral(".xml");
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

void GuiXmlLoader::read(AbstractComponent* comp)
{
    AbstractComponentData* d = ComponentFactoryPrivate::data(comp);
    const QString path = descriptionFile(comp);
    if (path.isEmpty())
        return;
    d->guiFile = path;
    QFile file(path);
    if (!file.exists()) {
        // Only a file the component named itself is missed.
        if (!comp->guiXmlFileName().isEmpty())
            warn(d, QStringLiteral("the file does not exist"));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        warn(d, QStringLiteral("cannot be read: %1").arg(file.errorString()));
        return;
    }
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    if (!parseXml(&file, MaxDescriptionSize, &doc, &error, &line, &column)) {
        warn(d,
            QStringLiteral("malformed at line %1, column %2: %3; %4 loads without it")
                .arg(line)
                .arg(column)
                .arg(error, comp->componentName()));
        return;
    }
    const QDomElement root = doc.documentElement();
    // Up to here only guiFile has been set, so returning leaves the component without any
    // half-made GUI.
    if (root.tagName() != QLatin1String("component")) {
        warn(d,
            QStringLiteral("the root element is \"%1\", not \"component\"; %2 loads without it")
                .arg(root.tagName(), comp->componentName()));
        return;
    }
    // The elements queued below are handles into this document, which is therefore kept along with
    // them until apply has used them.
    d->doc = doc;

    // Names and actions first, so menus can refer to actions declared after them.
    QList<QDomElement> later;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        // The controller is not added to the exposed names, even when the description declares it.
        if (tag == QLatin1String("object")) {
            const QString name = e.attribute(QStringLiteral("name"));
            if (name.isEmpty())
                warn(d, QStringLiteral("an object without a name (line %1)").arg(e.lineNumber()));
            else if (name != kController)
                d->exposed << ExposedName {name, ExposedName::Object};
        } else if (tag == QLatin1String("widget")) {
            d->widgets << readWidget(d, e);
        } else if (tag == QLatin1String("action")) {
            readAction(comp, d, e);
        } else if (tag == QLatin1String("menu") || tag == QLatin1String("toolbar")) {
            later << e;
        } else if (tag == QLatin1String("property") || tag == QLatin1String("invoke")) {
            // Properties and calls share one list, so apply carries them out in the order they are
            // written.
            d->applyElements << e;
        } else if (AbstractGuiXmlExtender* ext = guiXmlExtender(tag)) {
            // The extender parses its element at once, but the node made from it is only
            // initialised at the end of apply.
            ext->parseElement(e, d->gui);
            d->nodes << ComponentGuiNode(ext->type(), e, comp);
        } else {
            warn(d, QStringLiteral("unknown tag \"%1\" (line %2)").arg(tag).arg(e.lineNumber()));
        }
    }
    // The component's own actions exist by now, so items naming them are inserted directly;
    // placeholders remain for actions that cannot be found yet.
    for (const QDomElement& e : qAsConst(later)) {
        if (e.tagName() == QLatin1String("menu"))
            readMenu(comp, d, e, nullptr);
        else
            readToolBar(comp, d, e);
    }
}

// Expects read to have filled the queues. Later steps build on earlier ones, so the order of the
// blocks matters.
void GuiXmlLoader::apply(AbstractComponent* comp)
{
    AbstractComponentData* d = ComponentFactoryPrivate::data(comp);
    for (const auto& t : qAsConst(d->triggerSlots)) {
        QAction* a = nullptr;
        // The loop does not stop at a match, so the last action of that name counts. If there is
        // none, or it has been deleted, the pointer stays null and connectTrigger warns.
        for (const auto& p : qAsConst(d->actions))
            if (p.first == t.first)
                a = p.second;
        connectTrigger(comp, d, a, t.second);
    }
    // Has to come before the pending items, because reading these menus can add further
    // placeholders to d->pending.
    const QList<QDomElement> menus = d->pendingMenus;
    d->pendingMenus.clear();
    for (const QDomElement& e : menus)
        readMenu(comp, d, e, nullptr, true);
    const QList<PendingItem> pending = d->pending;
    d->pending.clear();
    for (const PendingItem& p : pending) {
        // The container is the placeholder's parent, so once it is gone the placeholder is gone
        // too and nothing is left to do.
        if (!p.container)
            continue;
        if (QAction* action = resolveAction(comp, p.actionName))
            p.container->insertAction(p.placeholder, action);
        else
            warn(d, QStringLiteral("unknown action \"%1\"").arg(p.actionName));
        // Removed whether or not the action was found; deleting an action also takes it out of its
        // container.
        delete p.placeholder.data();
    }
    // Declared objects nothing answers are reported once; they stay unlisted.
    for (const ExposedName& e : qAsConst(d->exposed)) {
        if (e.kind != ExposedName::Object)
            continue;
        const QString complete = comp->componentName() + QLatin1Char('.') + e.name;
        if (!fetchExposedObject(comp, complete))
            warn(d, QStringLiteral("unknown object \"%1\"").arg(complete));
    }
    // Comes before the properties and calls, so that those act on widgets already in their final
    // parent.
    for (const GuiWidgetDecl& w : qAsConst(d->widgets))
        placeWidget(comp, d, w, nullptr);
    for (const QDomElement& e : qAsConst(d->applyElements)) {
        if (e.tagName() == QLatin1String("property"))
            applyProperty(comp, d, e);
        else
            applyInvoke(comp, d, e);
    }
    forEachNode(d, [](AbstractNodeInitializer* i, const ComponentGuiNode& n) { i->initializeNode(n); });
}

void GuiXmlLoader::cleanup(AbstractComponent* comp)
{
    AbstractComponentData* d = ComponentFactoryPrivate::data(comp);
    // The nodes go first, while the widgets and menus they may refer to still exist.
    forEachNode(d, [](AbstractNodeInitializer* i, const ComponentGuiNode& n) { i->cleanupNode(n); });
    d->nodes.clear();
    if (MainWindowHost* host = MainWindowHost::host())
        for (const QPointer<QWidget>& w : qAsConst(d->placedWidgets))
            if (w)
                host->removeWidget(w);
    d->placedWidgets.clear();
    // Deleting a menu also deletes its submenus, which are listed here as well. Their QPointers
    // turn null at that moment, and deleting null does nothing, so no submenu is deleted twice.
    for (const QPointer<QObject>& o : qAsConst(d->ownedGuiObjects))
        delete o.data();
    d->ownedGuiObjects.clear();
}

} // namespace Zef
