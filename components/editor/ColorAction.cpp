/*
 * Builds submenus of colour swatches in which choosing an entry sends that entry's colour to a
 * slot of the text box.
 */
#include "ColorAction.h"

#include "CCircuitEditorTextBox.h"

#include <QMenu>
#include <QPixmap>

ColorAction::ColorAction(const QString& text, const QColor& color, QObject* parent)
    : QAction(text, parent), m_color(color)
{
    QPixmap swatch(64, 64);
    swatch.fill(color);
    setIcon(QIcon(swatch));
    // The text form picks QAction's triggered() by its signature; this class's triggered(QColor)
    // hides that name and is emitted from the slot.
    connect(this, SIGNAL(triggered()), this, SLOT(onTriggered()));
}

void ColorAction::onTriggered()
{
    emit triggered(m_color);
}

void createColorOptionsMenu(QMenu* menu, const QString& title, const QVariantMap& options,
                            CCircuitEditorTextBox* box, const char* slot)
{
    if (!menu || options.isEmpty())
        return;
    QMenu* sub = menu->addMenu(title);
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        // The submenu owns its entries, so they go with it.
        ColorAction* a = new ColorAction(it.key(), QColor(it.value().toString()), sub);
        sub->addAction(a);
        if (box && slot)
            QObject::connect(a, SIGNAL(triggered(QColor)), box, slot);
    }
}
