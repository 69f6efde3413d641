// Like the subcircuit component: it answers the element factory and symbol loader
// interfaces too and registers itself under "subckt" with the circuit model's
// collections; its circuit preview borrows the separate property editor widget.
// Its file name sorts before every other plug-in's.
#include <ICircuitSolver.h>
#include <IComponentPlugin.h>
#include <IPropertyEditor.h>
#include <QPointer>
#include <QWidget>
#include <Zef/AbstractComponent.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>

class SubCircuitProbe : public Zef::AbstractComponent,
                        virtual public ICircuitElementFactory,
                        virtual public ICircuitElementSymbolLoader
{
    Q_OBJECT
    Q_INTERFACES(ICircuitElementFactory ICircuitElementSymbolLoader)

public:
    static Zef::AbstractComponent* CreateInstance()
    {
        static QPointer<SubCircuitProbe> theInstance;
        if (!theInstance)
            theInstance = new SubCircuitProbe;
        return theInstance;
    }

    QObject* containerObject() override { return this; }
    ICircuitElement* createElement(QString) override { return nullptr; }
    bool deleteElement(ICircuitElement*) override { return false; }
    ICircuitElementSymbol* symbol(IElementDesc*) override { return nullptr; }

    QObject* fetchObject(const QString& completeName) const override
    {
        if (completeName.split(QLatin1Char('.')).last() == QLatin1String("controller"))
            return const_cast<SubCircuitProbe*>(this);
        return nullptr;
    }
    QWidget* fetchWidget(const QString&) const override { return nullptr; }

    void creationAnnounced() override
    {
        if (auto* factories = Zef::findFirstObject<ICircuitElementFactoryCollection>(
                "com.halvorix.ICircuitElementFactoryCollection/1.0"))
            factories->addFactory(QStringLiteral("subckt"), this);
        if (auto* loaders = Zef::findFirstObject<ICircuitElementSymbolLoaderCollection>(
                "com.halvorix.ICircuitElementSymbolLoaderCollection/1.0"))
            loaders->addSymbolLoader(QStringLiteral("subckt"), this);
    }

public slots:
    // The preview's double click: the property editor widget it shows in its dialog.
    QWidget* previewPropertyEditor()
    {
        if (!Zef::ComponentFactory::instance()->findComponent(QStringLiteral("PropertyEditorComponent")))
            return nullptr;
        QObject* o = findObject(QStringLiteral("PropertyEditorComponent.propertyEditor"));
        if (!o || !qobject_cast<IPropertyEditor*>(o))
            return nullptr;
        return qobject_cast<QWidget*>(o);
    }

private:
    SubCircuitProbe() { setComponentName(QStringLiteral("SubCircuitProbe")); }
};

ZEF_COMPONENT_PLUGIN(SubCircuitProbe)

#include "SubCircuitProbe.moc"
