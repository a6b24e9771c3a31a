/*
 * Runs ffmpeg's encoder and filter listings as two parallel children and merges their answers into
 * m_found, reported by one finished(). Each handler fills its own part, then calls
 * on_listing_done(); the second call emits.
 */
#include "tools/engine_detection.h"

#include "platform_log.h"
#include "process/tool_runner.h"

using namespace Qt::StringLiterals;

void EngineDetection::start(const QString &ffmpeg)
{
    if (ffmpeg.isEmpty()) {
        // Queued, so that a caller may connect to finished() after start() has returned.
        QMetaObject::invokeMethod(this, [this] { emit finished(m_found); }, Qt::QueuedConnection);
        return;
    }
    m_pending = 2;
    ToolRunner *encoders = run_listing(ffmpeg, u"-encoders"_s);
    // Connecting after the runner has started loses nothing, since ToolRunner emits finished()
    // only after its start() has returned.
    connect(encoders, &ToolRunner::finished, this, [this](const ToolOutcome &outcome) {
        if (outcome.succeeded()) {
            if (const auto choice = choose_h264_encoder(QString::fromUtf8(outcome.standardOutput)))
                m_found.encoder = *choice;
        }
        if (!m_found.encoder.found())
            qCWarning(lcTools) << "the encoder listing offered no usable H.264 encoder";
        on_listing_done();
    });
    ToolRunner *filters = run_listing(ffmpeg, u"-filters"_s);
    connect(filters, &ToolRunner::finished, this, [this](const ToolOutcome &outcome) {
        m_found.toneMapping = outcome.succeeded() && offers_tone_mapping(QString::fromUtf8(outcome.standardOutput));
        on_listing_done();
    });
}

ToolRunner *EngineDetection::run_listing(const QString &ffmpeg, const QString &what)
{
    auto *runner = new ToolRunner(this);
    runner->set_time_limit(m_limitMs);
    // Deletion waits for the event loop, so handlers connected later still run first.
    connect(runner, &ToolRunner::finished, runner, &QObject::deleteLater);
    runner->start(ffmpeg, {u"-hide_banner"_s, what});
    return runner;
}

void EngineDetection::on_listing_done()
{
    if (--m_pending == 0)
        emit finished(m_found);
}
