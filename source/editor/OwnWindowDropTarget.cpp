// The framework's X11 declarations (XWindowSystem, X11Symbols) are needed here only.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/OwnWindowDropTarget.h"

// Adds or deletes the window's XdndAware property, by which X11 drag sources recognise a drop
// target.
void setWindowTakesExternalDrops (juce::Component& inWindow, bool takesDrops)
{
#if JUCE_LINUX || JUCE_BSD
    // Without a native window or an open display there is nothing to change.
    auto* peer = inWindow.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    auto* display = windowSystem->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    const auto window = (::Window) peer->getNativeHandle();

    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto aware = x11->xInternAtom (display, "XdndAware", False);
    if (takesDrops)
    {
        // The property the framework gives each of its windows.
        unsigned long version = juce::XWindowSystemUtilities::Atoms::DndVersion;
        // Xlib reads 32-bit format data as an array of C longs, hence the unsigned long even where
        // that is 64 bits wide.
        x11->xChangeProperty (display, window, aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&version), 1);
    }
    else
        x11->xDeleteProperty (display, window, aware);
    // Sends the buffered request now.
    x11->xFlush (display);
#else
    juce::ignoreUnused (inWindow, takesDrops);
#endif
}
