#pragma once
// Every modal prompt of every component goes through here, so that tests can
// answer prompts without a blocking dialog. Without a responder the real Qt
// dialogs are shown.
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPoint>
#include <QStringList>

class QMenu;
class QAction;
class QDialog;

namespace Zef
{
struct PromptRecord
{
    enum Kind { Message, OpenFile, OpenFiles, SaveFile, Directory, Text, Item, Int, Double, Menu, Dialog };
    Kind kind = Message;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
};

// Answers prompts in place of the user. Each call gets the prompt's record;
// the default answers are those of a user pressing Escape.
class PromptResponder
{
public:
    virtual ~PromptResponder();
    virtual QMessageBox::StandardButton message(const PromptRecord& rec,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton);
    virtual QString fileName(const PromptRecord& rec, const QString& dir, const QString& filter);
    virtual QStringList fileNames(const PromptRecord& rec, const QString& dir, const QString& filter);
    virtual QString text(const PromptRecord& rec, const QString& value, bool* ok);
    virtual QString item(const PromptRecord& rec, const QStringList& items, int current, bool* ok);
    virtual int integer(const PromptRecord& rec, int value, bool* ok);
    virtual double real(const PromptRecord& rec, double value, bool* ok);
    virtual QAction* menu(const PromptRecord& rec, QMenu* menu);
    virtual int dialog(const PromptRecord& rec, QDialog* dialog);
};

class Prompts
{
public:
    // Installs a responder (not owned); null restores the real dialogs.
    static void setResponder(PromptResponder* responder);
    static PromptResponder* responder();
    // How many prompts are being answered now (each modal one runs an event loop of
    // its own, with objects of its caller held across it).
    static int openCount();
    // A box that does not wait: one per title and parent, shown again with the new
    // text while it is open (a responder gets it as a message with Ok).
    static void notice(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

    static QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon,
                                               const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static void information(QWidget* parent, const QString& title, const QString& text);
    static void warning(QWidget* parent, const QString& title, const QString& text);
    static void critical(QWidget* parent, const QString& title, const QString& text);
    static QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir = QString(),
                                   const QString& filter = QString());
    static QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir = QString(),
                                        const QString& filter = QString());
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir = QString(),
                                   const QString& filter = QString());
    static QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir = QString());
    static QString getText(QWidget* parent, const QString& title, const QString& label,
                           const QString& value = QString(), bool* ok = nullptr,
                           QLineEdit::EchoMode mode = QLineEdit::Normal);
    static QString getItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                           int current = 0, bool editable = false, bool* ok = nullptr);
    static int getInt(QWidget* parent, const QString& title, const QString& label, int value = 0,
                      int min = -2147483647, int max = 2147483647, int step = 1, bool* ok = nullptr);
    static double getDouble(QWidget* parent, const QString& title, const QString& label, double value = 0,
                            double min = -2147483647, double max = 2147483647, int decimals = 1,
                            bool* ok = nullptr);
    // A popup menu at a global position; the chosen action or null.
    static QAction* execMenu(QMenu* menu, const QPoint& globalPos);
    // A modal dialog; its result code.
    static int execDialog(QDialog* dialog);
};

} // namespace Zef
