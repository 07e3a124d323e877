#include "plot/figures.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarvosel::plot {

namespace {

using Segments = std::vector<std::pair<QPointF, QPointF>>;

// One cell of the grid: corners counter-clockwise from (c, r); edge i runs from corner i to
// corner i + 1.
struct Cell {
    std::array<QPointF, 4> corner;
    std::array<double, 4> value;
};

struct Crossings {
    std::array<QPointF, 4> at{};
    std::array<bool, 4> crossed{};
    int count = 0;
};

// The divisor can't be zero, as one end is at or above the level and the other below. Values 2 and
// 6 with level 3 cross at t = 0.25.
Crossings CrossingsOf(const Cell& cell, const std::array<bool, 4>& above, double level) {
    Crossings crossings;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        if (above[i] != above[j]) {
            const double t = (level - cell.value[i]) / (cell.value[j] - cell.value[i]);
            crossings.at[i] = cell.corner[i] + (cell.corner[j] - cell.corner[i]) * t;
            crossings.crossed[i] = true;
            ++crossings.count;
        }
    }
    return crossings;
}

void AddCellSegments(const Cell& cell, double level, Segments& segments) {
    // One undefined corner drops the whole cell, leaving a gap in the line.
    if (!std::all_of(cell.value.begin(), cell.value.end(),
                     [](double x) { return std::isfinite(x); })) {
        return;
    }
    std::array<bool, 4> above{};
    for (int i = 0; i < 4; ++i) {
        // Equality counts as above, so going round the corners gives 0, 2 or 4 changes.
        above[i] = cell.value[i] >= level;
    }
    const Crossings cross = CrossingsOf(cell, above, level);
    const auto add = [&](int a, int b) {
        // A line that only touches a corner would give a segment of no length.
        if (cross.at[a] != cross.at[b]) {
            segments.emplace_back(cross.at[a], cross.at[b]);
        }
    };
    if (cross.count == 2) {
        const auto& crossed = cross.crossed;
        const int a = int(std::find(crossed.begin(), crossed.end(), true) - crossed.begin());
        const int b =
            int(std::find(crossed.begin() + a + 1, crossed.end(), true) - crossed.begin());
        add(a, b);
    } else if (cross.count == 4) {
        // A saddle: the cell's mean says whether corners 0 and 2 join across the middle,
        // leaving 1 and 3 cut off, or the other way round.
        const auto& v = cell.value;
        const bool middle = (v[0] + v[1] + v[2] + v[3]) / 4 >= level;
        // Corners 5, 1, 5, 1 at level 2 have mean 3, so 0 and 2 join: edges 0 and 1 cut off corner
        // 1, edges 2 and 3 corner 3.
        if (middle == above[0]) {
            add(0, 1);
            add(2, 3);
        } else {
            add(3, 0);
            add(1, 2);
        }
    }
}

} // namespace

Segments Contour(const std::vector<double>& values, int columns, int rows, double level) {
    Segments segments;
    if (columns < 2 || rows < 2 || values.size() < std::size_t(columns) * std::size_t(rows) ||
        !std::isfinite(level)) {
        return segments;
    }
    const auto at = [&](int c, int r) { return values[std::size_t(r) * columns + c]; };
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            // Most cells lie wholly on one side (or are undefined, on none): no line crosses
            // them, and none need be built.
            const bool above = at(c, r) >= level;
            if (above == (at(c + 1, r) >= level) && above == (at(c + 1, r + 1) >= level) &&
                above == (at(c, r + 1) >= level)) {
                continue;
            }
            const Cell cell{
                {QPointF(c, r), QPointF(c + 1, r), QPointF(c + 1, r + 1), QPointF(c, r + 1)},
                {at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)}};
            AddCellSegments(cell, level, segments);
        }
    }
    return segments;
}

} // namespace tarvosel::plot
