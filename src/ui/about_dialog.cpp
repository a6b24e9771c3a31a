/*
 * Builds the fixed-size About box: a word-wrapped rich-text label above a Close button.
 */
#include "about_dialog.h"

#include "ui_texts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(UiText::AboutTitle);
    setFixedSize(520, 460);

    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(UiText::AboutHtml, this);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    layout->addWidget(label);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the button box reports it through rejected() and accepted()
    // never comes.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
