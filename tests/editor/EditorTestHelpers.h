#pragma once

#include "look/SharedDefaultLook.h"
#include "processor/TamblorProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace editor_test
{
// The processor and the window read and write per-user folders: point them at a temp home.
inline void useTemporaryHome()
{
    static const juce::TemporaryFile home ("borvane_editor_home");
    // The initialiser of a static local runs once per process, so every later call finds the same
    // folder already in place.
    static const bool made = []
    {
        home.getFile().createDirectory();
        ::setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getFile().getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DOCUMENTS_DIR", home.getFile().getChildFile ("Documents").getFullPathName().toRawUTF8(), 1);
        return true;
    }();
    juce::ignoreUnused (made);
}

// A temp home with no window settings file yet, as on a clean machine; the file's path.
inline juce::File freshSettings()
{
    useTemporaryHome();
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Orvalle Audio");
    folder.deleteRecursively();
    return folder.getChildFile ("Borvane.settings");
}

inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> pos, juce::Point<float> downPos,
    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
    int clicks = 1, bool dragged = false)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, pos, mods, juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &target,
        &target, now, downPos, now, clicks, dragged);
}

// A press at from, drag events along the way to to, release at to; from == to is a click.
inline void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, int steps = 8)
{
    target.mouseDown (mouseEvent (target, from, from));
    for (int i = 1; i <= steps && from != to; ++i)
    {
        const auto p = from + (to - from) * ((float) i / (float) steps);
        target.mouseDrag (mouseEvent (target, p, from, juce::ModifierKeys::leftButtonModifier, 1, true));
    }
    target.mouseUp (mouseEvent (target, to, from, juce::ModifierKeys(), 1, from != to));
}
// A left click in the framework's order: the pressed control's mouseDown, then the window's
// (it listens to all its children), the control's mouseUp (where a button clicks), the window's.
inline void clickInOrder (juce::Component& window, juce::Component& target,
    juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
{
    const auto p = target.getLocalBounds().getCentre().toFloat();
    const auto down = mouseEvent (target, p, p, button);
    const auto up = mouseEvent (target, p, p, juce::ModifierKeys());
    target.mouseDown (down);
    window.mouseDown (down);
    target.mouseUp (up);
    window.mouseUp (up);
}

// A double-click in the order the framework sends it: down, up, down (2 clicks), up, then
// mouseDoubleClick after the second release.
inline void doubleClick (juce::Component& target, juce::Point<float> at)
{
    const auto left = juce::ModifierKeys::leftButtonModifier;
    target.mouseDown (mouseEvent (target, at, at, left, 1));
    target.mouseUp (mouseEvent (target, at, at, juce::ModifierKeys(), 1));
    target.mouseDown (mouseEvent (target, at, at, left, 2));
    target.mouseUp (mouseEvent (target, at, at, juce::ModifierKeys(), 2));
    target.mouseDoubleClick (mouseEvent (target, at, at, juce::ModifierKeys(), 2));
}
} // namespace editor_test
