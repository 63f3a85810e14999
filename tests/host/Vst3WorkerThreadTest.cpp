#include "HostedPlugin.h"

#include "../CallFromAnotherThread.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

#include <atomic>
#include <cmath>
#include <thread>

// A host that calls the plug-in's state and set-up entry points from a worker thread while its
// UI thread, which the plug-in has taken as its message thread once its window is attached,
// waits for that worker without dispatching anything.
namespace
{
using Steinberg::kResultOk;

struct RefReleaser
{
    void operator() (Steinberg::FUnknown* p) const { p->release(); }
};

// The component's state as a host keeps it.
juce::MemoryBlock streamBytes (Steinberg::MemoryStream& stream)
{
    return { stream.getData(), (size_t) stream.getSize() };
}

Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    struct Finder : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            component = static_cast<Steinberg::Vst::IComponent*> (client.getIComponentPtr());
        }
        Steinberg::Vst::IComponent* component = nullptr;
    } finder;
    plugin.getExtensions (finder);
    return finder.component;
}

bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace

TEST (Vst3Host, WorkerThreadStateAndSetUpCallsReturnWhileTheUiThreadWaits)
{
    if (! hasDisplay())
        GTEST_SKIP() << "the plug-in's window needs a display";

    auto plugin = HostedPlugin::load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 512);

    // The window attaches to the host's run loop: from then on this thread is the plug-in's
    // message thread.
    auto window = std::make_unique<HostedPlugin::Window> (*plugin);
    ASSERT_NE (window->editor, nullptr);

    auto* component = componentOf (*plugin);
    ASSERT_NE (component, nullptr);
    Steinberg::Vst::IAudioProcessor* rawProcessor = nullptr;
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &rawProcessor), kResultOk);
    const std::unique_ptr<Steinberg::Vst::IAudioProcessor, RefReleaser> audioProcessor (rawProcessor);

    // A sound unlike the start-up one.
    if (auto* length = plugin->getParameters()[0])
        length->setValueNotifyingHost (0.3f);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer none;
    plugin->processBlock (block, none);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    Steinberg::MemoryStream saved;
    Steinberg::tresult result = -1;
    EXPECT_TRUE (testing_helpers::returnsWhileThisThreadWaits ([&] { result = component->getState (&saved); }));
    EXPECT_EQ (result, kResultOk);
    ASSERT_GT (saved.getSize(), 8);

    EXPECT_TRUE (testing_helpers::returnsWhileThisThreadWaits ([&] {
        saved.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
        result = component->setState (&saved);
    }));
    EXPECT_EQ (result, kResultOk);

    // A restore while notes play on the host's audio thread.
    {
        std::atomic<bool> stop { false }, finite { true };
        std::atomic<int> blocks { 0 };
        std::thread audio ([&] {
            juce::AudioBuffer<float> out (2, 512);
            for (int n = 0; ! stop; ++n)
            {
                juce::MidiBuffer midi;
                if (n % 6 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 110), 0);
                plugin->processBlock (out, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < out.getNumSamples(); ++i)
                        finite = finite && std::isfinite (out.getSample (ch, i));
                ++blocks;
                std::this_thread::yield();
            }
        });
        while (blocks < 8)
            std::this_thread::yield();

        EXPECT_TRUE (testing_helpers::returnsWhileThisThreadWaits ([&] {
            for (int i = 0; i < 3; ++i)
            {
                saved.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
                result = component->setState (&saved);
            }
        }));
        EXPECT_EQ (result, kResultOk);
        stop = true;
        audio.join();
        EXPECT_TRUE (finite);
    }

    // Set-up at another rate and activation (prepare) from the worker.
    EXPECT_TRUE (testing_helpers::returnsWhileThisThreadWaits ([&] {
        component->setActive (false);
        Steinberg::Vst::ProcessSetup setup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 256, 48000.0 };
        result = audioProcessor->setupProcessing (setup);
        component->setActive (true);
    }));
    EXPECT_EQ (result, kResultOk);

    // The plug-in still works once the UI thread dispatches again: the saved sound is the same.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    Steinberg::MemoryStream again;
    EXPECT_EQ (component->getState (&again), kResultOk);
    const auto before = streamBytes (saved);
    const auto after = streamBytes (again);
    const auto docBefore = juce::AudioProcessor::getXmlFromBinary (before.getData(), (int) before.getSize());
    const auto docAfter = juce::AudioProcessor::getXmlFromBinary (after.getData(), (int) after.getSize());
    ASSERT_NE (docBefore, nullptr);
    ASSERT_NE (docAfter, nullptr);
    EXPECT_TRUE (docAfter->isEquivalentTo (docBefore.get(), false));

    window.reset();
    plugin->releaseResources();
}
