/*
 * Holds the interface's wording as QString constants that windows and dialogs use directly,
 * filling %1, %2 and %3 through arg where a text has them. Being inline, each constant is one
 * object shared by the whole program. Order counts: WindowTitle and AboutHtml read AppVersion
 * while they are built, so it has to stay above them. Some texts serve more than one place, and a
 * new wording has to suit each of them.
 */
#pragma once

#include <QString>

// Every text the desktop interface shows, in one place.
namespace UiText {
using namespace Qt::StringLiterals;

inline const QString AppVersion = u"v1.2"_s;
inline const QString ApplicationName = u"Quorvane视频批量标准化转码工具"_s;
inline const QString WindowTitle = u"Quorvane·视频批量转码 "_s + AppVersion;

// Top row and preset choice
inline const QString AddFiles = u"添加文件"_s;
inline const QString AddFolder = u"添加文件夹"_s;
inline const QString ClearList = u"清空列表"_s;
inline const QString PresetLabel = u"预设："_s;
inline const QString About = u"关于"_s;
inline const QString FormatLabel = u"格式："_s;
inline const QString ResolutionLabel = u"分辨率："_s;
inline const QString FpsLabel = u"帧率："_s;
inline const QString CodecLabel = u"编码："_s;

// Hint line
inline const QString HintStyle = u"color: #888;"_s;

// Output settings and run controls
inline const QString OutputGroup = u"输出设置"_s;
inline const QString ModeA = u"模式A：保留原目录结构"_s;
inline const QString ModeB = u"模式B：统一输出到指定文件夹"_s;
inline const QString OutputTo = u"输出到："_s;
// Only describes the default; the folder itself comes from resolve_out_root, so the two have to
// change together.
inline const QString OutDirPlaceholder = u"输出文件夹（默认：桌面\\转码输出）"_s;
inline const QString Choose = u"选择..."_s;
inline const QString PickOutDirCaption = u"选择输出文件夹"_s;
inline const QString Start = u"开始处理"_s;
inline const QString StartStyle = u"font-weight: bold;"_s;
// Shares one button with Resume; MainWindow::_set_running puts this one back whenever a run starts
// or ends.
inline const QString Pause = u"暂停"_s;
// Also the caption of the button that calls off the power countdown.
inline const QString Cancel = u"取消"_s;

// Choosers
inline const QString PickFilesCaption = u"选择视频文件"_s;
// Qt splits the filters at ";;" and reads the patterns from the parentheses, so both have to
// survive a rewording.
inline const QString PickFilesFilter = u"视频文件 (%1);;所有文件 (*.*)"_s; // the video patterns
inline const QString PickFolderCaption = u"选择文件夹（将扫描其中所有视频）"_s;

// Run control
inline const QString Resume = u"继续"_s;
inline const QString FinishedTitle = u"处理完成"_s;
inline const QString OutputFolderLine = u"输出文件夹："_s;
inline const QString OpenOutputFolder = u"打开输出目录"_s;
inline const QString Close = u"关闭"_s;
inline const QString CannotOpenFolder = u"无法自动打开，请手动前往："_s;
inline const QString CancelledTitle = u"已取消"_s;
// Why the program holds a session's end after its window has closed.
inline const QString FinishingFiles = u"正在写完已停止的文件，请稍候…"_s;

// What the machine does after the batch
inline const QString AfterRunLabel = u"完成后："_s;
inline const QString AfterRunNothing = u"不关机"_s;
inline const QString AfterRunSleep = u"睡眠"_s;
inline const QString AfterRunPowerOff = u"关机"_s;
inline const QString SleepNow = u"立即睡眠"_s;
inline const QString PowerOffNow = u"立即关机"_s;

// The file table's menu and a failed file's details
inline const QString RemoveSelected = u"移除所选"_s;
inline const QString RemoveUnreadable = u"移除无法读取的文件"_s;
inline const QString RemoveFinished = u"移除已完成的文件"_s;
inline const QString ShowDetails = u"查看错误详情"_s;
inline const QString DetailsTitle = u"错误详情"_s;
inline const QString DetailsSource = u"源文件：%1"_s;
inline const QString DetailsCommand = u"命令行：%1"_s;
inline const QString DetailsExit = u"退出状态：%1"_s;
inline const QString DetailsErrors = u"错误输出（最后 %1 行）："_s;
inline const QString Copy = u"复制"_s;

// Preview
inline const QString PreviewTitle = u"确认输出参数"_s;
inline const QString PreviewIntro = u"即将批量处理，以下为输出参数预览（以第一个文件为例）："_s;
inline const QString PreviewAccept = u"确认开始"_s;
// Also the caption of the default button in the low-space warning.
inline const QString PreviewBack = u"返回修改"_s;
inline const QString PreviewFolder = u"输出文件夹：%1"_s;
inline const QString PreviewFormat = u"输出格式：%1"_s;
// Filled in two steps for H.264: an encoder named enc first gives H.264（enc） through PreviewH264,
// and that then replaces %1 here.
inline const QString PreviewCodec = u"视频编码：%1"_s;
inline const QString PreviewStreamCopy = u"原编码流复制（仅改封装）"_s;
inline const QString PreviewH264 = u"H.264（%1）"_s;
inline const QString PreviewFile = u"预览文件：%1"_s;
inline const QString PreviewSize = u"原尺寸：%1    原时长：%2"_s;
inline const QString Unknown = u"未知"_s;
inline const QString PreviewOutput = u"输出文件：%1"_s;
inline const QString PreviewCount = u"共 %1 个文件"_s;

// The warning before a run whose outputs may not fit
inline const QString SpaceTitle = u"磁盘空间可能不够"_s;
// %1 is the estimate, %2 the folder and %3 the space left. The numbers, not their positions, tie
// them to the arguments in space_warning_text, so a rewording may reorder them.
inline const QString SpaceVolume = u"预计需要约 %1，但输出文件夹 %2 所在的磁盘只剩 %3。"_s;
inline const QString SpaceAdvice = u"空间不够时，写到一半的文件会失败。可以返回清理磁盘或换一个输出文件夹，也可以仍然开始。"_s;
inline const QString SpaceStartAnyway = u"仍然开始"_s;

// Accessible names of controls that carry no text of their own
inline const QString OutDirAccessible = u"输出文件夹"_s;
// This and the next three repeat the visible labels without their colon.
inline const QString FormatAccessible = u"格式"_s;
inline const QString ResolutionAccessible = u"分辨率"_s;
inline const QString FpsAccessible = u"帧率"_s;
inline const QString CodecAccessible = u"编码"_s;
inline const QString FileTableAccessible = u"文件列表"_s;
inline const QString TotalProgressAccessible = u"总进度"_s;

// About dialog
inline const QString AboutTitle = u"关于"_s;
// The literals after AppVersion join into one, and the _s on the last covers them all, so a piece
// added between them needs no suffix.
inline const QString AboutHtml =
    u"<h2>Quorvane·视频批量转码 "_s + AppVersion + u"</h2>"
    u"<p>© 2026 Quorvane 开发团队。保留所有权利。</p>"
    u"<p><b>一键转码，省心省力。</b></p>"
    u"<hr>"
    u"<h3>用户使用协议</h3>"
    u"<p>本软件仅供个人合法使用。请只处理您拥有或已获授权的视频文件，"
    u"不得用于侵犯他人著作权、肖像权或隐私的用途；因使用本软件产生的一切后果由使用者自行承担。</p>"
    u"<p>本软件为本地离线运行工具，所有文件处理全程不联网、不上传。</p>"
    u"<hr>"
    u"<h3>开源组件声明</h3>"
    u"<ul>"
    u"<li>Qt 6 — LGPL-3.0</li>"
    u"<li>FFmpeg — LGPL-2.1+（纯 LGPL 构建，未包含 x264/x265）</li>"
    u"<li>OpenH264 — BSD-2-Clause（Cisco）</li>"
    u"<li>进程挂起与恢复：操作系统自带的进程控制接口（Windows NT 原生 API / POSIX 信号） — 随操作系统提供，未随本软件分发</li>"
    u"<li>C++ 标准库（MSVC 运行库 / GNU libstdc++） — 各自的运行库许可（Microsoft 可再发行组件许可 / GPL-3.0 附 GCC 运行库例外）</li>"
    u"</ul>"
    u"<p style=\"color:#666;\">联系反馈：feedback@quorvane.example</p>"_s;
// The quiet symbol of a row without a picture, and what its tooltip says of it.
inline const QString SoundOnlySymbol = u"♪"_s;
// RowPictures draws it at three quarters of the box's height, 22 * 3 / 4 = 16 pixels in the
// default box, so it should stay a single glyph.
inline const QString NoPictureSymbol = u"⊘"_s;
// Goes into an HTML tooltip after the path, so a character such as < would be read as markup.
inline const QString SoundOnly = u"只有声音，没有画面"_s;
inline const QString NoPicture = u"没有可以显示的画面"_s;
} // namespace UiText
