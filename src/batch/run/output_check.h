#pragma once

#include "run/output_verdict.h"
#include "tools.h"

#include <QObject>

#include <optional>

class MediaProbe;
class ToolRunner;
struct ToolOutcome;

// Checks a finished output before it takes its name, beside the event loop: probed with
// the same time-limited probe as the sources, and for a stream copy, which decodes
// nothing on its way, the start of its picture decoded. Deleting the check ends its
// children.
class OutputCheck : public QObject
{
    Q_OBJECT

public:
    // How much of the start of a copied picture is decoded, in seconds.
    static constexpr int DecodedSeconds = 2;

    OutputCheck(QString path, ToolPaths tools, ExpectedOutput expected, bool streamCopy, QObject *parent = nullptr);

    // Emits finished() exactly once, after returning.
    void start();

signals:
    void finished(const OutputVerdict &verdict);

private:
    void on_probed(const std::optional<ProbeResult> &output);
    void on_decoded(const ToolOutcome &outcome);

    const QString m_path;
    const ToolPaths m_tools;
    const ExpectedOutput m_expected;
    const bool m_streamCopy;
    std::optional<ProbeResult> m_output;
};
