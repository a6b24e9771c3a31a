#pragma once

#include "path_rules.h"
#include "result.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What planning needs of the file system, so that both path flavours can be planned
// against a stand-in as well as against the real disk.
class PlanFileSystem
{
public:
    virtual ~PlanFileSystem() = default;
    // Whether an entry of any kind (file, folder, link, dangling or not) is at `path`.
    virtual bool exists(const QString &path) const = 0;
    // Creates the folder and its missing parents; an existing folder is fine. Fails with
    // the system's description.
    virtual Result<void> make_path(const QString &folder) = 0;
    // The path as the system will follow it: the part that exists with its links
    // resolved, the rest as written.
    virtual QString resolved(const QString &path) const = 0;
};

// The real disk.
class NativeFileSystem : public PlanFileSystem
{
public:
    bool exists(const QString &path) const override;
    Result<void> make_path(const QString &folder) override;
    QString resolved(const QString &path) const override;
};

// Where the user's outputs go by default, and what the home folder is.
struct RootDefaults
{
    QString home;
    QString desktop; // the desktop folder the system reports; empty when it reports none
};

// The output root for the text of the output folder field, in normal form. Creates nothing.
QString resolve_out_root(const QString &fieldText, const RootDefaults &defaults, const PlanFileSystem &fs,
                         PathFlavor flavor);

struct OutputPlan
{
    QString root;
    QStringList paths; // one per source, in order
    // The sources whose folder, followed through its links, would lie outside the root;
    // nothing was made for them.
    QSet<qsizetype> outsideRoot;
};

// Whether `folder`, followed through its links, is the root or lies below it, the root
// followed through its links as well.
bool stays_within_root(const PlanFileSystem &fs, const QString &folder, const QString &root, PathFlavor flavor);

// Plans one output path per source under `root`, creating nothing: the folders are made
// as the run needs them, once the user has agreed. With `mirror`, each output goes below
// a copy of its source's folders (without drive or share); otherwise straight into the
// root. Names never clash with each other or with anything on disk. A source whose
// folder would lead outside the root through a link is named in `outsideRoot`.
OutputPlan plan_output_paths(const QString &root, const QStringList &sources, bool mirror, const QString &container,
                             const PlanFileSystem &fs, PathFlavor flavor);

// Makes an output folder and its missing parents; fails with "无法创建输出文件夹：",
// the folder and, on a line of its own, the sentence for its cause.
Result<void> make_output_folder(PlanFileSystem &fs, const QString &folder);

// The source's file name without its last extension, followed by "_转码".
QString output_base_name(const QString &fileName);

// The longest name a file system takes: 255 bytes on Linux, 255 UTF-16 units on Windows.
constexpr qsizetype NameLimit = 255;

// The output file name for a base name: "base.container", or "base(n).container" for the
// n-th alternative when that name is taken. A name over NameLimit loses whole characters
// from the end of its stem; the "_转码" suffix, the number and the extension stay.
QString numbered_output_name(const QString &base, int n, const QString &container, PathFlavor flavor);
