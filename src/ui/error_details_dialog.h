#pragma once

#include "item_state.h"

#include <QDialog>

// What a failed file left: its source, the ffmpeg command line ready to paste into a
// shell, how ffmpeg ended and the last lines it wrote to standard error, in a box the
// user can select from or copy whole.
class ErrorDetailsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ErrorDetailsDialog(const ItemState &failed, QWidget *parent = nullptr);

    // The whole text, as the box shows it and the copy button takes it.
    static QString details_text(const ItemState &failed);
};
