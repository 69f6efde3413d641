/*
 * Declares one object with two ways to save, into a DOM element or through a streaming writer, and
 * two to load, where the DOM one turns its element into records and passes them to the other.
 */
#pragma once
#include "IQObjectLoadSave.h"
#include <QObject>

// Writes and reads object properties as "Property" children (see IQObjectLoadSave.h).
class CQObjectLoadSave : public QObject, public IQObjectLoadSave
{
    Q_OBJECT
    Q_INTERFACES(IQObjectLoadSave)

public:
    explicit CQObjectLoadSave(QObject* parent = nullptr);
    QObject* containerObject() override { return this; }
    bool saveProperties(QObject* object, QDomDocument doc, QDomElement element) override;
    bool loadProperties(QObject* object, QDomDocument doc, QDomElement element) override;
    bool writeProperties(QObject* object, Zef::XmlWriter& xml) override;
    bool loadPropertyRecords(QObject* object, const Zef::PropertyRecords& records) override;
};
