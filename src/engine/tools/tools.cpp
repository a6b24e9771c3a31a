/*
 * Finds the FFmpeg tools on disk and reads ffmpeg's encoder and filter listings as plain text. It
 * keeps no cache of results: locate_tools() takes the paths already known and fills only the gaps,
 * so remembering them is the caller's part. Both listing parsers share line_break() and work line
 * by line.
 */
#include "tools/tools.h"

#include "platform/child_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString get_app_dir()
{
    return QCoreApplication::applicationDirPath();
}

QString find_ffmpeg_tool(const QString &name)
{
    const QDir appDir(get_app_dir());
    const QString file = executable_file_name(name);
    // Where tool names carry no ".exe", "ffmpeg" beside the program is also the name of
    // the tools folder; that folder is never the tool.
    const QString toolsFolder = appDir.filePath(u"ffmpeg"_s);
    for (const QString &candidate : {u"ffmpeg/bin/"_s + file, u"ffmpeg/"_s + file, file}) {
        const QString path = appDir.filePath(candidate);
        if (QFileInfo::exists(path) && !(path == toolsFolder && QFileInfo(path).isDir()))
            return QDir::toNativeSeparators(path);
    }
    return {};
}

ToolPaths locate_tools(const ToolPaths &known)
{
    ToolPaths tools = known;
    if (tools.ffmpeg.isEmpty())
        tools.ffmpeg = find_ffmpeg_tool(u"ffmpeg"_s);
    if (tools.ffprobe.isEmpty())
        tools.ffprobe = find_ffmpeg_tool(u"ffprobe"_s);
    return tools;
}

namespace {

const QRegularExpression &line_break()
{
    // "\r\n" stands first so that a Windows line end counts as one break and adds no empty line.
    static const QRegularExpression pattern(u"\r\n|\r|\n"_s);
    return pattern;
}

} // namespace

std::optional<H264Encoder> choose_h264_encoder(const QString &listing)
{
    const QString lower = listing.toLower();
    if (lower.contains("libopenh264"_L1))
        return H264Encoder{u"libopenh264"_s, false};
    if (lower.contains("h264_mf"_L1))
        return H264Encoder{u"h264_mf"_s, false};

    static const QRegularExpression videoLine(u"^\\s*V"_s, QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression h264Word(u"\\bh264\\b"_s, QRegularExpression::UseUnicodePropertiesOption);
    for (const QString &line : listing.split(line_break())) {
        // The underscore is a word character, so "h264_xyz" alone does not match, while "(codec
        // h264)" later in the line does. Lines naming libx264 are passed over.
        if (videoLine.match(line).hasMatch() && h264Word.match(line).hasMatch() && !line.contains("libx264"_L1))
            return H264Encoder{u"h264"_s, true};
    }
    return std::nullopt;
}

int smallest_picture_edge(const H264Encoder &encoder)
{
    // Any other name, an empty one included, gets 1, which sets no real limit.
    return encoder.name == "libopenh264"_L1 || encoder.name == "h264_mf"_L1 ? 16 : 1;
}

bool offers_tone_mapping(const QString &listing)
{
    // A filter line: flags, the name, then what it takes and gives, e.g.
    // " ... zscale            V->V       Apply resizing, colorspace and bit depth conversion."
    bool zscale = false;
    bool tonemap = false;
    for (const QString &line : listing.split(line_break())) {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.size() < 2)
            continue;
        // The whole second word is compared, so "tonemap_xyz" does not count as tonemap, nor does
        // a mention in a description.
        zscale = zscale || words[1] == "zscale"_L1;
        tonemap = tonemap || words[1] == "tonemap"_L1;
    }
    // Both are needed, because the tone-mapping chain in transcode_command.cpp uses zscale as well
    // as tonemap.
    return zscale && tonemap;
}
