#pragma once
// The symbol designer and the circuit preview over a real canvas and circuit: the
// framework's property editor component (under the name the preview asks for, also
// answering the XML utilities), drops with a source widget, and view positions of
// canvas items.
#include "EditorFixture.h"

#include "CSubCircuitEditor.h"
#include "CSubCircuitItem.h"
#include "CSubCircuitNodeItem.h"
#include "DragInfo.h"
#include "ServiceComponents.h"

#include <TestSupport.h>
#include <Zef/ComponentFactory.h>

#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsView>
#include <QMimeData>

namespace DesignerFixture
{
// The property editor component, created once, registered as "PropertyEditorComponent"
// and answering "IXmlUtils" as the framework's object walk asks.
inline Zef::AbstractComponent* startServices()
{
    Zef::ComponentFactory* f = Zef::ComponentFactory::instance();
    if (!f->findComponent(QStringLiteral("PropertyEditorComponent")))
        f->registerComponentInfo(QStringLiteral("PropertyEditorComponent"), &CPropertyEditorComponent::CreateInstance,
                                 &CPropertyEditorComponent::staticMetaObject);
    Zef::AbstractComponent* comp = f->createComponent(QStringLiteral("PropertyEditorComponent"));
    if (comp && !comp->exposedObjectNames().contains(QStringLiteral("PropertyEditorComponent.IXmlUtils")))
        comp->addExposedObjectName(QStringLiteral("IXmlUtils"));
    return comp;
}

inline QByteArray payload(int kind, quint64 node, quint64 terminal)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(kind) << node << terminal;
    return bytes;
}

inline QByteArray payloadOf(ICircuitElementNode* terminal)
{
    DragInfo info;
    info.kind = DragInfo::TerminalKind;
    info.elementNode = terminal;
    QByteArray bytes;
    info.save(bytes);
    return bytes;
}

// Enter, move and drop at a scene position, as a drag started by 'source' (null: a
// drag from another program). True when the drop was accepted.
inline bool drop(QGraphicsScene* scene, const QPointF& at, const QByteArray& bytes, QWidget* source,
                 const QString& format = QLatin1String(DragInfo::MimeType))
{
    QMimeData mime;
    mime.setData(format, bytes);
    bool accepted = false;
    for (QEvent::Type type : {QEvent::GraphicsSceneDragEnter, QEvent::GraphicsSceneDragMove, QEvent::GraphicsSceneDrop}) {
        QGraphicsSceneDragDropEvent ev(type);
        ev.setScenePos(at);
        ev.setMimeData(&mime);
        ev.setSource(source);
        ev.setPossibleActions(Qt::MoveAction);
        ev.setProposedAction(Qt::MoveAction);
        ev.setDropAction(Qt::MoveAction);
        ev.setAccepted(false);
        QCoreApplication::sendEvent(scene, &ev);
        accepted = ev.isAccepted();
    }
    return accepted;
}

inline QList<QPointF> portPositions(CSubCircuitItem* box)
{
    QList<QPointF> out;
    for (CSubCircuitNodeItem* port : box->subCircuitNodeItems())
        out << port->pos();
    return out;
}

// A viewport position where the view's topmost item is that item, or (-1, -1).
inline QPoint viewPointOn(QGraphicsView* view, QGraphicsItem* item)
{
    const QRect area = view->mapFromScene(item->sceneBoundingRect()).boundingRect() & view->viewport()->rect();
    const QPoint centre = area.center();
    if (view->itemAt(centre) == item)
        return centre;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (view->itemAt(x, y) == item)
                return QPoint(x, y);
    return QPoint(-1, -1);
}
} // namespace DesignerFixture
