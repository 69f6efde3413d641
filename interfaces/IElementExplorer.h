#pragma once
// The element explorer: the searchable tree of element descriptions from which the
// user picks the element to place. Signals are Qt signals of the container object.
#include <IContainer.h>

#include <QString>

class QMenu;
class QWidget;

class IElementExplorer : virtual public IContainer
{
public:
    // The tree of elements (not the whole explorer widget).
    virtual QWidget* explorerWidget() = 0;
    // Always "TarvelGUI/Element".
    virtual QString elementMimeType() = 0;
    // The complete name ("R.ece") of the element on the current row; empty when the
    // current row is a type or group row or there is none.
    virtual QString currentElementName() = 0;
    // Filters the tree as typing the name into the search line does.
    virtual void setCurrentElementName(QString name) = 0;

    // signals (name: the complete element name the row shows)
    virtual void currentElementChanged(QString name) = 0;
    virtual void elementClicked(QString name) = 0;
    virtual void elementDoubleClicked(QString name) = 0;
    // Raised while the row's context menu is built, before it is shown; receivers may
    // add entries (the menu is shown only with entries, and destroyed afterwards).
    virtual void elementRightClicked(QString name, QMenu* menu) = 0;
};

Q_DECLARE_INTERFACE(IElementExplorer, "com.halvorix.IElementExplorer/1.0")
