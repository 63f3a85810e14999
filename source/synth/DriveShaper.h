#pragma once

#include <algorithm>
#include <cmath>

// The oscillator drive at one amount d (0..1): the normalising tanh is taken once, so a fixed
// amount costs one tanh per sample. Hard mode eases in over d = 0..0.02 when the amount follows
// its curve, so a curve starting at 0 brings the drive in smoothly. Real-time safe.
class DriveShaper
{
public:
    void set (float d, bool soft, bool curveActive) noexcept
    {
        amount = d;
        on = ! (d <= 0.0f);
        softMode = soft;
        if (! on)
            return;

        const float b = 12.0f * d;
        if (soft)
        {
            passes = ! (b > 0.001f);
            gain = b;
            norm = passes ? 1.0f : std::tanh (b);
        }
        else
        {
            passes = false;
            gain = b + 1.0f;
            norm = std::tanh (gain);
            eased = curveActive;
            ease = std::min (d / 0.02f, 1.0f);
        }
    }

    float operator() (float x) const noexcept
    {
        if (! on || passes)
            return x;
        const float y = std::tanh (gain * x) / norm;
        if (softMode || ! eased)
            return y;
        return x + (y - x) * ease;
    }

    bool isOn() const noexcept { return on && ! passes; } // changes its input

    float amount = 0.0f; // the d it was set for

private:
    bool on = false, softMode = false, passes = false, eased = false;
    float gain = 0.0f, norm = 1.0f, ease = 1.0f;
};

// The oscillator drive of one sample: x unchanged for d <= 0; soft: tanh (b x) / tanh (b) with
// b = 12 d; hard: tanh (g x) / tanh (g) with g = b + 1, eased in while a drive curve is active.
inline float driveShape (float x, float drive, bool soft, bool curveActive) noexcept
{
    DriveShaper shaper;
    shaper.set (drive, soft, curveActive);
    return shaper (x);
}
