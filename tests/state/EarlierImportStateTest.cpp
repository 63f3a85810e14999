#include "StateTestHelpers.h"

#include "../../tools/RenderNote.h"

#include <cstring>

// Documents saved by the build before shapes were stored untrimmed: a SYNTHESIS and a SAMPLE
// import of real kicks, with the hashes of the note each rendered then. Such a document must
// keep sounding exactly as it did: restored, it renders the same bits. The documents stand for
// projects saved by earlier versions, so they are never regenerated; BORVANE_GOLDEN=1 only
// rewrites the hashes from the documents as they are.
namespace
{
struct SavedImport
{
    const char* kick;
    int choice;
    const char* document;
};

const SavedImport savedImports[] {
    {"formats/kick_hard01_stereo_24bit.wav", 1, "import-synthesis-kick_hard01.xml"},
    {"kicks/kick03.ogg", 1, "import-synthesis-kick03.xml"},
    {"kicks/kick03.ogg", 0, "import-sample-kick03.xml"},
};

std::uint64_t hashOf (const juce::AudioBuffer<float>& b)
{
    std::uint64_t h = 1469598103934665603ull; // FNV-1a over the bit patterns
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            std::uint32_t bits;
            const float x = b.getSample (ch, i);
            std::memcpy (&bits, &x, sizeof bits);
            for (int k = 0; k < 4; ++k)
            {
                h ^= (bits >> (8 * k)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

juce::String renderHash (TamblorProcessor& p)
{
    const auto render = renderHomeNote (p, 44100.0);
    return juce::String::toHexString ((juce::int64) hashOf (render)) + " " + juce::String (render.getNumSamples());
}

const juce::File hashes = state_test::fixture ("import-render-hashes.txt");
} // namespace

TEST (EarlierImportState, RestoresAndRendersBitForBitAsBefore)
{
    juce::StringArray expected;
    expected.addLines (hashes.loadFileAsString());
    const bool regenerate = std::getenv ("BORVANE_GOLDEN") != nullptr;
    juce::StringArray written;

    for (const auto& saved : savedImports)
    {
        const auto document = state_test::fixture (saved.document);
        if (! document.existsAsFile() && regenerate)
        {
            // Only ever made once, by the build these documents stand for.
            TamblorProcessor importer;
            ASSERT_EQ (importer.importSampleFile (testing_helpers::testDataDir().getChildFile (saved.kick), saved.choice), "");
            ASSERT_TRUE (importer.createStateXml()->writeTo (document));
        }

        auto xml = juce::parseXML (document);
        ASSERT_NE (xml, nullptr) << saved.document;
        TamblorProcessor p;
        p.restoreState (*xml);
        const auto line = juce::String (saved.document) + " " + renderHash (p);
        written.add (line);
        if (! regenerate)
        {
            EXPECT_TRUE (expected.contains (line)) << line;
        }

        // The stored shape is the one played: restoring twice changes nothing.
        TamblorProcessor again;
        again.restoreState (*p.createStateXml());
        EXPECT_EQ (juce::String (saved.document) + " " + renderHash (again), line);
    }

    if (regenerate)
        hashes.replaceWithText (written.joinIntoString ("\n") + "\n");
}
