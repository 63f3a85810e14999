#include "processor/TamblorProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

// The replaced operator delete frees what the replaced operator new took from malloc; GCC
// cannot see that pairing once it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Every heap allocation of this test binary is counted while the calling thread is inside a
// processBlock call: the global operator new and delete are replaced here and, outside the
// sanitizer builds (whose runtimes own malloc), so are malloc, calloc and realloc, which the
// framework's containers use.
namespace
{
thread_local bool insideAudioCallback = false;
std::atomic<int> allocationsInCallback {0};

void noteAllocation() noexcept
{
    if (insideAudioCallback)
        allocationsInCallback.fetch_add (1, std::memory_order_relaxed);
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
}
#endif

// With malloc counted, operator new is counted through it.
inline void noteNew() noexcept
{
    if (! BORVANE_COUNTS_MALLOC)
        noteAllocation();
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
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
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
                    for (auto& block : blocks)
                    {
                        insideAudioCallback = true;
                        proc.processBlock (buffer, block.midi);
                        insideAudioCallback = false;
                        peak = juce::jmax (peak, buffer.getMagnitude (0, blockSize));
                    }

                    EXPECT_EQ (allocationsInCallback.load(), 0);
                    EXPECT_GT (peak, 0.1f) << "the script plays";
                }
}

TEST (RealTimeSafety, TheCountCatchesAnAllocation)
{
    allocationsInCallback = 0;
    insideAudioCallback = true;
    void* p = ::operator new (16); // an explicit call, which the compiler may not leave out
    insideAudioCallback = false;
    ::operator delete (p);
    EXPECT_EQ (allocationsInCallback.load(), 1);

#if BORVANE_COUNTS_MALLOC
    allocationsInCallback = 0;
    insideAudioCallback = true;
    juce::HeapBlock<float> block (16); // the framework's containers allocate with malloc
    insideAudioCallback = false;
    EXPECT_EQ (allocationsInCallback.load(), 1);
#endif
}
