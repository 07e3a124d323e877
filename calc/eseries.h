#pragma once

#include <optional>
#include <span>
#include <string_view>

// The preferred number series of fixed resistors, capacitors and inductors, as their tables
// give them (not the rounded formula 10^(i/n), which some entries of E24 and E192 leave).

namespace tarvosel {

enum class ESeries { E6, E12, E24, E48, E96, E192 };
inline constexpr ESeries AllESeries[] = {ESeries::E6,  ESeries::E12, ESeries::E24,
                                         ESeries::E48, ESeries::E96, ESeries::E192};

// "E6" ... "E192"; and back, exactly so spelt.
std::string_view SeriesName(ESeries series);
std::optional<ESeries> SeriesNamed(std::string_view name);

// One decade of the series, 1 <= m < 10, rising: 6 to 192 values.
std::span<const double> SeriesDecade(ESeries series);

// The series value nearest a part's value by ratio, in whatever decade. Zero and negative values
// have none, nor do non-finite ones and those so near the doubles' ends that a neighbouring
// series value is not a double.
struct StandardValue {
    enum Outcome { Found, NotPositive, NotFinite } outcome = Found;
    double value = 0;        // Found: in the part's own unit
    double errorPercent = 0; // Found: 100 (value - part) / part
    bool found() const { return outcome == Found; }
};
StandardValue NearestStandard(double part, ESeries series);

} // namespace tarvosel
