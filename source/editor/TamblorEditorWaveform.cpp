#include "editor/TamblorEditor.h"

#include "processor/TamblorProcessor.h"

// The timer's refresh after a change: takes the change counter it reflects.
void TamblorEditor::refreshWaveform()
{
    lastChangeCount = processor.changeCounter.load();
    renderWaveform();
}

// The tab and knob-curve views render without taking the change counter: a change that came
// in the same 50 ms still reaches the labels and curve flags on the next tick.
void TamblorEditor::renderWaveform()
{
    processor.renderOffline (waveformBuffer, -1, 1.0f);
    envelopeEditor.setWaveform (waveformBuffer, processor.getParameterSnapshot().length * 0.001f, processor.currentSampleRate);
    envelopeEditor.refreshFromProcessor();
}
