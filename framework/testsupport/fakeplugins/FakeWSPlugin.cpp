// A served component for the application server's tests: "FakeWS.Core" answers calls
// by name, tells the caller who it is, draws a picture and waits in a nested loop.
#include <IComponentPlugin.h>
#include <QColor>
#include <QEventLoop>
#include <QPainter>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVariantMap>
#include <Zef/AbstractComponent.h>

class FakeWSComponent : public Zef::AbstractComponent
{
    Q_OBJECT
    Q_CLASSINFO("ZefClientEnd", "forget")

public:
    static Zef::AbstractComponent* CreateInstance()
    {
        static QPointer<FakeWSComponent> theInstance;
        if (!theInstance)
            theInstance = new FakeWSComponent;
        return theInstance;
    }

    void initializeComponent() override { setComponentName(QStringLiteral("FakeWS")); }
    QObject* fetchObject(const QString& completeName) const override
    {
        if (completeName.section(QLatin1Char('.'), -1) == QLatin1String("Core"))
            return const_cast<FakeWSComponent*>(this);
        return nullptr;
    }

    Q_INVOKABLE QString echo(const QString& text) const { return text; }
    Q_INVOKABLE QString whoAmI() const { return property("CurrentClientGUID").toString(); }
    Q_INVOKABLE QPixmap picture() const
    {
        QPixmap pixmap(24, 16);
        pixmap.fill(Qt::white);
        QPainter painter(&pixmap);
        painter.fillRect(0, 0, 12, 16, QColor(200, 10, 20));
        return pixmap;
    }
    Q_INVOKABLE QPixmap nullPicture() const { return QPixmap(); }
    // Waits in a nested event loop, as a solver run does.
    Q_INVOKABLE int slow(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        ++slowCalls;
        return ms;
    }
    // Holds the thread, as a long project load does.
    Q_INVOKABLE int hold(int ms)
    {
        QThread::msleep(ulong(qBound(0, ms, 60000)));
        return ms;
    }
    Q_INVOKABLE QVariantMap describe(int count, double ratio, bool flag, const QColor& colour,
                                     const QStringList& names) const
    {
        return {{QStringLiteral("count"), count},
                {QStringLiteral("ratio"), ratio},
                {QStringLiteral("flag"), flag},
                {QStringLiteral("colour"), colour.name()},
                {QStringLiteral("names"), names}};
    }
    Q_INVOKABLE QPointF point() const { return QPointF(1.5, -2); }
    Q_INVOKABLE void forget() { forgotten.append(whoAmI()); }
    Q_INVOKABLE QStringList forgottenClients() const { return forgotten; }
    Q_INVOKABLE int slowCallCount() const { return slowCalls; }
    // Not callable: a parameter type the server does not convert.
    Q_INVOKABLE void takesPoint(const QPointF&) {}

    QStringList forgotten;
    int slowCalls = 0;

public slots:
    void uncallableSlot() { forgotten.append(QStringLiteral("slot")); }

signals:
    void uncallableSignal();

private:
    Q_INVOKABLE void hidden() {}
    FakeWSComponent() = default;
};

ZEF_COMPONENT_PLUGIN_NAMED(FakeWSComponent, "FakeWSComponent")

#include "FakeWSPlugin.moc"
