/*
 * Turns a raster image into the text of a one-page PostScript program. The pixels become packed
 * RGB rows, are deflated, then pass through the ASCII85 encoder, so the binary data can sit inline
 * after the image operator. The operator undoes both encodings in reverse order while reading on
 * from the program text itself.
 */
#include "PostScriptWriter.h"

#include <cmath>

namespace PostScriptWriter
{
QByteArray ascii85(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size() * 5 / 4 + bytes.size() / 60 + 8);
    int column = 0;
    auto put = [&](char c) {
        out += c;
        if (++column == 72) {
            out += '\n';
            column = 0;
        }
    };
    const int n = bytes.size();
    for (int i = 0; i < n; i += 4) {
        const int len = qMin(4, n - i);
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (k < len ? quint8(bytes.at(i + k)) : 0);
        // Only a full group of zeros may shorten to z; a zero tail of two bytes is written as
        // three exclamation marks, which keeps its length.
        if (word == 0 && len == 4) {
            put('z');
            continue;
        }
        char digits[5];
        for (int k = 4; k >= 0; --k) {
            digits[k] = char('!' + word % 85);
            word /= 85;
        }
        // A tail of len bytes needs len + 1 digits: the single byte 0xFF, padded with zeros, gives
        // "rr".
        for (int k = 0; k < len + 1; ++k)
            put(digits[k]);
    }
    out += "~>";
    return out;
}

QByteArray document(const QImage& image, const QSizeF& pageSize, const QRectF& target)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray samples;
    samples.reserve(rgb.width() * rgb.height() * 3);
    // Scan lines are padded to four bytes, so only width * 3 bytes are taken: 15 of 16 for five
    // pixels.
    for (int y = 0; y < rgb.height(); ++y)
        samples.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    // qCompress puts the length in front of the zlib stream that FlateDecode reads.
    const QByteArray flate = qCompress(samples, 9).mid(4);

    // The bounding box takes whole points, so 595.28 becomes 596; PageSize below keeps the
    // fraction.
    const int pageW = int(std::ceil(pageSize.width()));
    const int pageH = int(std::ceil(pageSize.height()));
    // PostScript's origin is the bottom left corner.
    const double left = target.left();
    // On a page 842 high, a target bottom of 800 gives 42.
    const double bottom = pageSize.height() - target.bottom();
    QByteArray ps;
    ps += "%!PS-Adobe-3.0\n";
    ps += "%%Creator: TarvelGUI\n";
    ps += "%%LanguageLevel: 3\n";
    ps += "%%BoundingBox: 0 0 " + QByteArray::number(pageW) + ' ' + QByteArray::number(pageH) + '\n';
    ps += "%%DocumentMedia: Plain " + QByteArray::number(pageW) + ' ' + QByteArray::number(pageH) + " 0 () ()\n";
    ps += "%%Pages: 1\n%%EndComments\n%%Page: 1 1\n";
    ps += "<< /PageSize [" + QByteArray::number(pageSize.width(), 'f', 2) + ' '
          + QByteArray::number(pageSize.height(), 'f', 2) + "] >> setpagedevice\n";
    ps += "gsave\n";
    ps += QByteArray::number(left, 'f', 3) + ' ' + QByteArray::number(bottom, 'f', 3) + " translate\n";
    ps += QByteArray::number(target.width(), 'f', 3) + ' ' + QByteArray::number(target.height(), 'f', 3)
          + " scale\n";
    ps += "/DeviceRGB setcolorspace\n";
    ps += "<< /ImageType 1 /Width " + QByteArray::number(rgb.width()) + " /Height "
          + QByteArray::number(rgb.height()) + " /BitsPerComponent 8 /Decode [0 1 0 1 0 1]\n";
    // The negative height flips the rows, since the samples start with the top one.
    ps += "   /ImageMatrix [" + QByteArray::number(rgb.width()) + " 0 0 -" + QByteArray::number(rgb.height())
          + " 0 " + QByteArray::number(rgb.height()) + "]\n";
    ps += "   /DataSource currentfile /ASCII85Decode filter /FlateDecode filter >> image\n";
    ps += ascii85(flate);
    ps += "\ngrestore\nshowpage\n%%Trailer\n%%EOF\n";
    return ps;
}
} // namespace PostScriptWriter
