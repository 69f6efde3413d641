/*
 * Keeps one parsed XML document and builds statements from it on request. read() loads the bytes
 * and readContent() parses them; path and document are replaced together, and only after a
 * successful parse. createStatements() then finds the block for a type, has the palette make each
 * named statement and applies its parameters. Before a first successful read the document is
 * empty, so no statements come out.
 */
#include "CMandatoryStatements.h"

#include <IEditableProperties.h>
#include <ISolveBlockStatement.h>
#include <ISolveBlockStatementFactoryExplorer.h>

#include <Zef/XmlScan.h>
#include <Zef/RegularFile.h>

#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QtDebug>

namespace
{
// 16777216 bytes, used both for reading the file and as the parser's limit.
const qint64 MaxFileSize = 16 * 1024 * 1024;
}

void CMandatoryStatements::read(const QString& path)
{
    // The path of the last successful read is not read again, so a file changed on disk under the
    // same path keeps its old content here. A path that failed was not stored and is tried anew.
    if (path == m_path)
        return;
    QFile file;
    QString problem;
    // One byte more than the limit is asked for, so an oversized file arrives as 16777217 bytes
    // and can be told from one that just fits. A file that does not exist is passed over silently.
    // The link test is there because exists() follows links and says no for a dangling one, which
    // deserves the warning.
    if (Zef::RegularFile::open(&file, path, &problem))
        readContent(file.read(MaxFileSize + 1), path); // a larger one is refused
    else if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        qWarning().noquote() << QStringLiteral("The mandatory statements file %1 cannot be read: %2").arg(path, problem);
}

bool CMandatoryStatements::readContent(const QByteArray& content, const QString& path)
{
    QDomDocument document;
    QString message;
    int line = 0, column = 0;
    if (!Zef::parseXml(content, MaxFileSize, &document, &message, &line, &column)) {
        qWarning("Error processing mandatory statements: %s",
                 qPrintable(QStringLiteral("%1 at row %2 and column %3").arg(message).arg(line).arg(column)));
        return false;
    }
    // Reached only after a good parse, so a failure leaves the earlier path and document in use
    // together.
    m_path = path;
    m_document = document;
    return true;
}

QString CMandatoryStatements::path() const { return m_path; }

QDomElement CMandatoryStatements::statementsFor(int type) const
{
    // The position is the type number: 0 is "DC", 4 is "SSW". The range check below must follow
    // the length of this table.
    static const char* const keys[] = {"DC", "AC", "Start_Up", "Transient", "SSW"};
    if (type < 0 || type > 4)
        return QDomElement();
    const QString key = QLatin1String(keys[type]);
    for (QDomElement e = m_document.documentElement().firstChildElement(QStringLiteral("SolveBlock")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("SolveBlock")))
        if (e.attribute(QStringLiteral("Type")) == key)
            return e;
    return QDomElement();
}

QList<ISolveBlockStatement*> CMandatoryStatements::createStatements(int type,
                                                                    ISolveBlockStatementFactoryExplorer* palette) const
{
    QList<ISolveBlockStatement*> result;
    // Without a block for the type this is a null element, which has no children, so the loop does
    // not run and the list stays empty.
    const QDomElement block = statementsFor(type);
    for (QDomElement e = block.firstChildElement(QStringLiteral("Statement")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Statement")))
        if (ISolveBlockStatement* s = createStatement(e, palette))
            result << s;
    return result;
}

ISolveBlockStatement* CMandatoryStatements::createStatement(const QDomElement& statementElement,
                                                            ISolveBlockStatementFactoryExplorer* palette)
{
    const QString name = statementElement.attribute(QStringLiteral("name"));
    // A null palette is handled like a name it cannot create: logged, and null returned.
    ISolveBlockStatement* statement = palette ? palette->createStatement(name) : nullptr;
    if (!statement) {
        qWarning("Cannot create statement %s", qPrintable(name));
        return nullptr;
    }
    // Parameters are applied in file order, so of two with the same name the later one stands.
    for (QDomElement p = statementElement.firstChildElement(QStringLiteral("Parameter")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("Parameter")))
        setStatementProperty(statement, p.attribute(QStringLiteral("name")), p.attribute(QStringLiteral("value")));
    return statement;
}

// The text as a value of the property's type: "yes" and "no" (any case) as well as
// "true", "false", "0" and the empty text for yes/no; an enumeration by its number;
// a text that is no number gives 0.
static QVariant converted(const QMetaProperty& property, const QString& text)
{
    if (property.userType() == QMetaType::Bool) {
        const QString t = text.toLower();
        return !(t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("no"));
    }
    if (property.isEnumType())
        return text.toInt();
    // If the conversion fails, the default value of the property's type is used, so that the write
    // still gets a value of the right type.
    QVariant value(text);
    if (!value.convert(property.userType()))
        value = QVariant(property.userType(), nullptr);
    return value;
}

void CMandatoryStatements::setStatementProperty(ISolveBlockStatement* statement, const QString& name,
                                                const QString& value)
{
    if (!statement)
        return;
    QObject* o = statement->containerObject();
    const QMetaObject* meta = o->metaObject();
    // The lookup includes inherited properties. A match ends the method, so a Qt property hides an
    // editable property of the same name.
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    if (index >= 0) {
        const QMetaProperty property = meta->property(index);
        property.write(o, converted(property, value));
        return;
    }
    auto* editable = qobject_cast<IEditableProperties*>(o);
    if (!editable)
        return;
    for (int i = 0; i < editable->propertyCount(); ++i)
        if (editable->propertyName(i) == name) {
            // The statement turns the text into its own kind of value. For the "Output Variables"
            // of an output block, "a, b" becomes a list of two names.
            editable->setPropertyValue(i, editable->propertyValueFromString(i, value));
            return;
        }
}
