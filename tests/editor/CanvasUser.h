#pragma once
// What the user does at a canvas: mouse and key events at scene points, drags of
// element items, and the element explorer row he picked; a shown canvas to do it on.
#include "EditorFixture.h"

#include "CClipboard.h"

#include <IElementExplorer.h>

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace CanvasUser
{
// An explorer whose current element name the test sets.
class FakeExplorer : public QObject, virtual public IElementExplorer
{
    Q_OBJECT
    Q_INTERFACES(IElementExplorer)

public:
    QString current;
    QObject* containerObject() override { return this; }
    QWidget* explorerWidget() override { return nullptr; }
    QString elementMimeType() override { return QString(); }
    QString currentElementName() override { return current; }
    void setCurrentElementName(QString name) override { current = name; }

signals:
    void currentElementChanged(QString name) override;
    void elementClicked(QString name) override;
    void elementDoubleClicked(QString name) override;
    void elementRightClicked(QString name, QMenu* menu) override;
};

inline void mouse(CCircuitEditor* c, QEvent::Type type, const QPointF& scene, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    const QPoint vp = c->mapFromScene(scene);
    QMouseEvent e(type, vp, c->viewport()->mapToGlobal(vp), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : button, mod);
    QApplication::sendEvent(c->viewport(), &e);
}

inline void click(CCircuitEditor* c, const QPointF& scene, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    mouse(c, QEvent::MouseButtonPress, scene, button, mod);
    mouse(c, QEvent::MouseButtonRelease, scene, button, mod);
}

// A press, one move and a release.
inline void drag(CCircuitEditor* c, const QPointF& from, const QPointF& to, Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    mouse(c, QEvent::MouseButtonPress, from, Qt::LeftButton, mod);
    mouse(c, QEvent::MouseMove, to, Qt::LeftButton, mod);
    mouse(c, QEvent::MouseButtonRelease, to, Qt::LeftButton, mod);
}

inline void key(CCircuitEditor* c, int k, Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, k, mod);
    QApplication::sendEvent(c, &e);
}

// An element item dragged by a distance as the view drags it: a press on the item, the
// move, a release.
inline void dragItem(CCircuitEditorElementItem* item, const QPointF& by)
{
    QGraphicsScene* scene = item->scene();
    auto send = [&](QEvent::Type type, const QPointF& at) {
        QGraphicsSceneMouseEvent e(type);
        e.setScenePos(at);
        e.setPos(item->mapFromScene(at));
        e.setButton(Qt::LeftButton);
        e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
        scene->sendEvent(item, &e);
    };
    const QPointF grab = item->scenePos();
    send(QEvent::GraphicsSceneMousePress, grab);
    item->setPos(item->pos() + by);
    send(QEvent::GraphicsSceneMouseRelease, grab + by);
}

// A bench with a shown canvas, an explorer and a framework clipboard.
struct Desk : EditorFixture::Bench
{
    FakeExplorer explorer;
    CClipboard board;
    Desk()
    {
        canvas->setElementExplorer(&explorer);
        canvas->setClipboard(&board);
        canvas->resize(800, 600);
        canvas->setSceneRect(-400, -300, 800, 600);
        canvas->show();
        QApplication::processEvents();
    }
};
} // namespace CanvasUser
