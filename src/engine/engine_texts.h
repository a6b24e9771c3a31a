#pragma once

#include <QString>

// Every text the engine gives the user or the system, in one place.
namespace EngineText {
using namespace Qt::StringLiterals;
inline const QString EngineMissing = u"未找到可用的 FFmpeg 引擎（ffmpeg.exe 缺失）"_s;
inline const QString PresetShort = u"短视频平台通用"_s;
inline const QString PresetHd = u"高清压缩版"_s;
inline const QString PresetCustom = u"自定义"_s;
// Why the machine is kept awake, as the desktop shows it.
inline const QString InhibitWhy = u"正在批量转码"_s;
// Why an action after the batch cannot be chosen.
inline const QString PowerServiceMissing = u"无法连接系统的电源管理服务"_s;
inline const QString PowerOffNotAllowed = u"系统不允许本程序关机"_s;
inline const QString SleepNotAllowed = u"系统不允许本程序让电脑睡眠"_s;
inline const QString PowerOffUnsupported = u"这台电脑不支持由程序关机"_s;
inline const QString SleepUnsupported = u"这台电脑不支持睡眠"_s;
} // namespace EngineText
