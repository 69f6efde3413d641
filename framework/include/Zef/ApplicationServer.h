#pragma once
// Calls by name for remote clients: the invokable methods of the object "Core" that a
// served component exposes, one call at a time, with the caller's identifier in the
// object's dynamic property "CurrentClientGUID" for the length of the call.
#include <QHash>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QVariant>

namespace Zef
{

class ApplicationServer : public QObject
{
    Q_OBJECT

public:
    enum Status { Ok, UnknownComponent, UnknownMethod, BadArguments, Busy, Failed };
    struct Result
    {
        Status status = Ok;
        QVariant value;   // the method's return value (invalid for void)
        QString message;  // why, when status is not Ok
    };

    explicit ApplicationServer(const QStringList& components, QObject* parent = nullptr);
    ~ApplicationServer() override;

    QStringList components() const { return m_components; }
    // The object "<component>.Core" of a served component, or null.
    QObject* core(const QString& component) const;
    // The callable methods: public invokables declared by the object's own classes
    // (not the framework's, not Qt's), no slots or signals, in declaration order.
    QList<QMetaMethod> methods(const QString& component) const;
    static QList<QMetaMethod> callableMethods(const QMetaObject* meta);

    // Converts arguments given as JSON values (strings, numbers, booleans, lists) to the
    // parameter types: QString, int (in range, integral), double, bool, QColor ("#rrggbb"
    // or a colour name) and QStringList. False with a message naming the parameter and
    // the type expected.
    static bool convertArguments(const QMetaMethod& method, const QVariantList& args, QVariantList* converted,
                                 QString* message);
    static bool convertArgument(const QVariant& arg, int type, QVariant* converted);
    static bool isSupportedParameterType(int type);

    Result call(const QString& client, const QString& component, const QString& method, const QVariantList& args);
    // A client is gone: each served component's invokable named by its class info
    // "ZefClientEnd" runs for it. Busy while a call runs (nothing is called then).
    Status endClient(const QString& client);
    // The server stops: each served component's slot named by its class info
    // "ZefServerStop" (returning bool: it stopped work under way) runs, also while a
    // call runs, so that the call ends soon. True when one stopped something.
    bool stopCalls();
    bool isBusy() const { return m_busy; }

    static QString statusName(Status status);

private:
    Result invoke(QObject* core, const QMetaMethod& method, const QString& client, const QVariantList& args);
    // The served components whose class info of that name is set, with its value.
    QList<QPair<QString, QByteArray>> namedByClassInfo(const char* name) const;

    QStringList m_components;
    // Each component's object "Core", found once (looking it up walks every object).
    mutable QHash<QString, QPointer<QObject>> m_cores;
    bool m_busy = false;
};

} // namespace Zef
