/*
 * Lets the user choose a circuit element by clicking it on the canvas and shows its caption. The
 * select button starts the picker, which routes application events through eventFilter(); a picked
 * element reaches setElement(), as does null from the clear button. The new value is stored at
 * once, while changed() follows from a timer.
 */
#include "ControlBranchesEditor.h"

#include "ControlPicking.h"

#include <ICircuitEditor.h>
#include <ICircuitElement.h>

#include <QLabel>
#include <QPointer>
#include <QTimerEvent>
#include <QToolButton>

class ControlBranchesEditorData
{
public:
    explicit ControlBranchesEditorData(QObject* filter)
        : picker(filter)
    { }
    SControlEditorWidgets widgets;
    CCanvasPicker picker;
    ICircuitElement* element = nullptr;
    QPointer<QObject> elementObject; // to notice the element's destruction
};

ControlBranchesEditor::ControlBranchesEditor(QWidget* parent)
    : QWidget(parent)
    , d(new ControlBranchesEditorData(this))
{
    d->widgets.build(this, QStringLiteral("Click on this button to select an element from the circuit"));
    connect(
        d->widgets.selectButton, &QToolButton::clicked, this, &ControlBranchesEditor::selectButtonClicked);
    connect(d->widgets.clearButton, &QToolButton::clicked, this, &ControlBranchesEditor::clearButtonClicked);
}

// The picker must be destroyed here, while this widget still exists as the filter that stop()
// removes.
ControlBranchesEditor::~ControlBranchesEditor()
{
    delete d; // ends picking
}

ICircuitElement* ControlBranchesEditor::element() const
{
    return d->elementObject ? d->element : nullptr;
}

void ControlBranchesEditor::setElement(ICircuitElement* element)
{
    // element() is null once the chosen element is destroyed, so a new element at the old address
    // still counts as a change.
    if (element == this->element())
        return;
    d->element = element;
    d->elementObject = element ? element->containerObject() : nullptr;
    d->widgets.label->clear();
    emitChanged();
    if (element)
        d->widgets.label->setText(element->elementCaption());
}

void ControlBranchesEditor::emitChanged()
{
    startTimer(100);
}

void ControlBranchesEditor::timerEvent(QTimerEvent* event)
{
    // Timers repeat until killed, so this makes each emitChanged() call give one signal; two calls
    // within 100 ms give two.
    killTimer(event->timerId());
    emit changed();
}

bool ControlBranchesEditor::isPicking() const
{
    return d->picker.isPicking();
}

void ControlBranchesEditor::selectButtonClicked()
{
    d->picker.start();
}

void ControlBranchesEditor::clearButtonClicked()
{
    setElement(nullptr);
}

bool ControlBranchesEditor::eventFilter(QObject* watched, QEvent* event)
{
    return d->picker.pick(watched, event, &ICircuitEditorExt::elementFromItem,
        QStringLiteral("You can click only on elements"),
        [this](ICircuitElement* picked) { setElement(picked); });
}
