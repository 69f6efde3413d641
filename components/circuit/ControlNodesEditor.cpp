/*
 * Holds one circuit node for a property editor and accepts only nodes of type "e". Canvas picks
 * and the clear button both end in setCircuitNode(), which checks the node, stores it, updates the
 * label and starts the delayed changed() signal. A watched pointer to the node's object makes
 * circuitNode() return null after the node is destroyed.
 */
#include "ControlNodesEditor.h"

#include "ControlPicking.h"

#include <ICircuitEditor.h>
#include <ICircuitNode.h>
#include <Zef/Prompts.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimerEvent>
#include <QToolButton>

class ControlNodesEditorData
{
public:
    explicit ControlNodesEditorData(QObject* filter)
        : picker(filter)
    { }
    SControlEditorWidgets widgets;
    CCanvasPicker picker;
    ICircuitNode* node = nullptr;
    QPointer<QObject> nodeObject; // to notice the node's destruction
};

ControlNodesEditor::ControlNodesEditor(QWidget* parent)
    : QWidget(parent)
    , d(new ControlNodesEditorData(this))
{
    d->widgets.build(this, QStringLiteral("Click on this button to select a node from the circuit"));
    connect(d->widgets.selectButton, &QToolButton::clicked, this, &ControlNodesEditor::selectButtonClicked);
    connect(d->widgets.clearButton, &QToolButton::clicked, this, &ControlNodesEditor::clearButtonClicked);
}

ControlNodesEditor::~ControlNodesEditor()
{
    delete d; // ends picking
}

ICircuitNode* ControlNodesEditor::circuitNode() const
{
    return d->nodeObject ? d->node : nullptr;
}

void ControlNodesEditor::setCircuitNode(ICircuitNode* node)
{
    if (node == circuitNode())
        return;
    // Checked before anything is stored, so a refused node leaves the value and the label
    // untouched and sends no signal. Null skips the check, which lets the clear button work.
    if (node && node->nodeType() != QLatin1String("e")) {
        Zef::Prompts::information(QApplication::activeWindow(), QStringLiteral("Invalid selection"),
            QStringLiteral("You can click only on electrical nodes"));
        return;
    }
    d->node = node;
    d->nodeObject = node ? node->containerObject() : nullptr;
    d->widgets.label->clear();
    // The signal comes only from a later timer event, so listeners already find the node's name in
    // the label.
    emitChanged();
    if (node)
        d->widgets.label->setText(node->nodeName());
}

void ControlNodesEditor::emitChanged()
{
    startTimer(100);
}

void ControlNodesEditor::timerEvent(QTimerEvent* event)
{
    killTimer(event->timerId());
    emit changed();
}

bool ControlNodesEditor::isPicking() const
{
    return d->picker.isPicking();
}

void ControlNodesEditor::selectButtonClicked()
{
    // When no canvas is found, start() returns false and the click has no effect.
    d->picker.start();
}

void ControlNodesEditor::clearButtonClicked()
{
    setCircuitNode(nullptr);
}

bool ControlNodesEditor::eventFilter(QObject* watched, QEvent* event)
{
    return d->picker.pick(watched, event, &ICircuitEditorExt::circuitNodeFromItem,
        QStringLiteral("You can click only on element or circuit nodes"),
        [this](ICircuitNode* picked) { setCircuitNode(picked); });
}
