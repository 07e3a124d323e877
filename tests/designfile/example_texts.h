#pragma once

// The window's example values in the boxes of both models, as a design holds them; each test
// adds the keys it is about.

#include "designfile/designfile.h"

namespace tarvosel::testing {

inline DesignTexts ExampleBoxes() {
    DesignTexts d;
    d[DesignKey::RLParallel] = "20.3";
    d[DesignKey::CL] = "12.9";
    d[DesignKey::Ls] = "1";
    d[DesignKey::RLSeries] = "12.7";
    d[DesignKey::XL] = "-6.87";
    d[DesignKey::Rin] = "1.6";
    d[DesignKey::Xin] = "5.2";
    d[DesignKey::Frequency] = "470";
    d[DesignKey::Lpar] = "6";
    d[DesignKey::Rfc] = "50";
    d[DesignKey::L] = "9.4";
    d[DesignKey::C] = "30";
    return d;
}

} // namespace tarvosel::testing
