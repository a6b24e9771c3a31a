#pragma once

#include "list/file_list_model.h"
#include "main_window.h"
#include "run/run_control.h"
#include "run/start_gate.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

// The window's controls by their object names, and its table as it shows.
template<typename Widget>
Widget *part(const QWidget *window, const char *objectName)
{
    auto *widget = window->findChild<Widget *>(QString::fromLatin1(objectName));
    if (!widget)
        qFatal("no control named %s", objectName);
    return widget;
}

inline QAbstractItemModel *shown_model(const QWidget *window)
{
    return part<QTableView>(window, "fileTable")->model();
}

inline QStringList shown_column(const QWidget *window, int column)
{
    const QAbstractItemModel *model = shown_model(window);
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

inline QStringList shown_statuses(const QWidget *window)
{
    return shown_column(window, FileListModel::ColStatus);
}

// Presses the start button and waits while the start waits for the engine or for the
// answers to the preview and the space warning, which come from the event loop.
inline void press_start(MainWindow *window)
{
    part<QPushButton>(window, "startButton")->click();
    if (!QTest::qWaitFor([window] { return !window->start_gate()->start_pending(); }, 30000))
        qWarning("the start is still waiting");
}
