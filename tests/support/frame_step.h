// The frame step tests advance their worlds by: the fixed 1/60 s of headless runs.
#pragma once

inline constexpr float kStep = 1.0f / 60.0f;
