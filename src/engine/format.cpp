/*
 * Turns durations and byte counts into display text and rounds doubles with ties to even. Sizes
 * are rounded in integers, whereas round_half_even works on the double's floor and fraction.
 */
#include "format.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// bytes / 2^shift with exactly one decimal, ties to even, in integer arithmetic so the
// result is exact for every byte count.
QString one_decimal(qint64 bytes, int shift)
{
    const qint64 mask = (qint64(1) << shift) - 1;
    const qint64 half = qint64(1) << (shift - 1);
    // The masked part is below 2^40 at the largest shift used, so ten times it fits.
    const qint64 scaled = (bytes & mask) * 10;
    qint64 tenths = (bytes >> shift) * 10 + (scaled >> shift);
    const qint64 rest = scaled & mask;
    // 1280 bytes at shift 10 give tenths 12 and rest 512, exactly half; 12 is even, so the text is
    // 1.2.
    if (rest > half || (rest == half && tenths % 2 != 0))
        ++tenths;
    return u"%1.%2"_s.arg(tenths / 10).arg(tenths % 10);
}

} // namespace

QString format_duration(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds))
        return u"-"_s;
    const qint64 whole = qint64(std::trunc(*seconds));
    const QChar zero = u'0';
    return u"%1:%2:%3"_s.arg(whole / 3600, 2, 10, zero).arg(whole % 3600 / 60, 2, 10, zero).arg(whole % 60, 2, 10, zero);
}

QString format_size(std::optional<qint64> bytes)
{
    if (!bytes || *bytes == 0)
        return u"-"_s;
    const qint64 n = *bytes;
    if (n < 1024)
        return u"%1 B"_s.arg(n);
    const char *const units[] = {"KB", "MB", "GB"};
    for (int i = 0; i < 3; ++i) {
        const int shift = 10 * (i + 1);
        if ((n >> shift) < 1024)
            return one_decimal(n, shift) + u' ' + QLatin1String(units[i]);
    }
    return one_decimal(n, 40) + u" TB"_s;
}

double round_half_even(double value)
{
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction > 0.5)
        return below + 1;
    if (fraction < 0.5)
        return below;
    // An exact half: 2.5 keeps its even floor 2, while -2.5 has the odd floor -3 and goes up to
    // -2.
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}
