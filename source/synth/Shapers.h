#pragma once

struct VoiceChain;

// FX types of the distortion stage (the fxType parameter's choices).
enum FxType : int
{
    fxOff = 0,
    fxSoft = 1,
    fxHard = 2,
    fxTube = 3,
    fxFold = 4,
    fxAnalog = 5
};

// One shaped sample of type 0..5 with amount 0..1 (other types pass x). Analog keeps its
// previous input and advances its noise generator in chain, so it is called once per sample
// in time order. Audio thread.
float applyShaper (int type, float x, float amount, VoiceChain& chain, bool noise) noexcept;
