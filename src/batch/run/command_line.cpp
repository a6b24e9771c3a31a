/*
 * Quotes each argument for the chosen shell and joins them with spaces; arguments made only of
 * plain characters stay as they are.
 */
#include "run/command_line.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QString posix_quoted(const QString &arg)
{
    static const QRegularExpression plain(u"^[A-Za-z0-9_@%+=:,./-]+$"_s);
    if (plain.match(arg).hasMatch())
        return arg;
    QString quoted = arg;
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string reopened: it's becomes 'it'\''s'.
    quoted.replace(u'\'', u"'\\''"_s);
    return u'\'' + quoted + u'\'';
}

QString windows_quoted(const QString &arg)
{
    static const QRegularExpression plain(uR"(^[^\s"&|<>^()!%]+$)"_s);
    if (plain.match(arg).hasMatch())
        return arg;
    // Backslashes are literal except before a quote, where each must be doubled.
    QString quoted = u"\""_s;
    int backslashes = 0;
    for (const QChar c : arg) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            // One backslash before a quote becomes three: two for itself and one for the quote.
            quoted += QString(backslashes * 2 + 1, u'\\');
            quoted += c;
        } else {
            quoted += QString(backslashes, u'\\');
            quoted += c;
        }
        backslashes = 0;
    }
    // The closing quote follows, so trailing backslashes are doubled too.
    quoted += QString(backslashes * 2, u'\\');
    return quoted + u'"';
}

} // namespace

QString command_line_text(const QStringList &command, PathFlavor flavor)
{
    QStringList parts;
    parts.reserve(command.size());
    for (const QString &arg : command)
        parts << (flavor == PathFlavor::Windows ? windows_quoted(arg) : posix_quoted(arg));
    return parts.join(u' ');
}
