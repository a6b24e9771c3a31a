#pragma once

#include <QObject>

class QProcess;

// Runs the encoder listing of the located ffmpeg without blocking the thread it lives
// on, and keeps the choice it gives for detect_h264_encoder. Runs nothing when a choice
// is kept already.
class EncoderDetection : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Emits finished() exactly once, possibly before returning.
    void start();

signals:
    void finished();

private:
    void on_listing_finished();

    QProcess *m_proc = nullptr;
};
