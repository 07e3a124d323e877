#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

// What a result text must read back as, worked out apart from it: the decimal d.ddd that
// to_chars rounds the value to, read as the nearest double.
inline double FourDigits(double value) {
    if (value == 0) {
        return 0.0; // minus zero shows as plain zero
    }
    std::array<char, 32> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value,
                                       std::chars_format::scientific, 3);
    double rounded = 0;
    if (std::from_chars(text.data(), written.ptr, rounded).ec == std::errc::result_out_of_range) {
        // Only the top of the range rounds out of it: 1.798e308 is past the largest double.
        return std::copysign(std::numeric_limits<double>::infinity(), value);
    }
    return rounded;
}
