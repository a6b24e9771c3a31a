#pragma once

#include "run/output_verdict.h"
#include "command/presets.h"
#include "tools/tools.h"

#include <QObject>

#include <optional>

class MediaProbe;
class ToolRunner;
struct ToolOutcome;

// Checks a finished output before it takes its name, beside the event loop, in two
// children at most, side by side: an MP4, MOV or Matroska output whose head shows the
// tracks and the length expected is taken at its word, any other output probed once
// with the same time-limited probe as the sources. For a stream copy, which decodes
// nothing on its way, one ffmpeg decodes the start of its picture whole and its key
// frames to the end. Deleting the check ends its children.
class OutputCheck : public QObject
{
    Q_OBJECT

public:
    // How much of the start of a copied picture is decoded whole, in seconds.
    static constexpr int DecodedSeconds = 1;

    OutputCheck(QString path, ToolPaths tools, ExpectedOutput expected, const OutputSettings &settings,
                QObject *parent = nullptr);

    // Emits finished() exactly once, after returning.
    void start();

signals:
    void finished(const OutputVerdict &verdict);

private:
    // The output's length and tracks as its MP4 or Matroska head tells them, read
    // without a child; nothing for another container or a head that does not tell them.
    std::optional<ProbeResult> facts_read_in_process() const;
    void probe();
    void decode();
    void on_probed(const std::optional<ProbeResult> &output);
    void on_decoded(const ToolOutcome &outcome);
    // Once both answers are in.
    void judge();

    const QString m_path;
    const ToolPaths m_tools;
    const ExpectedOutput m_expected;
    const bool m_streamCopy;
    const ContainerTraits m_container;
    bool m_probed = false;
    std::optional<ProbeResult> m_output;
    std::optional<bool> m_decodes; // for a copy's picture, once decoded
};
