#pragma once
// The program's style: the style chosen, whose standard icons (dock buttons, dialog
// buttons, ...) are made once per kind and direction, and decoded when first drawn
// or measured.
#include <QHash>
#include <QIcon>
#include <QProxyStyle>

class LazyIconStyle : public QProxyStyle
{
public:
    explicit LazyIconStyle(QStyle* style);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override;

private:
    mutable QHash<int, QIcon> m_icons; // by kind and layout direction
};
