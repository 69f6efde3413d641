/*
 * Gives out icons whose picture is painted from the scene on first demand, or earlier through
 * makePending(). The icon's callback shares ownership of its Picture while the pending list keeps
 * only a weak reference, so a discarded icon's picture is never drawn. Both routes end in make(),
 * which draws at most once.
 */
#include "ClipboardIcon.h"

#include <Zef/LazyIcon.h>

#include <QGraphicsScene>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <vector>

namespace ClipboardIcon
{
namespace
{
struct Picture
{
    QPointer<QGraphicsScene> scene;
    QRectF rect;
    QSize size;
    QIcon icon;
    bool made = false;

    const QIcon& make()
    {
        if (made)
            return icon;
        // Set before drawing, so a picture whose scene has already gone is settled as plain white
        // and not tried again.
        made = true;
        QPixmap pix(size);
        pix.fill(Qt::white);
        if (scene) {
            QPainter p(&pix);
            p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
            scene->render(&p, QRectF(), rect, Qt::KeepAspectRatio);
        }
        icon = QIcon(pix);
        scene.clear();
        return icon;
    }
};

std::vector<std::weak_ptr<Picture>>& pending()
{
    static std::vector<std::weak_ptr<Picture>> list;
    return list;
}
} // namespace

QIcon of(QGraphicsScene* scene, const QRectF& rect, int side)
{
    if (!scene || rect.isEmpty())
        return QIcon();
    QSize size = rect.size().toSize().expandedTo(QSize(1, 1));
    // Shrinks but never enlarges: with side 100, 800 x 400 becomes 100 x 50 while 40 x 20 stays. A
    // 1000 x 2 strip would scale to height 0, hence the minimum of 1 below.
    size.scale(QSize(side, side).boundedTo(size), Qt::KeepAspectRatio);
    auto picture = std::make_shared<Picture>();
    picture->scene = scene;
    picture->rect = rect;
    picture->size = size.expandedTo(QSize(1, 1));
    auto& list = pending();
    // Pictures made or gone leave the list as it grows.
    if (list.size() >= 16)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const std::weak_ptr<Picture>& w) {
                                      const auto p = w.lock();
                                      return !p || p->made;
                                  }),
                   list.end());
    list.push_back(picture);
    return Zef::lazyIcon([picture]() { return picture->make(); }, {picture->size});
}

void makePending()
{
    auto& list = pending();
    for (const std::weak_ptr<Picture>& w : list)
        if (const auto p = w.lock())
            p->make();
    list.clear();
}
} // namespace ClipboardIcon
