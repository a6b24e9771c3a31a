/*
 * Registers the batch types with Qt's meta-type system, so that test tables can hold them as
 * columns, and gives QCOMPARE readable text for them. Each toString returns a new heap string,
 * which the test library frees with delete[].
 */
#pragma once

// The batch's types as test data, and how a failing comparison prints them.

#include "path_rules.h"
#include "plan/run_capacity.h"

#include <QTest>

Q_DECLARE_METATYPE(PathFlavor)
Q_DECLARE_METATYPE(TaskNeeds)
Q_DECLARE_METATYPE(RunCapacity)

inline char *toString(PathFlavor flavor)
{
    return qstrdup(flavor == PathFlavor::Windows ? "PathFlavor::Windows" : "PathFlavor::Posix");
}

inline char *toString(const TaskNeeds &needs)
{
    // With 2 shares, memory 512 and disk set this gives "TaskNeeds{shares 2, memory 512, disk}";
    // without disk, %3 becomes empty.
    return QTest::toString(QStringLiteral("TaskNeeds{shares %1, memory %2%3}")
                               .arg(needs.shares)
                               .arg(needs.memory)
                               .arg(needs.disk ? QStringLiteral(", disk") : QString()));
}

inline char *toString(const RunCapacity &capacity)
{
    return QTest::toString(
        QStringLiteral("RunCapacity{shares %1, memory %2}").arg(capacity.shares).arg(capacity.memory));
}
