#include "CCircuitSolverComponent.h"

#include "CCircuitSolver.h"

#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitOutputVariable.h>
#include <IElementDescDict.h>
#include <Zef/ComponentFactory.h>

#include <QHash>
#include <QSet>

class IXmlUtils;
class IDefaultPropertyManager;

namespace
{
// The bearers of one name, each with the number of its holds. Most names have one
// bearer, kept in place; further ones go to a hash, so that holding and dropping cost
// the same however many terminals share the name.
struct NameBearers
{
    int total = 0;
    ICircuitElementNode* first = nullptr;
    int firstHolds = 0;
    QHash<ICircuitElementNode*, int> more;

    void hold(ICircuitElementNode* bearer)
    {
        ++total;
        if (firstHolds > 0 && first == bearer) {
            ++firstHolds;
        } else if (firstHolds == 0 && !more.contains(bearer)) {
            first = bearer;
            firstHolds = 1;
        } else {
            ++more[bearer];
        }
    }

    // Whether the bearer held the name.
    bool drop(ICircuitElementNode* bearer)
    {
        if (firstHolds > 0 && first == bearer) {
            if (--firstHolds == 0)
                first = nullptr;
        } else {
            auto it = more.find(bearer);
            if (it == more.end())
                return false;
            if (--it.value() == 0)
                more.remove(bearer); // not erase(): that seeks the next entry of a thinning table
        }
        --total;
        return true;
    }

    QList<ICircuitElementNode*> list() const
    {
        QList<ICircuitElementNode*> all;
        all.reserve(total);
        for (int i = 0; i < firstHolds; ++i)
            all.append(first);
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            for (int i = 0; i < it.value(); ++i)
                all.append(it.key());
        return all;
    }
};
} // namespace

class CCircuitSolverComponentData
{
public:
    CCircuitSolver mainSolver;
    INameService* nameService = nullptr;
    // Names taken through takeName, kept until releaseName.
    QSet<QString> taken;
    // Names borne by terminals of the circuit model, with their bearers.
    QHash<QString, NameBearers> bearers;
    int holds = 0; // of all names together
    QHash<QString, int> counters;

    // A borne name of the generated form is taken; a user's name is not, so that
    // several nodes may share it (they are one net).
    bool isTaken(const QString& name) const
    {
        return taken.contains(name) || (CCircuitSolverComponent::isGeneratedForm(name) && bearers.contains(name));
    }
};

static CCircuitSolverComponent* s_instance = nullptr;

Zef::AbstractComponent* CCircuitSolverComponent::CreateInstance()
{
    if (!s_instance)
        s_instance = new CCircuitSolverComponent;
    return s_instance;
}

CCircuitSolverComponent* CCircuitSolverComponent::instance()
{
    if (!s_instance) {
        Zef::AbstractComponent* c =
            Zef::ComponentFactory::instance()->findComponent(QStringLiteral("CCircuitSolverComponent"));
        auto* comp = qobject_cast<CCircuitSolverComponent*>(c);
        // Not one that is being destroyed (its main solver's elements go last).
        return comp && comp->d ? comp : nullptr;
    }
    return s_instance;
}

CCircuitSolverComponent::CCircuitSolverComponent() : d(new CCircuitSolverComponentData)
{
    s_instance = this;
    qRegisterMetaType<ICircuitElement*>("ICircuitElement*");
    qRegisterMetaType<ICircuitNode*>("ICircuitNode*");
    qRegisterMetaType<ICircuitOutputVariable*>("ICircuitOutputVariable*");
    qRegisterMetaType<ICircuitElementNode*>("ICircuitElementNode*");
    // Recorded at once, so that no terminal is ever named with a bare base.
    d->nameService = this;
}

CCircuitSolverComponent::~CCircuitSolverComponent()
{
    // Circuit parts destroyed from here on no longer reach the name service.
    if (s_instance == this)
        s_instance = nullptr;
    CCircuitSolverComponentData* data = d;
    d = nullptr;
    delete data;
}

CCircuitSolver* CCircuitSolverComponent::circuitSolver() const { return &d->mainSolver; }
INameService* CCircuitSolverComponent::nameService() const { return d ? d->nameService : nullptr; }

bool CCircuitSolverComponent::holdName(const QString& name, ICircuitElementNode* bearer)
{
    if (!d || name.isEmpty())
        return false;
    d->bearers[name].hold(bearer);
    ++d->holds;
    return true;
}

bool CCircuitSolverComponent::dropName(const QString& name, ICircuitElementNode* bearer)
{
    if (!d)
        return false;
    auto it = d->bearers.find(name);
    if (it == d->bearers.end() || !it->drop(bearer))
        return false;
    --d->holds;
    if (it->total == 0)
        d->bearers.remove(name);
    return true;
}

int CCircuitSolverComponent::holdCount() const { return d ? d->holds : 0; }

void CCircuitSolverComponent::dropAllBearers()
{
    if (!d)
        return;
    d->bearers.clear();
    d->holds = 0;
}

int CCircuitSolverComponent::bearerCount(const QString& name) const
{
    if (!d)
        return 0;
    auto it = d->bearers.constFind(name);
    return it == d->bearers.constEnd() ? 0 : it->total;
}

QList<ICircuitElementNode*> CCircuitSolverComponent::bearers(const QString& name) const
{
    return d ? d->bearers.value(name).list() : QList<ICircuitElementNode*>();
}

bool CCircuitSolverComponent::isGeneratedForm(const QString& name)
{
    const int dollar = name.indexOf(QLatin1Char('$'));
    if (dollar < 0 || dollar + 1 >= name.size())
        return false;
    for (int i = dollar + 1; i < name.size(); ++i)
        if (name.at(i) < QLatin1Char('0') || name.at(i) > QLatin1Char('9'))
            return false;
    return true;
}

void CCircuitSolverComponent::forgetCountersIfIdle()
{
    if (d && d->taken.isEmpty() && d->bearers.isEmpty())
        d->counters.clear();
}

QObject* CCircuitSolverComponent::fetchObject(const QString& completeName) const
{
    const QString last = completeName.section(QLatin1Char('.'), -1);
    if (last == QLatin1String("controller"))
        return const_cast<CCircuitSolverComponent*>(this);
    if (last == QLatin1String("circuitSolver") || last == QLatin1String("ICircuitElementSymbolLoader"))
        return &d->mainSolver;
    return nullptr;
}

template <typename T>
static T* lookUp(const char* objectName, Zef::AbstractComponent* self)
{
    Zef::AbstractComponent* owner = nullptr;
    QObject* object = Zef::AbstractComponent::findObject(QLatin1String(objectName), &owner);
    if (!object)
        return nullptr;
    Zef::AbstractComponent::addDependency(self, owner);
    return qobject_cast<T*>(object);
}

void CCircuitSolverComponent::creationAnnounced()
{
    d->mainSolver.setElementDescDict(
        lookUp<IElementDescDict>("IElementDescDict", this));
    d->mainSolver.setXmlUtils(lookUp<IXmlUtils>("IXmlUtils", this));
    d->nameService = this;
    d->mainSolver.setDefaultPropertyManager(lookUp<IDefaultPropertyManager>("IDefaultPropertyManager", this));
}

void CCircuitSolverComponent::initializeComponent()
{
    // The symbol loader's identifier is not made from its name: expose the name too.
    addExposedObjectName(QStringLiteral("ICircuitElementSymbolLoader"));
}

void CCircuitSolverComponent::finalizeComponent() { d->mainSolver.circuit()->clearCircuit(); }

QObject* CCircuitSolverComponent::containerObject() { return this; }

QString CCircuitSolverComponent::productName() const { return QStringLiteral("Circuit Solver"); }
QString CCircuitSolverComponent::organization() const { return QStringLiteral("Halvorix"); }
QImage CCircuitSolverComponent::programLogo() const { return QImage(); }
QString CCircuitSolverComponent::version() const { return QStringLiteral("2.0"); }
QString CCircuitSolverComponent::shortDescription() const
{
    return QStringLiteral("Construct the circuit for Tarvel to solve it.");
}
QString CCircuitSolverComponent::homepage() const { return QStringLiteral("https://www.halvorix.com"); }
QString CCircuitSolverComponent::bugAddress() const { return homepage(); }
QList<Zef::AboutPerson> CCircuitSolverComponent::authors() const
{
    return {Zef::AboutPerson(QStringLiteral("TarvelGUI developers"), QStringLiteral("Circuit model"))};
}
QList<Zef::AboutPerson> CCircuitSolverComponent::credits() const { return {}; }
QString CCircuitSolverComponent::license() const
{
    return QStringLiteral("Distributed with TarvelGUI under its licence.");
}
QString CCircuitSolverComponent::copyrightStatement() const { return QString(); }

bool CCircuitSolverComponent::validateName(QString name) { return d && !d->isTaken(name); }

QString CCircuitSolverComponent::generateName(QString base)
{
    if (!d)
        return base;
    auto it = d->counters.constFind(base);
    int n = it == d->counters.constEnd() ? 0 : it.value() + 1;
    INameService* service = this;
    QString candidate = base + QString::number(n);
    // Never a name that anything bears, whatever its form: nothing joins by accident.
    while (!service->validateName(candidate) || d->bearers.contains(candidate)) {
        ++n;
        candidate = base + QString::number(n);
    }
    d->counters.insert(base, n);
    return candidate;
}

void CCircuitSolverComponent::takeName(QString name)
{
    if (d)
        d->taken.insert(name);
}

void CCircuitSolverComponent::releaseName(QString name)
{
    // A name still borne by a terminal stays taken until its last bearer drops it.
    if (d)
        d->taken.remove(name);
}

void CCircuitSolverComponent::releaseAllNames()
{
    // Names that terminals still bear stay taken, so no generated name can clash with them.
    if (!d)
        return;
    d->taken.clear();
    d->counters.clear();
}

ICircuitSolver* CCircuitSolverComponent::createCircuitSolver() { return new CCircuitSolver(this); }
