// The text form of canvas text boxes, read from a project or the clipboard: any text
// reads into a document, and what is written back reads back to the same text.
#include "TextBoxMarkup.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_textbox_markup";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    QTextCharFormat normal;
    normal.setFontPointSize(10);
    QTextDocument doc;
    TextBoxMarkup::read(&doc, text, normal, 10);
    const QString once = TextBoxMarkup::write(&doc);
    TextBoxMarkup::read(&doc, once, normal, 10);
    if (TextBoxMarkup::write(&doc) != once)
        std::abort();
    return 0;
}
