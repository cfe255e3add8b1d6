#pragma once

#include <optional>

namespace kestrova {

// The upper halves of the 256-bit vector registers. Some library code (the
// network stack's set-up among it) leaves them in use when it returns; on many
// x86 processors every 128-bit SSE instruction that follows then pays a
// transition penalty, which makes the maths library's SSE-encoded functions
// (tan, atan2, sin, cos, …) many times slower until the state is cleared. The
// program clears it after such calls and at the start of geometry work on its
// own threads.
namespace VectorState {

// Whether the processor reports the upper halves in use; nullopt where it
// cannot tell (another architecture, or a processor without the query).
std::optional<bool> upperHalvesInUse();

// Clears the upper halves where the processor has them; nothing elsewhere.
// Cheap (one instruction), safe at any call boundary.
void clearUpperHalves();

} // namespace VectorState
} // namespace kestrova
