#pragma once
// The picture formats offered for saving a capture, in the order of the capture
// format values: PostScript, PDF, JPEG, PNG, SVG. The name goes into the dialog's
// caption and the boxes, the filter into the save dialog.
namespace CaptureFormats
{
struct Format
{
    const char* name;
    const char* filter;
};

constexpr Format kFormats[] = {{"PostScript", "PostScript files (*.ps)"},
                               {"PDF", "Adobe PDF files (*.pdf)"},
                               {"JPEG", "JPEG files (*.jpg)"},
                               {"PNG", "PNG files (*.png)"},
                               {"SVG", "SVG files (*.svg)"}};
} // namespace CaptureFormats
