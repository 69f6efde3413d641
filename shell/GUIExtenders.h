#pragma once
// Handlers of the program's own GUI description tags.
#include <Zef/ComponentGui.h>

// The tag <data key="...">text</data>: stores the element's text under the key
// in the component's GUI data.
class DataGuiXmlNodeExtender : public Zef::AbstractGuiXmlExtender, public Zef::AbstractNodeInitializer
{
public:
    enum { Type = 1100 };

    DataGuiXmlNodeExtender();
    ~DataGuiXmlNodeExtender() override;

    int type() const override;
    QString tagName() const override;
    void parseElement(QDomElement element, Zef::ComponentGui gui) override;
    Zef::AbstractNodeInitializer* guiNodeInitializer() override;

    int handledType() const override;
    void initializeNode(Zef::ComponentGuiNode node) override;
    void cleanupNode(Zef::ComponentGuiNode node) override;
    void showNode(Zef::ComponentGuiNode node) override;
    void hideNode(Zef::ComponentGuiNode node) override;
};
