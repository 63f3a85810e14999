#include "editor/TamblorEditor.h"

#include "processor/TamblorProcessor.h"

void TamblorEditor::refreshWaveform()
{
    lastChangeCount = processor.changeCounter.load();
    processor.renderOffline (waveformBuffer, -1, 1.0f);
    envelopeEditor.setWaveform (waveformBuffer, processor.getParameterSnapshot().length * 0.001f, processor.currentSampleRate);
    envelopeEditor.refreshFromProcessor();
}
