/*
 * Reads a preset file whole into memory before parsing its text, and writes one through a callback
 * that fills the file it is handed.
 */
#include "state/PresetFiles.h"

#include "state/SafeFiles.h"
#include "state/StateDocument.h"

std::unique_ptr<juce::XmlElement> readPresetDocument (const juce::File& file)
{
    constexpr juce::int64 maxPresetBytes = 64 * 1024 * 1024;
    juce::MemoryBlock bytes;
    if (! readWholeRegularFile (file, maxPresetBytes, bytes))
        return {};
    return parseStateDocumentText (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
}

bool writePresetDocument (const juce::File& file, const juce::XmlElement& xml)
{
    const auto writeDocument = [&xml] (const juce::File& temp)
    {
        juce::FileOutputStream out (temp);
        if (! out.openedOk())
            return false;
        xml.writeTo (out, juce::XmlElement::TextFormat());
        // Flushed before the status is read, so that an error in writing the last buffered bytes
        // still counts as a failed save.
        out.flush();
        return out.getStatus().wasOk();
    };
    return replaceFileSafely (file, writeDocument);
}
