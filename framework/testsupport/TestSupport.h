#pragma once
// Helpers for the QtTest programs.
#include <Zef/Prompts.h>
#include <QList>
#include <QString>

namespace ZefTest
{
// Answers prompts from a script and records every prompt shown.
class ScriptedResponder : public Zef::PromptResponder
{
public:
    ScriptedResponder();
    ~ScriptedResponder() override;
    QList<Zef::PromptRecord> shown;
    QList<QMessageBox::StandardButton> buttons; // next message answers, else Escape
    QStringList fileNames;                      // next file/dir/text/item answers, else cancel
    QMessageBox::StandardButton message(const Zef::PromptRecord& rec, QMessageBox::StandardButtons b,
                                        QMessageBox::StandardButton def) override;
    QString fileName(const Zef::PromptRecord& rec, const QString& dir, const QString& filter) override;
    QString text(const Zef::PromptRecord& rec, const QString& value, bool* ok) override;
    QString item(const Zef::PromptRecord& rec, const QStringList& items, int current, bool* ok) override;
};
} // namespace ZefTest
