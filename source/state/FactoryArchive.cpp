/*
 * Looks up presets in a zip archive compiled into the binary. All callers share one archive
 * object. archivePresetName turns an entry's path into a preset name, and readArchivePresetXml
 * walks the entries in order, comparing those names, until a match can be opened and parsed.
 */
#include "state/FactoryArchive.h"
#include "state/StateDocument.h"

#include <BinaryData.h>

namespace
{
// The stream outlives the archive that reads it (members are destroyed in reverse order).
struct EmbeddedArchive
{
    juce::MemoryInputStream stream {BinaryData::presets_zip, (size_t) BinaryData::presets_zipSize, false};
    juce::ZipFile zip {stream};
};

const juce::String presetExtension (".tbpreset");
} // namespace

juce::ZipFile& getFactoryArchive()
{
    static EmbeddedArchive archive;
    return archive.zip;
}

juce::String archivePresetName (const juce::ZipFile::ZipEntry* entry)
{
    if (entry == nullptr)
        return {};

    auto name = entry->filename.replaceCharacter ('\\', '/');
    while (name.startsWith ("./"))
        name = name.substring (2);

    // The suffix matches in any letter case and is cut by its length, so ".\Kicks\Boom.TBPRESET"
    // gives "Kicks/Boom".
    if (! name.endsWithIgnoreCase (presetExtension))
        return {};
    return name.dropLastCharacters (presetExtension.length());
}

std::unique_ptr<juce::XmlElement> readArchivePresetXml (const juce::String& name)
{
    auto& zip = getFactoryArchive();
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (archivePresetName (entry) != name)
            continue;

        std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (i));
        // An entry that cannot be opened gives way to a later one of the same name.
        if (stream == nullptr)
            continue;
        return parseStateDocumentText (stream->readEntireStreamAsString());
    }
    return {};
}
