#pragma once
// Answers prompts as scripted and records the entries of each popup menu: "[section]"
// for a header, else the entry's text.
#include <TestSupport.h>

#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

class MenuResponder : public ZefTest::ScriptedResponder
{
public:
    QList<QStringList> menus;
    QAction* menu(const Zef::PromptRecord& rec, QMenu* menu) override
    {
        QStringList entries;
        for (QAction* a : menu->actions())
            if (auto* header = qobject_cast<QWidgetAction*>(a))
                entries << QStringLiteral("[%1]").arg(qobject_cast<QLabel*>(header->defaultWidget())->text());
            else
                entries << a->text();
        menus << entries;
        return ScriptedResponder::menu(rec, menu);
    }
};
