/*
 * Builds the widgets of the viewer page and connects their signals. setupUi creates them as
 * children of the form, which therefore deletes them, places them in a grid of three columns, sets
 * their texts and makes the connections last. The pointers are null until setupUi has run, so it
 * must come before any use of them.
 */
#pragma once
// The form of the circuit file viewer: two tool buttons over a line and the text.
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QSpacerItem>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

class Ui_CCircuitFileViewer
{
public:
    QGridLayout* gridLayout = nullptr;
    QToolButton* cmdGenerateCF = nullptr;
    QToolButton* cmdSaveCF = nullptr;
    QFrame* line = nullptr;
    QTextEdit* textEdit = nullptr;

    void setupUi(QWidget* form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("CCircuitFileViewer"));
        form->resize(400, 294);
        gridLayout = new QGridLayout(form);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        cmdGenerateCF = button(form, QStringLiteral("cmdGenerateCF"), QStringLiteral(":/CircuitFileIO/generatecf.png"));
        gridLayout->addWidget(cmdGenerateCF, 0, 0);
        // the project manager's icon, when it ships one
        cmdSaveCF = button(form, QStringLiteral("cmdSaveCF"), QStringLiteral(":/ProjectManager/save.png"));
        // button() leaves the icon null when the resource is absent, and the style's own save icon
        // then stands in.
        if (cmdSaveCF->icon().isNull())
            cmdSaveCF->setIcon(form->style()->standardIcon(QStyle::SP_DialogSaveButton));
        gridLayout->addWidget(cmdSaveCF, 0, 1);
        // The spacer takes the spare width and keeps both buttons at the left; it is why the line
        // and the text span three columns.
        gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
        line = new QFrame(form);
        line->setObjectName(QStringLiteral("line"));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        gridLayout->addWidget(line, 1, 0, 1, 3);
        textEdit = new QTextEdit(form);
        textEdit->setObjectName(QStringLiteral("textEdit"));
        textEdit->setReadOnly(true);
        textEdit->setLineWrapMode(QTextEdit::NoWrap);
        textEdit->setLineWrapColumnOrWidth(81);
        textEdit->setAcceptRichText(false);
        gridLayout->addWidget(textEdit, 2, 0, 1, 3);
        retranslateUi(form);
        // Slots are matched by object name, as in on_cmdGenerateCF_clicked, so every widget must
        // exist and be named before this call.
        QMetaObject::connectSlotsByName(form);
    }

    void retranslateUi(QWidget* form)
    {
        form->setWindowTitle(QCoreApplication::translate("CCircuitFileViewer", "Form"));
        cmdGenerateCF->setText(QCoreApplication::translate("CCircuitFileViewer", "Generate CF"));
        cmdSaveCF->setText(QCoreApplication::translate("CCircuitFileViewer", "Save CF"));
    }

private:
    static QToolButton* button(QWidget* form, const QString& name, const QString& icon)
    {
        auto* b = new QToolButton(form);
        b->setObjectName(name);
        // An icon made from a missing file name would not count as null, and the fallback test in
        // setupUi would fail.
        if (QFile::exists(icon))
            b->setIcon(QIcon(icon));
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        return b;
    }
};
