/*
 * Splits, joins, cleans and compares paths as text only, by the rules of the flavor passed in.
 * split_anchor is the base: it separates drive and root from the rest, and the cleaning, joining
 * and folder functions build on its parts. Cleaning goes through rebuild, which either keeps ".."
 * or resolves it. Comparisons need cleaned paths first, because path_identity evens out letter
 * case and nothing else.
 */
#include "path_rules.h"

#include <QOperatingSystemVersion>

using namespace Qt::StringLiterals;

namespace {

bool is_separator(QChar c, PathFlavor flavor)
{
    // On POSIX a backslash is an ordinary character of a name.
    return c == u'/' || (flavor == PathFlavor::Windows && c == u'\\');
}

int last_separator(const QString &path, PathFlavor flavor)
{
    for (int i = path.size() - 1; i >= 0; --i) {
        if (is_separator(path[i], flavor))
            return i;
    }
    return -1;
}

// Splits and cleans the part after the anchor. With `resolve`, ".." cancels the
// component before it and, after a root, is dropped.
QStringList clean_components(const PathAnchor &anchor, PathFlavor flavor, bool resolve)
{
    QStringList parts;
    QString part;
    // Ends the component gathered so far. Empty ones are dropped, which is how doubled and
    // trailing separators vanish.
    auto take = [&] {
        if (part.isEmpty() || part == "."_L1) {
        } else if (resolve && part == ".."_L1) {
            // A ".." that was kept cannot be cancelled by the next one. Without a root,
            // "a/../../b" becomes "../b"; with one, "/../b" becomes "/b".
            if (!parts.isEmpty() && parts.last() != ".."_L1)
                parts.removeLast();
            else if (anchor.root.isEmpty())
                parts << part;
        } else {
            parts << part;
        }
        part.clear();
    };
    for (QChar c : anchor.rest) {
        if (is_separator(c, flavor))
            take();
        else
            part += c;
    }
    // The last component has no separator after it to end it.
    take();
    return parts;
}

QString rebuild(const QString &path, PathFlavor flavor, bool resolve)
{
    const PathAnchor anchor = split_anchor(path, flavor);
    const QChar sep = path_separator(flavor);
    QString drive = anchor.drive;
    // Only a share can hold slashes here: "//server/share" becomes "\\server\share".
    drive.replace(u'/', sep);
    QString result = drive + (anchor.root.isEmpty() ? QString() : QString(sep))
                     + clean_components(anchor, flavor, resolve).join(sep);
    // A path that cancels out entirely, such as "a/..", names the current folder, not an empty
    // string.
    return result.isEmpty() ? u"."_s : result;
}

} // namespace

PathFlavor native_path_flavor()
{
    return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows ? PathFlavor::Windows
                                                                                       : PathFlavor::Posix;
}

QChar path_separator(PathFlavor flavor)
{
    return flavor == PathFlavor::Windows ? u'\\' : u'/';
}

PathAnchor split_anchor(const QString &path, PathFlavor flavor)
{
    PathAnchor anchor;
    int pos = 0;
    if (flavor == PathFlavor::Windows) {
        const bool twoSeparators = path.size() >= 2 && is_separator(path[0], flavor) && is_separator(path[1], flavor);
        // Exactly two leading separators start a share; with three or more, the first is taken as
        // a plain root.
        if (twoSeparators && !(path.size() > 2 && is_separator(path[2], flavor))) {
            // \\server\share: the drive runs to the separator after the share name.
            int end = 2;
            while (end < path.size() && !is_separator(path[end], flavor))
                ++end;
            // Steps over the separator after the server name and on through the share name. With
            // "\\server" alone, the whole text is the drive.
            if (end < path.size()) {
                ++end;
                while (end < path.size() && !is_separator(path[end], flavor))
                    ++end;
            }
            pos = end;
        } else if (path.size() >= 2 && path[1] == u':') {
            pos = 2;
        }
    }
    anchor.drive = path.left(pos);
    // The root takes one separator. Further ones stay in the rest, where clean_components drops
    // them.
    if (pos < path.size() && is_separator(path[pos], flavor)) {
        anchor.root = path.mid(pos, 1);
        ++pos;
    }
    anchor.rest = path.mid(pos);
    return anchor;
}

bool is_absolute_path(const QString &path, PathFlavor flavor)
{
    const PathAnchor anchor = split_anchor(path, flavor);
    // On Windows neither "\a" (no drive) nor "C:a" (no root) is absolute: both still depend on a
    // current drive or folder.
    return !anchor.root.isEmpty() && (flavor == PathFlavor::Posix || !anchor.drive.isEmpty());
}

QString join_path(const QString &base, const QString &path, PathFlavor flavor)
{
    if (flavor == PathFlavor::Posix) {
        if (path.startsWith(u'/') || base.isEmpty())
            return path;
        return append_name(base, path, flavor);
    }
    PathAnchor result = split_anchor(base, flavor);
    const PathAnchor next = split_anchor(path, flavor);
    // Rooted: the base gives at most its drive. "\x" joined to "C:\a" is "C:\x".
    if (!next.root.isEmpty()) {
        if (!next.drive.isEmpty() || result.drive.isEmpty())
            result.drive = next.drive;
        result.root = next.root;
        result.rest = next.rest;
    } else if (!next.drive.isEmpty() && next.drive.compare(result.drive, Qt::CaseInsensitive) != 0) {
        return path; // another drive: the base does not apply
    } else {
        // The same drive without a root continues the base, in the spelling of the added path:
        // "c:x" joined to "C:\a" is "c:\a\x".
        if (!next.drive.isEmpty())
            result.drive = next.drive;
        // An empty rest gets no separator, since "C:" and "C:\" mean different places and the root
        // already tells them apart.
        if (!result.rest.isEmpty() && !is_separator(result.rest.back(), flavor))
            result.rest += u'\\';
        result.rest += next.rest;
    }
    // A share followed by a relative path still needs its separator.
    if (!result.rest.isEmpty() && result.root.isEmpty() && !result.drive.isEmpty() && !result.drive.endsWith(u':'))
        return result.drive + u'\\' + result.rest;
    return result.drive + result.root + result.rest;
}

QString normal_form(const QString &path, PathFlavor flavor)
{
    return rebuild(path, flavor, false);
}

QString normalize_lexically(const QString &path, PathFlavor flavor)
{
    return rebuild(path, flavor, true);
}

QString append_name(const QString &folder, const QString &name, PathFlavor flavor)
{
    // Keeps the root "/" from giving "//name".
    if (!folder.isEmpty() && is_separator(folder.back(), flavor))
        return folder + name;
    return folder + path_separator(flavor) + name;
}

QString file_name_part(const QString &path, PathFlavor flavor)
{
    // With no separator the index is -1, so the whole path is the name; after a trailing separator
    // the name is empty.
    return path.mid(last_separator(path, flavor) + 1);
}

QString folder_part(const QString &path, PathFlavor flavor)
{
    const PathAnchor anchor = split_anchor(path, flavor);
    const int anchorLength = anchor.drive.size() + anchor.root.size();
    const int sep = last_separator(path, flavor);
    // The last separator belongs to the anchor, so the anchor is the folder: "C:\a" gives "C:\",
    // where cutting at the separator would give "C:", a different place.
    if (sep < anchorLength)
        return path.left(anchorLength);
    return path.left(sep);
}

QStringList components_after_anchor(const QString &path, PathFlavor flavor)
{
    // ".." is kept as a component, so a caller that builds a path from these has to check where it
    // leads.
    return clean_components(split_anchor(path, flavor), flavor, false);
}

QString path_identity(const QString &path, PathFlavor flavor)
{
    return flavor == PathFlavor::Windows ? path.toCaseFolded() : path;
}

bool lies_under(const QString &path, const QString &root, PathFlavor flavor)
{
    const QString inner = path_identity(normalize_lexically(path, flavor), flavor);
    QString outer = path_identity(normalize_lexically(root, flavor), flavor);
    // The closing separator keeps "/out2" from counting as below "/out". A root such as "/"
    // already ends with one.
    if (!outer.endsWith(path_separator(flavor)))
        outer += path_separator(flavor);
    // The size test matters for such a root: "/" starts with "/" but is not below it.
    return inner.startsWith(outer) && inner.size() > outer.size();
}
