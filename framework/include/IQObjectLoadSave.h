#pragma once
// Writes an object's properties into an XML element and reads them back.
//
// Form: one child element "Property" per property with the attributes "Name" and
// "Value". Qt properties come first: every stored, readable and writable property
// declared by the object's class and its base classes up to the topmost class that
// declares the class info "SectionName" (when none declares it, every class below
// Qt's own classes such as QObject and QWidget), less the classes the class info
// "SkipClassProperties" names (a property whose STORED function answers false is
// not written, and read back when a record has it); enumerations and flags are written as integers, values
// without a text form as base64 with the attribute "Encoding" "base64". Then the editable properties
// (IEditableProperties) in index order, in their text form (propertyValueString),
// each with a further attribute "Group"; a property for which
// IEditablePropertiesExt::canLoadSaveProperty() answers false is skipped.
// Loading sets the Qt properties by name, then the editable properties in index
// order through propertyValueFromString() and setPropertyValue(). "Property"
// elements naming unknown properties are skipped with a warning, and so are values
// that do not fit: an integer or key that is none of the enumeration's values (flags:
// bits of no flag), base64 for a type that has a text form, or base64 whose counts
// claim more than its bytes hold. Every value saved loads back: invalid dates and
// times and the null character are saved as empty text, characters an XML
// attribute cannot carry as "U+XXXX", and QVariant properties as base64 of the
// variant with its type (an invalid variant included).
#include "IContainer.h"
#include <QDomDocument>
#include <QDomElement>
#include <Zef/PropertyRecords.h>
#include <Zef/XmlWrite.h>

class IQObjectLoadSave : virtual public IContainer
{
public:
    virtual bool saveProperties(QObject* object, QDomDocument doc, QDomElement element) = 0;
    virtual bool loadProperties(QObject* object, QDomDocument doc, QDomElement element) = 0;
    // The same "Property" children written into the element the writer has open.
    virtual bool writeProperties(QObject* object, Zef::XmlWriter& xml)
    {
        QDomDocument doc;
        QDomElement element = doc.createElement(QStringLiteral("Properties"));
        doc.appendChild(element);
        const bool saved = saveProperties(object, doc, element);
        for (QDomNode c = element.firstChild(); !c.isNull(); c = c.nextSibling())
            Zef::writeDomNode(xml, c);
        return saved;
    }
    // Loads "Property" children already read, as loadProperties loads them from an element.
    virtual bool loadPropertyRecords(QObject* object, const Zef::PropertyRecords& records)
    {
        QDomDocument doc;
        QDomElement element = doc.createElement(QStringLiteral("Properties"));
        doc.appendChild(element);
        for (const Zef::PropertyRecord& r : records) {
            QDomElement e = doc.createElement(QStringLiteral("Property"));
            e.setAttribute(QStringLiteral("Name"), r.name);
            if (r.grouped)
                e.setAttribute(QStringLiteral("Group"), r.group);
            e.setAttribute(QStringLiteral("Value"), r.value);
            if (r.binary)
                e.setAttribute(QStringLiteral("Encoding"), QStringLiteral("base64"));
            element.appendChild(e);
        }
        return loadProperties(object, doc, element);
    }
};

Q_DECLARE_INTERFACE(IQObjectLoadSave, "com.halvorix.IQObjectLoadSave/1.0")
