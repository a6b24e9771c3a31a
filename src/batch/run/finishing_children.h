#pragma once

#include "media/containers.h"

#include <QHash>
#include <QObject>
#include <QString>

class ToolRunner;

// The ffmpeg children of stopped items, finishing their files after the run has let go
// of them: a cancel or a close asks each to end, and ffmpeg then encodes what it has
// buffered and writes its index, which for a large file takes seconds. Each is given up
// to FinishLimitMs, then killed. A file left without media is removed; any other stays
// under its temporary name. Destroyed with children left, it kills them.
class FinishingChildren : public QObject
{
    Q_OBJECT

public:
    // Generous: a 4K encode on a busy machine may take this long to write its end.
    static constexpr int FinishLimitMs = 60 * 1000;
    // How long a killed child may take to let go of its file at the end.
    static constexpr int KilledWaitMs = 1000;

    explicit FinishingChildren(QObject *parent = nullptr);
    ~FinishingChildren() override;

    // Takes `child` over, its signals to others cut, and asks it to end; a suspended
    // child is resumed so that it can. `output` is the file it writes.
    void adopt(ToolRunner *child, const QString &output, const ContainerTraits &container);
    // How long a child adopted from now on is given; for tests.
    void set_limit_ms(int ms) { m_limitMs = ms; }
    bool idle() const { return m_outputs.isEmpty(); }
    // Runs an event loop until every child has finished or been killed.
    void wait_until_idle();

signals:
    // The last child has ended.
    void all_finished();

private:
    struct Output
    {
        QString path;
        ContainerTraits container;
    };
    QHash<ToolRunner *, Output> m_outputs;
    int m_limitMs = FinishLimitMs;
};
