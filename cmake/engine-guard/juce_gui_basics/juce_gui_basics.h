#pragma once
// Found first on the engine library's include path: the synthesiser and the analyser use the
// framework's core, audio and dsp modules only.
#error "The engine (source/synth, source/analysis) includes no GUI or plug-in module: juce_gui_basics"
