#include "PresetTestHelpers.h"

#include "state/FactoryArchive.h"

#include <sys/stat.h>

using namespace preset_test;

namespace
{
using FactoryPresets = PresetFolders;

int countParams (const juce::XmlElement& xml)
{
    int n = 0;
    for (auto* child : xml.getChildWithTagNameIterator ("PARAM"))
        n += child != nullptr ? 1 : 0;
    return n;
}
} // namespace

TEST_F (FactoryPresets, ArchiveHoldsThreeTopLevelPresetsAndTenKicksMostlyInTheOlderForm)
{
    auto& zip = getFactoryArchive();
    juce::StringArray names;
    bool folderEntry = false;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto name = archivePresetName (zip.getEntry (i));
        folderEntry = folderEntry || zip.getEntry (i)->filename == "Orvalle Kicks/";
        if (name.isNotEmpty())
            names.add (name);
    }
    EXPECT_TRUE (folderEntry);
    ASSERT_EQ (names.size(), 13);
    EXPECT_TRUE (names.contains ("Default"));

    int topLevel = 0, kicks = 0, older = 0;
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        topLevel += name.containsChar ('/') ? 0 : 1;
        kicks += name.startsWith ("Orvalle Kicks/") && name.lastIndexOfChar ('/') == 13 ? 1 : 0;

        const auto xml = readArchivePresetXml (name);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("TamblorState"));
        EXPECT_EQ (xml->getStringAttribute ("presetName"), name);
        EXPECT_FALSE (xml->hasAttribute ("guiScale"));
        if (! xml->hasAttribute ("cutVer"))
        {
            ++older;
            EXPECT_EQ (countParams (*xml), 27);
            EXPECT_TRUE (xml->hasAttribute ("importLP"));
            EXPECT_TRUE (xml->hasAttribute ("importMode"));
        }
    }
    EXPECT_EQ (topLevel, 3);
    EXPECT_EQ (kicks, 10);
    EXPECT_GE (older, 9);
}

// Every factory preset loads, plays a kick at a sensible level and sounds like no other.
TEST_F (FactoryPresets, EveryPresetLoadsAndPlaysItsOwnKick)
{
    auto probe = makeProcessor();
    const auto names = probe->getPresetNames();
    ASSERT_EQ (names.size(), 13);

    std::vector<juce::AudioBuffer<float>> renders;
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        auto p = makeProcessor();
        ASSERT_TRUE (p->loadPreset (name));
        EXPECT_EQ (p->presetName, name);
        EXPECT_EQ ((int) p->parameters.state.getProperty ("cutVer"), 2);

        const auto out = renderKick (*p);
        ASSERT_TRUE (testing_helpers::allFinite (out));
        const float peakDb = juce::Decibels::gainToDecibels (testing_helpers::peak (out), -200.0f);
        EXPECT_GT (peakDb, -30.0f);
        EXPECT_LT (peakDb, 6.0f);
        if (name == "Default")
        {
            EXPECT_LE (peakDb, 0.0f);
        }
        renders.push_back (out);
    }

    // Not merely different bits: any two kicks differ by at least a fifth of their level.
    const auto rms = [] (const juce::AudioBuffer<float>& x, const juce::AudioBuffer<float>* minus)
    {
        double sum = 0.0;
        for (int i = 0; i < x.getNumSamples(); ++i)
        {
            const double d = x.getSample (0, i) - (minus != nullptr ? minus->getSample (0, i) : 0.0f);
            sum += d * d;
        }
        return std::sqrt (sum / x.getNumSamples());
    };
    for (size_t a = 0; a < renders.size(); ++a)
        for (size_t b = a + 1; b < renders.size(); ++b)
            EXPECT_GT (rms (renders[a], &renders[b]), 0.2 * std::max (rms (renders[a], nullptr), rms (renders[b], nullptr)))
                << names[(int) a] << " / " << names[(int) b];
}

// Loading an older document migrates it and fills in what it lacks with the defaults.
TEST_F (FactoryPresets, OlderPresetsAreMigratedAndCompleted)
{
    auto p = makeProcessor();
    p->setParameterValue ("glide", 300.0f);
    p->setParameterValue ("eqShape", 4.0f);
    ASSERT_TRUE (p->loadPreset ("Orvalle Kicks/Lo-Fi Thud"));

    EXPECT_FLOAT_EQ (p->getParameterValue ("glide"), 50.0f);
    EXPECT_FLOAT_EQ (p->getParameterValue ("eqShape"), 0.0f);
    EXPECT_NEAR (p->getParameterValue ("masterLP"), 2400.0f, 1.0f);
    EXPECT_EQ (juce::roundToInt (p->getParameterValue ("masterLPSlope")), 2);
    // A document from before the FX type keeps its distortion.
    EXPECT_EQ (juce::roundToInt (p->getParameterValue ("fxType")), 3);

    ASSERT_TRUE (p->loadPreset ("Orvalle Kicks/Hardstyle Screech"));
    EXPECT_EQ (juce::roundToInt (p->getParameterValue ("fxType")), 5); // Analog: only the current form holds it
}

TEST_F (FactoryPresets, ProcessorsStartOnTheSameDefault)
{
    auto a = makeProcessor();
    auto b = makeProcessor();
    EXPECT_EQ (a->presetName, "Default");
    EXPECT_EQ (b->presetName, "Default");
    EXPECT_TRUE (a->undoStack.empty());
    EXPECT_TRUE (testing_helpers::identicalAudio (renderKick (*a, 1.0), renderKick (*b, 1.0)));

    // The default preset keeps every knob at its default.
    for (auto* param : a->getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        {
            EXPECT_NEAR (ranged->getValue(), ranged->getDefaultValue(), 1.0e-6f) << ranged->paramID;
        }
    }

    // And the constructor made the click library's folder.
    EXPECT_TRUE (userFolder().getChildFile ("Clicks").isDirectory());
}

// A user's own "default" (any letter case) is the start when it is listed first.
TEST_F (FactoryPresets, TheUsersOwnDefaultWinsOverTheFactoryOne)
{
    // No user default: the archive's "Default".
    EXPECT_EQ (makeProcessor()->presetName, "Default");

    // A user's default in a folder, and one spelt "default" at the top, each win over the
    // factory "Default" that sorts before them.
    for (const char* mine : {"Mine/DEFAULT", "default"})
    {
        userFolder().deleteRecursively();
        {
            auto p = makeProcessor();
            p->setParameterValue ("length", 777.0f);
            ASSERT_TRUE (p->savePreset (mine));
        }
        auto q = makeProcessor();
        EXPECT_EQ (q->presetName, mine);
        EXPECT_NEAR (q->getParameterValue ("length"), 777.0f, 0.5f) << mine;
        EXPECT_TRUE (q->undoStack.empty());
    }

    // Among the user's own, the first listed.
    userFolder().getChildFile ("A").createDirectory();
    ASSERT_TRUE (userFolder().getChildFile ("default.tbpreset").moveFileTo (userFolder().getChildFile ("A/default.tbpreset")));
    {
        auto p = makeProcessor();
        p->setParameterValue ("length", 333.0f);
        ASSERT_TRUE (p->savePreset ("B/Default"));
    }
    auto r = makeProcessor();
    EXPECT_EQ (r->presetName, "A/default");
    EXPECT_NEAR (r->getParameterValue ("length"), 777.0f, 0.5f);
}

// Factory clicks are named by path and come from the embedded resources; embedded clicks play
// from the document.
TEST_F (FactoryPresets, PresetClicksComeFromTheResourcesOrTheDocument)
{
    auto p = makeProcessor();
    ASSERT_TRUE (p->loadPreset ("Orvalle Kicks/808 Boom"));
    EXPECT_EQ (p->clickName, "Click 9");
    EXPECT_EQ (p->parameters.state.getProperty ("clickSamplePath").toString(), "factory:Click 9");
    EXPECT_FALSE (p->parameters.state.hasProperty ("clickData"));
    const auto click = std::atomic_load (&p->clickSample);
    ASSERT_NE (click, nullptr);
    EXPECT_EQ (click->sampleRate, 44100.0);

    ASSERT_TRUE (p->loadPreset ("Orvalle Kicks/Deep House"));
    EXPECT_EQ (p->clickName, "Click 7");
    EXPECT_EQ (std::atomic_load (&p->clickSample)->sampleRate, 48000.0);
}

// A FIFO where the user's default preset would be never blocks the start.
TEST_F (FactoryPresets, StartIsNotBlockedByASpecialFile)
{
    userFolder().createDirectory();
    ASSERT_EQ (mkfifo (userFolder().getChildFile ("Default.tbpreset").getFullPathName().toRawUTF8(), 0600), 0);
    auto p = makeProcessor();
    EXPECT_EQ (p->presetName, "Default");
}
