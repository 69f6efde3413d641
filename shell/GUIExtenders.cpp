/*
 * Stores the text of a data element from a GUI description in the component's GUI data.
 * parseElement does all the work, so the node hooks are empty, and one object serves as both tag
 * parser and node initializer under the same type number.
 */
#include "GUIExtenders.h"

DataGuiXmlNodeExtender::DataGuiXmlNodeExtender() = default;

DataGuiXmlNodeExtender::~DataGuiXmlNodeExtender() = default;

int DataGuiXmlNodeExtender::type() const
{
    return Type;
}

QString DataGuiXmlNodeExtender::tagName() const
{
    return QStringLiteral("data");
}

void DataGuiXmlNodeExtender::parseElement(QDomElement element, Zef::ComponentGui gui)
{
    // text() joins the text of every nested element; a missing key is the empty key.
    gui[element.attribute(QStringLiteral("key"))] = QVariant(element.text());
}

// Hands out this object itself, not a new one, so the pointer is valid only as long as the
// extender lives.
Zef::AbstractNodeInitializer* DataGuiXmlNodeExtender::guiNodeInitializer()
{
    return this;
}

int DataGuiXmlNodeExtender::handledType() const
{
    return Type;
}

void DataGuiXmlNodeExtender::initializeNode(Zef::ComponentGuiNode)
{
}

void DataGuiXmlNodeExtender::cleanupNode(Zef::ComponentGuiNode)
{
}

void DataGuiXmlNodeExtender::showNode(Zef::ComponentGuiNode)
{
}

void DataGuiXmlNodeExtender::hideNode(Zef::ComponentGuiNode)
{
}
