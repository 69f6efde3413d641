/*
 * Lets the user pick from the variable names of one circuit element. The constructor builds the
 * list and the buttons, and setCircuitElement then fills the list from the element's description.
 * The buttons only end the dialog, so the choice stays in the list widget for the caller to read.
 */
#include "CCircuitEditorElementConfigDialog.h"

#include <ICircuitElement.h>
#include <IElementDesc.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CCircuitEditorElementConfigDialog::CCircuitEditorElementConfigDialog(QWidget* parent) : QDialog(parent)
{
    resize(400, 300);
    setWindowTitle(QStringLiteral("Output Variables Selection Dialog"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Select a output variable for this element from the list below."), this);
    label->setWordWrap(true);
    layout->addWidget(label);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstOutVars"));
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("dialogButtonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CCircuitEditorElementConfigDialog::~CCircuitEditorElementConfigDialog() = default;

void CCircuitEditorElementConfigDialog::setCircuitElement(ICircuitElement* element)
{
    // The list is emptied before the checks below, so a null element or one without basic
    // parameters shows an empty list and not the names of the element before.
    m_list->clear();
    m_element = element;
    IElementDesc* desc = element ? element->elementDesc() : nullptr;
    void* basic = nullptr;
    if (!desc || !desc->queryInterface(QStringLiteral("IElementBasicParametersDesc"), &basic))
        return;
    auto* params = static_cast<IElementBasicParametersDesc*>(basic);
    m_list->addItems(params->outputVariables().keys());
    void* mixed = nullptr;
    // The query serves as a type test: the pointer it fills in is not used.
    if (!desc->queryInterface(QStringLiteral("IGeneralMixedElementDesc"), &mixed))
        m_list->addItems(params->rparams().keys());
}
