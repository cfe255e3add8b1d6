#pragma once

#include <optional>

namespace kestrova {

// The upper halves of the 256-bit vector registers. Some library code (the
// network stack's set-up among it) leaves them in use when it returns; on many
// x86 processors every 128-bit SSE instruction that follows then pays a
// transition penalty, which makes the maths library's SSE-encoded functions
// (tan, atan2, sin, cos, …) many times slower until the state is cleared. The
// program clears it in one place per thread that does geometry: the window's
// thread once its network managers are made (makeNetworkManager), and every
// background worker and pool task it starts, through CleanScope.
namespace VectorState {

// Whether the processor reports the upper halves in use; nullopt where it
// cannot tell (another architecture, or a processor without the query).
std::optional<bool> upperHalvesInUse();

// Clears the upper halves where the processor has them; nothing elsewhere.
// Cheap (one instruction), safe at any call boundary.
void clearUpperHalves();

// Held for the whole of a task on a worker or pool thread: the task starts
// with the upper halves clear whatever ran on the thread before it, and
// leaves them clear for whatever the thread runs next.
class CleanScope {
public:
    CleanScope() { clearUpperHalves(); }
    ~CleanScope() { clearUpperHalves(); }
    CleanScope(const CleanScope&) = delete;
    CleanScope& operator=(const CleanScope&) = delete;
};

} // namespace VectorState
} // namespace kestrova
