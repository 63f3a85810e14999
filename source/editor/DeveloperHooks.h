#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class TamblorEditor;

// Developer hooks: environment variables (BORVANE_IMPORT, BORVANE_PARAM, BORVANE_DUMPWAV ...)
// that drive a window without a user, for scripted checks and batch renders. The refresh timer
// runs them once per window: every hook but the screenshot on its second tick, the screenshot on
// its twentieth. Only the standalone application (and our own test programs) run them: in a
// plug-in the host's environment would make every window of every instance replace the sound of
// the project it belongs to. A value that is unusable (not an absolute path, not a finite number,
// a folder where a file is written) skips its hook with a line on standard error.
class DeveloperHooks
{
public:
    // Reads one variable; an absent one reads as the empty string.
    using Environment = std::function<juce::String (const char* name)>;

    explicit DeveloperHooks (TamblorEditor& editor, Environment environment = processEnvironment);

    // Called by the editor's refresh timer with its tick count after the increment.
    void timerTick (int hookTicks);

    // Every hook but the screenshot, in their fixed order.
    void runAll();
    void runScreenshot();

    // False inside a plug-in host.
    static bool enabledFor (const TamblorEditor& editor);
    static juce::String processEnvironment (const char* name);

private:
    juce::String env (const char* name) const { return environment (name); }
    // The variable's value as a file to read or write; juce::File() (and a line on standard
    // error) when it is set but not an absolute path.
    juce::File pathFrom (const char* name) const;
    // Where a report or a dump goes: the variable's path, or fallbackName in our private
    // temporary folder when the variable is empty. juce::File() when unusable.
    juce::File outputFile (const char* name, const juce::String& fallbackName) const;

    void runReport (const char* inputName, const char* outputName, const juce::String& fallbackName,
                    const std::function<juce::String (const juce::File&)>& produce);
    void runStateTest();
    void runReembed();
    void runImport();
    void runTab();
    void runBatch();
    void runPreset();
    void runPitch();
    void runRegions();
    void runParameters (const char* name);
    void runSynth();
    void runLengthSteps();
    void runAmpTail();
    void runStroke();
    void runRows();
    void runDumpState();
    void runGlue();
    void runKeyFrom();
    void runPitchEdits();
    void runCurve();
    void runDraw();
    void runSwitches();
    void runZoom();
    void runDumpWav();
    void runLiveWav();

    TamblorEditor& editor;
    Environment environment;
};

// Replaces a text file whole (line ends CR LF), never writing through a folder, a FIFO or a
// device of that name. False, with a line on standard error, when it cannot.
bool writeHookTextFile (const juce::File& target, const juce::String& text, const char* hookName);
