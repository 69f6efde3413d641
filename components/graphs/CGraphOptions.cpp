/*
 * Builds a column of five check boxes and passes each toggle on to the matching view switch of the
 * graph workspace. Qt wires the boxes to their slots by object name, so a box's name and its
 * on_..._toggled slot must change together. The workspace holds the state that counts, and the
 * panel reads it back into the boxes whenever it is shown. The workspace is watched, not owned:
 * once it is gone, toggling a box does nothing.
 */
#include "CGraphOptions.h"

#include "CGraphDisplayWidgetWorkspace.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>

class Ui_CGraphOptions
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QCheckBox* chkShowVerticalGridLines = nullptr;
    QCheckBox* chkShowHorizontalGridLines = nullptr;
    QCheckBox* chkShowChartTitle = nullptr;
    QCheckBox* chkShowAxisTitle = nullptr;
    QCheckBox* chkShowLegend = nullptr;

    void setupUi(QWidget* form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("CGraphOptions"));
        form->resize(191, 192);
        // Must exist before the first call of box(), which adds each new check box to it.
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(2);
        verticalLayout->setContentsMargins(2, 2, 2, 2);
        chkShowVerticalGridLines = box(form, "chkShowVerticalGridLines", ":/GraphSystem/hgrid.png");
        chkShowHorizontalGridLines = box(form, "chkShowHorizontalGridLines", ":/GraphSystem/vgrid.png");
        chkShowChartTitle = box(form, "chkShowChartTitle", ":/GraphSystem/toggleChartTitle.png");
        chkShowAxisTitle = box(form, "chkShowAxisTitle", ":/GraphSystem/toggleAxisTitle.png");
        chkShowLegend = box(form, "chkShowLegend", ":/GraphSystem/toggleLegend.png");
        retranslateUi(form);
        // Comes last, because it looks for named children that already exist. The boxes have been
        // set to checked by then, so building the panel does not call a slot and leaves the
        // workspace as it is.
        QMetaObject::connectSlotsByName(form);
    }

    void retranslateUi(QWidget* form)
    {
        form->setWindowTitle(QCoreApplication::translate("CGraphOptions", "Graph Options"));
        chkShowVerticalGridLines->setText(QCoreApplication::translate("CGraphOptions", "Show Vertical Grid Lines"));
        chkShowHorizontalGridLines->setText(
            QCoreApplication::translate("CGraphOptions", "Show Horizontal Grid Lines"));
        chkShowChartTitle->setText(QCoreApplication::translate("CGraphOptions", "Show Chart Title"));
        chkShowAxisTitle->setText(QCoreApplication::translate("CGraphOptions", "Show Axis Title"));
        chkShowLegend->setText(QCoreApplication::translate("CGraphOptions", "Show Legend"));
    }

private:
    QCheckBox* box(QWidget* form, const char* name, const char* iconFile)
    {
        auto* check = new QCheckBox(form);
        // The slot for this box is found by this name.
        check->setObjectName(QLatin1String(name));
        QIcon icon;
        icon.addFile(QLatin1String(iconFile), QSize(), QIcon::Normal, QIcon::Off);
        check->setIcon(icon);
        check->setIconSize(QSize(32, 32));
        // A starting value; showEvent() replaces it with the workspace's state.
        check->setChecked(true);
        verticalLayout->addWidget(check);
        return check;
    }
};

class CGraphOptionsData
{
public:
    Ui_CGraphOptions ui;
    // Turns null by itself when the workspace is deleted, which is what the slots and showEvent()
    // test.
    QPointer<CGraphDisplayWidgetWorkspace> workspace;
};

CGraphOptions::CGraphOptions(CGraphDisplayWidgetWorkspace* workspace, QWidget* parent)
    : QWidget(parent), d(new CGraphOptionsData)
{
    d->workspace = workspace;
    d->ui.setupUi(this);
}

CGraphOptions::~CGraphOptions() { delete d; }

void CGraphOptions::on_chkShowVerticalGridLines_toggled(bool val)
{
    if (d->workspace)
        d->workspace->setVGridVisible(val);
}

void CGraphOptions::on_chkShowHorizontalGridLines_toggled(bool val)
{
    if (d->workspace)
        d->workspace->setHGridVisible(val);
}

void CGraphOptions::on_chkShowChartTitle_toggled(bool val)
{
    if (d->workspace)
        d->workspace->setChartTitleVisible(val);
}

void CGraphOptions::on_chkShowAxisTitle_toggled(bool val)
{
    if (d->workspace)
        d->workspace->setAxisTitleVisible(val);
}

void CGraphOptions::on_chkShowLegend_toggled(bool val)
{
    if (d->workspace)
        d->workspace->setLegendVisible(val);
}

// setChecked() emits toggled only when a box changes. If the legend was switched off elsewhere,
// its box goes from checked to unchecked and the slot calls setLegendVisible(false), the value
// just read, so the round trip ends there.
void CGraphOptions::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!d->workspace)
        return;
    d->ui.chkShowVerticalGridLines->setChecked(d->workspace->isVGridVisible());
    d->ui.chkShowHorizontalGridLines->setChecked(d->workspace->isHGridVisible());
    d->ui.chkShowChartTitle->setChecked(d->workspace->isChartTitleVisible());
    d->ui.chkShowAxisTitle->setChecked(d->workspace->isAxisTitleVisible());
    d->ui.chkShowLegend->setChecked(d->workspace->isLegendVisible());
}
