/*
 * Shapes one sample in a temporary ShaperRun, then stores its state back.
 */
#include "synth/Shapers.h"

float applyShaper (int type, float x, float amount, VoiceChain& chain, bool noise) noexcept
{
    ShaperRun run (chain);
    const float y = run.shape (type, x, amount, noise);
    run.save (chain);
    return y;
}
