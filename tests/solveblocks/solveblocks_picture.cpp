// Shows the solve block editor with a transient and an AC block beside the
// statement palette, as the workspace holds them, and saves a picture of the
// screen to the path given.
#include "CSolveBlockStatementFactoryExplorer.h"
#include "SolveBlockFixture.h"

#include <IEditableProperties.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMap>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

using namespace SolveBlockFixture;

// A block as "Add Solve Block" makes it, switched to the type; the statements named
// are added when no mandatory statements file gives it any.
static CSolveBlockWidget* addBlock(Session& session, int type, const QStringList& fallback)
{
    auto* block = new CSolveBlockWidget(session.editor()->widget(), true);
    block->setSolveBlockType(CSolveBlockWidget::SolveBlockType(type));
    if (block->statementCount() == 0)
        for (const QString& name : fallback)
            block->addStatement(session.create(name));
    block->show();
    return block;
}

int main(int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: solveblocks_picture <output.png>\n");
        return 2;
    }
    Session session;
    CSolveBlockEditor* editor = session.editor();
    CSolveBlockStatementFactoryExplorer* palette = session.component()->palette();

    QWidget page;
    page.resize(1000, 700);
    auto* layout = new QHBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    palette->setFixedWidth(260);
    layout->addWidget(palette);
    layout->addWidget(editor, 1);

    CSolveBlockWidget* transient = addBlock(session, ISolveBlock::Transient,
                                            {"(method) t_start", "(method) t_end", "(method) delt_max",
                                             "(method) trapezoidal", "output block"});
    CSolveBlockWidget* ac = addBlock(session, ISolveBlock::AC, {"(method) dmp", "output block"});
    // Settings as a user gives them; the global variables are the demo projects' own.
    const QMap<QByteArray, QString> settings{
        {"t_start", "0"}, {"t_end", "tend"}, {"delt_max", "tstep"}, {"FileName", "trns.dat"}, {"OutTEnd", "tend"}};
    for (int i = 0; i < transient->statementCount(); ++i) {
        QObject* o = transient->statement(i)->containerObject();
        auto* editable = static_cast<IEditableProperties*>(o->qt_metacast("com.halvorix.IEditableProperties/1.0"));
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            if (o->metaObject()->indexOfProperty(it.key().constData()) >= 0)
                o->setProperty(it.key().constData(), it.value());
            for (int p = 0; editable && p < editable->propertyCount(); ++p)
                if (editable->propertyName(p) == QLatin1String(it.key()))
                    editable->setPropertyValue(p, it.value());
        }
    }
    ac->makeMeActive();
    ac->setActiveStatementIndex(0);

    QTreeWidget* tree = palette->tree();
    for (int i = 0; i < tree->topLevelItemCount() && i < 2; ++i)
        tree->topLevelItem(i)->setExpanded(true);
    if (QTreeWidgetItem* method = tree->topLevelItem(0))
        if (QTreeWidgetItem* nr = method->child(0))
            nr->setExpanded(true);

    page.move(0, 0);
    page.show();

    const QString out = QString::fromLocal8Bit(argv[1]);
    int status = 1;
    QTimer::singleShot(1500, [&]() {
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(page.winId());
        status = shot.save(out) ? 0 : 1;
        std::printf("%s\n", qPrintable(out));
        app.quit();
    });
    app.exec();
    // The component deletes its palette and editor itself when they stand unplaced.
    layout->removeWidget(palette);
    layout->removeWidget(editor);
    palette->setParent(nullptr);
    editor->setParent(nullptr);
    return status;
}
