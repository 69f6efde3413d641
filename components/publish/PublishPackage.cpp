/*
 * Turns a folder into one compressed project file, sizes the schematic's picture and reads the
 * publish key. writeRecords() walks the folder once and hands the bytes to a callback: payload()
 * collects them in memory, while pack() feeds them to zlib, so both rest on the same record
 * format. Both clear *error first and report a failure through its text together with a null
 * array. The functions keep no state between calls.
 */
#include "PublishPackage.h"

#include <Zef/RegularFile.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <new>
#include <zlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PublishPackage
{
namespace
{
const QString FolderTooLarge = QStringLiteral("The project folder holds more than %1 bytes");

// The records of the folder, piece by piece to write(); false with *error set. Each
// file is read in pieces: none is held whole.
bool writeRecords(const QString& folder, const std::function<void(const char*, int)>& write, qint64* total,
                  QString* error)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::NoSort);
    // The directory order depends on the file system; sorting without a locale makes the same
    // files give the same bytes. "B.txt" comes before "a.txt".
    std::sort(names.begin(), names.end()); // by UTF-16 code unit
    *total = 0;
    QByteArray piece;
    for (const QString& name : qAsConst(names)) {
        const QString path = folder + QLatin1Char('/') + name;
        QFile file;
        QString problem;
        if (!Zef::RegularFile::open(&file, path, &problem)) {
            *error = QStringLiteral("The project file %1 could not be packed: %2").arg(name, problem);
            return false;
        }
        const qint64 size = file.size();
        // The 8 is two 4-byte lengths, one for the name and one for the data, and a name takes two
        // bytes per UTF-16 unit. "circuit.in" with 100 bytes makes 8 + 20 + 100 = 128.
        const qint64 record = 8 + 2 * qint64(name.size()) + size;
        // Checked before a byte of this record goes out. The 1 GiB limit also keeps the sizes
        // within the int and quint32 conversions used here.
        if (*total + record > MaximumPayload) {
            *error = FolderTooLarge.arg(MaximumPayload);
            return false;
        }
        QByteArray head;
        QDataStream out(&head, QIODevice::WriteOnly);
        // Same layout as a QString followed by a QByteArray in a QDataStream, where 0xFFFFFFFF
        // marks a null array. The length is fixed here, before the data is read.
        out << name << quint32(size == 0 ? 0xFFFFFFFF : quint32(size));
        write(head.constData(), head.size());
        qint64 left = size;
        // Pieces are at most 1 MiB: a file of 2.5 MiB is read as 1, 1 and 0.5. An empty file skips
        // the loop.
        piece.resize(int(qMin<qint64>(size, 1 << 20)));
        while (left > 0) {
            // Asking for no more than what is left keeps to the length already written, even if
            // the file grows meanwhile; a file that shrinks ends in the error below.
            const qint64 got = file.read(piece.data(), qMin<qint64>(left, piece.size()));
            if (got <= 0) {
                *error = QStringLiteral("The project file %1 could not be packed: %2")
                             .arg(name, got < 0 ? QStringLiteral("cannot be read: ") + file.errorString()
                                                : QStringLiteral("it grew shorter while it was read"));
                return false;
            }
            write(piece.constData(), int(got));
            left -= got;
        }
        *total += record;
    }
    return true;
}

const QString HeldMessage = QStringLiteral("The project folder could not be held in memory to be packed");
} // namespace

QByteArray payload(const QString& folder, QString* error)
{
    error->clear();
    try {
        QByteArray bytes;
        qint64 total = 0;
        if (!writeRecords(folder, [&](const char* data, int size) { bytes.append(data, size); }, &total, error))
            return QByteArray();
        return bytes;
    } catch (const std::bad_alloc&) {
        *error = HeldMessage;
        return QByteArray();
    }
}

// The qCompress form made as the records come: a 4-byte big-endian length, then the
// zlib stream of the records at zlib's default level.
QByteArray pack(const QString& folder, QString* error)
{
    error->clear();
    // Zeroed fields make zlib use its default allocator.
    z_stream z {};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) {
        *error = HeldMessage;
        return QByteArray();
    }
    QByteArray packed;
    bool failed = false;
    // Runs deflate until the given bytes are consumed or, with Z_FINISH, until the stream is
    // complete. The output so far takes up 4 + total_out bytes of packed; the rest of the array is
    // spare room.
    const auto deflateSome = [&](const char* data, int size, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = uInt(size);
        for (;;) {
            const int used = 4 + int(z.total_out);
            // Keeps at least 64 KiB free, growing by the current size but by no less than 64 KiB
            // and no more than 64 MiB. The first 65540 bytes leave exactly 64 KiB after the
            // header; once one byte is out, the array grows to 131080.
            if (packed.size() - used < (64 << 10))
                packed.resize(packed.size() + qMax(64 << 10, qMin(packed.size(), 64 << 20)));
            // Set again on each pass because resize() may have moved the buffer.
            z.next_out = reinterpret_cast<Bytef*>(packed.data() + used);
            z.avail_out = uInt(packed.size() - used);
            const int rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) {
                failed = true;
                return;
            }
            // Consumed input is not enough on its own: a full output buffer can mean that deflate
            // still holds bytes, so another pass follows. Finishing needs Z_STREAM_END.
            if (flush == Z_FINISH ? rc == Z_STREAM_END : z.avail_in == 0 && z.avail_out > 0)
                return;
        }
    };
    qint64 total = 0;
    try {
        packed.resize(4 + (64 << 10));
        const bool ok = writeRecords(folder, [&](const char* data, int size) { deflateSome(data, size, Z_NO_FLUSH); },
                                     &total, error);
        if (ok)
            deflateSome(nullptr, 0, Z_FINISH);
        // Cuts off the spare room. A length of zero stands for a zlib failure and gets its message
        // further down.
        packed.truncate(ok && !failed ? 4 + int(z.total_out) : 0);
    } catch (const std::bad_alloc&) {
        packed = QByteArray();
        *error = HeldMessage;
    }
    // Placed after the try block so that zlib's memory is released after a bad_alloc as well.
    deflateEnd(&z);
    if (!error->isEmpty())
        return QByteArray();
    if (packed.isEmpty()) {
        *error = QStringLiteral("The project folder could not be compressed");
        return QByteArray();
    }
    if (total == 0)
        return QByteArray(4, '\0'); // as qCompress gives nothing
    // Fills the four bytes reserved at the start, since the uncompressed length is known only
    // after the last record.
    qToBigEndian(quint32(total), packed.data());
    return packed;
}

QSize pictureSize(const QRectF& box)
{
    // A box of 100.4 x 50 is rounded to 100 x 50, becomes 800 x 400 and is scaled to 3960 x 1980.
    // Small boxes are enlarged in the same way, and a side below half a unit rounds to zero and
    // gives the full square.
    const int side = 3960;
    QSize size(qRound(qRound(box.width()) * 8.0), qRound(qRound(box.height()) * 8.0));
    if (size.width() <= 0 || size.height() <= 0)
        return QSize(side, side);
    size.scale(side, side, Qt::KeepAspectRatio);
    return size;
}

QString keyFilePath() { return QDir::homePath() + QStringLiteral("/.tarvelgui2_publish_key"); }

Key readKey(const QString& path)
{
    Key key;
    // no blocking open of a FIFO or device
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is no problem to report: the key and the problem text both stay empty.
        if (errno != ENOENT)
            key.problem = QStringLiteral("The publish key file cannot be opened");
        return key;
    }
    struct stat st;
    QByteArray bytes;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        key.problem = QStringLiteral("The publish key file is not a regular file");
    } else if (st.st_size > MaximumKeySize) {
        key.problem = QStringLiteral("The publish key file is larger than %1 bytes").arg(MaximumKeySize);
    } else {
        // Mode 0644 counts as exposed, 0600 does not.
        key.exposed = (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
        // One byte more than allowed, so that a file which grew after fstat() is still noticed as
        // too large.
        bytes.resize(int(MaximumKeySize) + 1);
        qint64 got = 0;
        while (got < bytes.size()) {
            // read() may return less than asked for or be interrupted by a signal, so it is
            // repeated until the file ends or the buffer is full.
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(int(got));
        if (got > MaximumKeySize) {
            key.problem = QStringLiteral("The publish key file is larger than %1 bytes").arg(MaximumKeySize);
            bytes.clear();
        }
    }
    ::close(fd);
    // Cutting comes before trimming: "abc", a newline, a NUL and further bytes give "abc".
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    key.key = QString::fromLatin1(bytes).trimmed();
    if (key.key.isEmpty()) {
        // Without a key there is nothing to warn about. A problem found earlier is kept, as it is
        // more precise than the general one.
        key.exposed = false;
        if (key.problem.isEmpty())
            key.problem = QStringLiteral("The publish key file holds no key (it is empty, blank or starts with a zero byte)");
    }
    return key;
}
} // namespace PublishPackage
