#pragma once

// Fourth-order Butterworth (two biquads, Q 0.5412 and 1.3066) run forward and then backward over
// the buffer in place: an eighth-order magnitude response without phase shift.
// cutoffHz and sampleRate in Hz; highPass false = low-pass. A cut-off above 0.49 of the rate is
// taken as 0.49 of it; a non-positive or undefined one leaves the data unchanged. Message thread
// (allocates nothing, but runs over the whole buffer four times).
void butterworthZeroPhase (float* data, int numSamples, double sampleRate, float cutoffHz, bool highPass);
