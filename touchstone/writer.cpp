#include "touchstone/touchstone.h"

#include <charconv>

namespace tarvosel {

namespace {

void Append(std::string& out, double v) {
    char buffer[32];
    // The shortest text that reads back to the same double: every digit it has.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr);
}

// A frequency without an exponent ("256150000", not "2.5615e+08"), still the shortest such text
// that reads back to the same double.
void AppendPlain(std::string& out, double v) {
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    out.append(buffer, r.ptr);
}

} // namespace

std::string WriteS2p(const std::vector<double>& fHz, const std::vector<TwoPortS>& s,
                     std::string_view comment) {
    std::string out;
    out.reserve(64 + fHz.size() * 200);
    std::string_view rest = comment;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        out += "! ";
        out += rest.substr(0, nl);
        out += '\n';
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    }
    out += "# Hz S RI R 50\n";
    for (std::size_t i = 0; i < fHz.size() && i < s.size(); ++i) {
        AppendPlain(out, fHz[i]);
        for (const Complex c : {s[i].s11, s[i].s21, s[i].s12, s[i].s22}) {
            out += ' ';
            Append(out, c.real());
            out += ' ';
            Append(out, c.imag());
        }
        out += '\n';
    }
    return out;
}

} // namespace tarvosel
