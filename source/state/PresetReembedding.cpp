#include "state/PresetReembedding.h"

#include "processor/TamblorProcessor.h"
#include "state/PresetFiles.h"
#include "state/RenderComparison.h"
#include "state/StateDocument.h"

#include <sys/stat.h>

namespace
{
const juce::Identifier importedTopId ("importedTop"), clickSamplePathId ("clickSamplePath"), clickDataId ("clickData"),
    guiScaleId ("guiScale");

// Every preset file below folder, sorted by full path ignoring letter case. Linked folders are
// not entered, so a link cycle cannot make the walk endless.
juce::Array<juce::File> presetFilesBelow (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, true, "*.tbpreset", juce::File::FollowSymlinks::no);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
    return files;
}

std::unique_ptr<TamblorProcessor> preparedProcessor()
{
    auto p = makeProcessor();
    p->prepareToPlay (48000.0, 512);
    return p;
}

juce::AudioBuffer<float> renderTestNote (TamblorProcessor& p)
{
    juce::AudioBuffer<float> out;
    p.renderOffline (out, 36, 1.0f);
    return out;
}

// A preset the user made read-only stays as it is, whoever runs the batch (the superuser's
// rename would replace it all the same).
bool isWritablePreset (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0
           && file.hasWriteAccess();
}

// The line of one preset file, without its end.
juce::String reembedOne (const juce::File& file, const juce::String& relative)
{
    // The checks the preset loader has: a regular file of a sensible size, the document text
    // check and the root. Anything else is never rewritten.
    const auto xml = readPresetDocument (file);
    if (xml == nullptr || ! isRestorableStateDocument (*xml))
        return "  FAIL " + relative + ": geen geldige preset";

    const auto importedTop = xml->getStringAttribute (importedTopId);
    const auto clickPath = xml->getStringAttribute (clickSamplePathId);
    if (xml->getStringAttribute (clickDataId).isNotEmpty())
        return "  skip " + relative + " (al ingebed)";

    juce::String sourcePath = importedTop;
    if (sourcePath.isEmpty() && clickPath.isNotEmpty() && ! clickPath.startsWith ("factory:"))
        sourcePath = clickPath;
    if (sourcePath.isEmpty())
        return "  skip " + relative + " (" + (clickPath.isEmpty() ? juce::String ("ingebouwde click") : clickPath) + ")";

    // A relative path names no file of ours.
    const juce::File source = juce::File::isAbsolutePath (sourcePath) ? juce::File (sourcePath) : juce::File();
    if (source == juce::File() || ! source.exists() || source.isDirectory())
        return "  FAIL " + relative + ": bronbestand ontbreekt: " + sourcePath;

    auto a = preparedProcessor();
    a->restoreState (*xml);
    if (a->parameters.state[clickDataId].toString().isEmpty())
        return "  FAIL " + relative + ": audio niet ingebed";

    const auto renderA = renderTestNote (*a);

    a->parameters.state.removeProperty (importedTopId, nullptr);
    a->parameters.state.removeProperty (clickSamplePathId, nullptr);
    const auto rewritten = a->createStateXml();
    if (rewritten == nullptr)
        return "  FAIL " + relative + ": state";
    rewritten->removeAttribute (guiScaleId);

    auto b = preparedProcessor();
    b->restoreState (*rewritten);
    const auto renderB = renderTestNote (*b);

    const float d = render_comparison::maxAbsDiff (renderA, renderB);
    const bool same = d < 0.001f && a->getClickName() == b->getClickName() && ! b->parameters.state.hasProperty (importedTopId);

    // Written only once both renders agree, and then through a temporary file and a rename: a
    // failed write leaves the preset as it was.
    const bool written = same && isWritablePreset (file) && writePresetDocument (file, *rewritten);

    return (written ? "  ok   " : "  FAIL ") + relative + ": click '" + a->getClickName() + "', max verschil "
           + juce::String (d, 6) + ", " + juce::String (file.getSize() / 1024) + " kB";
}
} // namespace

juce::String reembedPresets (const juce::File& folder)
{
    juce::String report;
    if (! folder.isDirectory())
        return report;

    for (const auto& file : presetFilesBelow (folder))
        report << reembedOne (file, file.getRelativePathFrom (folder)) << "\n";
    return report;
}
