#include <Zef/LazyIcon.h>

#include <QIconEngine>
#include <QPainter>

namespace
{
class LazyIconEngine : public QIconEngine
{
public:
    LazyIconEngine(
        const std::function<QIcon()>& make, const QList<QSize>& sizes, const std::function<bool()>& isNull)
        : m_make(make)
        , m_sizes(sizes)
        , m_isNull(isNull)
    { }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        made().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return made().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return made().pixmap(size, mode, state);
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        made().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& file, const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        made().addFile(file, size, mode, state);
    }
    QString key() const override { return QStringLiteral("LazyIconEngine"); }
    QIconEngine* clone() const override { return new LazyIconEngine(*this); }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) const override
    {
        if (m_made || m_sizes.isEmpty())
            return made().availableSizes(mode, state);
        return mode == QIcon::Normal && state == QIcon::Off ? m_sizes : QList<QSize>();
    }
    QString iconName() const override { return m_made ? m_icon.name() : QString(); }
    void virtual_hook(int id, void* data) override
    {
        if (id != IsNullHook) {
            QIconEngine::virtual_hook(id, data);
            return;
        }
        bool& null = *static_cast<bool*>(data);
        if (m_made) {
            null = m_icon.isNull();
            return;
        }
        if (m_null < 0)
            m_null = m_isNull && m_isNull() ? 1 : 0;
        null = m_null == 1;
    }

private:
    QIcon& made() const
    {
        if (!m_made) {
            m_made = true;
            m_icon = m_make();
        }
        return m_icon;
    }

    std::function<QIcon()> m_make;
    QList<QSize> m_sizes;
    std::function<bool()> m_isNull;
    mutable QIcon m_icon;
    mutable bool m_made = false;
    mutable int m_null = -1; // before it is made; -1 until asked
};
} // namespace

namespace Zef
{
QIcon lazyIcon(
    const std::function<QIcon()>& make, const QList<QSize>& sizes, const std::function<bool()>& isNull)
{
    return QIcon(new LazyIconEngine(make, sizes, isNull));
}

QIcon pictureFileIcon(const QVector<QPair<QString, QSize>>& files)
{
    QList<QSize> sizes;
    for (const auto& file : files)
        if (file.second.isValid())
            sizes.append(file.second);
    if (sizes.size() != files.size())
        sizes.clear(); // a file of its own size: known once decoded
    auto make = [files]() {
        QIcon icon;
        for (const auto& file : files)
            icon.addFile(file.first, file.second);
        return icon;
    };
    // As the icon of those files: null without a file name only (a missing or broken
    // file gives an icon without pixmaps that is not null).
    auto isNull = [files]() {
        for (const auto& file : files)
            if (!file.first.isEmpty())
                return false;
        return true;
    };
    return lazyIcon(make, sizes, isNull);
}
} // namespace Zef
