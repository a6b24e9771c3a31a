#include "platform/win32_paths.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// The longest path every Win32 call takes as it is: a folder's name leaves room for an
// 8.3 file name inside it, as ffmpeg reckons too.
constexpr qsizetype ShortEnough = 260 - 12;

bool has_drive(const QString &path)
{
    return path.size() >= 3 && path.at(0).isLetter() && path.at(1) == u':' && path.at(2) == u'\\';
}

} // namespace

QString win32_long_path(const QString &path)
{
    QString native = path;
    native.replace(u'/', u'\\');
    if (native.startsWith("\\\\?\\"_L1) || native.startsWith("\\\\.\\"_L1))
        return native;
    const bool unc = native.startsWith("\\\\"_L1);
    if (!unc && !has_drive(native))
        return native;
    // cleanPath would fold the UNC prefix's two separators into one.
    QString cleaned = QDir::cleanPath(QString(native).replace(u'\\', u'/')).replace(u'/', u'\\');
    if (unc && !cleaned.startsWith("\\\\"_L1))
        cleaned.prepend(u'\\');
    if (cleaned.size() < ShortEnough)
        return cleaned;
    return unc ? u"\\\\?\\UNC\\"_s + cleaned.mid(2) : u"\\\\?\\"_s + cleaned;
}
