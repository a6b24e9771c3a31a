/*
 * Runs ffmpeg's encoder listing in a child process and keeps the encoder chosen from its output; a
 * missing ffmpeg or an encoder already kept ends it at once.
 */
#include "encoder_detection.h"

#include "child_process.h"
#include "tools.h"

#include <QProcess>

using namespace Qt::StringLiterals;

void EncoderDetection::start()
{
    const QString ffmpeg = get_ffmpeg();
    if (cached_h264_encoder().found() || ffmpeg.isEmpty()) {
        emit finished();
        return;
    }
    m_proc = new QProcess(this);
    m_proc->setStandardErrorFile(QProcess::nullDevice());
    connect(m_proc, &QProcess::finished, this, &EncoderDetection::on_listing_finished);
    // A program that fails to start gives no QProcess::finished, so the end is reported here; a
    // crash gives both signals, hence the filter.
    connect(m_proc, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit finished();
    });
    start_hidden_async(*m_proc, ffmpeg, {u"-hide_banner"_s, u"-encoders"_s});
}

void EncoderDetection::on_listing_finished()
{
    if (m_proc->exitStatus() == QProcess::NormalExit && m_proc->exitCode() == 0) {
        if (const std::optional<H264Encoder> choice =
                choose_h264_encoder(QString::fromUtf8(m_proc->readAllStandardOutput())))
            remember_h264_encoder(*choice);
    }
    emit finished();
}
