#pragma once

#include <QString>

// Every text the batch layer gives the user, in one place.

// Where outputs go and what they are called.
namespace PlanText {
using namespace Qt::StringLiterals;
inline const QString OutputFolderName = u"转码输出"_s;
inline const QString FolderError = u"无法创建输出文件夹："_s;
inline const QString FolderRefused = u"系统不允许在这里创建文件夹：请换一个输出文件夹后重试。"_s;
inline const QString OutputSuffix = u"_转码"_s;
} // namespace PlanText

// The per-item messages of a run.
namespace WorkerText {
using namespace Qt::StringLiterals;
inline const QString Done = u"完成"_s;
inline const QString Cancelled = u"已取消"_s;
inline const QString ArgsFailed = u"参数构建失败: "_s;
inline const QString Failed = u"转码失败: "_s;
// What the check of a finished output found.
inline const QString OutputUnreadable = u"输出文件无法读取，可能没有完整写出。"_s;
inline const QString OutputWithoutPicture = u"输出文件中没有画面。"_s;
inline const QString OutputWithoutSound = u"输出文件缺少音轨。"_s;
inline const QString OutputUndecodable = u"输出文件的画面无法解码：源文件可能已损坏。"_s;
inline const QString OutputTooLong = u"输出文件比源文件长得多，可能带回了剪掉的画面，或声音和画面对不上：请取消“保持原编码”后重试。"_s;
inline const QString SourceIncomplete = u"源文件似乎不完整：只转换出 %1，原时长 %2"_s;
inline const QString SourceDamaged = u"源文件有损坏，转换结果中可能有几处画面停顿或没有声音"_s;
inline const QString Crashed = u"转码异常: "_s;
inline const QString UnknownError = u"未知错误"_s;
inline const QString NoOutput = u"未生成输出文件"_s;
inline const QString DoneAs = u"完成（另存为 %1）"_s;
// Around the notes after "完成", and between two of them.
inline const QString NoteOpen = u"（"_s;
inline const QString NoteClose = u"）"_s;
inline const QString NoteSeparator = u"；"_s;
inline const QString Summary = u"处理完成：成功 %1 个"_s;
inline const QString SummaryFailed = u"，失败 %1 个"_s;
inline const QString SummaryCancelled = u"（已取消）"_s;
inline const QString CannotReserve = u"无法创建输出文件："_s;
inline const QString CannotRename = u"无法保存为最终文件名："_s;
inline const QString OutsideRoot = u"参数构建失败: 输出位置不在输出文件夹 %1 之内，已跳过"_s;
inline const QString NoToneMapping = u"本机 FFmpeg 不支持 HDR 色调映射，按原样转换，画面可能偏灰"_s;
// What an output left out of its source; %1 is the container, as "MP4".
inline const QString AudioLeftOut = u"其中 %1 条音轨本机 FFmpeg 无法读取，已略过"_s;
inline const QString SubtitlesLeftOut = u"%1 格式无法保存其中 %2 条字幕，已略过"_s;
inline const QString CoverLeftOut = u"%1 格式无法保存封面图片，已略过"_s;
inline const QString AudioEncoded = u"%1 格式无法直接保存其中 %2 条音轨，已转换为 AAC"_s;
inline const QString VideosLeftOut = u"只转换了主视频流，另外 %1 条视频流已略过"_s;
inline const QString AttachmentsLeftOut = u"%1 格式无法保存其中 %2 个附件（如字幕字体），已略过"_s;
inline const QString TelemetryLeftOut = u"%1 格式无法保存其中 %2 条 GoPro 传感器数据（GPS 位置、运动轨迹），已略过"_s;
inline const QString DataLeftOut = u"%1 格式无法保存其中 %2 条用途不明的数据流，已略过"_s;

// How a failed item's ffmpeg ended, for its details
inline const QString ExitCode = u"退出代码 %1"_s;
inline const QString KilledExit = u"异常终止"_s;
inline const QString NotStarted = u"未能启动"_s;
inline const QString NotRun = u"未运行"_s;
} // namespace WorkerText

// What the machine does once a run is done, and the file that tells what the run did.
namespace AfterRunText {
using namespace Qt::StringLiterals;
// After the run's summary, as "处理完成：成功 3 个。60 秒后将关机。"
inline const QString PowerOffIn = u"。%1 秒后将关机。"_s;
inline const QString SleepIn = u"。%1 秒后将睡眠。"_s;
inline const QString PowerOffRefused = u"无法关机：%1"_s;
inline const QString SleepRefused = u"无法睡眠：%1"_s;
// Written beside the outputs, so that a shut-down machine still tells what the run did.
inline const QString ResultsBaseName = u"转码结果"_s;
inline const QString ResultsExtension = u"txt"_s;
inline const QString ResultsReason = u"    原因：%1"_s;
// The row's plain sentence, then ffmpeg's own line.
inline const QString ResultsReasonWithLine = u"    原因：%1（FFmpeg：%2）"_s;
// After the countdown, where the record went when the output folder could not take it.
inline const QString ResultsElsewhere = u"\n输出文件夹无法写入，转码结果已保存到：%1"_s;
inline const QString ResultsLost = u"\n转码结果无法保存到任何位置。"_s;
// Shutting down would lose the only record of the run: the user decides.
inline const QString PowerOffHeld = u"。转码结果无法保存到任何位置，为免丢失记录，不会自动关机。"_s;
} // namespace AfterRunText

// One plain sentence for the common causes of a failure, shown first in its details.
namespace FailureText {
using namespace Qt::StringLiterals;
inline const QString DiskFull = u"磁盘空间已满：请清理输出文件夹所在的磁盘，或换一个输出文件夹后重试。"_s;
inline const QString NoPermission = u"没有权限：无法读取源文件或写入输出文件夹，请换一个输出文件夹后重试。"_s;
inline const QString DamagedSource = u"源文件已损坏，或其中的视频格式无法解码。"_s;
inline const QString NoStream = u"源文件中没有可以转换的视频或音频。"_s;
// A photo in a video's clothing; %1 is its kind, as "JPEG".
inline const QString StillPicture = u"这是一张 %1 图片，不是视频。"_s;
inline const QString ReadOnlyVolume = u"输出文件夹所在的磁盘是只读的（例如锁定的 SD 卡）：请换一个输出文件夹后重试。"_s;
inline const QString NameTooLong = u"文件名或路径太长：请缩短源文件名，或换一个层级更浅的输出文件夹。"_s;
inline const QString PictureTooSmall = u"画面太小：宽或高不到 16 像素，转码引擎无法处理。"_s;
// A stream copy that would not play as its source; %1 is the container, as "MKV".
inline const QString PictureNotHeld = u"%1 格式无法直接保存此文件的画面，请取消“保持原编码”或换用其他格式。"_s;
inline const QString TurnLost = u"%1 格式无法保存画面的旋转方向，直接保存后画面会横躺或倒置：请换用 MP4 或 MOV 格式，或取消“保持原编码”。"_s;
inline const QString TrimLost = u"此文件是剪辑过的片段，%1 格式直接保存会带回剪掉的画面，声音也可能对不上：请换用 MP4 或 MOV 格式，或取消“保持原编码”。"_s;
inline const QString MuxerRefused = u"%1 格式无法保存此文件中的音视频流：请换用其他格式。"_s;
inline const QString EncoderMissing = u"所需的编码器不可用：请使用随程序附带的 FFmpeg。"_s;
// A decoder this ffmpeg lacks: the codec in words, or the kind of stream.
inline const QString NamedCodecUnsupported = u"这台电脑的转码引擎不支持%1。"_s;
inline const QString CodecUnsupported = u"这台电脑的转码引擎不支持这个文件的%1格式。"_s;
inline const QString KindVideo = u"视频"_s;
inline const QString KindAudio = u"音频"_s;
inline const QString KindEither = u"视频或音频"_s;
} // namespace FailureText

// The file list's cells, the hint line and the status line.
namespace SessionText {
using namespace Qt::StringLiterals;
inline const QString ColumnName = u"文件名"_s;
inline const QString ColumnDuration = u"时长"_s;
inline const QString ColumnResolution = u"分辨率"_s;
inline const QString ColumnSize = u"大小"_s;
inline const QString ColumnStatus = u"状态"_s;

inline const QString Reading = u"读取中…"_s;
inline const QString Dash = u"-"_s;
inline const QString FrameSize = u"%1x%2"_s; // width, a Latin "x", height
inline const QString Waiting = u"等待"_s;
inline const QString Unreadable = u"无法读取"_s;
inline const QString Transcoding = u"转码中…"_s;
inline const QString TranscodingPercent = u"转码中 %1%"_s;

inline const QString DefaultHint = u"提示：可直接把视频文件或整个文件夹拖进窗口 · 支持 MP4 / AVI / MOV / MKV / FLV / WMV 等"_s;
inline const QString AddedHint = u"已添加 %1 个视频，正在读取信息…"_s;
inline const QString SkippedTypes = u"有 %1 个文件不是本程序能转换的视频格式，已跳过。"_s;
// The files skipped by their type, named: "跳过的文件：a.txt、b.doc、c.pdf 等 5 个".
inline const QString SkippedList = u"跳过的文件：%1"_s;
inline const QString SkippedMore = u"%1 等 %2 个"_s;
inline const QString SkippedNames = u"有 %1 个文件的文件名无法识别（编码不是 UTF-8，常见于 Windows 压缩包解压出的文件），已跳过，请重命名后再添加。"_s;

inline const QString Idle = u"待开始"_s;
inline const QString Preparing = u"准备中…"_s;
inline const QString Processing = u"正在处理：%1"_s;
// Between the names of files converted at once.
inline const QString NameSeparator = u"、"_s;
inline const QString PausedSuffix = u"（已暂停）"_s;
inline const QString TimeLeft = u" · 剩余约 %1"_s;

// Refusals and the engine check at the start of a run
inline const QString Notice = u"提示"_s;
inline const QString NoFiles = u"请先导入视频文件。"_s;
inline const QString StillProbing = u"正在读取视频信息，请稍等片刻再开始。"_s;
inline const QString ErrorTitle = u"错误"_s;
inline const QString EngineMissingTitle = u"缺少引擎"_s;
inline const QString CannotClearWhileRunning = u"处理中不能清空列表。"_s;
inline const QString CannotRemoveWhileRunning = u"处理中不能移除文件。"_s;
inline const QString UnreadableFiles = u"有 %1 个文件无法读取（已标红），请先将其移出列表再开始。"_s;
inline const QString EngineMissingHelp = u"请确认 ffmpeg 文件夹与程序放在一起（ffmpeg\\bin\\ffmpeg.exe）。"_s;
} // namespace SessionText
