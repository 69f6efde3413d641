#include "CMoveElementDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{
QSpinBox* distanceBox(QWidget* parent, const char* name, int range)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(-range, range);
    box->setSingleStep(1);
    box->setValue(1);
    box->setSuffix(QStringLiteral(" Grid Point(s)"));
    return box;
}
} // namespace

CMoveElementDialog::CMoveElementDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Move Element"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Enter the distance along X and Y axis that you want to move the element by"),
                             this);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* form = new QFormLayout;
    m_x = distanceBox(this, "txtXDistance", 100);
    m_y = distanceBox(this, "txtYDistance", 400);
    form->addRow(QStringLiteral("&X Distance"), m_x);
    form->addRow(QStringLiteral("&Y Distance"), m_y);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CMoveElementDialog::xDistance() const
{
    return m_x->value();
}

int CMoveElementDialog::yDistance() const
{
    return m_y->value();
}
