#pragma once
// One part of a project, created, loaded, saved and closed by the framework's
// project manager. Every exposed object answering this interface is a part.
//
// Project file: an XML document with document type and root element
// "TarvelGUIProject" holding one "ProjectPart" element per part; its attribute "ID"
// is projectPartID() (written by the manager). The part fills and reads that
// element only.
//
// Order of calls: New: newProjectPart(), initializeProjectPart() for every part.
// Open: newProjectPart(), loadProjectPart() (with an empty element when the file
// has none of the part) or, for a file read from disk, readProjectPart() when the
// part's element comes in its turn, initializeProjectPart(). Save: writeProjectPart(), which
// by default writes out what saveProjectPart() fills in.
// Close: closeProjectPart(). A file is opened only when its records are within every
// part's projectRecordLimits(). Parts are visited in object order, except that
// "SolveBlockSet" comes after every other part.
#include "IContainer.h"
#include <QDomDocument>
#include <QDomElement>
#include <QXmlStreamReader>
#include <Zef/RecordLimits.h>
#include <Zef/XmlRead.h>
#include <Zef/XmlWrite.h>

class IProjectPart : virtual public IContainer
{
public:
    virtual QString projectPartID() = 0;
    virtual bool newProjectPart() = 0;
    virtual bool loadProjectPart(QDomDocument doc, QDomElement partElement) = 0;
    // The part read from its "ProjectPart" element, where the reader stands (at its
    // start); the reader is left at the element's end. A large part builds its records
    // as they are read instead of holding them as a document first. The text may turn
    // out not well-formed partway: the reader then ends with an error (its loops end
    // too), and the manager empties every part as for a failed part.
    virtual bool readProjectPart(QXmlStreamReader& xml)
    {
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("TarvelGUIProject"));
        doc.appendChild(root);
        const QDomElement part = Zef::readDomElement(xml, doc);
        root.appendChild(part);
        return loadProjectPart(doc, part);
    }
    virtual bool initializeProjectPart() = 0;
    virtual bool saveProjectPart(QDomDocument doc, QDomElement partElement) = 0;
    virtual bool closeProjectPart() = 0;
    // The part's attributes and children written into the "ProjectPart" element the
    // writer has open (its "ID" written). A large part writes its records here
    // directly instead of building them as a document first.
    virtual bool writeProjectPart(Zef::XmlWriter& xml)
    {
        QDomDocument doc;
        QDomElement part = doc.createElement(QStringLiteral("ProjectPart"));
        doc.appendChild(part);
        const bool saved = saveProjectPart(doc, part);
        Zef::writeDomContent(xml, part);
        return saved;
    }
    // The bounds of the records the part reads, counted in a project's text before any
    // part is touched (a part may also bound the parts no reader takes and all records
    // together); a text over one is refused.
    virtual QVector<Zef::RecordLimit> projectRecordLimits() { return {}; }
    // A signal of the container object: the part changed (marks the project modified).
    // Implementers declare it under "signals:" (with or without "override").
    virtual void projectPartModified() = 0;
};

Q_DECLARE_INTERFACE(IProjectPart, "com.halvorix.IProjectPart/1.0")
