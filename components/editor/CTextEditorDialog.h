#pragma once
// The modal editor of a canvas text box: it edits the box's own document, with a
// font family, a font size, script buttons and a table of symbol characters.
#include <QDialog>
#include <QTextCharFormat>

class QDialogButtonBox;
class QFontComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QSpinBox;
class QTextDocument;
class QTextEdit;
class QToolButton;
class SymbolWidget;

class Ui_CTextEditorDialog
{
public:
    QGridLayout* gridLayout;
    QLabel* label;
    QFontComboBox* fontComboBox;
    SymbolWidget* symbolWidget;
    QLabel* label_2;
    QSpinBox* fontSize;
    QLabel* label_3;
    QHBoxLayout* horizontalLayout_2;
    QWidget* widget;
    QHBoxLayout* horizontalLayout;
    QToolButton* superScriptButton;
    QToolButton* subScriptButton;
    QToolButton* normalScriptButton;
    QTextEdit* textEdit;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class CTextEditorDialog : public QDialog, public Ui_CTextEditorDialog
{
    Q_OBJECT

public:
    explicit CTextEditorDialog(QWidget* parent = nullptr);
    ~CTextEditorDialog() override;

    // Shows and edits document (not owned) with all of its text selected.
    void setTextDocument(QTextDocument* document);
    QTextDocument* textDocument() const;
    void setDefaultFont(const QFont& font);
    QFont defaultFont() const;

protected:
    void on_fontComboBox_currentFontChanged();
    void on_fontSize_valueChanged();

protected slots:
    void on_symbolWidget_symbolDoubleClicked(QChar c);
    void on_superScriptButton_toggled(bool on);
    void on_subScriptButton_toggled(bool on);
    void on_normalScriptButton_toggled(bool on);
    void on_textEdit_currentCharFormatChanged(const QTextCharFormat& format);

private:
    void applyScript(QTextCharFormat::VerticalAlignment alignment);

    bool m_followingCursor = false;
};
