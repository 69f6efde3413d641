#pragma once
// A menu entry that carries one colour, and the colour submenus of the box menus.
#include <QAction>
#include <QColor>
#include <QVariantMap>

class QMenu;
class CCircuitEditorTextBox;

class ColorAction : public QAction
{
    Q_OBJECT

public:
    ColorAction(const QString& text, const QColor& color, QObject* parent = nullptr);
    QColor color() const { return m_color; }

signals:
    void triggered(QColor color);

private slots:
    void onTriggered();

private:
    QColor m_color;
};

// Adds a submenu titled title to menu, one entry per option (label to colour name, in
// key order), each calling slot (a SLOT() taking QColor) on box. No options: nothing.
void createColorOptionsMenu(QMenu* menu, const QString& title, const QVariantMap& options,
                            CCircuitEditorTextBox* box, const char* slot);
