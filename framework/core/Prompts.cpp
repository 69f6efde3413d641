#include <QDialog>
#include <QInputDialog>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <Zef/Prompts.h>

namespace Zef
{

static PromptResponder* s_responder = nullptr;
static int s_open = 0;

namespace
{
// Counts a prompt for as long as it is being answered.
struct OpenPrompt
{
    OpenPrompt() { ++s_open; }
    ~OpenPrompt() { --s_open; }
    OpenPrompt(const OpenPrompt&) = delete;
    OpenPrompt& operator=(const OpenPrompt&) = delete;
};
} // namespace

PromptResponder::~PromptResponder()
{
    if (s_responder == this)
        s_responder = nullptr;
}

// The button Escape gives: the only button, else Cancel, else the one reject or no button.
QMessageBox::StandardButton PromptResponder::message(
    const PromptRecord&, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton)
{
    QList<QMessageBox::StandardButton> present;
    for (uint b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1)
        if (buttons & b)
            present << QMessageBox::StandardButton(b);
    if (present.isEmpty())
        return QMessageBox::Ok; // a box without buttons shows Ok
    if (present.size() == 1)
        return present.first();
    if (present.contains(QMessageBox::Cancel))
        return QMessageBox::Cancel;
    QList<QMessageBox::StandardButton> reject;
    for (QMessageBox::StandardButton b : qAsConst(present))
        if (b == QMessageBox::No || b == QMessageBox::NoToAll || b == QMessageBox::Close
            || b == QMessageBox::Abort || b == QMessageBox::Ignore)
            reject << b;
    return reject.size() == 1 ? reject.first() : QMessageBox::NoButton;
}

QString PromptResponder::fileName(const PromptRecord&, const QString&, const QString&)
{
    return QString();
}

QStringList PromptResponder::fileNames(const PromptRecord&, const QString&, const QString&)
{
    return QStringList();
}

QString PromptResponder::text(const PromptRecord&, const QString&, bool* ok)
{
    if (ok)
        *ok = false;
    return QString();
}

QString PromptResponder::item(const PromptRecord&, const QStringList&, int, bool* ok)
{
    if (ok)
        *ok = false;
    return QString();
}

int PromptResponder::integer(const PromptRecord&, int value, bool* ok)
{
    if (ok)
        *ok = false;
    return value;
}

double PromptResponder::real(const PromptRecord&, double value, bool* ok)
{
    if (ok)
        *ok = false;
    return value;
}

QAction* PromptResponder::menu(const PromptRecord&, QMenu*)
{
    return nullptr;
}

int PromptResponder::dialog(const PromptRecord&, QDialog*)
{
    return QDialog::Rejected;
}

void Prompts::setResponder(PromptResponder* responder)
{
    s_responder = responder;
}

PromptResponder* Prompts::responder()
{
    return s_responder;
}

int Prompts::openCount()
{
    return s_open;
}

static PromptRecord record(PromptRecord::Kind kind, const QString& title, const QString& text,
    QMessageBox::Icon icon = QMessageBox::NoIcon)
{
    PromptRecord rec;
    rec.kind = kind;
    rec.icon = icon;
    rec.title = title;
    rec.text = text;
    return rec;
}

QMessageBox::StandardButton Prompts::message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    const OpenPrompt open;
    if (s_responder)
        return s_responder->message(record(PromptRecord::Message, title, text, icon), buttons, defaultButton);
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    const int result = box.exec();
    if (QAbstractButton* clicked = box.clickedButton())
        return box.standardButton(clicked);
    return QMessageBox::StandardButton(result);
}

void Prompts::information(QWidget* parent, const QString& title, const QString& text)
{
    message(parent, QMessageBox::Information, title, text);
}

void Prompts::warning(QWidget* parent, const QString& title, const QString& text)
{
    message(parent, QMessageBox::Warning, title, text);
}

void Prompts::critical(QWidget* parent, const QString& title, const QString& text)
{
    message(parent, QMessageBox::Critical, title, text);
}

QMessageBox::StandardButton Prompts::question(QWidget* parent, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return message(parent, QMessageBox::Question, title, text, buttons, defaultButton);
}

QString Prompts::getOpenFileName(
    QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    const OpenPrompt open;
    if (s_responder)
        return s_responder->fileName(record(PromptRecord::OpenFile, caption, QString()), dir, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList Prompts::getOpenFileNames(
    QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    const OpenPrompt open;
    if (s_responder)
        return s_responder->fileNames(record(PromptRecord::OpenFiles, caption, QString()), dir, filter);
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString Prompts::getSaveFileName(
    QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    const OpenPrompt open;
    if (s_responder)
        return s_responder->fileName(record(PromptRecord::SaveFile, caption, QString()), dir, filter);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString Prompts::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    const OpenPrompt open;
    if (s_responder)
        return s_responder->fileName(record(PromptRecord::Directory, caption, QString()), dir, QString());
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QString Prompts::getText(QWidget* parent, const QString& title, const QString& label, const QString& value,
    bool* ok, QLineEdit::EchoMode mode)
{
    const OpenPrompt open;
    bool local = false;
    bool* okp = ok ? ok : &local;
    if (s_responder)
        return s_responder->text(record(PromptRecord::Text, title, label), value, okp);
    return QInputDialog::getText(parent, title, label, mode, value, okp);
}

QString Prompts::getItem(QWidget* parent, const QString& title, const QString& label,
    const QStringList& items, int current, bool editable, bool* ok)
{
    const OpenPrompt open;
    bool local = false;
    bool* okp = ok ? ok : &local;
    if (s_responder)
        return s_responder->item(record(PromptRecord::Item, title, label), items, current, okp);
    return QInputDialog::getItem(parent, title, label, items, current, editable, okp);
}

int Prompts::getInt(QWidget* parent, const QString& title, const QString& label, int value, int min, int max,
    int step, bool* ok)
{
    const OpenPrompt open;
    bool local = false;
    bool* okp = ok ? ok : &local;
    if (s_responder) {
        const int v = s_responder->integer(record(PromptRecord::Int, title, label), value, okp);
        return qBound(min, v, max);
    }
    return QInputDialog::getInt(parent, title, label, value, min, max, step, okp);
}

double Prompts::getDouble(QWidget* parent, const QString& title, const QString& label, double value,
    double min, double max, int decimals, bool* ok)
{
    const OpenPrompt open;
    bool local = false;
    bool* okp = ok ? ok : &local;
    if (s_responder) {
        const double v = s_responder->real(record(PromptRecord::Double, title, label), value, okp);
        return qBound(min, v, max);
    }
    return QInputDialog::getDouble(parent, title, label, value, min, max, decimals, okp);
}

QAction* Prompts::execMenu(QMenu* menu, const QPoint& globalPos)
{
    const OpenPrompt open;
    if (!menu)
        return nullptr;
    if (s_responder)
        return s_responder->menu(record(PromptRecord::Menu, menu->title(), QString()), menu);
    return menu->exec(globalPos);
}

int Prompts::execDialog(QDialog* dialog)
{
    const OpenPrompt open;
    if (!dialog)
        return QDialog::Rejected;
    if (s_responder)
        return s_responder->dialog(record(PromptRecord::Dialog, dialog->windowTitle(), QString()), dialog);
    return dialog->exec();
}

void Prompts::notice(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    if (s_responder) {
        const OpenPrompt open;
        s_responder->message(record(PromptRecord::Message, title, text, icon), QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    static QList<QPointer<QMessageBox>> shown;
    QMessageBox* box = nullptr;
    for (const QPointer<QMessageBox>& b : qAsConst(shown))
        if (b && b->isVisible() && b->windowTitle() == title && b->parentWidget() == parent)
            box = b;
    if (!box) {
        box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        shown.removeAll(nullptr);
        shown << box;
    }
    box->setIcon(icon);
    box->setText(text);
    box->show();
    box->raise();
}

} // namespace Zef
