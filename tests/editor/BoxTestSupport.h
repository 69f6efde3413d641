#pragma once
// For the box tests: a responder that answers dialogs and menus in place of the user
// (each dialog or menu takes the next answer of its queue; messages are recorded),
// and mouse and key events sent to an item.
#include <Zef/Prompts.h>

#include <QAction>
#include <QDialog>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMenu>

#include <functional>

namespace BoxTestSupport
{
class Responder : public Zef::PromptResponder
{
public:
    QList<std::function<int(QDialog*)>> dialogs;
    QList<std::function<QAction*(QMenu*)>> menus;
    QStringList messages;

    Responder() { Zef::Prompts::setResponder(this); }
    ~Responder() override { Zef::Prompts::setResponder(nullptr); }

    int dialog(const Zef::PromptRecord&, QDialog* d) override
    {
        return dialogs.isEmpty() ? int(QDialog::Rejected) : dialogs.takeFirst()(d);
    }
    QAction* menu(const Zef::PromptRecord&, QMenu* m) override
    {
        return menus.isEmpty() ? nullptr : menus.takeFirst()(m);
    }
    QMessageBox::StandardButton message(const Zef::PromptRecord& rec, QMessageBox::StandardButtons,
                                        QMessageBox::StandardButton) override
    {
        messages << rec.title + QStringLiteral(": ") + rec.text;
        return QMessageBox::Ok;
    }
};

// The entry of a menu (or of one of its submenus) with that text, or null.
inline QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction* inner = entry(a->menu(), text))
                return inner;
    }
    return nullptr;
}

inline void sendMouse(QGraphicsItem* item, QEvent::Type type, const QPointF& scenePos)
{
    QGraphicsSceneMouseEvent e(type);
    e.setScenePos(scenePos);
    e.setPos(item->mapFromScene(scenePos));
    e.setButton(Qt::LeftButton);
    e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    item->scene()->sendEvent(item, &e);
}

inline void sendKey(QGraphicsItem* item, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, key, mods);
    item->scene()->sendEvent(item, &e);
}

inline std::function<QAction*(QMenu*)> choose(const QString& text)
{
    return [text](QMenu* m) { return entry(m, text); };
}
} // namespace BoxTestSupport
