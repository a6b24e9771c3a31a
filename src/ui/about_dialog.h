#pragma once

#include <QDialog>

// The modal About box: version, terms of use and the components the program uses.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
};
