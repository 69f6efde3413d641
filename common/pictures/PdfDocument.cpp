#include "PdfDocument.h"

#include <QBuffer>
#include <QPdfWriter>

namespace PdfDocument
{
QByteArray make(const QPageLayout& layout, int resolution, const std::function<bool(QPaintDevice*)>& draw)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    bool drawn = false;
    {
        // The document is complete once the writer is gone.
        QPdfWriter writer(&buffer);
        writer.setResolution(resolution);
        writer.setPageLayout(layout);
        drawn = draw(&writer);
    }
    return drawn ? buffer.data() : QByteArray();
}
} // namespace PdfDocument
