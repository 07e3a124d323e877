#pragma once

// The program's units (pF, nH, MHz) in SI, for texts an outside program reads.

namespace tarvosel {

constexpr double Farads(double pF) {
    return pF / 1e12;
}
constexpr double Henries(double nH) {
    return nH / 1e9;
}
constexpr double Hertz(double MHz) {
    return MHz * 1e6;
}

} // namespace tarvosel
