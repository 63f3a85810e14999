#pragma once

// Where a later hit of a recorded kick starts: a stretch that reaches loudShare of the loudest,
// riseGain (about 18 dB) above the quietSeconds that end riseSeconds before it, starting where
// it first rises above startGain times that quiet stretch; hits lie apartSeconds or more apart.
// The analysis finds hits in the recording by it and the voice finds them again in the tables.
namespace hit_rule
{
constexpr float loudShare = 0.1f;
constexpr float riseGain = 8.0f;
constexpr float startGain = 2.0f;
constexpr double quietSeconds = 0.03, riseSeconds = 0.005, apartSeconds = 0.05;
} // namespace hit_rule
