#include "run/mp4_boxes.h"

#include <QtEndian>

namespace {

constexpr qsizetype BoxHeader = 8;

quint32 read_u32(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

} // namespace

bool mp4_holds_no_media(const QByteArray &head, qint64 fileSize)
{
    qint64 at = 0;
    while (at < fileSize) {
        if (at + BoxHeader > head.size())
            return false;
        const quint64 declared = read_u32(head, at);
        const QByteArray type = head.mid(at + 4, 4);
        qint64 header = BoxHeader;
        qint64 size = qint64(declared);
        if (declared == 1) { // a 64-bit size follows the type
            if (at + 16 > head.size())
                return false;
            size = qint64(qFromBigEndian<quint64>(head.constData() + at + 8));
            header = 16;
        } else if (declared == 0) { // up to the end of the file, as ffmpeg leaves the
            size = fileSize - at; // media box until it finishes the file
        }
        if (size < header)
            return false;
        if (type == "mdat" && size > header)
            return false;
        at += size;
    }
    return at == fileSize;
}

QByteArray with_compatible_brand_dropped(const QByteArray &head, QByteArrayView brand)
{
    if (head.size() < 16 || head.mid(4, 4) != "ftyp")
        return head;
    const qsizetype end = std::min<qsizetype>(head.size(), read_u32(head, 0));
    QByteArray mended = head;
    const QByteArray major = head.mid(8, 4);
    for (qsizetype at = 16; at + 4 <= end; at += 4) {
        if (QByteArrayView(head).sliced(at, 4) == brand)
            mended.replace(at, 4, major);
    }
    return mended;
}
