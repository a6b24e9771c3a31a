#include "command/picture_filters.h"

#include <cmath>

using namespace Qt::StringLiterals;

const QString SquarePixelsFilter = u"scale='trunc(iw*sar/2)*2':'trunc(ih/2)*2',setsar=1"_s;
const QString DeinterlaceFilter = u"bwdif=mode=send_frame:parity=auto:deint=interlaced"_s;

bool is_hdr(const StreamFacts &stream)
{
    return stream.colorTransfer == "smpte2084"_L1 || stream.colorTransfer == "arib-std-b67"_L1;
}

bool may_be_interlaced(const StreamFacts &stream)
{
    // The filter touches only the frames flagged interlaced.
    return stream.fieldOrder != "progressive"_L1;
}

bool is_anamorphic(const StreamFacts &stream)
{
    return stream.sampleAspect > 0 && std::abs(stream.sampleAspect - 1) > 0.01;
}

QString tone_map_filter(const StreamFacts &video)
{
    // PQ and HLG come with BT.2020 colours: a source that tags only its transfer is taken
    // to have them, as zscale finds no path otherwise (and the linear picture keeps the
    // primaries it is given).
    QString toLinear = u"zscale=t=linear:npl=100"_s;
    if (video.colorPrimaries.isEmpty())
        toLinear += u":pin=bt2020:p=bt2020"_s;
    if (video.colorMatrix.isEmpty())
        toLinear += u":min=bt2020nc"_s;
    return toLinear + u",format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,zscale=t=bt709:m=bt709:r=tv,"
                      u"format=yuv420p"_s;
}
