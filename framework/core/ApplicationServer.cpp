/*
 * Lets a client call methods on the "Core" objects of a fixed list of components by name, with
 * arguments given as variants. call() finds the object, collects its methods of the asked name,
 * converts the arguments for the first overload that takes them and passes them to invoke(). One
 * call runs at a time, guarded by m_busy, and the object carries the client's identifier as a
 * property meanwhile. Through class info entries a component can also name a method to run when a
 * client ends, or one that stops a running call.
 */
#include <QColor>
#include <QMetaType>
#include <QPointer>
#include <Zef/AbstractComponent.h>
#include <Zef/ApplicationServer.h>

#include <cmath>
#include <limits>

namespace Zef
{

// The property under which a called method finds the client it is working for.
static const char ClientProperty[] = "CurrentClientGUID";

ApplicationServer::ApplicationServer(const QStringList& components, QObject* parent)
    : QObject(parent)
    , m_components(components)
{
}

ApplicationServer::~ApplicationServer() = default;

// A component outside the list given at construction gives null, even if it exists. The object
// found is kept in a QPointer, so it is looked up again after it was destroyed or when the last
// lookup found nothing.
QObject* ApplicationServer::core(const QString& component) const
{
    if (!m_components.contains(component))
        return nullptr;
    QPointer<QObject>& found = m_cores[component];
    if (!found)
        found = AbstractComponent::findObject(component + QStringLiteral(".Core"));
    return found;
}

QList<QMetaMethod> ApplicationServer::callableMethods(const QMetaObject* meta)
{
    QList<const QMetaObject*> own;
    // Prepending puts base classes before derived ones in the result, and with them their
    // overloads. The walk stops at AbstractComponent or QObject, so the methods of these two are
    // not callable.
    for (; meta && meta != &AbstractComponent::staticMetaObject && meta != &QObject::staticMetaObject;
         meta = meta->superClass())
        own.prepend(meta);
    QList<QMetaMethod> result;
    for (const QMetaObject* m : own) {
        for (int i = m->methodOffset(); i < m->methodCount(); ++i) {
            const QMetaMethod method = m->method(i);
            // Methods marked Q_INVOKABLE have this type; signals and slots have others and are
            // left out, even when public.
            if (method.methodType() == QMetaMethod::Method && method.access() == QMetaMethod::Public)
                result.append(method);
        }
    }
    return result;
}

QList<QMetaMethod> ApplicationServer::methods(const QString& component) const
{
    QObject* object = core(component);
    return object ? callableMethods(object->metaObject()) : QList<QMetaMethod>();
}

bool ApplicationServer::isSupportedParameterType(int type)
{
    switch (type) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QColor:
    case QMetaType::QStringList:
        return true;
    default:
        return false;
    }
}

static bool isNumber(const QVariant& v)
{
    switch (v.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Strict on purpose of type: text is not parsed as a number and a number is not taken as a bool.
// Numbers may change their type when the value fits, so 3.0 is accepted for an int while 3.5 is
// refused. On failure *converted is left untouched.
bool ApplicationServer::convertArgument(const QVariant& arg, int type, QVariant* converted)
{
    switch (type) {
    case QMetaType::QString:
        if (arg.userType() != QMetaType::QString)
            return false;
        *converted = arg;
        return true;
    case QMetaType::Int: {
        if (!isNumber(arg))
            return false;
        if (arg.userType() == QMetaType::Double) {
            const double d = arg.toDouble();
            // The range test comes before the cast because converting a double outside the range
            // of int is undefined.
            if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<int>::min()
                || d > std::numeric_limits<int>::max())
                return false;
            *converted = QVariant(int(d));
            return true;
        }
        // Unsigned values need their own test: toLongLong() would turn 18446744073709551615 into
        // -1, which passes the range test below.
        if (arg.userType() == QMetaType::ULongLong) {
            if (arg.toULongLong() > quint64(std::numeric_limits<int>::max()))
                return false;
            *converted = QVariant(int(arg.toULongLong()));
            return true;
        }
        const qlonglong n = arg.toLongLong();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return false;
        *converted = QVariant(int(n));
        return true;
    }
    case QMetaType::Double:
        if (!isNumber(arg) || !std::isfinite(arg.toDouble()))
            return false;
        *converted = QVariant(arg.toDouble());
        return true;
    case QMetaType::Bool:
        if (arg.userType() != QMetaType::Bool)
            return false;
        *converted = arg;
        return true;
    case QMetaType::QColor: {
        if (arg.userType() != QMetaType::QString)
            return false;
        const QString text = arg.toString();
        if (text.isEmpty() || text.size() > 64 || !QColor::isValidColor(text))
            return false;
        *converted = QVariant(QColor(text));
        return true;
    }
    case QMetaType::QStringList: {
        if (arg.userType() != QMetaType::QVariantList && arg.userType() != QMetaType::QStringList)
            return false;
        QStringList list;
        // One item that is not a string refuses the whole list. A QStringList also passes through
        // toList(), which gives string variants.
        for (const QVariant& item : arg.toList()) {
            if (item.userType() != QMetaType::QString)
                return false;
            list.append(item.toString());
        }
        *converted = QVariant(list);
        return true;
    }
    default:
        return false;
    }
}

// The number of arguments must match exactly. A default argument still works, because moc lists
// such a method once more without that parameter. On failure *message gives the reason, and
// *converted may hold the arguments done so far.
bool ApplicationServer::convertArguments(const QMetaMethod& method, const QVariantList& args,
                                         QVariantList* converted, QString* message)
{
    converted->clear();
    // QMetaMethod::invoke() takes at most ten arguments, and invoke() below has an array of that
    // size.
    if (method.parameterCount() > 10) {
        *message = QStringLiteral("%1 has too many parameters to be called").arg(QString::fromLatin1(method.name()));
        return false;
    }
    if (args.size() != method.parameterCount()) {
        *message = QStringLiteral("%1 takes %2 argument(s), %3 given")
                       .arg(QString::fromLatin1(method.name()))
                       .arg(method.parameterCount())
                       .arg(args.size());
        return false;
    }
    const QList<QByteArray> names = method.parameterNames();
    for (int i = 0; i < args.size(); ++i) {
        const int type = method.parameterType(i);
        QVariant value;
        if (!isSupportedParameterType(type) || !convertArgument(args.at(i), type, &value)) {
            // A parameter declared without a name is reported by its position, counted from 1.
            const QByteArray name = names.value(i).isEmpty() ? QByteArray::number(i + 1) : names.value(i);
            *message = QStringLiteral("parameter %1 of %2 expects %3")
                           .arg(QString::fromLatin1(name), QString::fromLatin1(method.name()),
                                QString::fromLatin1(method.parameterTypes().value(i)));
            return false;
        }
        converted->append(value);
    }
    return true;
}

ApplicationServer::Result ApplicationServer::call(const QString& client, const QString& component,
                                                  const QString& method, const QVariantList& args)
{
    Result result;
    // A method that runs an event loop can let a second call in; it is turned away here, before
    // the client property is touched.
    if (m_busy) {
        result.status = Busy;
        result.message = QStringLiteral("another call is running");
        return result;
    }
    QObject* object = core(component);
    if (!object) {
        result.status = UnknownComponent;
        result.message = QStringLiteral("no component %1").arg(component);
        return result;
    }
    QList<QMetaMethod> named;
    for (const QMetaMethod& m : callableMethods(object->metaObject())) {
        if (QString::fromLatin1(m.name()) == method)
            named.append(m);
    }
    if (named.isEmpty()) {
        result.status = UnknownMethod;
        result.message = QStringLiteral("%1 has no method %2").arg(component, method);
        return result;
    }
    // Overloads: the first whose parameters take the arguments.
    QString message;
    // Order matters: with f(int) declared before f(double), 3.0 goes to f(int), while 3.5 is
    // refused there and goes to f(double). If none fits, the message is the one of the first
    // overload.
    for (const QMetaMethod& m : named) {
        QVariantList converted;
        QString why;
        if (convertArguments(m, args, &converted, &why))
            return invoke(object, m, client, converted);
        if (message.isEmpty())
            message = why;
    }
    result.status = BadArguments;
    result.message = message;
    return result;
}

ApplicationServer::Result ApplicationServer::invoke(QObject* object, const QMetaMethod& method,
                                                    const QString& client, const QVariantList& args)
{
    Result result;
    QVariantList values = args;  // storage the generic arguments point into
    QGenericArgument generic[10];
    for (int i = 0; i < values.size() && i < 10; ++i)
        generic[i] = QGenericArgument(method.parameterTypes().at(i).constData(), values[i].data());
    const int returnType = method.returnType();
    QVariant returned;
    QGenericReturnArgument returnArgument;
    // Without a known return type no storage is passed, and the result's value stays an invalid
    // variant.
    if (returnType != QMetaType::Void && returnType != QMetaType::UnknownType) {
        returned = QVariant(returnType, nullptr);
        returnArgument = QGenericReturnArgument(method.typeName(), returned.data());
    }

    // The method may destroy its own object; the guard keeps the property from being restored on a
    // dead one.
    const QPointer<QObject> guard(object);
    // The earlier value is put back after the call. If there was none, the variant is invalid, and
    // setting that removes the dynamic property again.
    const QVariant previous = object->property(ClientProperty);
    object->setProperty(ClientProperty, client);
    m_busy = true;
    // A direct call finishes before invoke() returns, which is needed because the arguments and
    // the return storage are locals of this function.
    const bool ok = method.invoke(object, Qt::DirectConnection, returnArgument, generic[0], generic[1], generic[2],
                                  generic[3], generic[4], generic[5], generic[6], generic[7], generic[8],
                                  generic[9]);
    m_busy = false;
    if (guard)
        object->setProperty(ClientProperty, previous);
    if (!ok) {
        result.status = Failed;
        result.message = QStringLiteral("%1 could not be called").arg(QString::fromLatin1(method.name()));
        return result;
    }
    result.value = returned;
    return result;
}

// Pairs a component with the value of its class info entry, in the order of m_components.
// Components without a core object or without the entry are skipped; an entry inherited from a
// base class counts.
QList<QPair<QString, QByteArray>> ApplicationServer::namedByClassInfo(const char* name) const
{
    QList<QPair<QString, QByteArray>> named;
    for (const QString& component : m_components) {
        QObject* object = core(component);
        const int info = object ? object->metaObject()->indexOfClassInfo(name) : -1;
        if (info >= 0)
            named.append(qMakePair(component, QByteArray(object->metaObject()->classInfo(info).value())));
    }
    return named;
}

// The named method goes through call(), so it has to be a public invokable one without arguments,
// and it sees the client property. A failure is logged and the next component still gets its turn,
// so Ok means that no call was running, not that each method succeeded.
ApplicationServer::Status ApplicationServer::endClient(const QString& client)
{
    if (m_busy)
        return Busy;
    for (const auto& end : namedByClassInfo("ZefClientEnd")) {
        const Result result = call(client, end.first, QString::fromLatin1(end.second), {});
        if (result.status != Ok)
            qWarning("Zef: ending client of %s: %s", qPrintable(end.first), qPrintable(result.message));
    }
    return Ok;
}

// Bypasses call(), which would answer Busy while the very call to be stopped is running. The named
// method must take no arguments and return a bool; one true is enough for the result, and the
// remaining components are still told.
bool ApplicationServer::stopCalls()
{
    bool stopped = false;
    for (const auto& stop : namedByClassInfo("ZefServerStop")) {
        bool one = false;
        if (QMetaObject::invokeMethod(core(stop.first), stop.second.constData(), Qt::DirectConnection, Q_RETURN_ARG(bool, one)))
            stopped = stopped || one;
        else
            qWarning("Zef: %s could not be told to stop", qPrintable(stop.first));
    }
    return stopped;
}

QString ApplicationServer::statusName(Status status)
{
    switch (status) {
    case Ok: return QStringLiteral("Ok");
    case UnknownComponent: return QStringLiteral("UnknownComponent");
    case UnknownMethod: return QStringLiteral("UnknownMethod");
    case BadArguments: return QStringLiteral("BadArguments");
    case Busy: return QStringLiteral("Busy");
    case Failed: return QStringLiteral("Failed");
    }
    // Reached for a value outside the enumeration, which gives a null string.
    return QString();
}

} // namespace Zef
