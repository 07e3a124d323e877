#pragma once

// The fuzzers' reading of their input as doubles.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tarvosel::fuzz {

// Reads one double per field. A tag byte picks the form: all 64 bits as they come (NaN,
// infinities, subnormals and all), one of the values at the edges, or a modest multiple of the
// field's usual size, so that matches are found as well as failures. A field past the end of
// the data keeps its usual size.
class Decoder {
public:
    Decoder(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size) {}

    double Next(double usual) {
        std::uint8_t tag = 0;
        if (!Take(&tag, 1)) {
            return usual;
        }
        switch (tag % 4) {
        case 0: {
            double raw = usual;
            Take(&raw, sizeof raw);
            return raw;
        }
        case 1: {
            using L = std::numeric_limits<double>;
            constexpr std::array edges{0.0,
                                       -0.0,
                                       1.0,
                                       -1.0,
                                       L::max(),
                                       -L::max(),
                                       L::denorm_min(),
                                       L::min(),
                                       1e-300,
                                       1e300,
                                       L::infinity(),
                                       -L::infinity(),
                                       L::quiet_NaN()};
            return edges[(tag / 4) % edges.size()];
        }
        default: {
            std::uint16_t bits = 0;
            Take(&bits, sizeof bits);
            const double mantissa = 1 + (bits & 0xff) / 32.0;
            const int exponent = static_cast<int>((bits >> 8) % 13) - 6;
            return (tag & 4 ? -1 : 1) * usual * mantissa * std::pow(10.0, exponent);
        }
        }
    }

private:
    bool Take(void* out, std::size_t n) {
        if (size_ < n) {
            return false;
        }
        std::memcpy(out, data_, n);
        data_ += n;
        size_ -= n;
        return true;
    }

    const std::uint8_t* data_;
    std::size_t size_;
};

} // namespace tarvosel::fuzz
