#pragma once

#include <QString>
#include <QStringList>

// Lexical path rules of both platforms, free of I/O, so that either set can be
// exercised anywhere. Windows: drive letters and shares, "\" and "/" both separators,
// names compared without regard to letter case. POSIX: "/" only, case-sensitive.
enum class PathFlavor { Windows, Posix };

// The rules of the platform the program runs on.
PathFlavor native_path_flavor();

QChar path_separator(PathFlavor flavor);

// A path split into its drive (C: or \\server\share, Windows only), its root separator
// (empty or one separator) and the rest.
struct PathAnchor
{
    QString drive;
    QString root;
    QString rest;
};
PathAnchor split_anchor(const QString &path, PathFlavor flavor);

// Both a drive (or share) and a root on Windows; a leading "/" on POSIX.
bool is_absolute_path(const QString &path, PathFlavor flavor);

// Joins `path` onto `base` as the platform does: an absolute path replaces the base; on
// Windows a rooted path keeps the base's drive and a path on another drive stands alone.
QString join_path(const QString &base, const QString &path, PathFlavor flavor);

// Native separators, single separators (a leading share pair kept), no "." components,
// no trailing separator except after a drive or share root. ".." stays as written.
QString normal_form(const QString &path, PathFlavor flavor);

// As normal_form, and ".." also cancels the component before it.
QString normalize_lexically(const QString &path, PathFlavor flavor);

// Appends one name, with a separator unless `folder` already ends with one.
QString append_name(const QString &folder, const QString &name, PathFlavor flavor);

// The last component, and the folder that holds it.
QString file_name_part(const QString &path, PathFlavor flavor);
QString folder_part(const QString &path, PathFlavor flavor);

// The folder names of `path` after its anchor.
QStringList components_after_anchor(const QString &path, PathFlavor flavor);

// The key under which two paths name the same file: case-folded on Windows.
QString path_identity(const QString &path, PathFlavor flavor);

// Whether `path` names something strictly below `root` once ".." is resolved.
bool lies_under(const QString &path, const QString &root, PathFlavor flavor);
