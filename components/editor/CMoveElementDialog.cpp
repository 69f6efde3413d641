/*
 * Builds a small form that asks for two signed distances in grid points and returns them as
 * integers. setupUi creates the widgets and wires the buttons to accept and reject, and the
 * accessors read the spin boxes directly, so setupUi has to run first, as the constructor ensures.
 * Nothing is moved here; the numbers are only handed out.
 */
#include "CMoveElementDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QSpinBox>

namespace
{
// The range is symmetric so that a negative number can move the other way: 100 allows -100 to 100.
// The box starts at 1, not 0.
QSpinBox* distanceBox(QDialog* dialog, const char* name, int range)
{
    auto* box = new QSpinBox(dialog);
    box->setObjectName(QLatin1String(name));
    box->setRange(-range, range);
    box->setSingleStep(1);
    box->setValue(1);
    box->setSuffix(QCoreApplication::translate("CMoveElementDialog", " Grid Point(s)"));
    return box;
}
} // namespace

void Ui_CMoveElementDialog::setupUi(QDialog* dialog)
{
    // Uses the dialog's class name as translation context, because this form class is no QObject
    // and has no tr() of its own.
    auto tr = [](const char* s) { return QCoreApplication::translate("CMoveElementDialog", s); };
    // A name the caller has already given the dialog is kept.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("CMoveElementDialog"));
    dialog->resize(249, 210);
    dialog->setWindowTitle(tr("Move Element"));
    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    label = new QLabel(tr("Enter the distance along X and Y axis that you want to move the element by"), dialog);
    label->setObjectName(QStringLiteral("label"));
    label->setMinimumHeight(50);
    label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    gridLayout->addWidget(label, 0, 0);
    formLayout = new QFormLayout;
    formLayout->setObjectName(QStringLiteral("formLayout"));
    label_2 = new QLabel(tr("&X Distance"), dialog);
    label_2->setObjectName(QStringLiteral("label_2"));
    txtXDistance = distanceBox(dialog, "txtXDistance", 100);
    // The buddy makes the label's & mnemonic move the focus to the spin box.
    label_2->setBuddy(txtXDistance);
    formLayout->setWidget(0, QFormLayout::LabelRole, label_2);
    formLayout->setWidget(0, QFormLayout::FieldRole, txtXDistance);
    label_3 = new QLabel(tr("&Y Distance"), dialog);
    label_3->setObjectName(QStringLiteral("label_3"));
    txtYDistance = distanceBox(dialog, "txtYDistance", 400);
    label_3->setBuddy(txtYDistance);
    formLayout->setWidget(1, QFormLayout::LabelRole, label_3);
    formLayout->setWidget(1, QFormLayout::FieldRole, txtYDistance);
    gridLayout->addLayout(formLayout, 1, 0);
    // The expanding spacer takes up spare height, which keeps the line and the buttons at the
    // bottom when the dialog grows.
    gridLayout->addItem(new QSpacerItem(20, 38, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    line = new QFrame(dialog);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    gridLayout->addWidget(line, 3, 0);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    gridLayout->addWidget(buttonBox, 4, 0);
    QObject::connect(buttonBox, SIGNAL(accepted()), dialog, SLOT(accept()));
    QObject::connect(buttonBox, SIGNAL(rejected()), dialog, SLOT(reject()));
    // Matches slots by object name, so it has to come after the names are set.
    QMetaObject::connectSlotsByName(dialog);
}

CMoveElementDialog::CMoveElementDialog(QWidget* parent) : QDialog(parent)
{
    m_ui.setupUi(this);
}

// value() is the bare number without the suffix text, and it can be negative or zero.
int CMoveElementDialog::xDistance() const { return m_ui.txtXDistance->value(); }
int CMoveElementDialog::yDistance() const { return m_ui.txtYDistance->value(); }
