// Stored property values read onto an object; what the object then holds must save
// and load back to the same text.
#include "CQObjectLoadSave.h"
#include "FuzzSupport.h"
#include "TestObjects.h"
#include <QPolygonF>
#include <QRectF>
#include <Zef/XmlScan.h>

namespace
{
// The services tests' object with one property of each careful kind, and more.
class Target : public ValueKinds
{
    Q_OBJECT
    Q_PROPERTY(int Count MEMBER count)
    Q_PROPERTY(double Gain MEMBER gain)
    Q_PROPERTY(bool Flag MEMBER flag)
    Q_PROPERTY(QString Caption MEMBER caption)
    Q_PROPERTY(QPointF Point MEMBER point)
    Q_PROPERTY(QRect Box MEMBER box)
    Q_PROPERTY(QByteArray Bytes MEMBER bytes)
    Q_PROPERTY(QVariantMap Table MEMBER table)
    Q_PROPERTY(QPolygonF Shape MEMBER shape)

public:
    int count = 0;
    double gain = 0;
    bool flag = false;
    QString caption;
    QPointF point;
    QRect box;
    QByteArray bytes;
    QVariantMap table;
    QPolygonF shape;
};

QString saved(QObject* object)
{
    CQObjectLoadSave service;
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("Object"));
    doc.appendChild(root);
    service.saveProperties(object, doc, root);
    return doc.toString(1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::app();
    QDomDocument doc;
    if (!Zef::parseXml(FuzzSupport::bytes(data, size), FuzzSupport::MaxXml, &doc))
        return 0;
    CQObjectLoadSave service;
    Target first;
    service.loadProperties(&first, doc, doc.documentElement());

    const QString text = saved(&first);
    QDomDocument again;
    Target second;
    if (!again.setContent(text) || !service.loadProperties(&second, again, again.documentElement())
        || saved(&second) != text)
        std::abort();
    return 0;
}

#include "objectloadsave.moc"
