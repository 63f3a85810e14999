#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "../TestSandbox.h"

#include <X11/Xlib.h>

namespace
{
// A host runs under a window manager, which defines these atoms; a bare virtual display (the
// test runs) has none, and the framework only looks them up, so opening a plug-in window there
// would fail. The connection stays open for the whole run so the server keeps them.
Display* internWindowManagerAtoms()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return nullptr;

    const char* const names[] {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
        "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_NET_ACTIVE_WINDOW",
        "_MOTIF_WM_HINTS"
    };
    for (const char* name : names)
        XInternAtom (display, name, False);
    XSync (display, False);
    return display;
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    auto* atomsDisplay = internWindowManagerAtoms();
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const TestSandbox sandbox;
        result = RUN_ALL_TESTS();
    }
    if (atomsDisplay != nullptr)
        XCloseDisplay (atomsDisplay);
    return result;
}
