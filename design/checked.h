#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

// A value, or the one Italian message that says why there is none. Nothing is a success by
// default: a Checked made without a value is a refusal (with no message until one is given).

namespace tarvosel {

// Who refused: a box's own check of its characters or emptiness, or a rule over what the boxes
// read (rfc not 0, a travel whose minimum passes its maximum ...). The main window keeps the
// two apart in its FieldRejected flag.
enum class Refusal { Box, Rule };

template <class T> class Checked {
public:
    Checked() = default;
    static Checked Passed(T value) {
        Checked c;
        c.value_.emplace(std::move(value));
        return c;
    }
    static Checked Refused(std::string message, Refusal by = Refusal::Box) {
        Checked c;
        c.message_ = std::move(message);
        c.refusal_ = by;
        return c;
    }
    // The same refusal for another kind of value.
    template <class U> static Checked RefusedAs(const Checked<U>& other) {
        return Refused(other.message(), other.refusal());
    }

    bool ok() const { return value_.has_value(); }
    const T& value() const {
        assert(ok());
        return *value_;
    }
    const T* operator->() const { return &value(); }
    const std::string& message() const { return message_; } // empty when ok
    Refusal refusal() const { return refusal_; }

private:
    std::optional<T> value_;
    std::string message_;
    Refusal refusal_ = Refusal::Box;
};

} // namespace tarvosel
