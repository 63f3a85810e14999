/*
 * Builds the inputs that tests of saved state start from, and the checks they finish with. Small
 * makers produce clicks, wave tables and curves; the embed functions encode them into properties
 * of a ValueTree; RichSound gathers one of each kind and applyTo puts the lot on a processor.
 * State properties go in first, then parameters, then the curves, with the message queue pumped
 * after the last two steps. Rendering a note or comparing curves point by point then shows whether
 * two sounds agree.
 */
#pragma once

#include "TestHelpers.h"

#include "processor/TamblorProcessor.h"
#include "state/EmbeddedAudio.h"
#include "state/MaskEncoding.h"
#include "state/WaveTableEncoding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace state_test
{
inline juce::File fixture (const char* name)
{
    return juce::File (BORVANE_TESTS_DIR).getChildFile ("state/fixtures").getChildFile (name);
}

inline std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    auto xml = juce::parseXML (text);
    // A failed expectation does not stop the test, so text that does not parse still returns null
    // and the caller must check before using it. The message is cut to 200 characters.
    EXPECT_NE (xml, nullptr) << text.substring (0, 200);
    return xml;
}

// A decaying two-tone click of the given peak (a sample at -peak, the rest within it).
inline std::shared_ptr<ClickSample> makeTestClick (int channels, int samples, float peak, double rate = 48000.0)
{
    auto c = makeClickSample();
    c->sampleRate = rate;
    c->name = "Test click";
    c->audio.setSize (channels, samples);
    // The channel number shifts the sine's phase by one radian, so the channels of a stereo click
    // differ and a swap or a mono fold would show.
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            c->audio.setSample (ch, i, peak * std::exp (-0.01f * (float) i) * (float) std::sin (0.3 * i + ch));
    // The decaying sine never quite reaches the peak by itself, so this write makes the largest
    // magnitude exactly that value. It needs at least one channel and one sample.
    c->audio.setSample (0, 0, -peak);
    return c;
}

// An analysed-looking shape: n cycles of a sine of falling amplitude, 1281 values each.
inline OscShape makeTestShape (int cycles)
{
    OscShape s;
    for (int i = 0; i < cycles; ++i)
    {
        // Starts step by 0.012 from 0.002, so six cycles begin at 0.002, 0.014 and so on up to
        // 0.062, while the amplitude falls from 0.9 to 0.8.
        s.cycleStarts.push_back (0.002f + 0.012f * (float) i);
        const float amp = 0.9f - 0.02f * (float) i;
        // One turn takes 1024 steps, so value 1024 is back at phase zero and the remaining values
        // repeat the start of the cycle. The tables lie end to end: cycle i begins at i *
        // tableLength.
        for (int k = 0; k < OscShape::tableLength; ++k)
            s.tables.push_back (amp * (float) std::sin (2.0 * juce::MathConstants<double>::pi * k / 1024.0));
    }
    return s;
}

// Writes the click properties as the click library records an embedded click.
inline void embedClick (juce::ValueTree state, const ClickSample& click, const juce::String& path = {})
{
    float scale = 1.0f;
    // The encoder is given scale, so it has to run before clickScale is stored.
    state.setProperty ("clickData", encodeEmbeddedAudio (click, scale), nullptr);
    state.setProperty ("clickScale", (double) scale, nullptr);
    state.setProperty ("clickName", click.name, nullptr);
    if (path.isNotEmpty())
        state.setProperty ("clickSamplePath", path, nullptr);
    // As with the path, an empty result leaves the property unset, and one already in the tree
    // stays there.
    const auto mask = encodeClickMask (click);
    if (mask.isNotEmpty())
        state.setProperty ("clickMask", mask, nullptr);
}

inline void embedSource (juce::ValueTree state, const ClickSample& source)
{
    float scale = 1.0f;
    state.setProperty ("sourceData", encodeEmbeddedAudio (source, scale), nullptr);
    state.setProperty ("sourceScale", (double) scale, nullptr);
    state.setProperty ("sourceName", source.name, nullptr);
}

inline void setParam (TamblorProcessor& p, const char* id, float plain)
{
    p.setParameterValue (id, plain);
}

inline float param (TamblorProcessor& p, const char* id)
{
    return p.getParameterValue (id);
}

// Renders one note (MIDI 48, full velocity) through processBlock at 44.1 kHz in 512-sample blocks.
inline juce::AudioBuffer<float> renderNote (TamblorProcessor& p, int blocks = 40)
{
    // With the default 40 blocks this gives 20480 samples, about 464 ms, and the note-off falls at
    // the start of block 20, about 232 ms in.
    constexpr int blockSize = 512;
    p.prepareToPlay (44100.0, blockSize);
    juce::AudioBuffer<float> out (2, blocks * blockSize), block (2, blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48, 1.0f), 0);
        if (b == blocks / 2)
            midi.addEvent (juce::MidiMessage::noteOff (1, 48), 0);
        p.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }
    return out;
}

using testing_helpers::identicalAudio;

inline void expectSameCurve (const Envelope& a, const Envelope& b, const char* what)
{
    SCOPED_TRACE (what);
    EXPECT_EQ (a.kind, b.kind);
    // The loop indexes both lists, so a size mismatch has to stop here. ASSERT leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ (a.points.size(), b.points.size());
    for (size_t i = 0; i < a.points.size(); ++i)
    {
        EXPECT_FLOAT_EQ (a.points[i].t, b.points[i].t) << i;
        EXPECT_FLOAT_EQ (a.points[i].v, b.points[i].v) << i;
        EXPECT_FLOAT_EQ (a.points[i].c, b.points[i].c) << i;
        EXPECT_EQ (a.points[i].lock, b.points[i].lock) << i;
        EXPECT_FLOAT_EQ (a.points[i].lockPhase, b.points[i].lockPhase) << i;
        EXPECT_EQ (a.points[i].keyFrom, b.points[i].keyFrom) << i;
    }
}

inline Envelope makeCurve (EnvelopeKind kind, std::initializer_list<EnvelopePoint> points)
{
    Envelope e;
    e.kind = kind;
    e.points = points;
    return e;
}

inline EnvelopePoint pt (float t, float v, float c = 0.0f)
{
    // Lock, lockPhase and keyFrom keep the type's defaults; callers that need them set them on the
    // returned point.
    EnvelopePoint p;
    p.t = t;
    p.v = v;
    p.c = c;
    return p;
}

// A sound changed in every part the document holds: an embedded click of peak 2 with a mask,
// a stereo source sample, wave tables, curves with locks and active and inactive knob curves.
struct RichSound
{
    // The two samples differ in channels, length, peak and rate, so mixing them up cannot go
    // unnoticed.
    std::shared_ptr<ClickSample> click = makeTestClick (1, 900, 2.0f);
    std::shared_ptr<ClickSample> source = makeTestClick (2, 3000, 0.5f, 44100.0);
    OscShape shape = makeTestShape (6);
    EnvelopeSet curves;

    RichSound()
    {
        // The mask takes the length of the audio, since hasMask rejects any other length.
        click->mask.setSize (1, click->audio.getNumSamples());
        // A ramp from about 0.0011 at sample 1 to 1 at sample 899, with 0.5 at sample 0 instead of
        // zero. The divisor is the click's length less one, so it must change along with the 900
        // above.
        for (int i = 0; i < click->mask.getNumSamples(); ++i)
            click->mask.setSample (0, i, i == 0 ? 0.5f : (float) i / 899.0f);
        source->name = "Source kick";

        auto lockPoint = pt (0.05f, 150.0f, -0.3f);
        lockPoint.lock = true;
        lockPoint.lockPhase = 0.25f;
        auto keyPoint = pt (0.3f, 55.0f);
        keyPoint.keyFrom = true;
        curves.pitch = makeCurve (EnvelopeKind::pitch, { pt (0.0f, 1500.0f, -0.6f), lockPoint, keyPoint });
        curves.amp = makeCurve (EnvelopeKind::amp, { pt (0.0f, 0.8f), pt (0.4f, 0.6f, 0.4f), pt (1.0f, 0.0f) });
        curves.dist = makeFlatEnvelope (1.0f);
        curves.harm = makeCurve (EnvelopeKind::amp, { pt (0.0f, 0.5f), pt (1.0f, 0.2f) });
        // No active flag is set here; only the points differ. Curves 5 and 14 move, while 6 holds
        // 0.7 throughout.
        curves.curves[5] = makeCurve (EnvelopeKind::amp, { pt (0.0f, 0.3f), pt (0.5f, 0.6f), pt (1.0f, 0.2f) });  // clickHP, active
        curves.curves[6] = makeCurve (EnvelopeKind::amp, { pt (0.0f, 0.7f), pt (1.0f, 0.7f) });                  // clickLP, flat: inactive
        curves.curves[14] = makeCurve (EnvelopeKind::amp, { pt (0.0f, 0.9f), pt (0.2f, 0.4f), pt (1.0f, 0.1f) }); // masterLP, active
    }

    void applyTo (TamblorProcessor& p) const
    {
        // This copy is a handle to the processor's own tree, so each setProperty below changes the
        // live state.
        auto st = p.parameters.state;
        p.presetName = "Kicks/Deep One";
        st.setProperty ("guiScale", 1.25, nullptr);
        st.setProperty ("drawNoticeOff", 1, nullptr);
        st.setProperty ("importChoice", 2, nullptr);
        st.setProperty ("importMode", 1, nullptr);
        st.setProperty ("importLP", 750.5, nullptr);
        st.setProperty ("importedTop", "/nonexistent/borvane/kick.wav", nullptr);
        st.setProperty ("fromRender", 1, nullptr);
        // The value is itself XML with escaped characters. Written into an outer XML document it
        // is escaped a second time, so reading must undo exactly one level to get this text back.
        st.setProperty ("synthMemory", R"(<?xml version="1.0"?><TamblorState presetName="inner &amp; &quot;quoted&quot;"/>)", nullptr);
        st.setProperty ("driveScale", 0.5, nullptr);
        for (auto* id : { "shapeTilt", "kickFilter", "driveSoft", "fxSerial", "clickSoft" })
            st.setProperty (id, 1, nullptr);
        st.setProperty ("softRetrigger", 0, nullptr);
        st.setProperty ("keyHome", 60, nullptr);
        st.setProperty ("hzAttack", 3000.0, nullptr);
        st.setProperty ("hzPunch", 300.0, nullptr);
        st.setProperty ("hzBody", 70.0, nullptr);
        embedClick (st, *click, "/nonexistent/borvane/click.wav");
        embedSource (st, *source);
        st.setProperty ("oscShape", encodeOscShape (shape), nullptr);

        // These are plain values, not normalised ones: -3.5 and 420 go in as they are.
        const std::pair<const char*, float> params[] {
            { "length", 420.0f }, { "pitchOffset", -3.5f }, { "keytrack", 1.0f }, { "distType", 3.0f },
            { "outGain", -6.0f }, { "masterLPSlope", 4.0f }, { "glide", 120.0f }, { "clickLength", 0.4f },
            { "importSplit", 820.0f }, { "eqShape", 2.5f },
        };
        for (const auto& [id, v] : params)
            setParam (p, id, v);
        // Messages waiting after the parameter changes are handled before the curves go in, and
        // the second pump does the same for the curves before returning.
        testing_helpers::pumpMessages();
        p.setEnvelopeSet (curves);
        testing_helpers::pumpMessages();
    }
};
} // namespace state_test
