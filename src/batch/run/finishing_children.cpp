/*
 * Keeps each adopted child with its output file until it ends, then removes the file if it holds
 * no media and signals once none are left.
 */
#include "run/finishing_children.h"

#include "run/output_files.h"
#include "process/tool_runner.h"

#include <QEventLoop>

FinishingChildren::FinishingChildren(QObject *parent)
    : QObject(parent)
{
}

FinishingChildren::~FinishingChildren()
{
    for (auto it = m_outputs.cbegin(); it != m_outputs.cend(); ++it) {
        if (it.key()->kill_and_forget(KilledWaitMs))
            discard_if_no_media(it->path, it->container);
    }
}

void FinishingChildren::adopt(ToolRunner *child, const QString &output, const ContainerTraits &container)
{
    child->disconnect();
    child->setParent(this);
    m_outputs.insert(child, Output{output, container});
    connect(child, &ToolRunner::finished, this, [this, child] {
        // Taken out before the signal, so idle() is already true for whoever hears all_finished().
        const Output output = m_outputs.take(child);
        discard_if_no_media(output.path, output.container);
        child->deleteLater();
        if (m_outputs.isEmpty())
            emit all_finished();
    });
    child->stop(m_limitMs);
}

void FinishingChildren::wait_until_idle()
{
    // With no child left the signal would never come and the loop would not end.
    if (idle())
        return;
    QEventLoop loop;
    connect(this, &FinishingChildren::all_finished, &loop, &QEventLoop::quit);
    loop.exec();
}
