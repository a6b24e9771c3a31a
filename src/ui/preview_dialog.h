#pragma once

#include <QDialog>
#include <QStringList>

// Shows what a run will produce, taking the first file as the example; accepting it
// starts the run.
class PreviewDialog : public QDialog
{
    Q_OBJECT

public:
    PreviewDialog(const QStringList &rows, QWidget *parent = nullptr);
};
