/*
 * Shows a dialog that edits a rich-text document's font, size, script position and symbols.
 * setupUi creates the widgets and their object names, and the constructor then uses those names to
 * attach handlers. The handlers write formats straight into the document held by the text edit, so
 * closing the dialog has nothing to copy back and textDocument returns the object being edited.
 * The script buttons and the text cursor drive each other; m_followingCursor stops a button change
 * caused by the cursor from being written back into the text.
 */
#include "CTextEditorDialog.h"

#include "SymbolWidget.h"
#include "TextBoxMarkup.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

// Lays the controls out in a grid of five rows and three columns. The widgets are children of the
// dialog or of a widget inside it, so Qt deletes them together with the dialog.
void Ui_CTextEditorDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("CTextEditorDialog"));
    dialog->resize(742, 447);
    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("label"));
    label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    gridLayout->addWidget(label, 0, 0);
    fontComboBox = new QFontComboBox(dialog);
    fontComboBox->setObjectName(QStringLiteral("fontComboBox"));
    gridLayout->addWidget(fontComboBox, 0, 1);

    symbolWidget = new SymbolWidget(dialog);
    symbolWidget->setObjectName(QStringLiteral("symbolWidget"));
    symbolWidget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    symbolWidget->setMinimumSize(390, 80);
    symbolWidget->setMaximumSize(390, 80);
    symbolWidget->setBaseSize(390, 80);
    gridLayout->addWidget(symbolWidget, 0, 2, 3, 1);

    label_2 = new QLabel(dialog);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    gridLayout->addWidget(label_2, 1, 0);
    fontSize = new QSpinBox(dialog);
    fontSize->setObjectName(QStringLiteral("fontSize"));
    // The spin box clamps what it is given: a document font of 80 points shows as 72.
    fontSize->setRange(4, 72);
    gridLayout->addWidget(fontSize, 1, 1);

    label_3 = new QLabel(dialog);
    label_3->setObjectName(QStringLiteral("label_3"));
    gridLayout->addWidget(label_3, 2, 0);
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    widget = new QWidget(dialog);
    widget->setObjectName(QStringLiteral("widget"));
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    // Holds the addresses of the member pointers, so one loop can create the three buttons and
    // store each in its member. Both arrays must keep the same order.
    QToolButton** buttons[] = {&superScriptButton, &subScriptButton, &normalScriptButton};
    const char* names[] = {"superScriptButton", "subScriptButton", "normalScriptButton"};
    for (int i = 0; i < 3; ++i) {
        QToolButton* b = new QToolButton(widget);
        b->setObjectName(QLatin1String(names[i]));
        b->setMinimumWidth(50);
        b->setCheckable(true);
        b->setChecked(false);
        // Auto-exclusion works among siblings with the same parent, which is why the three buttons
        // sit in a widget of their own.
        b->setAutoExclusive(true);
        horizontalLayout->addWidget(b);
        *buttons[i] = b;
    }
    horizontalLayout_2->addWidget(widget);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    gridLayout->addLayout(horizontalLayout_2, 2, 1);

    textEdit = new QTextEdit(dialog);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    gridLayout->addWidget(textEdit, 3, 0, 1, 3);

    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok);
    gridLayout->addWidget(buttonBox, 4, 0, 1, 3);

    QWidget::setTabOrder(fontComboBox, fontSize);
    QWidget::setTabOrder(fontSize, textEdit);
    QWidget::setTabOrder(textEdit, buttonBox);

    // Must come after the widgets are created, since it sets texts through their pointers.
    retranslateUi(dialog);
    QObject::connect(buttonBox, SIGNAL(accepted()), dialog, SLOT(accept()));
    QObject::connect(buttonBox, SIGNAL(rejected()), dialog, SLOT(reject()));
}

void Ui_CTextEditorDialog::retranslateUi(QDialog* dialog)
{
    auto tr = [](const char* s) { return QCoreApplication::translate("CTextEditorDialog", s); };
    dialog->setWindowTitle(tr("Edit Text"));
    label->setText(tr("Font"));
    label_2->setText(tr("Font Size"));
    label_3->setText(tr("Align text"));
    superScriptButton->setText(tr("Super"));
    superScriptButton->setToolTip(tr("Change to super script"));
    subScriptButton->setText(tr("Sub"));
    subScriptButton->setToolTip(tr("Change to sub script"));
    normalScriptButton->setText(tr("Normal"));
    normalScriptButton->setToolTip(tr("Change to normal script"));
}

CTextEditorDialog::CTextEditorDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    // Matches slots named on_object_signal to child object names, so it has to follow setupUi.
    // Renaming a widget's object name or its slot drops the connection without a compile error.
    QMetaObject::connectSlotsByName(this);
    // The two change handlers take no arguments: connected here, not by name.
    connect(fontComboBox, &QFontComboBox::currentFontChanged, this, [this]() { on_fontComboBox_currentFontChanged(); });
    connect(fontSize, QOverload<int>::of(&QSpinBox::valueChanged), this, [this]() { on_fontSize_valueChanged(); });
}

CTextEditorDialog::~CTextEditorDialog() = default;

void CTextEditorDialog::setTextDocument(QTextDocument* document)
{
    // A given document keeps its owner and is edited directly, so it must outlive its use here.
    // For null, an empty document owned by the text edit takes its place.
    textEdit->setDocument(document ? document : new QTextDocument(textEdit));
    fontComboBox->setFont(textEdit->font());
    fontSize->setValue(textEdit->font().pointSize());
    textEdit->setFocus();
    textEdit->selectAll();
}

QTextDocument* CTextEditorDialog::textDocument() const
{
    return textEdit->document();
}

void CTextEditorDialog::setDefaultFont(const QFont& font)
{
    // Changing either control runs its change handler, so a differing font or size also reformats
    // the document currently shown.
    fontComboBox->setCurrentFont(font);
    fontSize->setValue(font.pointSize());
}

QFont CTextEditorDialog::defaultFont() const
{
    QFont f = fontComboBox->currentFont();
    f.setPointSize(fontSize->value());
    return f;
}

void CTextEditorDialog::on_fontComboBox_currentFontChanged()
{
    QTextCharFormat family;
    family.setFontFamily(fontComboBox->currentFont().family());
    QTextDocument* doc = textEdit->document();
    // characterCount includes the final paragraph separator, so the text "abc" counts 4 and end is
    // 3.
    const int end = doc->characterCount() - 1;
    int pos = 0;
    while (pos < end) {
        // The next marker at or after pos, or the end.
        int marker = pos;
        while (marker < end && !TextBoxMarkup::isMarker(doc, marker))
            ++marker;
        if (marker > pos) {
            QTextCursor c(doc);
            c.setPosition(pos);
            c.setPosition(marker, QTextCursor::KeepAnchor);
            c.mergeCharFormat(family);
        }
        // A marker takes three characters, which are skipped so that they keep their own font
        // family. With two letters, a marker at 2 and four more letters, end is 9: the runs 0 to 2
        // and 5 to 9 are formatted, then pos becomes 12 and the loop ends.
        pos = marker + 3;
    }
}

// Unlike the family change, this covers the whole text, markers included, and leaves everything
// selected.
void CTextEditorDialog::on_fontSize_valueChanged()
{
    textEdit->selectAll();
    QTextCharFormat size;
    size.setFontPointSize(fontSize->value());
    textEdit->mergeCurrentCharFormat(size);
}

void CTextEditorDialog::on_symbolWidget_symbolDoubleClicked(QChar c)
{
    QTextCursor cursor = textEdit->textCursor();
    const QTextCharFormat f = cursor.charFormat();
    // pointSize is -1 when the font's size is set in pixels, so 12 is used instead.
    const int size = f.font().pointSize() > 0 ? f.font().pointSize() : 12;
    // The edit block makes removing the selection and inserting the symbol a single undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    TextBoxMarkup::insertSymbolGroup(cursor, c, f, size);
    cursor.endEditBlock();
    // textCursor returned a copy, so the moved cursor has to be handed back to the editor.
    textEdit->setTextCursor(cursor);
    textEdit->setFocus();
}

void CTextEditorDialog::applyScript(QTextCharFormat::VerticalAlignment alignment)
{
    // Only the alignment is merged, so that symbol groups and fonts in a selection
    // keep their formats; a button checked to follow the cursor applies nothing.
    if (m_followingCursor)
        return;
    QTextCharFormat f;
    f.setVerticalAlignment(alignment);
    textEdit->mergeCurrentCharFormat(f);
}

void CTextEditorDialog::on_superScriptButton_toggled(bool on)
{
    // Checking one button unchecks another, which also emits toggled; only the newly checked one
    // may apply its alignment.
    if (on)
        applyScript(QTextCharFormat::AlignSuperScript);
}

void CTextEditorDialog::on_subScriptButton_toggled(bool on)
{
    if (on)
        applyScript(QTextCharFormat::AlignSubScript);
}

void CTextEditorDialog::on_normalScriptButton_toggled(bool on)
{
    if (on)
        applyScript(QTextCharFormat::AlignNormal);
}

void CTextEditorDialog::on_textEdit_currentCharFormatChanged(const QTextCharFormat& format)
{
    // setChecked emits toggled before it returns, so the flag must be set first. The rollback
    // restores its earlier value on leaving the function.
    const QScopedValueRollback<bool> following(m_followingCursor, true);
    switch (format.verticalAlignment()) {
    case QTextCharFormat::AlignSuperScript:
        superScriptButton->setChecked(true);
        break;
    case QTextCharFormat::AlignSubScript:
        subScriptButton->setChecked(true);
        break;
    case QTextCharFormat::AlignNormal:
        normalScriptButton->setChecked(true);
        break;
    default:
        break;
    }
}
