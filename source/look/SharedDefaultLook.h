#pragma once

#include "look/BorvaneLookAndFeel.h"

// While one of these exists, the program's look is the process default, so every font the
// framework resolves (also fonts built directly with the interface's family, and the standalone
// shell's own controls) finds the embedded typefaces. Held through a
// juce::SharedResourcePointer by every open window; the last one restores the framework default.
// Message thread.
class SharedDefaultLook
{
public:
    SharedDefaultLook();
    ~SharedDefaultLook();

    BorvaneLookAndFeel& get() noexcept { return look; }

private:
    BorvaneLookAndFeel look;

    JUCE_DECLARE_NON_COPYABLE (SharedDefaultLook)
};
