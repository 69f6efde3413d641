// A component's GUI description: read and applied at start-up, undone at the end.
#include "FuzzSupport.h"
#include "TestSupport.h"
#include <QColor>
#include <QRectF>
#include <QSize>
#include <QStringList>
#include <Zef/AbstractComponent.h>
#include <Zef/ComponentFactory.h>

namespace guidescription_fuzz // named: Q_ENUM in an unnamed namespace leaves functions unused
{
// Properties of the kinds descriptions set, an enumeration with a gap among them.
class Target : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count MEMBER count)
    Q_PROPERTY(QString Path MEMBER path)
    Q_PROPERTY(bool Enabled MEMBER enabled)
    Q_PROPERTY(double Ratio MEMBER ratio)
    Q_PROPERTY(QStringList Names MEMBER names)
    Q_PROPERTY(Rotation Rotation MEMBER rotation)
    Q_PROPERTY(Sides Sides READ getSides WRITE setSides)
    Q_PROPERTY(QSize Grid MEMBER grid)
    Q_PROPERTY(QRectF Area MEMBER area)
    Q_PROPERTY(QColor Colour MEMBER colour)

public:
    // The values are 0, 1, 2 and 5, so 3 and 4 lie inside the range but name no rotation.
    enum Rotation { R0, R90, R180, R270 = 5 };
    Q_ENUM(Rotation)
    enum Side { Left = 1, Right = 2, Top = 8 };
    // The flags are 1, 2 and 8; bit 4 belongs to none of them.
    Q_DECLARE_FLAGS(Sides, Side)
    Q_FLAG(Sides)

    int count = 0;
    QString path;
    bool enabled = false;
    double ratio = 0;
    QStringList names;
    Rotation rotation = R0;
    // Sides goes through a getter and a setter, where the other properties are bound straight to
    // their members.
    Sides getSides() const { return sides; }
    void setSides(Sides s) { sides = s; }
    Sides sides;
    QSize grid;
    QRectF area;
    QColor colour;

    // Invokable methods and slots can be called by name through the meta-object. These take no
    // argument, a bool, an enumeration or a pair of different types.
    Q_INVOKABLE void setPair(const QString&, int) {}
    Q_INVOKABLE void turn(Rotation r) { rotation = r; }

public slots:
    void poke() {}
    void toggle(bool) {}
};

// The component under test. Its description file is the fuzz input, and its child target offers
// the properties and methods a description can address.
class FuzzComp : public Zef::AbstractComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Label MEMBER label)

public:
    static Zef::AbstractComponent* CreateInstance() { return new FuzzComp; }
    FuzzComp()
    {
        setComponentName(QStringLiteral("FuzzComp"));
        // Must name the same file that the entry point writes, or the input would never be read.
        setGuiXmlFileName(QDir(FuzzSupport::folder()).filePath(QStringLiteral("FuzzComp.xml")));
        // The parent owns the target, so it is deleted with the component.
        target->setParent(this);
    }
    // Finds the child under any name that ends in ".target", such as "FuzzComp.target", and leaves
    // other names to the base class.
    QObject* fetchObject(const QString& completeName) const override
    {
        if (completeName.endsWith(QLatin1String(".target")))
            return target;
        return Zef::AbstractComponent::fetchObject(completeName);
    }
    QString label;
    Target* target = new Target;
};
} // namespace guidescription_fuzz
using namespace guidescription_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::app();
    // A static initialiser runs once per process, so the class is registered on the first input
    // only; the bool exists just to carry the call.
    static bool registered = [] {
        Zef::ComponentFactory::instance()->registerComponentInfo(
            QStringLiteral("FuzzComp"), &FuzzComp::CreateInstance, &FuzzComp::staticMetaObject);
        return true;
    }();
    Q_UNUSED(registered)
    FuzzSupport::file(QStringLiteral("FuzzComp.xml"), data, size);
    // The file has to be written before this line, because the session's constructor starts the
    // components and its destructor ends them when the function returns.
    ZefTest::ComponentSession session;
    return 0;
}

#include "guidescription.moc"
