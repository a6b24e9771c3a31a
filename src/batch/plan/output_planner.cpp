/*
 * Decides where each output goes and under what name, and makes folders only when asked.
 * resolve_out_root turns the field's text into a root, and plan_output_paths then gives each
 * source a free path under it, using output_base_name and numbered_output_name. Disk access goes
 * through PlanFileSystem, so planning works the same against any implementation. A plan holds for
 * the moment it is made: names can be taken afterwards, and the folders do not exist until
 * make_output_folder runs.
 */
#include "plan/output_planner.h"

#include "batch_texts.h"
#include "failure_reason.h"
#include "platform_log.h"
#include "platform/write_errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

// The folder, and on a line of its own the sentence for its cause; the system's own
// words are in the log.
QString folder_error(const Result<void> &made)
{
    const std::optional<ItemFailure> cause = write_failure(made.write_error());
    // made.error() is expected to be the folder's path, as NativeFileSystem::make_path supplies
    // it. A cause that write_failure does not know gets the general sentence.
    return PlanText::FolderError + made.error() + u'\n'
           + (cause ? failure_sentence(*cause) : PlanText::FolderRefused);
}

} // namespace

bool NativeFileSystem::exists(const QString &path) const
{
    // The entry itself, not what a link points to: a dangling link takes the name too,
    // so that nothing is ever written through it. A name that cannot be looked at counts
    // as free here; the output is reserved exclusively when it is written.
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(std::filesystem::path(path.toStdU16String()), ec);
    // Without the test of ec, a folder that refuses the lookup would make every name look taken,
    // and the numbering loop in plan_output_paths would not end.
    return !ec && status.type() != std::filesystem::file_type::not_found;
}

Result<void> NativeFileSystem::make_path(const QString &folder)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), ec);
    // Success is checked on the disk too, so an entry of another kind at the path becomes an
    // error. isDir() follows links, so a link to a folder passes.
    if (!ec && !QFileInfo(folder).isDir())
        ec = std::make_error_code(std::errc::not_a_directory);
    if (!ec)
        return {};
    qCWarning(lcPlatform) << "could not make the folder" << folder << ":" << ec.message().c_str();
    return Failure{QDir::toNativeSeparators(folder), write_error_of(ec)};
}

// Climbs from the path to the nearest ancestor that exists, resolves that one and puts the missing
// names back. If "/out" links to "/data/o" and has no "a", "/out/a/b" gives "/data/o/a/b". When
// nothing can be resolved, the path comes back as given.
QString NativeFileSystem::resolved(const QString &path) const
{
    QStringList missing;
    QString existing = QDir::cleanPath(QDir::fromNativeSeparators(path));
    // A dangling link counts as missing: nothing is made through it.
    while (!QFileInfo::exists(existing)) {
        const QFileInfo entry(existing);
        // The top is reached and does not exist either, as with an absent drive; climbing on would
        // loop forever.
        if (entry.path() == existing || entry.fileName().isEmpty())
            return path;
        // Prepended, because the climb meets the deepest name first.
        missing.prepend(entry.fileName());
        existing = entry.path();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return path;
    return QDir::toNativeSeparators(missing.isEmpty() ? canonical : canonical + u'/' + missing.join(u'/'));
}

bool stays_within_root(const PlanFileSystem &fs, const QString &folder, const QString &root, PathFlavor flavor)
{
    // Both sides are resolved, so a root that is itself a link does not put its own subfolders
    // outside.
    const QString inner = fs.resolved(folder);
    const QString outer = fs.resolved(root);
    // lies_under is strict, so the root itself needs the comparison for equality.
    return path_identity(normalize_lexically(inner, flavor), flavor) == path_identity(normalize_lexically(outer, flavor), flavor)
           || lies_under(inner, outer, flavor);
}

QString resolve_out_root(const QString &fieldText, const RootDefaults &defaults, const PlanFileSystem &fs,
                         PathFlavor flavor)
{
    // QString::trimmed() covers Unicode white space, U+3000 included.
    const QString text = fieldText.trimmed();
    QString root;
    if (!text.isEmpty()) {
        // Relative text counts from the home folder, not from the program's current one. On
        // Windows "\out" is not absolute either and gets the home's drive.
        root = is_absolute_path(text, flavor) ? text : join_path(defaults.home, text, flavor);
    } else if (!defaults.desktop.isEmpty()) {
        root = append_name(defaults.desktop, PlanText::OutputFolderName, flavor);
    } else {
        const QString onDesktop = normal_form(join_path(defaults.home, u"Desktop/"_s + PlanText::OutputFolderName, flavor), flavor);
        root = fs.exists(onDesktop) ? onDesktop
                                    : join_path(defaults.home, u"OneDrive/Desktop/"_s + PlanText::OutputFolderName, flavor);
    }
    return normal_form(root, flavor);
}

QString output_base_name(const QString &fileName)
{
    int leadingDots = 0;
    while (leadingDots < fileName.size() && fileName[leadingDots] == u'.')
        ++leadingDots;
    const int dot = fileName.lastIndexOf(u'.');
    // A dot among the leading ones starts a hidden name, not an extension: ".film" stays whole,
    // while ".film.mkv" loses ".mkv". Without any dot the index is -1 and the name also stays
    // whole.
    return (dot >= leadingDots ? fileName.left(dot) : fileName) + PlanText::OutputSuffix;
}

QString numbered_output_name(const QString &base, int n, const QString &container, PathFlavor flavor)
{
    const QString tail = (n == 0 ? QString() : u"(%1)"_s.arg(n)) + u'.' + container;
    // What a file system counts in a name: bytes of UTF-8 on POSIX, UTF-16 units on Windows.
    auto length = [flavor](const QString &name) {
        return flavor == PathFlavor::Windows ? name.size() : name.toUtf8().size();
    };
    if (length(base + tail) <= NameLimit)
        return base + tail;
    // Too long: the stem gives way, a whole character at a time; the suffix stays.
    const QString suffix = base.endsWith(PlanText::OutputSuffix) ? PlanText::OutputSuffix : QString();
    // Code points, so that shortening cannot leave half a surrogate pair.
    QList<uint> stem = base.left(base.size() - suffix.size()).toUcs4();
    auto name = [&] { return QString::fromUcs4(reinterpret_cast<const char32_t *>(stem.constData()), stem.size()) + suffix + tail; };
    // On POSIX, with the 7 bytes of "_转码" and ".mp4", 244 bytes remain: 81 characters of 3 bytes.
    // With "(1)" as well, 241 remain, so 80. An empty stem ends the loop even if the rest is still
    // too long.
    while (!stem.isEmpty() && length(name()) > NameLimit)
        stem.removeLast();
    return name();
}

Result<void> make_output_folder(PlanFileSystem &fs, const QString &folder)
{
    if (const Result<void> made = fs.make_path(folder); !made)
        return Failure{folder_error(made), made.write_error()};
    return {};
}

OutputPlan plan_output_paths(const QString &root, const QStringList &sources, bool mirror, const QString &container,
                             const PlanFileSystem &fs, PathFlavor flavor)
{
    OutputPlan plan{root, {}, {}};
    plan.paths.reserve(sources.size());
    // Paths given out in this plan. They are not on disk yet, so fs.exists cannot report them.
    QSet<QString> planned;
    // These two sets remember the verdict for each folder, so links are followed once per folder,
    // not once per source.
    QSet<QString> insideFolders{path_identity(root, flavor)};
    QSet<QString> outsideFolders;
    for (const QString &source : sources) {
        QString folder = root;
        if (mirror) {
            // With the root "/out", "/home/v/a.mkv" goes into "/out/home/v".
            for (const QString &name : components_after_anchor(folder_part(source, flavor), flavor))
                folder = append_name(folder, name, flavor);
        }
        const QString folderId = path_identity(folder, flavor);
        if (outsideFolders.contains(folderId)) {
            // The path is appended further down, so the size is still this source's index.
            plan.outsideRoot.insert(plan.paths.size());
        } else if (!insideFolders.contains(folderId)) {
            if (stays_within_root(fs, folder, root, flavor)) {
                insideFolders.insert(folderId);
            } else {
                outsideFolders.insert(folderId);
                plan.outsideRoot.insert(plan.paths.size());
            }
        }

        const QString base = output_base_name(file_name_part(source, flavor));
        QString candidate = append_name(folder, numbered_output_name(base, 0, container, flavor), flavor);
        // Two sources "a.mkv" and "a.avi" in one folder give "a_转码.mp4" and "a_转码(1).mp4". The
        // number survives shortening, so long names that are cut to the same stem still end up
        // different.
        for (int n = 1; planned.contains(path_identity(candidate, flavor)) || fs.exists(candidate); ++n)
            candidate = append_name(folder, numbered_output_name(base, n, container, flavor), flavor);
        planned.insert(path_identity(candidate, flavor));
        // Sources outside the root get a path too, which keeps paths and sources in step by index.
        plan.paths << candidate;
    }
    return plan;
}
