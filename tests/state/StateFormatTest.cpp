/*
 * Checks the saved state of a processor from both ends: what createStateXml and
 * getStateInformation write, and what restoreState and setStateInformation make of whole, partial,
 * damaged and old documents. A typical test fills a fresh processor with RichSound or feeds it a
 * hand-written document, then reads parameters, curves and audio back out of it. Many tests pump
 * messages between a restore and the checks, so that work queued on the message thread is done
 * before values are read. Click, source and wave tables are shared pointers that may be null, so
 * they are loaded atomically and asserted on before use.
 */
#include "StateTestHelpers.h"

#include "state/BlockBase64.h"

#include <map>

using namespace state_test;
using testing_helpers::pumpMessages;

namespace
{
// A file that is not there is recorded as a failure but does not end the test, since a fatal
// assertion cannot be used in a function that returns a value. parseXML gives null then, as it
// does for text that is no XML, so callers assert on the result before they restore from it.
std::unique_ptr<juce::XmlElement> readFixture (const char* name)
{
    const auto file = fixture (name);
    EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
    return juce::parseXML (file);
}
} // namespace

//==============================================================================
TEST (StateFormat, DocumentShape)
{
    auto p = makeProcessor();
    RichSound().applyTo (*p);
    const auto xml = p->createStateXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TamblorState");

    // 43 PARAM children sorted by ID in byte order, each with a plain value.
    juce::StringArray ids;
    for (auto* e : xml->getChildWithTagNameIterator ("PARAM"))
        ids.add (e->getStringAttribute ("id"));
    EXPECT_EQ (ids.size(), 43);
    auto sorted = ids;
    // The sort is case-sensitive, which makes it byte order. The check on two ids below shows the
    // difference: after the shared clickL comes P (80) in one and e (101) in the other, so clickLP
    // goes first; with case ignored, e would come before p and clickLength would lead.
    sorted.sort (false);
    EXPECT_EQ (ids, sorted);
    EXPECT_LT (ids.indexOf ("clickLP"), ids.indexOf ("clickLength"));
    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "length")->getDoubleAttribute ("value"), 420.0);

    // The five main curves, then the active per-knob curves in index order.
    const auto* envelopes = xml->getChildByName ("envelopes");
    ASSERT_NE (envelopes, nullptr);
    juce::StringArray order;
    // Joins tag and id into one text, so that a single comparison covers the number, the kinds and
    // the order of the children. The main five carry no id and show as a bare tag; the per-knob
    // curves share one tag and are told apart by id. An inactive curve written by mistake would
    // show up as one more entry.
    for (auto* e : envelopes->getChildIterator())
        order.add (e->getTagName() + (e->hasAttribute ("id") ? ":" + e->getStringAttribute ("id") : juce::String()));
    EXPECT_EQ (order.joinIntoString (" "), "pitch amp clickAmp dist harm curve:clickHP curve:masterLP");

    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Kicks/Deep One");
    EXPECT_EQ (xml->getIntAttribute ("cutVer"), 2);
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("clickScale"), 2.0);  // peak 2: stored scaled down
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("sourceScale"), 1.0); // peak 0.5: stored as it is
    EXPECT_TRUE (xml->getStringAttribute ("clickData").startsWith ("ZkxhQ"));

    juce::MemoryBlock mask;
    ASSERT_TRUE (decodeBlockBase64 (xml->getStringAttribute ("clickMask"), mask));
    // One byte for each of the click's 900 samples. Fatal on a mismatch, because the next line
    // indexes the block.
    ASSERT_EQ (mask.getSize(), 900u);
    EXPECT_EQ ((juce::uint8) mask[0], 128); // 0.5 * 255 = 127.5, halves to even

    // The live tree keeps the envelopes child after writing.
    EXPECT_TRUE (p->parameters.state.getChildWithName ("envelopes").isValid());
}

// Writes the state of one processor, restores it into a fresh one and compares in layers: the
// document the second writes, then parameters and mirrored fields, then curves and audio. Equal
// documents alone could not tell a value merely carried along in the state tree from one that
// reached the live objects, hence the later layers.
TEST (StateFormat, RoundTripRestoresEverything)
{
    const RichSound sound;
    auto a = makeProcessor();
    sound.applyTo (*a);
    const auto xml = a->createStateXml();
    const auto published = a->getEnvelopeSet();

    auto b = makeProcessor();
    // Read just before the restore, so that whatever construction counted is left out. The check
    // asks for a higher count and not for a certain step, so a restore may count more than once.
    const int countBefore = b->changeCounter.load();
    b->restoreState (*xml);
    pumpMessages();
    EXPECT_GT (b->changeCounter.load(), countBefore);
    EXPECT_FALSE (b->resetRequest.load()); // a host or preset restore does not reset the voice

    // The same document comes back out, attribute for attribute and curve for curve.
    const auto again = b->createStateXml();
    // The false makes the order of attributes count as well. The loop below covers ground this
    // comparison has already covered, but it names the root attribute that differs, which a plain
    // false cannot.
    EXPECT_TRUE (again->isEquivalentTo (xml.get(), false));
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        const auto& name = xml->getAttributeName (i);
        EXPECT_EQ (again->getStringAttribute (name), xml->getAttributeValue (i)) << name;
    }

    // Parameters and mirrored settings.
    EXPECT_FLOAT_EQ (param (*b, "length"), 420.0f);
    EXPECT_FLOAT_EQ (param (*b, "pitchOffset"), -3.5f);
    EXPECT_FLOAT_EQ (param (*b, "distType"), 3.0f);
    EXPECT_FLOAT_EQ (param (*b, "fxType"), 3.0f);
    EXPECT_FLOAT_EQ (param (*b, "masterLPSlope"), 4.0f);
    EXPECT_FLOAT_EQ (b->driveScale.load(), 0.5f);
    EXPECT_EQ (b->keyHome.load(), 60);
    EXPECT_EQ (b->softRetrigger.load(), 0);
    EXPECT_EQ (b->importChoice.load(), 2);
    EXPECT_EQ (b->presetName, "Kicks/Deep One");
    EXPECT_FLOAT_EQ (b->layoutLength, 420.0f);
    EXPECT_FLOAT_EQ (b->lastImportSplit, param (*b, "importSplit"));

    // Curves: the main five and the active per-knob curves; the inactive one was not stored.
    const auto restored = b->getEnvelopeSet();
    expectSameCurve (restored->pitch, published->pitch, "pitch");
    expectSameCurve (restored->amp, published->amp, "amp");
    expectSameCurve (restored->clickAmp, published->clickAmp, "clickAmp");
    expectSameCurve (restored->dist, published->dist, "dist");
    expectSameCurve (restored->harm, published->harm, "harm");
    expectSameCurve (restored->curves[5], published->curves[5], "clickHP");
    expectSameCurve (restored->curves[14], published->curves[14], "masterLP");
    // The document decides both content and activity here: it held clickHP and masterLP, so
    // indices 5 and 14 are filled and active, while nothing was stored for index 6, which must
    // come back empty and off and not with some default curve.
    EXPECT_TRUE (restored->curves[6].points.empty());
    EXPECT_FALSE (restored->curveActive[6]);
    EXPECT_TRUE (restored->curveActive[5] && restored->curveActive[14]);
    EXPECT_FLOAT_EQ (restored->hzAttack, 3000.0f);
    EXPECT_FLOAT_EQ (restored->hzPunch, 300.0f);
    EXPECT_FLOAT_EQ (restored->hzBody, 70.0f);

    // The click at its own level (peak 2), its mask, the source sample and the wave tables.
    const auto click = std::atomic_load (&b->clickSample);
    ASSERT_NE (click, nullptr);
    EXPECT_EQ (b->clickName, "Test click");
    EXPECT_EQ (click->sampleRate, 48000.0);
    ASSERT_EQ (click->audio.getNumSamples(), 900);
    // The click was stored at half level (clickScale 2), so an error made in the stored samples
    // doubles when the level is put back. The tolerance is one and a half steps of 24-bit audio,
    // 2^23 to full scale, times two: about 3.6e-7. Fatal, so that a broken click gives one message
    // and not 900.
    for (int i = 0; i < 900; ++i)
        ASSERT_NEAR (click->audio.getSample (0, i), sound.click->audio.getSample (0, i), 2.0f * 1.5f / 8388608.0f) << i;
    // The peak is negative on purpose: scaled down it is -1.0, which signed 24-bit audio can hold,
    // so it comes back without the rounding allowed for above.
    EXPECT_FLOAT_EQ (click->audio.getSample (0, 0), -2.0f);
    ASSERT_TRUE (click->hasMask());
    // The mask goes through whole bytes, so 0.5 does not come back as 0.5: it is stored as 128 and
    // read as 128 / 255, about 0.502. In the middle of the ramp, 450 / 899 times 255 is 127.6,
    // also stored as 128; the error of about 0.0014 stays within the half step allowed.
    EXPECT_FLOAT_EQ (click->mask.getSample (0, 0), 128.0f / 255.0f);
    EXPECT_NEAR (click->mask.getSample (0, 450), 450.0f / 899.0f, 0.5f / 255.0f);

    const auto source = std::atomic_load (&b->sourceSample);
    ASSERT_NE (source, nullptr);
    EXPECT_EQ (source->name, "Source kick");
    EXPECT_EQ (source->audio.getNumChannels(), 2);
    EXPECT_EQ (source->audio.getNumSamples(), 3000);
    EXPECT_EQ (source->sampleRate, 44100.0);
    EXPECT_NEAR (source->audio.getSample (1, 10), sound.source->audio.getSample (1, 10), 1.0e-6f);

    const auto shape = std::atomic_load (&b->oscShape);
    ASSERT_NE (shape, nullptr);
    // No tolerance here, unlike for the click and its mask: starts and tables must survive the
    // trip through text to the last bit.
    EXPECT_EQ (shape->cycleStarts, sound.shape.cycleStarts);
    EXPECT_EQ (shape->tables, sound.shape.tables);
    EXPECT_FALSE (shape->legacy);
    EXPECT_TRUE (shape->hasTail);
}

// A source louder than full scale at a positive peak (the 24-bit top step cannot hold it): the
// source kept for re-analysis is the one a reopened state holds, sample for sample.
TEST (StateFormat, SourceAboveFullScaleIsKeptAsItReopens)
{
    auto source = makeTestClick (2, 2000, 1.3f, 44100.0);
    // Puts a peak of known place and sign into the second channel. Scaled down by 1.3 it would be
    // +1.0, one step above the highest value of signed 24-bit audio, 8388607 / 8388608; a negative
    // peak would miss this case.
    source->audio.setSample (1, 7, 1.3f);

    auto a = makeProcessor();
    a->setSourceSample (source);
    juce::MemoryBlock chunk;
    a->getStateInformation (chunk);
    auto b = makeProcessor();
    b->setStateInformation (chunk.getData(), (int) chunk.getSize());

    const auto kept = std::atomic_load (&a->sourceSample), reopened = std::atomic_load (&b->sourceSample);
    ASSERT_TRUE (kept != nullptr && reopened != nullptr);
    // Two separate demands: the running processor and the reopened one hold exactly the same
    // samples, so an analysis of either starts from the same input, and those samples lie within
    // 1e-6 of what was handed in. The second alone would let the two drift apart by a rounding
    // step.
    EXPECT_TRUE (identicalAudio (kept->audio, reopened->audio));
    EXPECT_NEAR (reopened->audio.getSample (1, 7), 1.3f, 1.0e-6f);
    EXPECT_EQ (reopened->name, source->name);
}

// Pins the byte layout: a four-byte marker, the length of the text as a little-endian 32-bit
// number, the UTF-8 text, and one zero byte that the length does not count. A text of 100 bytes
// thus makes a chunk of 109.
TEST (StateFormat, HostChunkIsTheFrameworksBinaryXml)
{
    auto p = makeProcessor();
    RichSound().applyTo (*p);
    juce::MemoryBlock chunk;
    p->getStateInformation (chunk);

    // Header and terminator take 9 bytes, so a longer chunk has some text and the reads below stay
    // inside the block.
    ASSERT_GT (chunk.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (chunk.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto textSize = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (chunk.getSize(), 8u + textSize + 1u);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);
    const juce::String text (juce::CharPointer_UTF8 ((const char*) bytes + 8), (size_t) textSize);
    EXPECT_FALSE (text.containsChar ('\n')); // one line
    EXPECT_TRUE (text.contains ("<TamblorState"));

    auto q = makeProcessor();
    q->setStateInformation (chunk.getData(), (int) chunk.getSize());
    juce::MemoryBlock again;
    q->getStateInformation (again);
    // Compares bytes and not meaning: a chunk that is loaded and saved again without an edit must
    // not change at all.
    EXPECT_EQ (again, chunk);
}

//==============================================================================
TEST (StateFormat, MissingParametersTakeTheirDefaults)
{
    auto p = makeProcessor();
    juce::StringArray all;
    for (auto* ap : p->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (ap))
        {
            all.add (ranged->paramID);
            // Moves every parameter to a quarter of its range first. On a fresh processor the ones
            // the document leaves out would already be at their defaults, and the test could not
            // tell a reset from a restore that skips them.
            ranged->setValueNotifyingHost (0.25f);
        }
    // Lets the effects of these changes settle before the restore; arriving later, they could land
    // on top of the restored values.
    pumpMessages();
    ASSERT_EQ (all.size(), 43);

    // 27 PARAM children, as the factory presets hold, with a harm curve that matches oscHarm.
    juce::String doc = "<TamblorState>";
    std::map<juce::String, float> stored;
    for (int i = 0; i < 27; ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[i]);
        // convertFrom0to1 also snaps to the parameter's legal steps, so the map holds values the
        // parameter can really take, and a stepped choice is not compared with a number between
        // two of its steps.
        const float plain = ranged->convertFrom0to1 (0.75f);
        stored[ranged->paramID] = plain;
        doc << "<PARAM id=\"" << ranged->paramID << "\" value=\"" << juce::String ((double) plain, 6) << "\"/>";
    }
    doc << "<envelopes><harm kind=\"amp\"><pt t=\"0\" v=\"" << stored["oscHarm"] << "\" c=\"0\"/><pt t=\"1\" v=\""
        << stored["oscHarm"] << "\" c=\"0\"/></harm></envelopes></TamblorState>";

    p->restoreState (*parse (doc));
    pumpMessages();

    for (auto* ap : p->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (ap);
        SCOPED_TRACE (ranged->paramID.toStdString());
        const auto it = stored.find (ranged->paramID);
        // The document holds the first 27 parameters, so the other 16 of the 43 take this branch.
        if (it == stored.end())
        {
            EXPECT_FLOAT_EQ (param (*p, ranged->paramID.toRawUTF8()), ranged->convertFrom0to1 (ranged->getDefaultValue()));
        }
        else if (ranged->paramID != "fxType") // follows distType when the document sets it first
        {
            // The relative part allows for float rounding of large values, the fixed part for the
            // six decimals of the text near zero. At 12000 the two together allow about 0.012, at
            // 0 just one millionth.
            EXPECT_NEAR (param (*p, ranged->paramID.toRawUTF8()), it->second, std::abs (it->second) * 1.0e-6f + 1.0e-6f);
        }
    }
}

// An fxType of 5 is set beforehand, so that the 2 expected after the first document can come
// neither from a fresh processor nor from the old setting, but must follow distType. The second
// document then starts from 2 and must bring back its own 5, although its distType is 0.
TEST (StateFormat, DistTypeWithoutFxTypeKeepsTheDistortion)
{
    auto p = makeProcessor();
    setParam (*p, "fxType", 5.0f);
    pumpMessages();
    p->restoreState (*parse (R"(<TamblorState><PARAM id="distType" value="2"/></TamblorState>)"));
    pumpMessages();
    EXPECT_FLOAT_EQ (param (*p, "distType"), 2.0f);
    EXPECT_FLOAT_EQ (param (*p, "fxType"), 2.0f);

    // A stored Analog FX type with the distortion off stays so (no link while restoring).
    p->restoreState (*parse (R"(<TamblorState><PARAM id="distType" value="0"/><PARAM id="fxType" value="5"/></TamblorState>)"));
    pumpMessages();
    EXPECT_FLOAT_EQ (param (*p, "distType"), 0.0f);
    EXPECT_FLOAT_EQ (param (*p, "fxType"), 5.0f);
}

TEST (StateFormat, CurveFallbacksAndForeignIds)
{
    auto p = makeProcessor();
    // Starts from curves that are not the defaults, so that a fallback which leaves old curves in
    // place is caught.
    RichSound().applyTo (*p);

    // No envelopes: the default curves, dist and harm flat at 1, no per-knob curves.
    p->restoreState (*parse ("<TamblorState/>"));
    pumpMessages();
    auto set = p->getEnvelopeSet();
    expectSameCurve (set->pitch, makeDefaultPitchEnvelope(), "pitch");
    expectSameCurve (set->amp, makeDefaultAmpEnvelope(), "amp");
    expectSameCurve (set->clickAmp, makeDefaultClickAmpEnvelope(), "clickAmp");
    expectSameCurve (set->dist, makeFlatEnvelope (1.0f), "dist");
    expectSameCurve (set->harm, makeFlatEnvelope (1.0f), "harm");
    for (const auto& c : set->curves)
        EXPECT_TRUE (c.points.empty());

    // Foreign ids are dropped, a curve of one point falls back, the last of two equal ids wins.
    p->restoreState (*parse (R"(<TamblorState><envelopes>
        <amp kind="amp"><pt t="0" v="0.5" c="0"/></amp>
        <curve kind="amp" id="oscHarm"><pt t="0" v="0.1" c="0"/><pt t="1" v="0.9" c="0"/></curve>
        <curve kind="amp" id="bogus"><pt t="0" v="0.1" c="0"/><pt t="1" v="0.9" c="0"/></curve>
        <curve kind="amp"><pt t="0" v="0.1" c="0"/><pt t="1" v="0.9" c="0"/></curve>
        <curve kind="amp" id="distLP"><pt t="0" v="0.2" c="0"/><pt t="1" v="0.8" c="0"/></curve>
        <curve kind="amp" id="distLP"><pt t="0" v="0.3" c="0"/><pt t="1" v="0.7" c="0"/></curve>
      </envelopes></TamblorState>)"));
    pumpMessages();
    set = p->getEnvelopeSet();
    expectSameCurve (set->amp, makeDefaultAmpEnvelope(), "one-point amp");
    // Index 10 is distLP, the one id in the document that is accepted. The id oscHarm is dropped
    // although a parameter has that name: having a parameter is not enough to own a per-knob
    // curve.
    for (int i = 0; i < EnvelopeSet::numCurves; ++i)
        EXPECT_EQ (set->curves[(size_t) i].points.empty(), i != 10) << i;
    ASSERT_EQ (set->curves[10].points.size(), 2u);
    // The two distLP curves end at 0.8 and 0.7, so the last value tells which of them was kept.
    EXPECT_FLOAT_EQ (set->curves[10].points[1].v, 0.7f);

    // Writes the state again to see that the dropped curves are gone from the document too and do
    // not travel on through later saves.
    const auto xml = p->createStateXml();
    int written = 0;
    for (auto* e : xml->getChildByName ("envelopes")->getChildWithTagNameIterator ("curve"))
    {
        EXPECT_EQ (e->getStringAttribute ("id"), "distLP");
        ++written;
    }
    EXPECT_EQ (written, 1);
}

TEST (StateFormat, WaveTableStrides)
{
    // Lays out the attribute as plain floats: the number of cycles, the stride, one start time per
    // cycle, then the tables one after another. Four cycles of stride 1281 make 2 + 4 + 5124 =
    // 5130 floats. extraFloats adds floats at the end which the header does not account for.
    const auto encode = [] (int cycles, int stride, int extraFloats) {
        juce::MemoryOutputStream out;
        out.writeFloat ((float) cycles);
        out.writeFloat ((float) stride);
        for (int i = 0; i < cycles; ++i)
            out.writeFloat (0.002f + 0.012f * (float) i);
        // The index restarts with each table, and the sine has a period of 1024. A longer stride
        // therefore goes on with samples that repeat the start of the cycle: sample 1024 has the
        // value of sample 0.
        for (int i = 0; i < cycles * stride + extraFloats; ++i)
            out.writeFloat (0.8f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (i % stride) / 1024.0));
        return out.getMemoryBlock().toBase64Encoding();
    };

    const struct
    {
        const char* name;
        juce::String text;
        // legacy is compared just for the cases that load; for the others its value has no
        // meaning.
        bool loads, legacy;
    } cases[] {
        { "stride 1281", encode (4, 1281, 0), true, false },
        { "stride 1024", encode (4, 1024, 0), true, true },
        { "stride 1025", encode (4, 1025, 0), true, true },
        { "stride 1280", encode (4, 1280, 0), false, false },
        { "no cycles", encode (0, 1281, 0), false, false },
        { "one float too many", encode (4, 1281, 1), false, false },
        { "not base 64", "garbage", false, false },
    };

    auto p = makeProcessor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Start from a sound that has tables, so that a refused attribute visibly removes them.
        p->parameters.state.setProperty ("oscShape", encodeOscShape (makeTestShape (3)), nullptr);
        // Setting the property changes the tree alone. The restore is what turns it into tables,
        // and the assertion below confirms that they are there before the case proper begins.
        p->restoreState (*p->createStateXml());
        ASSERT_NE (std::atomic_load (&p->oscShape), nullptr);

        auto xml = p->createStateXml();
        xml->setAttribute ("oscShape", c.text);
        p->restoreState (*xml);
        const auto shape = std::atomic_load (&p->oscShape);
        EXPECT_EQ (shape != nullptr, c.loads);
        if (shape != nullptr)
        {
            EXPECT_EQ (shape->legacy, c.legacy);
            EXPECT_EQ (shape->cycleStarts.size(), 4u);
            EXPECT_FALSE (shape->isEmpty());
        }
    }
}

TEST (StateFormat, ClickCases)
{
    auto p = makeProcessor();
    const auto click = makeTestClick (2, 600, 0.5f);

    // Embedded audio wins over the file it came from, which no longer exists.
    auto xml = p->createStateXml();
    {
        // embedClick works on a ValueTree, so the document is turned into one and back. The path
        // it is given leads nowhere, which means that 600 samples can have come from the embedded
        // audio alone.
        auto tree = juce::ValueTree::fromXml (*xml);
        embedClick (tree, *click, "/nonexistent/borvane/gone.wav");
        xml = tree.createXml();
    }
    p->restoreState (*xml);
    auto installed = std::atomic_load (&p->clickSample);
    ASSERT_NE (installed, nullptr);
    EXPECT_EQ (installed->audio.getNumChannels(), 2);
    EXPECT_EQ (installed->audio.getNumSamples(), 600);
    EXPECT_EQ (p->clickName, "Test click");
    EXPECT_FALSE (installed->hasMask());

    // A mask of the wrong length: the click plays without one.
    xml->setAttribute ("clickMask", juce::MemoryBlock (599, true).toBase64Encoding());
    p->restoreState (*xml);
    installed = std::atomic_load (&p->clickSample);
    ASSERT_NE (installed, nullptr);
    EXPECT_EQ (installed->audio.getNumSamples(), 600);
    EXPECT_FALSE (installed->hasMask());

    // Undecodable audio, and no click at all: the built-in click.
    const auto builtIn = makeBuiltInClick();
    for (auto* data : { "AAAA", "not base64!", "" })
    {
        SCOPED_TRACE (data);
        p->restoreState (*xml); // the embedded click first
        auto broken = std::make_unique<juce::XmlElement> (*xml);
        broken->setAttribute ("clickData", data);
        // Without the path there is no file left to turn to, so the built-in click is the one
        // outcome for all three texts.
        broken->removeAttribute ("clickSamplePath");
        p->restoreState (*broken);
        installed = std::atomic_load (&p->clickSample);
        ASSERT_NE (installed, nullptr);
        EXPECT_EQ (p->clickName, "Built-in click");
        ASSERT_EQ (installed->audio.getNumSamples(), builtIn->audio.getNumSamples());
        EXPECT_EQ (installed->audio.getSample (0, 100), builtIn->audio.getSample (0, 100));
    }
}

TEST (StateFormat, OtherRootsChangeNothingAndCaseIsIgnored)
{
    auto p = makeProcessor();
    setParam (*p, "length", 300.0f);
    pumpMessages();
    const auto before = p->createStateXml();
    const int count = p->changeCounter.load();

    p->restoreState (*parse (R"(<OtherState><PARAM id="length" value="900"/></OtherState>)"));
    EXPECT_FLOAT_EQ (param (*p, "length"), 300.0f);
    // An unchanged counter shows more than equal values would: the foreign document was turned
    // away before it could announce a change.
    EXPECT_EQ (p->changeCounter.load(), count);
    EXPECT_TRUE (p->createStateXml()->isEquivalentTo (before.get(), false));

    p->restoreState (*parse (R"(<tamblorstate><PARAM id="length" value="900"/></tamblorstate>)"));
    EXPECT_FLOAT_EQ (param (*p, "length"), 900.0f);
    // The lower-case root was accepted, but its spelling must not be taken over, or the next save
    // would write a different tag.
    EXPECT_EQ (p->parameters.state.getType().toString(), "TamblorState");
}

TEST (StateFormat, UnusableParameterValuesTakeDefaultsOrLimits)
{
    auto p = makeProcessor();
    // cutVer 2 keeps migration out of the way. Without it the masterLP of -inf would be limited to
    // 80 by migration, as StateMigrationTest shows, and would never reach the restore as a
    // non-finite value.
    p->restoreState (*parse (R"(<TamblorState cutVer="2">
        <PARAM id="length" value="nan"/><PARAM id="glide" value="inf"/><PARAM id="outGain" value="1e300"/>
        <PARAM id="clickGain" value="-1e30"/><PARAM id="pitchOffset" value="1e30"/><PARAM id="velocity" value="abc"/>
        <PARAM id="masterLP" value="-inf"/></TamblorState>)"));
    pumpMessages();
    EXPECT_FLOAT_EQ (param (*p, "length"), 600.0f);
    EXPECT_FLOAT_EQ (param (*p, "glide"), 50.0f);
    // 1e300 fits a double but not a float, which ends near 3.4e38, so it is expected to end at -2
    // like a value that cannot be used. The 1e30 below does fit a float and is limited to the end
    // of its range, 24.
    EXPECT_FLOAT_EQ (param (*p, "outGain"), -2.0f);
    EXPECT_FLOAT_EQ (param (*p, "clickGain"), -48.0f);  // limited by the parameter
    EXPECT_FLOAT_EQ (param (*p, "pitchOffset"), 24.0f);
    EXPECT_FLOAT_EQ (param (*p, "velocity"), 0.0f);     // the framework reads text as 0
    EXPECT_FLOAT_EQ (param (*p, "masterLP"), 17000.0f); // default
    // A sweep over every parameter, those absent from the document included. Comparisons with NaN
    // are false, so one could slip through a plain range limit unnoticed.
    for (auto* ap : p->getParameters())
        EXPECT_TRUE (std::isfinite (ap->getValue()));
}

//==============================================================================
TEST (StateFormat, OldDocumentsAreMigrated)
{
    {
        SCOPED_TRACE ("cut version 0");
        auto p = makeProcessor();
        const auto xml = readFixture ("cut-version-0.xml");
        ASSERT_NE (xml, nullptr);
        p->restoreState (*xml);
        pumpMessages();

        EXPECT_EQ ((int) p->parameters.state["cutVer"], 2);
        EXPECT_FLOAT_EQ (param (*p, "masterHP"), 35.0f);
        EXPECT_FLOAT_EQ (param (*p, "masterHPSlope"), 0.0f);
        EXPECT_FLOAT_EQ (param (*p, "masterLP"), 17000.0f);
        EXPECT_FLOAT_EQ (param (*p, "masterLPSlope"), 2.0f);
        EXPECT_FLOAT_EQ (param (*p, "length"), 480.0f);
        EXPECT_FLOAT_EQ (param (*p, "distAmt"), 0.3f); // not in the document: default
        EXPECT_EQ (p->presetName, "Old/Round Kick");

        const auto set = p->getEnvelopeSet();
        const auto& lp = set->curves[14];
        ASSERT_EQ (lp.points.size(), 3u);
        EXPECT_FLOAT_EQ (lp.points[0].v, 1.0f);
        // 489.9 Hz, the middle of the earlier 20 to 12000 Hz range, lies at this position in the
        // present high cut range of 80 to 17000 Hz. StateMigrationTest works the figure out.
        EXPECT_NEAR (lp.points[1].v, 0.3909588f, 2.0e-6f);
        EXPECT_FLOAT_EQ (lp.points[1].c, 0.25f);
        EXPECT_FLOAT_EQ (lp.points[2].v, 0.0f);
        EXPECT_TRUE (set->curveActive[14]);
        EXPECT_FLOAT_EQ (set->pitch.points[0].v, 900.0f);
    }
    {
        SCOPED_TRACE ("cut version 1");
        auto p = makeProcessor();
        const auto xml = readFixture ("cut-version-1.xml");
        ASSERT_NE (xml, nullptr);
        p->restoreState (*xml);
        pumpMessages();

        EXPECT_EQ ((int) p->parameters.state["cutVer"], 2);
        EXPECT_FLOAT_EQ (param (*p, "masterHP"), 10000.0f);
        EXPECT_FLOAT_EQ (param (*p, "masterHPSlope"), 2.0f);
        EXPECT_FLOAT_EQ (param (*p, "masterLP"), 8000.0f);
        EXPECT_FLOAT_EQ (param (*p, "masterLPSlope"), 0.0f);
        EXPECT_FLOAT_EQ (param (*p, "distType"), 3.0f);
        EXPECT_FLOAT_EQ (param (*p, "fxType"), 3.0f);

        const auto& hp = p->getEnvelopeSet()->curves[13];
        ASSERT_EQ (hp.points.size(), 3u);
        EXPECT_FLOAT_EQ (hp.points[0].v, 1.0f);
        // The same 489.9 Hz in the low cut's range of 20 to 10000 Hz. The two cuts have different
        // limits now, so equal old positions give different new ones.
        EXPECT_NEAR (hp.points[1].v, 0.5105847f, 2.0e-6f);
        EXPECT_FLOAT_EQ (hp.points[2].v, 0.0f);

        // Saved again, the document is of the present version and migrates no further.
        const auto saved = p->createStateXml();
        // The version in the saved document is what stops a second pass. Re-mapped once more,
        // 0.5105847 would be read as a position in the old range and move to about 0.522, so each
        // save and load would shift the curve further.
        EXPECT_EQ (saved->getIntAttribute ("cutVer"), 2);
        auto q = makeProcessor();
        q->restoreState (*saved);
        pumpMessages();
        EXPECT_FLOAT_EQ (param (*q, "masterHP"), 10000.0f);
        EXPECT_NEAR (q->getEnvelopeSet()->curves[13].points[1].v, 0.5105847f, 2.0e-6f);
    }
}

TEST (StateFormat, EnvelopesStoreAndLoadOnTheirOwn)
{
    auto p = makeProcessor();
    RichSound sound;
    p->setEnvelopeSet (sound.curves);
    p->storeEnvelopesToState();
    const auto stored = p->parameters.state.getChildWithName ("envelopes");
    ASSERT_TRUE (stored.isValid());
    // Five main curves and the two active per-knob ones.
    EXPECT_EQ (stored.getNumChildren(), 7);

    // Replaces the live curves between storing and loading, so that the comparison can succeed
    // just through what the tree holds.
    p->setEnvelopeSet (EnvelopeSet());
    p->loadEnvelopesFromState();
    expectSameCurve (p->getEnvelopeSet()->pitch, sound.curves.pitch, "pitch");
    expectSameCurve (p->getEnvelopeSet()->curves[14], sound.curves.curves[14], "masterLP");
}
