#pragma once
// The properties a fuzz target checks besides crashes. A broken property
// throws, so under libFuzzer it ends the run as a crash with the input saved,
// and in the replay tests it fails the test with its description.

#include <cmath>
#include <stdexcept>
#include <string>

namespace kestrova::fuzz {

struct PropertyBroken : std::logic_error {
    using std::logic_error::logic_error;
};

inline void require(bool holds, const std::string& what) {
    if (!holds) throw PropertyBroken(what);
}

inline void requireFinite(double v, const char* what) {
    require(std::isfinite(v), std::string(what) + " is not finite");
}

} // namespace kestrova::fuzz
