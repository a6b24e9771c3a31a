/*
 * Stacks an introduction, the joined rows and two buttons in one column. The buttons end the
 * dialog as accepted or rejected, which QtUserPrompts::confirm_preview turns into true or false.
 */
#include "preview_dialog.h"

#include "ui_texts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

PreviewDialog::PreviewDialog(const QStringList &rows, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(UiText::PreviewTitle);
    setFixedWidth(560);

    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(UiText::PreviewIntro, this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // An empty row, such as the one preview_rows puts before the file's facts, becomes a blank
    // line.
    auto *text = new QPlainTextEdit(rows.join(u'\n'), this);
    text->setReadOnly(true);
    text->setFixedHeight(200);
    layout->addWidget(text);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The new captions leave the buttons' roles alone, so accepted and rejected still fire.
    buttons->button(QDialogButtonBox::Ok)->setText(UiText::PreviewAccept);
    buttons->button(QDialogButtonBox::Cancel)->setText(UiText::PreviewBack);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
