#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// What a failed item leaves for the user to read: a plain sentence for a common cause
// (empty for any other), the source, the command that ran (the program and its
// arguments; empty when none was built), how it ended, and the last lines of its
// standard error.
struct FailureDetails
{
    QString explanation;
    QString source;
    QStringList command;
    QString exitStatus;
    QStringList errorLines;
};
Q_DECLARE_METATYPE(FailureDetails)
