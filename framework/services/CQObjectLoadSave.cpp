#include "CQObjectLoadSave.h"
#include "IEditableProperties.h"
#include "PropertySupport.h"

#include <Zef/XmlScan.h>

#include <QHash>
#include <QVarLengthArray>
#include <QMetaEnum>


namespace
{
const QString tagProperty = QStringLiteral("Property");
const QString attrName = QStringLiteral("Name");
const QString attrValue = QStringLiteral("Value");
const QString attrGroup = QStringLiteral("Group");
const QString attrEncoding = QStringLiteral("Encoding");
const QString encodingDataStream = QStringLiteral("base64");
} // namespace

CQObjectLoadSave::CQObjectLoadSave(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("IQObjectLoadSave"));
}

namespace
{
// A writable Qt property of a class as saving and loading use it: what the meta-object
// would otherwise find out anew for every object of the class.
struct ClassProperty
{
    int index;
    QString name;
    // The type an enumeration's value is read as: the registered enumeration, else int;
    // 0 for a property of another kind.
    int enumType;
};

// The writable properties handledQtProperties considers for loading, and the index
// each name of them loads into (the name's property by the meta-object's look-up when
// that is one of them), by class: the chain and its class information do not change
// while the program runs.
struct ClassProperties
{
    QVector<ClassProperty> props;
    QHash<QString, int> loadedByName;
};

const ClassProperties& classProperties(const QObject* object)
{
    const QMetaObject* mo = object->metaObject();
    thread_local QHash<const QMetaObject*, ClassProperties> known;
    auto it = known.constFind(mo);
    if (it != known.constEnd())
        return *it;
    ClassProperties c;
    QVector<ClassProperty>& props = c.props;
    for (int index : ZefServices::handledQtProperties(object, false)) {
        const QMetaProperty prop = mo->property(index);
        if (!prop.isWritable())
            continue;
        int enumType = 0;
        if (prop.isEnumType()) {
            const QMetaEnum e = prop.enumerator();
            enumType = QMetaType::type(QByteArray(e.scope()) + "::" + e.name());
            if (enumType == QMetaType::UnknownType)
                enumType = QMetaType::Int;
        }
        props.append({index, QString::fromLatin1(prop.name()), enumType});
    }
    for (const ClassProperty& p : qAsConst(props)) {
        const int named = mo->indexOfProperty(p.name.toLatin1().constData());
        for (const ClassProperty& q : qAsConst(props))
            if (q.index == named)
                c.loadedByName.insert(p.name, named);
    }
    return *known.insert(mo, c);
}

// An enumeration's value as an integer, read as the meta-object reads it but with the
// type looked up once per class.
int enumValue(QObject* object, const ClassProperty& p)
{
    QVariant value(p.enumType, nullptr);
    int status = -1;
    void* argv[] = {value.data(), &value, &status};
    QMetaObject::metacall(object, QMetaObject::ReadProperty, p.index, argv);
    return value.toInt();
}

// Every stored property of object in saving order: name, group (null for a Qt
// property), value text and whether the text is base64.
template <typename Write>
void forEachStoredProperty(QObject* object, Write write)
{
    const QMetaObject* mo = object->metaObject();
    for (const ClassProperty& p : classProperties(object).props) {
        const QMetaProperty prop = mo->property(p.index);
        if (!prop.isStored(object))
            continue;
        if (p.enumType) {
            write(p.name, QString(), QString::number(enumValue(object, p)), false);
            continue;
        }
        bool binary = false, ok = true;
        const QString text = ZefServices::valueToText(prop.read(object), prop, &binary, false, &ok);
        if (!ok)
            continue; // no stored form (a pointer, say)
        write(p.name, QString(), text, binary);
    }

    auto* editable = qobject_cast<IEditableProperties*>(object);
    if (!editable)
        return;
    auto* ext = qobject_cast<IEditablePropertiesExt*>(object);
    const int count = editable->propertyCount();
    for (int i = 0; i < count; ++i) {
        if (ext && !ext->canLoadSaveProperty(i))
            continue;
        QString group = editable->propertyGroup(i);
        if (group.isNull())
            group = QLatin1String("");
        write(editable->propertyName(i), group, editable->propertyValueString(i), false);
    }
}
} // namespace

bool CQObjectLoadSave::saveProperties(QObject* object, QDomDocument doc, QDomElement element)
{
    if (!object || element.isNull())
        return false;
    if (doc.isNull())
        doc = element.ownerDocument();
    forEachStoredProperty(object, [&](const QString& name, const QString& group, const QString& value, bool binary) {
        QDomElement e = doc.createElement(tagProperty);
        e.setAttribute(attrName, name);
        if (!group.isNull())
            e.setAttribute(attrGroup, group);
        e.setAttribute(attrValue, value);
        if (binary)
            e.setAttribute(attrEncoding, encodingDataStream);
        element.appendChild(e);
    });
    return true;
}

bool CQObjectLoadSave::writeProperties(QObject* object, Zef::XmlWriter& xml)
{
    if (!object)
        return false;
    // The names as Latin-1: the writer copies them as they are.
    forEachStoredProperty(object, [&](const QString& name, const QString& group, const QString& value, bool binary) {
        xml.writeEmptyElement(QLatin1String("Property"));
        xml.writeAttribute(QLatin1String("Name"), name);
        if (!group.isNull())
            xml.writeAttribute(QLatin1String("Group"), group);
        xml.writeAttribute(QLatin1String("Value"), value);
        if (binary)
            xml.writeAttribute(QLatin1String("Encoding"), encodingDataStream);
    });
    return true;
}

bool CQObjectLoadSave::loadProperties(QObject* object, QDomDocument doc, QDomElement element)
{
    Q_UNUSED(doc)
    if (!object || element.isNull())
        return false;
    return loadPropertyRecords(object, Zef::propertyRecords(element));
}

bool CQObjectLoadSave::loadPropertyRecords(QObject* object, const Zef::PropertyRecords& records)
{
    if (!object)
        return false;
    const QMetaObject* mo = object->metaObject();
    const QHash<QString, int>& loaded = classProperties(object).loadedByName;
    auto* editable = qobject_cast<IEditableProperties*>(object);
    const char* const objectName = mo->className();
    bool allGood = true;

    // Editable values by (group, name) and by name; the first occurrence wins.
    struct Pending
    {
        const Zef::PropertyRecord* record;
        bool used;
    };
    QVarLengthArray<Pending, 16> pending;

    for (const Zef::PropertyRecord& r : records) {
        const QString& value = r.value;
        const int index = r.grouped ? -1 : loaded.value(r.name, -1);
        if (index < 0) {
            pending.append(Pending{&r, false});
            continue;
        }
        const QMetaProperty prop = mo->property(index);
        bool ok = false;
        const QVariant v = ZefServices::valueFromText(value, prop, r.binary, &ok);
        if (!ok || !prop.write(object, v)) {
            qWarning("Zef: cannot load \"%s\" into property \"%s\" of %s (line %d)", qPrintable(value),
                     qPrintable(r.name), objectName, r.line);
            allGood = false;
        }
    }

    if (editable) {
        auto* ext = qobject_cast<IEditablePropertiesExt*>(object);
        const int count = editable->propertyCount();
        for (int i = 0; i < count; ++i) {
            const QString name = editable->propertyName(i);
            const QString group = editable->propertyGroup(i);
            // The first unused element of the name and group, else the first of the
            // name without a group.
            Pending* match = nullptr;
            for (Pending& p : pending) {
                if (p.used || p.record->name != name)
                    continue;
                if (p.record->group == group) {
                    match = &p;
                    break;
                }
                if (!match && p.record->group.isEmpty())
                    match = &p;
            }
            if (!match)
                continue;
            match->used = true;
            if (ext && !ext->canLoadSaveProperty(i))
                continue;
            editable->setPropertyValue(i, editable->propertyValueFromString(i, match->record->value));
        }
    }
    for (const Pending& p : qAsConst(pending))
        if (!p.used) {
            qWarning("Zef: %s has no property \"%s\" to load (line %d)", objectName, qPrintable(p.record->name),
                     p.record->line);
            allGood = false;
        }
    return allGood;
}
