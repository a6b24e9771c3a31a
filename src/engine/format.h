#pragma once

#include <QString>

#include <optional>

// "HH:MM:SS" for a duration in seconds (hours may take more digits); "-" when absent.
QString format_duration(std::optional<double> seconds);

// "N B", or one decimal and KB/MB/GB/TB; "-" when absent or 0.
QString format_size(std::optional<qint64> bytes);

// Rounds to the nearest whole number, an exact half to the even neighbour, whatever
// the C runtime's rounding mode.
double round_half_even(double value);
