/*
 * Shows why an item failed as selectable, read-only text with a button that copies it.
 * details_text() builds the whole report as a string first, and the dialog only displays it.
 */
#include "error_details_dialog.h"

#include "run/command_line.h"
#include "run/item_job.h"
#include "ui_texts.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ErrorDetailsDialog::ErrorDetailsDialog(const ItemState &failed, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(UiText::DetailsTitle);
    resize(760, 480);

    auto *layout = new QVBoxLayout(this);
    auto *text = new QPlainTextEdit(details_text(failed), this);
    text->setReadOnly(true);
    // A long command stays on one line and scrolls sideways, so the breaks seen are those in the
    // text.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setAccessibleName(UiText::DetailsTitle);
    layout->addWidget(text);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *copy = buttons->addButton(UiText::Copy, QDialogButtonBox::ActionRole);
    buttons->addButton(UiText::Close, QDialogButtonBox::RejectRole);
    // Copies the whole report, whatever is selected. The action role leaves the dialog open
    // afterwards.
    connect(copy, &QPushButton::clicked, this, [text] { QGuiApplication::clipboard()->setText(text->toPlainText()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString ErrorDetailsDialog::details_text(const ItemState &failed)
{
    const FailureDetails &details = failed.details;
    QStringList lines;
    // A cancelled item has no cause to tell.
    if (const QString sentence = failed.phase == ItemPhase::Failed ? failure_sentence(failed.failure) : QString();
        !sentence.isEmpty())
        lines << sentence << QString();
    // Empty strings become blank lines in the join. A failed item with a sentence reads: sentence,
    // blank, source, command, exit status, blank, error heading, then the error lines. The
    // heading's number is the limit on lines kept, not the count that follows.
    lines += QStringList{UiText::DetailsSource.arg(details.source),
                      UiText::DetailsCommand.arg(command_line_text(details.command, native_path_flavor())),
                      UiText::DetailsExit.arg(details.exitStatus), QString(),
                      UiText::DetailsErrors.arg(ItemJob::ErrorLinesKept)};
    lines += details.errorLines;
    return lines.join(u'\n');
}
