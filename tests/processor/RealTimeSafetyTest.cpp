#include "TestHelpers.h"

#include "processor/TamblorProcessor.h"
#include "state/EmbeddedAudio.h"
#include "state/WaveTableEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <utility>

// The replaced operator delete frees what the replaced operator new took from malloc; GCC
// cannot see that pairing once it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Every heap allocation and free of this test binary is counted while the calling thread is
// inside a processBlock call: the global operator new and delete are replaced here and, outside
// the sanitizer builds (whose runtimes own malloc), so are malloc, calloc, realloc and free,
// which the framework's containers use.
namespace
{
thread_local bool insideAudioCallback = false;
std::atomic<int> allocationsInCallback {0};
std::atomic<int> freesInCallback {0};

void noteAllocation() noexcept
{
    if (insideAudioCallback)
        allocationsInCallback.fetch_add (1, std::memory_order_relaxed);
}

void noteFree (const void* p) noexcept
{
    if (insideAudioCallback && p != nullptr)
        freesInCallback.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

// A sanitizer runtime owns malloc and calls it while it is still starting up, before an
// instrumented replacement could run safely.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BORVANE_COUNTS_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BORVANE_COUNTS_MALLOC 0
#endif
#endif
#ifndef BORVANE_COUNTS_MALLOC
#define BORVANE_COUNTS_MALLOC 1
#endif

#if BORVANE_COUNTS_MALLOC
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);

    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        noteFree (p);
        __libc_free (p);
    }
}
#endif

// With malloc and free counted, operator new and delete are counted through them.
inline void noteNew() noexcept
{
    if (! BORVANE_COUNTS_MALLOC)
        noteAllocation();
}

inline void releaseMemory (void* p) noexcept
{
    if (! BORVANE_COUNTS_MALLOC)
        noteFree (p);
    std::free (p);
}

void* operator new (std::size_t size)
{
    noteNew();
    if (void* p = std::malloc (size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteNew();
    return std::malloc (size > 0 ? size : 1);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    noteAllocation(); // aligned_alloc is not among the counted C functions
    const auto a = std::max ((std::size_t) alignment, sizeof (void*));
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return operator new (size, alignment);
}

void operator delete (void* p) noexcept
{
    releaseMemory (p);
}
void operator delete[] (void* p) noexcept
{
    releaseMemory (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    releaseMemory (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    releaseMemory (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    releaseMemory (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    releaseMemory (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    releaseMemory (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    releaseMemory (p);
}

namespace
{
// One block's MIDI, prepared before the call (the host owns that memory).
struct Block
{
    juce::MidiBuffer midi;
};

void setParameter (TamblorProcessor& proc, const char* id, float normalised)
{
    proc.parameters.getParameter (id)->setValueNotifyingHost (normalised);
}

// Blocks covering about 1.2 s of notes, soft and hard retriggers, a keytracked legato phrase,
// pitch bends and all-notes-off, with events inside blocks wherever the block size allows.
std::vector<Block> makeScript (double rate, int blockSize)
{
    struct Event
    {
        double seconds;
        juce::MidiMessage message;
    };
    const std::vector<Event> events {
        {0.000, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 120)},
        {0.090, juce::MidiMessage::noteOn (1, 40, (juce::uint8) 80)},  // retrigger
        {0.095, juce::MidiMessage::noteOn (1, 43, (juce::uint8) 100)}, // retrigger while fading
        {0.200, juce::MidiMessage::pitchWheel (1, 16000)},
        {0.300, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 127)},
        {0.330, juce::MidiMessage::noteOn (1, 52, (juce::uint8) 127)}, // legato while keytracking
        {0.420, juce::MidiMessage::noteOff (1, 52)},                   // glide back
        {0.450, juce::MidiMessage::pitchWheel (1, 100)},
        {0.500, juce::MidiMessage::allNotesOff (1)},
        {0.520, juce::MidiMessage::controllerEvent (1, 120, 0)},
        {0.550, juce::MidiMessage::noteOff (1, 48)},
        {0.700, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 90)},
        {0.701, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 90)},
        {0.900, juce::MidiMessage::pitchWheel (1, 8192)},
    };

    const int total = (int) (1.2 * rate);
    std::vector<Block> blocks ((size_t) ((total + blockSize - 1) / blockSize));
    for (const auto& e : events)
    {
        const int sample = (int) (e.seconds * rate);
        blocks[(size_t) (sample / blockSize)].midi.addEvent (e.message, sample % blockSize);
    }
    return blocks;
}
} // namespace

TEST (RealTimeSafety, ProcessBlockAllocatesNothing)
{
    for (const double rate : {44100.0, 48000.0})
        for (const int blockSize : {1, 64, 512})
            for (const bool softRetrigger : {true, false})
                for (const bool keytrack : {false, true})
                {
                    SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (blockSize) + " samples, " + (softRetrigger ? "soft" : "hard") + (keytrack ? ", keytracked legato" : ""));
                    TamblorProcessor proc;
                    proc.softRetrigger.store (softRetrigger ? 1 : 0);
                    setParameter (proc, "keytrack", keytrack ? 1.0f : 0.0f);
                    setParameter (proc, "legato", keytrack ? 1.0f : 0.0f);
                    setParameter (proc, "porta", keytrack ? 1.0f : 0.0f);
                    proc.prepareToPlay (rate, blockSize);

                    auto blocks = makeScript (rate, blockSize);
                    juce::AudioBuffer<float> buffer (2, blockSize);
                    float peak = 0.0f;

                    allocationsInCallback = 0;
                    freesInCallback = 0;
                    for (auto& block : blocks)
                    {
                        insideAudioCallback = true;
                        proc.processBlock (buffer, block.midi);
                        insideAudioCallback = false;
                        peak = juce::jmax (peak, buffer.getMagnitude (0, blockSize));
                    }

                    EXPECT_EQ (allocationsInCallback.load(), 0);
                    EXPECT_EQ (freesInCallback.load(), 0);
                    EXPECT_GT (peak, 0.1f) << "the script plays";
                }
}

TEST (RealTimeSafety, TheCountCatchesAnAllocationAndAFree)
{
    allocationsInCallback = 0;
    freesInCallback = 0;
    insideAudioCallback = true;
    void* p = ::operator new (16); // an explicit call, which the compiler may not leave out
    insideAudioCallback = false;
    ::operator delete (p);
    EXPECT_EQ (allocationsInCallback.load(), 1);
    EXPECT_EQ (freesInCallback.load(), 0);

    p = ::operator new (16);
    insideAudioCallback = true;
    ::operator delete (p);
    insideAudioCallback = false;
    EXPECT_EQ (freesInCallback.load(), 1);

#if BORVANE_COUNTS_MALLOC
    allocationsInCallback = 0;
    insideAudioCallback = true;
    juce::HeapBlock<float> block (16); // the framework's containers allocate with malloc
    insideAudioCallback = false;
    EXPECT_EQ (allocationsInCallback.load(), 1);
#endif
}

namespace
{
std::shared_ptr<ClickSample> makeNoiseClick (int samples, float peak, juce::uint32 seed)
{
    auto c = makeClickSample();
    c->name = "Noise " + juce::String ((int) seed);
    c->audio.setSize (2, samples);
    juce::Random random ((juce::int64) seed);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
            c->audio.setSample (ch, i, peak * (random.nextFloat() * 2.0f - 1.0f) * std::exp (-0.002f * (float) i));
    return c;
}

std::shared_ptr<OscShape> makeSineShape (int cycles)
{
    auto s = std::make_shared<OscShape>();
    for (int i = 0; i < cycles; ++i)
    {
        s->cycleStarts.push_back (0.002f + 0.012f * (float) i);
        for (int k = 0; k < OscShape::tableLength; ++k)
            s->tables.push_back ((0.9f - 0.02f * (float) i) * (float) std::sin (2.0 * juce::MathConstants<double>::pi * k / 1024.0));
    }
    s->buildTail();
    return s;
}

// Two whole sounds as a host stores them: one with an embedded stereo click, wave tables, a
// source sample and other knobs, one as a new instance starts.
std::vector<juce::MemoryBlock> makeStateChunks()
{
    std::vector<juce::MemoryBlock> chunks (2);

    TamblorProcessor donor;
    donor.setParameterValue ("length", 420.0f);
    donor.setParameterValue ("distAmt", 30.0f);
    float scale = 1.0f;
    auto& state = donor.parameters.state;
    state.setProperty ("clickData", encodeEmbeddedAudio (*makeNoiseClick (3000, 0.8f, 1), scale), nullptr);
    state.setProperty ("clickScale", (double) scale, nullptr);
    state.setProperty ("clickName", "Embedded", nullptr);
    state.setProperty ("sourceData", encodeEmbeddedAudio (*makeNoiseClick (20000, 0.5f, 2), scale), nullptr);
    state.setProperty ("oscShape", encodeOscShape (*makeSineShape (6)), nullptr);
    donor.getStateInformation (chunks[0]);

    TamblorProcessor fresh;
    fresh.getStateInformation (chunks[1]);
    return chunks;
}

// Host MIDI of one block: a note every 600 ms, its note-off 300 ms later.
std::vector<juce::MidiBuffer> makeNoteEveryBlocks (double rate, int blockSize, int numBlocks)
{
    std::vector<juce::MidiBuffer> midi ((size_t) numBlocks);
    const int period = (int) (0.6 * rate);
    for (int start = 0; start < numBlocks * blockSize; start += period)
    {
        midi[(size_t) (start / blockSize)].addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 110), start % blockSize);
        const int off = start + period / 2;
        if (off < numBlocks * blockSize)
            midi[(size_t) (off / blockSize)].addEvent (juce::MidiMessage::noteOff (1, 36), off % blockSize);
    }
    return midi;
}

// One message-thread change of the sound, the kth of a rotation through every kind.
void changeTheSound (TamblorProcessor& proc, const std::vector<juce::MemoryBlock>& chunks, int k)
{
    switch (k % 6)
    {
        case 0: proc.setStateInformation (chunks[0].getData(), (int) chunks[0].getSize()); break;
        case 1: proc.setStateInformation (chunks[1].getData(), (int) chunks[1].getSize()); break;
        case 2: proc.publishClickSample (makeNoiseClick (2000 + 100 * k, 0.7f, (juce::uint32) k)); break;
        case 3: proc.publishOscShape (makeSineShape (3 + k % 5)); break;
        case 4:
        {
            // A preset is a whole document made the current sound.
            const auto& chunk = chunks[(size_t) (k / 6) % 2];
            auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
            if (xml != nullptr)
                proc.restoreState (*xml);
            proc.setParameterValue ("length", 300.0f + (float) (k % 7) * 40.0f);
            proc.handleUpdateNowIfNeeded(); // the length re-times and republishes the curves
            break;
        }
        default:
            proc.sendNoteOn (38 + k % 5, 0.9f);
            proc.sendPitchBend (0.3f);
            proc.sendNoteOff (38 + k % 5);
            break;
    }
}
} // namespace

TEST (RealTimeSafety, ReplacedPayloadsAreNeverFreedInsideProcessBlock)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256, numBlocks = 600;
    const auto chunks = makeStateChunks();

    // The same thread between blocks, and a real audio thread racing the message thread.
    for (const bool concurrent : {false, true})
    {
        SCOPED_TRACE (concurrent ? "audio thread" : "between blocks");
        TamblorProcessor proc;
        proc.prepareToPlay (rate, blockSize);
        auto midi = makeNoteEveryBlocks (rate, blockSize, numBlocks);
        juce::AudioBuffer<float> buffer (2, blockSize);
        float peak = 0.0f;
        bool finite = true;

        allocationsInCallback = 0;
        freesInCallback = 0;
        const auto renderBlock = [&] (int b) {
            insideAudioCallback = true;
            proc.processBlock (buffer, midi[(size_t) b]);
            insideAudioCallback = false;
            peak = juce::jmax (peak, buffer.getMagnitude (0, blockSize));
            finite = finite && testing_helpers::allFinite (buffer);
        };

        if (concurrent)
        {
            std::atomic<bool> done { false };
            std::thread audio ([&] {
                for (int b = 0; b < numBlocks; ++b)
                    renderBlock (b);
                done = true;
            });
            for (int k = 0; ! done.load(); ++k)
            {
                changeTheSound (proc, chunks, k);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            audio.join();
        }
        else
        {
            for (int b = 0; b < numBlocks; ++b)
            {
                if (b % 5 == 2)
                    changeTheSound (proc, chunks, b / 5);
                renderBlock (b);
            }
        }

        EXPECT_EQ (allocationsInCallback.load(), 0);
        EXPECT_EQ (freesInCallback.load(), 0);
        EXPECT_TRUE (finite);
        EXPECT_GT (peak, 0.05f) << "notes play through the changes";

        // With no block running, the next replacement releases everything retired before it.
        proc.publishClickSample (makeNoiseClick (500, 0.5f, 99));
        EXPECT_EQ (proc.getNumRetiredPayloads(), 0u);
    }
}

TEST (RealTimeSafety, APayloadReplacedDuringABlockLivesUntilTheBlockEnds)
{
    RetiredPayloads retired;
    auto payload = std::make_shared<int> (7);
    const std::weak_ptr<int> watch = payload;

    retired.beginBlock();
    retired.retire (std::move (payload));
    retired.release();
    EXPECT_FALSE (watch.expired()) << "a block that began before the replacement may still read it";
    retired.endBlock();

    retired.beginBlock(); // a later block cannot have taken it
    retired.release();
    EXPECT_TRUE (watch.expired());
    EXPECT_EQ (retired.size(), 0u);
    retired.endBlock();

    auto idle = std::make_shared<int> (8);
    const std::weak_ptr<int> watchIdle = idle;
    retired.retire (std::move (idle));
    EXPECT_TRUE (watchIdle.expired()) << "no block running: released at once";
}

namespace
{
// Plays notes on a real audio thread while the message thread repeats edit (when given) until
// the audio thread is done; counts what processBlock allocated and freed meanwhile.
juce::AudioBuffer<float> playWhile (TamblorProcessor& proc, const std::function<void()>& edit, int& allocations, int& frees)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256, numBlocks = 400;
    proc.prepareToPlay (rate, blockSize);
    auto midi = makeNoteEveryBlocks (rate, blockSize, numBlocks);
    juce::AudioBuffer<float> out (2, blockSize * numBlocks), block (2, blockSize);

    allocationsInCallback = 0;
    freesInCallback = 0;
    std::atomic<bool> done { false };
    std::atomic<int> edits { 0 };
    std::thread audio ([&] {
        for (int b = 0; b < numBlocks; ++b)
        {
            // Paced like a real device against the edits: at least one edit per 50 blocks, so
            // a loaded machine cannot finish the notes before the edits have raced them.
            while (edit != nullptr && edits.load() < b / 50)
                std::this_thread::yield();
            insideAudioCallback = true;
            proc.processBlock (block, midi[(size_t) b]);
            insideAudioCallback = false;
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
        }
        done = true;
    });
    while (edit != nullptr && ! done.load())
    {
        edit();
        ++edits;
    }
    audio.join();
    allocations = allocationsInCallback.load();
    frees = freesInCallback.load();
    return out;
}
} // namespace

TEST (RealTimeSafety, OfflineRendersLeaveTheLiveOutputAlone)
{
    int allocations = 0, frees = 0;
    TamblorProcessor quiet, raced;
    const auto alone = playWhile (quiet, nullptr, allocations, frees);
    juce::AudioBuffer<float> offline;
    const auto withRenders = playWhile (raced, [&] { raced.renderOffline (offline, -1, 1.0f); }, allocations, frees);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_GT (testing_helpers::peak (alone), 0.05f);
    EXPECT_TRUE (testing_helpers::identicalAudio (alone, withRenders));
}

TEST (RealTimeSafety, ClickStrokesWhilePlayingAllocateNothingThere)
{
    TamblorProcessor proc;
    proc.parameters.state.setProperty ("importChoice", 1, nullptr);
    int k = 0, allocations = 0, frees = 0;
    const auto out = playWhile (proc, [&] {
        const float t = 0.002f * (float) (k++ % 10);
        proc.applyClickDrawing ({ { t, 0.3f }, { t + 0.01f, -0.3f } }, k % 4, k % 2 == 0);
        if (k % 7 == 0)
            proc.undo();
    }, allocations, frees);
    EXPECT_GT (k, 3);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_TRUE (testing_helpers::allFinite (out));
}

TEST (RealTimeSafety, ClickAndPresetLoadsWhilePlayingAllocateNothingThere)
{
    // Every way a click is replaced: the library's loaders, the silent and built-in clicks,
    // undo and redo of a load, and a preset that brings its own click.
    TamblorProcessor proc;
    int k = 0, allocations = 0, frees = 0;
    const auto out = playWhile (proc, [&] {
        switch (k++ % 6)
        {
            case 0: proc.loadFactoryClick ("Click " + juce::String (1 + k % 11)); break;
            case 1: proc.setSilentClick(); break;
            case 2: proc.undo(); break;
            case 3: proc.redo(); break;
            case 4: proc.resetClickToBuiltIn(); break;
            default: proc.loadPreset ("Default"); break;
        }
    }, allocations, frees);
    EXPECT_GT (k, 6);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_TRUE (testing_helpers::allFinite (out));
}

TEST (RealTimeSafety, ImportsWhilePlayingAllocateNothingThere)
{
    TamblorProcessor proc;
    const auto kicks = testing_helpers::testDataDir().getChildFile ("kicks");
    const juce::File files[] { kicks.getChildFile ("kick02.ogg"), kicks.getChildFile ("kick_hardcore01.ogg") };

    // One import step per stretch of playing (an import takes longer than the audio thread needs
    // for the whole stretch).
    for (int k = 0; k < 18; ++k)
    {
        bool done = false;
        int allocations = 0, frees = 0;
        const auto out = playWhile (proc, [&] {
            if (std::exchange (done, true))
                return;
            switch (k % 6)
            {
                case 0: proc.importSampleFile (files[(k / 6) % 2], (k / 6) % 3); break;
                case 1: proc.switchImportChoice (0); break;
                case 2: proc.setParameterValue ("importSplit", 300.0f + 50.0f * (float) k); proc.resplitImport (false); break;
                case 3: proc.switchImportChoice (1); break;
                case 4: proc.switchImportChoice (2); break;
                default: proc.undo(); break;
            }
        }, allocations, frees);
        EXPECT_EQ (allocations, 0) << k;
        EXPECT_EQ (frees, 0) << k;
        EXPECT_TRUE (testing_helpers::allFinite (out)) << k;
    }
}
