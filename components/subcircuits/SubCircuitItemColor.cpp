/*
 * Takes the colour from the component's instance, or cyan without one.
 */
#include "SubCircuitItemColor.h"

#include "CSubCircuitComponent.h"

QColor subCircuitItemColor()
{
    CSubCircuitComponent* component = CSubCircuitComponent::instance();
    return component ? component->subCircuitItemColor() : QColor(Qt::cyan);
}
