/*
 * Parses a container's date text and decides whether the output's creation_time is left to the
 * metadata copy, blanked or replaced. A date found in the text takes precedence: the file's
 * modification time is considered only when the text yields none.
 */
#include "media/recording_date.h"

using namespace Qt::StringLiterals;

std::optional<QDateTime> recorded_date(const QString &creationTime)
{
    const QDateTime date = QDateTime::fromString(creationTime.trimmed(), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    static const QDateTime QuickTimeZero(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC);
    if (date.toMSecsSinceEpoch() == 0 || date == QuickTimeZero)
        return std::nullopt;
    return date.toUTC();
}

std::optional<QString> creation_time_override(const QString &creationTime, const QDateTime &fileModified,
                                              const ContainerTraits &container)
{
    if (const std::optional<QDateTime> inside = recorded_date(creationTime)) {
        if (container.holds_date(*inside))
            return std::nullopt;
        // An engaged but empty string, unlike nullopt, asks for the copied value to be blanked.
        return QString();
    }
    if (fileModified.isValid() && container.holds_date(fileModified))
        return fileModified.toUTC().toString(Qt::ISODateWithMs);
    if (!creationTime.isEmpty())
        return QString();
    return std::nullopt;
}
