/*
 * Declares two independent QObject services used through their interfaces: one remembers which
 * defaults belong to which object, the other calculates and formats numbers without keeping state.
 * Only the registry needs a slot, since it must hear when a registered object dies.
 */
#pragma once
// The small framework services: default-property registry and numeric helpers.
#include "IDefaultPropertyManager.h"
#include "IMathUtils.h"
#include <QHash>
#include <QObject>

class CDefaultPropertyManager : public QObject, public IDefaultPropertyManager
{
    Q_OBJECT
    Q_INTERFACES(IDefaultPropertyManager)

public:
    explicit CDefaultPropertyManager(QObject* parent = nullptr);
    QObject* containerObject() override { return this; }
    void setDefaultProperty(QObject* object, IDefaultProperty* defaults) override;
    IDefaultProperty* defaultProperty(QObject* object) const override;

private slots:
    void onObjectDestroyed(QObject* object);

private:
    // Neither pointer is owned. A key leaves when its object is destroyed, but nothing here
    // watches the value, so a provider must be unregistered before it goes away.
    QHash<QObject*, IDefaultProperty*> m_records;
};

class CMathUtils : public QObject, public IMathUtils
{
    Q_OBJECT
    Q_INTERFACES(IMathUtils)

public:
    explicit CMathUtils(QObject* parent = nullptr);
    QObject* containerObject() override { return this; }
    double toNumber(const QString& text, bool* ok = nullptr) const override;
    bool isNumber(const QString& text) const override;
    QString toText(double value) const override;
    QString toEngineeringText(double value, int precision = 4) const override;
    double snap(double value, double step) const override;
    QPointF snap(const QPointF& point, double step) const override;
    double distance(const QPointF& a, const QPointF& b) const override;
    double angle(const QPointF& a, const QPointF& b) const override;
    bool fuzzyEqual(double a, double b) const override;
    double clamp(double value, double low, double high) const override;
};
