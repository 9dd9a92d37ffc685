// The flight of a sheet of paper, the same wherever a sheet moves (printer to backpack, backpack
// to cell, backpack to bin): a Catmull-Rom path through a point raised between its ends.
#pragma once

namespace paper_flight {
inline constexpr float kSeconds = 0.25f;    ///< duration of the flight
inline constexpr float kApex = 3.0f;        ///< height of the raised middle point
inline constexpr int kPathResolution = 10;  ///< path samples per segment
}  // namespace paper_flight
