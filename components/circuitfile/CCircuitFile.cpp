/*
 * Assembles the solver input from registered part writers and saves it. Each writer is given this
 * file, writes its section into a text of its own and is detached again; the laid-out sections are
 * then joined. Writers report faults through notifyError while they run, and a single one makes
 * the assembled text null. Both ways of saving go through write(), which rebuilds the contents
 * each time and judges success by the error list.
 */
#include "CCircuitFile.h"
#include "CircuitFileText.h"

#include <Zef/SaveFile.h>

#include <QHash>
#include <QTextStream>
#include <QtDebug>

class CCircuitFileData
{
public:
    ICircuit* circuit = nullptr;
    // Not owned, and kept in ascending priority.
    QList<ICircuitFilePartWriter*> writers;
    // a writer whose object is destroyed leaves the list
    QHash<ICircuitFilePartWriter*, QMetaObject::Connection> watches;
    QStringList errors;
    QStringList modelFolders;
};

CCircuitFile::CCircuitFile(QObject* parent) : QObject(parent), d(new CCircuitFileData) {}

CCircuitFile::~CCircuitFile()
{
    // The watching lambdas use d, and QObject's own destructor would cut them only after d is
    // gone.
    for (const QMetaObject::Connection& c : qAsConst(d->watches))
        disconnect(c);
    delete d;
}

QObject* CCircuitFile::containerObject() { return this; }

void CCircuitFile::setCircuit(ICircuit* circuit) { d->circuit = circuit; }

ICircuit* CCircuitFile::circuit() const { return d->circuit; }

void CCircuitFile::addPartWriter(ICircuitFilePartWriter* writer)
{
    if (!writer || d->writers.contains(writer))
        return;
    const int priority = writer->priority();
    qDebug().noquote() << QStringLiteral("Registering Circuit File Part Writer \"%1\"")
                              .arg(QString::fromLocal8Bit(writer->partName().toLocal8Bit()));
    // Goes past equal priorities, so writers of the same priority keep their order of
    // registration: a new 1 among 1, 1, 3 lands at index 2.
    int at = 0;
    while (at < d->writers.size() && d->writers.at(at)->priority() <= priority)
        ++at;
    d->writers.insert(at, writer);
    if (QObject* object = writer->containerObject())
        d->watches.insert(writer, connect(object, &QObject::destroyed, this, [this, writer] {
            // The writer is being destroyed here, so its pointer serves only as a key and must not
            // be followed.
            d->writers.removeAll(writer);
            d->watches.remove(writer);
        }));
}

void CCircuitFile::removePartWriter(ICircuitFilePartWriter* writer)
{
    if (!writer)
        return;
    d->writers.removeAll(writer);
    // For a writer without a watch, take() gives an empty connection, and disconnecting that does
    // nothing.
    disconnect(d->watches.take(writer));
    writer->setCircuitFile(nullptr);
}

int CCircuitFile::partWriterCount() { return d->writers.size(); }

ICircuitFilePartWriter* CCircuitFile::partWriter(int index) { return d->writers.value(index, nullptr); }

void CCircuitFile::notifyError(const QString& error) { d->errors.append(error); }

QStringList CCircuitFile::errors() const { return d->errors; }

void CCircuitFile::setModelFolders(const QStringList& folders) { d->modelFolders = folders; }

QStringList CCircuitFile::modelFolders() const { return d->modelFolders; }

QString CCircuitFile::circuitFileContents()
{
    // The error list therefore describes the latest assembly only.
    d->errors.clear();
    if (!d->circuit)
        return QString();
    // Each part is laid out on its own, so a block a model text leaves open cannot
    // shift the parts after it.
    QString laidOut;
    // a copy: a writer may add or remove writers while it writes
    const QList<ICircuitFilePartWriter*> writers = d->writers;
    for (ICircuitFilePartWriter* writer : writers) {
        QString raw;
        QTextStream out(&raw, QIODevice::WriteOnly);
        writer->setCircuitFile(this);
        out << "# " << writer->partName() << '\n';
        writer->writePart(out);
        out << '\n';
        writer->setCircuitFile(nullptr);
        out.flush();
        QString part = CircuitFileText::layOut(raw);
        // the empty remainder after the part's last line break carries no indentation
        while (part.endsWith(QLatin1Char(' ')))
            part.chop(1);
        laidOut += part;
    }
    laidOut += QLatin1String("end_cf\n\n");
    // One error discards all parts, including those written without any; errors() tells why the
    // result is null.
    if (!d->errors.isEmpty())
        return QString();
    return laidOut;
}

bool CCircuitFile::write(const QString& fileName, bool runFile)
{
    if (!d->circuit) {
        d->errors = QStringList{QStringLiteral("There is no circuit to write.")};
        return false;
    }
    const QString text = circuitFileContents();
    const bool assembled = d->errors.isEmpty();
    // A plain save ends here after errors and leaves any existing file as it was.
    if (!assembled && !runFile)
        return false;
    // A run's input is left empty after errors, and never written through a link.
    const QString error = Zef::saveFile(fileName, assembled ? text.toLatin1() : QByteArray(),
                                        runFile ? Zef::LinkPolicy::Refuse : Zef::LinkPolicy::Follow);
    if (!error.isEmpty()) {
        d->errors.append(QStringLiteral("The circuit file %1 could not be written: %2").arg(fileName, error));
        return false;
    }
    // False for a run with errors even though its empty file was written.
    return assembled;
}

void CCircuitFile::writeCircuitFile(const QString& fileName) { write(fileName, true); }

bool CCircuitFile::saveCircuitFile(const QString& fileName) { return write(fileName, false); }
