#pragma once
// A one-page PDF document made in memory, so that writing it to a file is checked
// like every other save.
#include <QByteArray>
#include <QPageLayout>

#include <functional>

class QPaintDevice;

namespace PdfDocument
{
// The page has the layout and resolution (dots per inch) given; draw paints it
// and answers whether it could. Empty when drawing failed.
QByteArray make(const QPageLayout& layout, int resolution, const std::function<bool(QPaintDevice*)>& draw);
}
