#pragma once
// What the property editor and the object load/save service share: which Qt
// properties of an object they handle, and the text form of property values.
#include <QList>
#include <QMetaProperty>
#include <QString>
#include <QVariant>

class QObject;
class IDefaultProperty;
class IDefaultPropertyManager;

namespace ZefServices
{
// Property indexes of the object's meta-object, in index order: readable, stored
// properties declared by the classes from the object's own up to the topmost
// class declaring the class info "SectionName" (when none declares it, up to but
// excluding Qt's own classes), leaving out the classes that the class info
// "SkipClassProperties" names (a list of class names separated by commas or
// blanks; "true" keeps only the classes below the one that declares it).
// storedNow: a property whose STORED answers false for the object now is left out (for
// saving); without it, only a property never stored is (loading reads it back).
QList<int> handledQtProperties(const QObject* object, bool storedNow = true);

// The class info "SectionName" of the object, or its class name.
QString sectionName(const QObject* object);

// Text of a value for storing and showing. Enumerations and flags give integers
// (enumKeys true: their key names). binary is set when the value has no text form
// of its own and is given as base64 of its QDataStream form.
// ok is set false when the value has no form at all (for example a pointer).
QString valueToText(const QVariant& value, const QMetaProperty& prop, bool* binary = nullptr,
                    bool enumKeys = false, bool* ok = nullptr);
// The text the property editor shows for a value: enumerations by key; known false
// for a value without a text form of its own (the editor shows a placeholder).
QString shownText(const QVariant& value, const QMetaProperty& prop, bool* known);
// The value of a text for a property; ok false when the text does not fit.
QVariant valueFromText(const QString& text, const QMetaProperty& prop, bool binary, bool* ok);
// The same for a value of a given type (user type id), no property at hand.
QString variantToText(const QVariant& value, bool* binary = nullptr, bool* ok = nullptr);
QVariant variantFromText(const QString& text, int userType, bool binary, bool* ok);

// The default-value record of an object: from the manager, else from the object.
IDefaultProperty* defaultPropertyOf(QObject* object, IDefaultPropertyManager* manager);
} // namespace ZefServices
