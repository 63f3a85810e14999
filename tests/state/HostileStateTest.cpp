#include "StateTestHelpers.h"
#include "state/StateDocument.h"

#include <cstring>

// State chunks made to hurt the host rather than to hold a sound: whatever they claim, the
// restore neither throws nor reserves more than the document holds, and what it plays stays
// at a level a real sound can have.

using namespace state_test;

namespace
{
juce::MemoryBlock chunkOf (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    const auto* utf8 = text.toRawUTF8();
    const auto size = (int) std::strlen (utf8);
    out.writeInt (size);
    out.write (utf8, (size_t) size);
    out.writeByte (0);
    return out.getMemoryBlock();
}

void setStateFromText (TamblorProcessor& p, const juce::String& text)
{
    const auto chunk = chunkOf (text);
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
}

// The document's attributes with the named one set, as a host chunk's text.
juce::String withRootAttribute (TamblorProcessor& donor, const char* name, const juce::String& value)
{
    auto xml = donor.createStateXml();
    xml->setAttribute (name, value);
    return xml->toString (juce::XmlElement::TextFormat().singleLine());
}
} // namespace

TEST (HostileState, BinaryAttributesAreRefusedWhateverSizeTheyClaim)
{
    for (const char* name : {"base64-count-beyond-memory.xml", "base64-count-hundreds-of-mb.xml"})
    {
        SCOPED_TRACE (name);
        const auto text = fixture (name).loadFileAsString();
        ASSERT_TRUE (text.contains ("base64:x"));

        auto p = makeProcessor();
        p->setParameterValue ("length", 250.0f);
        EXPECT_NO_THROW (setStateFromText (*p, text));

        // The document holds nothing else: every parameter takes its default.
        EXPECT_FLOAT_EQ (p->getParameterValue ("length"), 600.0f);
        const auto saved = p->createStateXml();
        EXPECT_FALSE (saved->hasAttribute ("x"));
        EXPECT_FALSE (saved->hasAttribute ("base64:x"));
        EXPECT_TRUE (testing_helpers::allFinite (renderNote (*p, 4)));
    }
}

TEST (HostileState, ForeignNamesAndTextCannotBreakTheRestore)
{
    auto donor = makeProcessor();
    donor->setParameterValue ("length", 333.0f);
    const auto good = donor->createStateXml()->toString (juce::XmlElement::TextFormat().singleLine());

    // Each is our document with one foreign thing added; the sound in it still restores.
    const juce::String foreign[] {
        good.replace ("<envelopes>", "<envelopes base64:y=\"99999999999999999999.\">"),
        good.replace ("<envelopes>", "<envelopes>some text<![CDATA[more]]>"),
        good.replace ("<TamblorState ", "<TamblorState base64:presetName=\"12.ABCD\" BASE64:q=\"2000000000.\" "),
        good.replace ("<PARAM ", "<base64:PARAM base64:id=\"8.AAA\"/><PARAM "),
    };
    for (const auto& text : foreign)
    {
        auto p = makeProcessor();
        EXPECT_NO_THROW (setStateFromText (*p, text));
        EXPECT_FLOAT_EQ (p->getParameterValue ("length"), 333.0f);
        const auto saved = p->createStateXml()->toString();
        for (const char* attribute : {"base64:y=", "base64:presetName=", "BASE64:q=", "base64:id="})
            EXPECT_FALSE (saved.contains (attribute)) << attribute;
    }
}

TEST (HostileState, ElementsBeyondAnyDocumentOfOursAreRefusedQuickly)
{
    auto p = makeProcessor();
    p->setParameterValue ("length", 250.0f);

    // Twenty times the attributes any element of ours may hold, and children nested far deeper
    // than the parser's recursion can go.
    std::string wide ("<TamblorState cutVer=\"2\"");
    for (int i = 0; i < 20000; ++i)
        wide += " a" + std::to_string (i) + "=\"1\"";
    wide += "/>";

    std::string deep ("<TamblorState cutVer=\"2\">");
    for (int i = 0; i < 1000000; ++i)
        deep += "<e>";
    for (int i = 0; i < 1000000; ++i)
        deep += "</e>";
    deep += "</TamblorState>";

    // Far more elements than any sound of ours holds: each a valid curve point, but a tree the
    // processor would copy whole on every parameter flush.
    std::string many ("<TamblorState cutVer=\"2\"><envelopes><pitch>");
    for (int i = 0; i < 40000; ++i)
        many += "<pt t=\"" + std::to_string (i / 40000.0) + "\" v=\"100\"/>";
    many += "</pitch></envelopes></TamblorState>";

    for (const auto* text : {&wide, &deep, &many})
    {
        // A hang shows as the test run's timeout; wall-clock limits fail on loaded machines.
        EXPECT_NO_THROW (setStateFromText (*p, juce::String (*text)));
        EXPECT_FLOAT_EQ (p->getParameterValue ("length"), 250.0f) << "the document is refused whole";
    }

    // Both are refused from the text, before the parser sees them; documents parsed from text
    // elsewhere (presets, the synthesis memory kept inside a state) take the same check.
    EXPECT_EQ (parseStateDocumentText (juce::String (deep)), nullptr);
    EXPECT_EQ (parseStateDocumentText (juce::String (wide)), nullptr);
    EXPECT_NE (parseStateDocumentText ("<TamblorState cutVer=\"2\"><envelopes><pitch/></envelopes></TamblorState>"), nullptr);

    // A heavily edited sound is still one of ours: five curves of 2000 points each.
    auto xml = p->createStateXml();
    auto* envelopes = xml->getChildByName ("envelopes");
    for (auto* name : {"pitch", "amp", "clickAmp", "dist", "harm"})
    {
        auto* curve = envelopes->getChildByName (name);
        curve->deleteAllChildElements();
        for (int i = 2000; --i >= 0;)
        {
            auto* point = new juce::XmlElement ("pt");
            point->setAttribute ("t", i / 2000.0);
            point->setAttribute ("v", 0.5);
            curve->prependChildElement (point);
        }
    }
    const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());
    EXPECT_NE (parseStateDocumentText (text), nullptr);
    setStateFromText (*p, text);
    EXPECT_EQ (p->getEnvelopeSet()->amp.points.size(), 2000u);
}

TEST (HostileState, RestoredPayloadsPlayAtNoDangerousLevel)
{
    auto donor = makeProcessor();

    // A real click above full scale keeps its level; an absurd scale is refused.
    auto loud = makeTestClick (1, 2000, 3.0f, 44100.0);
    embedClick (donor->parameters.state, *loud);
    {
        auto p = makeProcessor();
        p->restoreState (*donor->createStateXml());
        const auto click = std::atomic_load (&p->clickSample);
        ASSERT_NE (click, nullptr);
        EXPECT_NEAR (click->audio.getMagnitude (0, 0, click->audio.getNumSamples()), 3.0f, 1.0e-3f);
    }
    for (const char* scale : {"1000000", "1e30", "nan", "inf"})
    {
        SCOPED_TRACE (scale);
        auto p = makeProcessor();
        setStateFromText (*p, withRootAttribute (*donor, "clickScale", scale));
        const auto click = std::atomic_load (&p->clickSample);
        ASSERT_NE (click, nullptr);
        EXPECT_EQ (click->name, "Built-in click");
        EXPECT_LT (click->audio.getMagnitude (0, 0, click->audio.getNumSamples()), 2.0f);
    }

    // Wave tables: analysed ones peak at 1; a table value no analysis makes is refused.
    auto shape = makeTestShape (6);
    {
        auto p = makeProcessor();
        setStateFromText (*p, withRootAttribute (*donor, "oscShape", encodeOscShape (shape)));
        EXPECT_NE (std::atomic_load (&p->oscShape), nullptr);
    }
    for (const float bad : {1.0e30f, -50.0f})
    {
        shape.tables[700] = bad;
        auto p = makeProcessor();
        setStateFromText (*p, withRootAttribute (*donor, "oscShape", encodeOscShape (shape)));
        EXPECT_EQ (std::atomic_load (&p->oscShape), nullptr) << bad;
    }

    // An amplitude curve far above full level is refused: the default curve plays instead.
    {
        auto xml = donor->createStateXml();
        xml->removeAttribute ("clickData");
        auto* amp = xml->getChildByName ("envelopes")->getChildByName ("amp");
        ASSERT_NE (amp, nullptr);
        // What the default curve plays (the start preset may have a curve of its own).
        auto withoutAmp = std::make_unique<juce::XmlElement> (*xml);
        withoutAmp->getChildByName ("envelopes")->removeChildElement (withoutAmp->getChildByName ("envelopes")->getChildByName ("amp"), true);
        auto fallback = makeProcessor();
        fallback->restoreState (*withoutAmp);
        const auto fallbackPeak = testing_helpers::peak (renderNote (*fallback, 8));

        amp->getChildElement (0)->setAttribute ("v", 1.0e7);
        auto p = makeProcessor();
        p->restoreState (*xml);
        EXPECT_LE (testing_helpers::peak (renderNote (*p, 8)), fallbackPeak * 1.01f + 1.0e-3f);
    }
}

// The level bounds of a restore, at values just inside and just outside them: a stored scale up
// to 16 (24 dB over full scale) and curve levels up to 4 are a sound, beyond them damage.
TEST (HostileState, LevelBoundsHoldJustInsideAndJustOutside)
{
    auto donor = makeProcessor();
    embedClick (donor->parameters.state, *makeTestClick (1, 2000, 3.0f, 44100.0));
    const auto donorName = donor->parameters.state["clickName"].toString();
    ASSERT_TRUE (donorName.isNotEmpty());

    const struct
    {
        const char* scale;
        bool kept;
    } scales[] {{"15.9", true}, {"16.1", false}};
    for (const auto& s : scales)
    {
        SCOPED_TRACE (s.scale);
        auto p = makeProcessor();
        setStateFromText (*p, withRootAttribute (*donor, "clickScale", s.scale));
        const auto click = std::atomic_load (&p->clickSample);
        ASSERT_NE (click, nullptr);
        if (s.kept)
        {
            EXPECT_EQ (click->name, donorName);
            EXPECT_NEAR (click->audio.getMagnitude (0, 0, click->audio.getNumSamples()), 15.9f, 1.0e-3f);
        }
        else
        {
            EXPECT_EQ (click->name, "Built-in click");
        }
    }

    const struct
    {
        const char* curve;
        const Envelope& (*of) (const EnvelopeSet&);
    } curves[] {
        {"amp", [] (const EnvelopeSet& s) -> const Envelope& { return s.amp; }},
        {"clickAmp", [] (const EnvelopeSet& s) -> const Envelope& { return s.clickAmp; }},
        {"dist", [] (const EnvelopeSet& s) -> const Envelope& { return s.dist; }},
        {"harm", [] (const EnvelopeSet& s) -> const Envelope& { return s.harm; }},
    };
    for (const auto& c : curves)
        for (const double level : {3.9, -3.9, 4.1, -4.1})
        {
            SCOPED_TRACE (juce::String (c.curve) + " at " + juce::String (level));
            auto xml = donor->createStateXml();
            auto* envelopes = xml->getChildByName ("envelopes");
            envelopes->deleteAllChildElementsWithTagName (c.curve);
            auto* curve = envelopes->createNewChildElement (c.curve);
            curve->setAttribute ("kind", "amp");
            for (const auto& [t, v] : {std::pair {0.0, 0.5}, {0.5, level}, {1.0, 0.0}})
            {
                auto* pt = curve->createNewChildElement ("pt");
                pt->setAttribute ("t", t);
                pt->setAttribute ("v", v);
                pt->setAttribute ("c", 0.0);
            }

            auto p = makeProcessor();
            p->restoreState (*xml);
            const auto& restored = c.of (*p->getEnvelopeSet());
            if (std::abs (level) < 4.0)
            {
                ASSERT_EQ (restored.points.size(), 3u);
                EXPECT_FLOAT_EQ (restored.points[1].v, (float) level);
            }
            else
            {
                EXPECT_TRUE (std::none_of (restored.points.begin(), restored.points.end(),
                    [] (const EnvelopePoint& pt) { return std::abs (pt.v) > 1.0f; }))
                    << "the fallback curve plays";
            }
        }
}
