/*
 * Provides two objects on which the tests exercise the property services. TestElement offers its
 * values in two ways, as Qt properties and as the indexed list "props", and writes down each write
 * in "log" and each editor notification in "notes", so a test can check the order in which a
 * service worked. ValueKinds has Qt properties only, one for each value type that is awkward to
 * turn into text and back. Both start with fixed values that the tests compare against, so
 * changing a starting value or the order of the properties changes expected results.
 */
#pragma once
// A small element-like object with every face the property services drive.
#include "IEditableProperties.h"
#include "IPropertyEditor.h"

#include <QColor>
#include <QComboBox>
#include <QDateTime>
#include <QPolygon>
#include <QObject>
#include <QStringList>
#include <QVariant>

// The position in "props" is the index used by all the editable-property methods, and the group of
// an entry decides how it is treated: "sparams" gets an editor and "Nodes" is not saved.
// IDefaultProperty is missing from Q_INTERFACES, so it is found through queryInterface() and not
// through qobject_cast.
class TestElement : public QObject,
                    public IEditableProperties,
                    public IEditablePropertiesExt,
                    public IObjectPropertyVisibility,
                    public IPropertyEditorNotifications,
                    public IDefaultProperty
{
    Q_OBJECT
    Q_INTERFACES(IEditableProperties IEditablePropertiesExt IObjectPropertyVisibility IPropertyEditorNotifications)
    Q_CLASSINFO("SectionName", "Element")
    Q_PROPERTY(Shape shape READ shape WRITE setShape NOTIFY changed)
    Q_PROPERTY(bool flag READ flag WRITE setFlag NOTIFY changed)
    Q_PROPERTY(QString caption READ caption WRITE setCaption NOTIFY changed)
    Q_PROPERTY(double gain READ gain WRITE setGain NOTIFY changed)
    Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY changed)
    Q_PROPERTY(int hidden READ hidden WRITE setHidden NOTIFY changed)

public:
    // Saved by number: Round is 0, Square 1 and Triangle 2.
    enum Shape { Round, Square, Triangle };
    Q_ENUM(Shape)

    struct Prop
    {
        QString name, group;
        QVariant value;
    };

    TestElement()
    {
        // The order counts. Tests address these entries by index, isEditablePropertyVisible()
        // hides index 3, and entries that a test appends start at index 4.
        props = {{"R", "rparams", QStringLiteral("1k")},
                 {"N1", "Nodes", QStringLiteral("e$1")},
                 {"mode", "sparams", QStringLiteral("fast")},
                 {"secret", "rparams", QStringLiteral("s")}};
    }

    Shape shape() const { return m_shape; }
    // Like the other setters, it logs and emits even when the value stays the same, so a
    // superfluous write by a service shows up in the log.
    void setShape(Shape s) { m_shape = s; log << "qt:shape"; emit changed(); }
    bool flag() const { return m_flag; }
    void setFlag(bool f) { m_flag = f; log << "qt:flag"; emit changed(); }
    QString caption() const { return m_caption; }
    void setCaption(const QString& c) { m_caption = c; log << "qt:caption"; emit changed(); }
    double gain() const { return m_gain; }
    void setGain(double g) { m_gain = g; log << "qt:gain"; emit changed(); }
    QColor colour() const { return m_colour; }
    void setColour(const QColor& c) { m_colour = c; log << "qt:colour"; emit changed(); }
    int hidden() const { return m_hidden; }
    void setHidden(int h) { m_hidden = h; log << "qt:hidden"; emit changed(); }

    QObject* containerObject() override { return this; }
    // Answers for one interface name only; any other name sets the result to null and returns
    // false. The cast is needed because with several base classes the IDefaultProperty part lies
    // at another address than the object, and a void pointer cannot be adjusted later.
    bool queryInterface(const QString& name, void** out) override
    {
        if (!out)
            return false;
        *out = name == QLatin1String("IDefaultProperty") ? static_cast<IDefaultProperty*>(this) : nullptr;
        return *out != nullptr;
    }
    bool destroySelf() override { return false; }

    // IEditableProperties
    int propertyCount() override { return props.size(); }
    // Guards the methods below against -1 and against an index past the end.
    bool valid(int i) const { return i >= 0 && i < props.size(); }
    QString propertyName(int i) override { return valid(i) ? props.at(i).name : QString(); }
    QString propertyGroup(int i) override { return valid(i) ? props.at(i).group : QString(); }
    // A bad index gives a variant that holds a null string, not an invalid variant.
    QVariant propertyValue(int i) override { return valid(i) ? props.at(i).value : QVariant(QString()); }
    // A bad index is ignored without a log entry or a signal. Otherwise the value and the log are
    // up to date before the signal goes out, so a slot sees both.
    void setPropertyValue(int i, const QVariant& v) override
    {
        if (!valid(i))
            return;
        props[i].value = v;
        log << "ep:" + props.at(i).name;
        emit propertyChanged(props.at(i).name);
    }
    // False for a bad index as well, because its group is a null string.
    bool hasEditor(int i) override { return propertyGroup(i) == QLatin1String("sparams"); }
    QWidget* createEditor(int i) override
    {
        if (!hasEditor(i))
            return nullptr;
        // Made without a parent, so the caller has to take it over.
        auto* combo = new QComboBox;
        combo->setEditable(true);
        combo->addItems({"fast", "slow"});
        return combo;
    }
    void setEditorValue(int i, QWidget* editor, const QVariant& v) override
    {
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (!valid(i) || !combo)
            return;
        // A text from the list selects its entry, as "slow" selects index 1. Any other text goes
        // into the edit field and leaves the list alone.
        const int index = combo->findText(v.toString());
        if (index >= 0)
            combo->setCurrentIndex(index);
        else
            combo->setEditText(v.toString());
    }
    QVariant editorValue(int i, QWidget* editor) override
    {
        auto* combo = qobject_cast<QComboBox*>(editor);
        // An invalid variant tells the caller that there is no value: the index is bad or the
        // widget is no combo box.
        return valid(i) && combo ? QVariant(combo->currentText()) : QVariant();
    }
    void connectEditor(int i, QWidget* editor, QObject* receiver, const char* member) override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && hasEditor(i)) {
            // The receiving slot comes as a string, so the old connect syntax is needed. Choosing
            // an entry changes both the index and the text, so the receiver can be called twice
            // for one choice.
            connect(combo, SIGNAL(currentIndexChanged(int)), receiver, member);
            connect(combo, SIGNAL(editTextChanged(QString)), receiver, member);
        }
    }
    QString propertyValueString(int i) override { return propertyValue(i).toString(); }
    QVariant propertyValueFromString(int, const QString& text) override { return text; }

    // IEditablePropertiesExt: node names are not saved.
    bool canLoadSaveProperty(int i) override { return propertyGroup(i) != QLatin1String("Nodes"); }

    // IObjectPropertyVisibility
    bool isQPropertyVisible(int index) const override
    {
        // The index counts over the whole class hierarchy, beginning with QObject's objectName at
        // 0, so it is compared with the meta-object's answer and not with a position in this
        // class.
        return index != metaObject()->indexOfProperty("hidden");
    }
    // Index 3 is "secret" in the constructor's list.
    bool isEditablePropertyVisible(int i) const override { return i != 3; }

    // IPropertyEditorNotifications: a value with a blank returns to its default.
    void editorCreatedNotification(IProperty* p, QWidget*) override { note("created", p); }
    void editorEditedNotification(IProperty* p, QWidget*) override { note("edited", p); }
    void editorAboutToDestroyNotification(IProperty* p, QWidget*) override
    {
        // Noted before the value may be replaced below.
        note("destroy", p);
        const int i = p->editablePropertyIndex();
        // Only a blank inside the text counts: "1 k" in R goes back to "1k", while " 5k " stays. A
        // negative index is no entry of "props" and is left alone.
        if (i >= 0 && propertyValue(i).toString().trimmed().contains(QLatin1Char(' ')))
            setPropertyValue(i, defaultValue(propertyName(i)));
    }

    // IDefaultProperty
    QObject* object() override { return this; }
    bool hasDefaultValue(const QString& name) override { return defaults().contains(name); }
    QVariant defaultValue(const QString& name) override { return defaults().value(name); }
    // One map serves both kinds of property: caption is a Qt property, R an editable one. Any
    // other name has no default, and defaultValue() then gives an invalid variant.
    static QVariantMap defaults() { return {{"caption", QStringLiteral("C1")}, {"R", QStringLiteral("1k")}}; }

    void note(const char* what, IProperty* p)
    {
        // Gives entries such as "created:R:0". Every negative index is written as -1, so the text
        // does not depend on which negative number was used.
        notes << QStringLiteral("%1:%2:%3").arg(QLatin1String(what), QString::fromUtf8(p->name())).arg(p->editablePropertyIndex() < 0 ? -1 : p->editablePropertyIndex());
    }

    QList<Prop> props;
    // Writes in the order they happened, "qt:" before a Qt property's name and "ep:" before an
    // editable one's.
    QStringList log;
    QStringList notes;

signals:
    void changed();
    void propertyChanged(const QString& name);
    void propertyConfigurationChanged() override;

private:
    Shape m_shape = Round;
    bool m_flag = false;
    QString m_caption = QStringLiteral("C1");
    double m_gain = 1.0;
    QColor m_colour = Qt::red;
    int m_hidden = 0;
};

// One property of each kind whose stored form needs care.
class ValueKinds : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("SectionName", "Kinds")
    Q_PROPERTY(Rotation Rotation MEMBER rotation)
    Q_PROPERTY(Sides Sides READ getSides WRITE setSides)
    Q_PROPERTY(QChar Mark MEMBER mark)
    Q_PROPERTY(QColor Colour MEMBER colour)
    Q_PROPERTY(QDate Day MEMBER day)
    Q_PROPERTY(QTime Hour MEMBER hour)
    Q_PROPERTY(QDateTime Stamp MEMBER stamp)
    Q_PROPERTY(QStringList Names MEMBER names)
    Q_PROPERTY(QVariantList Values MEMBER values)
    Q_PROPERTY(QPolygon Outline MEMBER outline)
    Q_PROPERTY(QVariant Any MEMBER any)
    Q_PROPERTY(QKeySequence Keys MEMBER keys)

public:
    // The stored number is the position and not the angle: R270 is saved as 3.
    enum Rotation { R0, R90, R180, R270 };
    Q_ENUM(Rotation)
    enum Side { Left = 1, Right = 2, Top = 8 };
    // Flags are saved as the sum of their bits, so Left and Top give 9. No flag has the bit 4,
    // which the tests use as a value to be refused.
    Q_DECLARE_FLAGS(Sides, Side)
    Q_FLAG(Sides)

    ValueKinds()
    {
        day = QDate(2026, 12, 15);
        hour = QTime(7, 30);
        // Built from the two members set above, so it has to come after them. It is in UTC, and
        // its text does not depend on the time zone of the machine.
        stamp = QDateTime(day, hour, Qt::UTC);
        mark = QLatin1Char('m');
        any = 3;
    }
    // Neither this value nor that of "sides" is 0, so a refused load that reset them would be
    // noticed.
    Rotation rotation = R90;
    Sides getSides() const { return sides; }
    void setSides(Sides s) { sides = s; }
    Sides sides = Left;
    QChar mark;
    QColor colour = Qt::red;
    QDate day;
    QTime hour;
    QDateTime stamp;
    QStringList names;
    QVariantList values;
    QPolygon outline;
    QKeySequence keys;
    QVariant any;
};
