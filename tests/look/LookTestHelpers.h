#pragma once

#include "look/SharedDefaultLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace look_test
{
// Pixels brighter than this in every channel count as drawn text on the dark palette.
inline bool isLight (juce::Colour c, int threshold = 150)
{
    return c.getAlpha() > 0 && c.getRed() > threshold && c.getGreen() > threshold && c.getBlue() > threshold;
}

inline int countLight (const juce::Image& image, juce::Rectangle<int> area, int threshold = 150)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += isLight (image.getPixelAt (x, y), threshold) ? 1 : 0;
    return n;
}

// Same size and every pixel equal.
inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

inline bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

// A component that paints through a callback, for drawing fonts and look-and-feel calls.
struct PaintProbe : juce::Component
{
    std::function<void (juce::Graphics&)> draw;
    void paint (juce::Graphics& g) override
    {
        if (draw)
            draw (g);
    }
};

inline juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}
} // namespace look_test
