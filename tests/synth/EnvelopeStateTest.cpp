/*
 * Checks that an Envelope survives the trip through a juce::ValueTree and XML, and that reading
 * copes with poor input. toValueTree writes the curve and fromValueTree reads it back with a
 * fallback, which supplies the kind and replaces the whole curve when the tree has fewer than two
 * points or a number out of bounds. Trees built by hand feed the reader, and curves are compared
 * with exact equality, so a rounding error also fails.
 */
#include "synth/Envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Each inner list becomes one child, and an attribute left out of the list is absent from that
// child, which is how a test leaves numbers missing. The root gets no kind property here.
juce::ValueTree element (std::initializer_list<std::initializer_list<std::pair<const char*, juce::var>>> points)
{
    juce::ValueTree tree ("amp");
    for (const auto& attributes : points)
    {
        juce::ValueTree p ("pt");
        for (const auto& [name, value] : attributes)
            p.setProperty (name, value, nullptr);
        tree.appendChild (p, nullptr);
    }
    return tree;
}

void expectSameCurve (const Envelope& a, const Envelope& b)
{
    EXPECT_EQ (a.kind, b.kind);
    // ASSERT leaves this helper when the sizes differ, so the loop below can't index past the
    // shorter curve. The calling test still runs on.
    ASSERT_EQ (a.points.size(), b.points.size());
    for (size_t i = 0; i < a.points.size(); ++i)
    {
        EXPECT_EQ (a.points[i].t, b.points[i].t);
        EXPECT_EQ (a.points[i].v, b.points[i].v);
        EXPECT_EQ (a.points[i].c, b.points[i].c);
        EXPECT_EQ (a.points[i].lock, b.points[i].lock);
        EXPECT_EQ (a.points[i].lockPhase, b.points[i].lockPhase);
        EXPECT_EQ (a.points[i].keyFrom, b.points[i].keyFrom);
    }
}
} // namespace

TEST (EnvelopeState, WritesKindAndPointAttributesInOrder)
{
    auto e = makeDefaultPitchEnvelope();
    e.points[1].lock = true;
    e.points[1].lockPhase = 0.3f;
    e.points[2].keyFrom = true;

    const auto tree = e.toValueTree ("pitch");
    EXPECT_EQ (tree.getType().toString(), "pitch");
    EXPECT_EQ (tree.getProperty ("kind").toString(), "pitch");
    // The tree is named dist but its kind reads amp: the kind comes from the curve, not from the
    // name passed in.
    EXPECT_EQ (makeFlatEnvelope (1).toValueTree ("dist").getProperty ("kind").toString(), "amp");
    ASSERT_EQ (tree.getNumChildren(), 3);

    const auto attributeNames = [] (const juce::ValueTree& p)
    {
        juce::StringArray names;
        for (int i = 0; i < p.getNumProperties(); ++i)
            names.add (p.getPropertyName (i).toString());
        return names.joinIntoString (",");
    };
    EXPECT_EQ (attributeNames (tree.getChild (0)), "t,v,c");
    // The lock pair is written for a locked point and kf for a keyFrom point; the plain first
    // point has neither.
    EXPECT_EQ (attributeNames (tree.getChild (1)), "t,v,c,lock,lp");
    EXPECT_EQ (attributeNames (tree.getChild (2)), "t,v,c,kf");
    EXPECT_EQ (tree.getChild (0).getType().toString(), "pt");

    const auto xml = tree.createXml();
    ASSERT_NE (xml, nullptr);
    const auto* locked = xml->getChildElement (1);
    EXPECT_EQ (locked->getStringAttribute ("lock"), "1");
    EXPECT_EQ (xml->getChildElement (2)->getStringAttribute ("kf"), "1");
    EXPECT_DOUBLE_EQ (locked->getDoubleAttribute ("v"), 140.0);

    // Through XML text and back, every field survives exactly (f32 written as a double).
    const auto back = Envelope::fromValueTree (juce::ValueTree::fromXml (*xml), Envelope {});
    Envelope expected = e;
    expected.kind = EnvelopeKind::amp; // the kind comes from the fallback
    expectSameCurve (back, expected);
}

TEST (EnvelopeState, ReadingFallsBackOrSortsAsTheFormatSays)
{
    const auto fallback = makeDefaultPitchEnvelope();

    expectSameCurve (Envelope::fromValueTree ({}, fallback), fallback);
    expectSameCurve (Envelope::fromValueTree (juce::ValueTree ("pitch"), fallback), fallback);
    // One good point is not enough: a curve is read from two points up.
    expectSameCurve (Envelope::fromValueTree (element ({ { { "t", 0.0 }, { "v", 100.0 } } }), fallback), fallback);

    // kind="amp" read with a pitch fallback is a pitch curve; children of any type count;
    // missing numbers are 0 and the points come out sorted.
    auto tree = element ({ { { "t", 0.8 }, { "v", 200.0 }, { "c", 0.5 } }, { { "v", 1000.0 }, { "kf", true } } });
    tree.setProperty ("kind", "amp", nullptr);
    // With no attributes this child becomes a point at t = 0 with v = 0. The child listed first,
    // at 0.8, then sorts to the end and keeps its own bend, without taking over its neighbour's
    // kf.
    tree.appendChild (juce::ValueTree ("other"), nullptr);
    const auto e = Envelope::fromValueTree (tree, fallback);
    EXPECT_EQ (e.kind, EnvelopeKind::pitch);
    ASSERT_EQ (e.points.size(), 3u);
    EXPECT_EQ (e.points[0].t, 0.0f);
    EXPECT_EQ (e.points[2].t, 0.8f);
    EXPECT_EQ (e.points[2].c, 0.5f);
    EXPECT_FALSE (e.points[2].keyFrom);
    EXPECT_FALSE (e.points[2].lock);
}

TEST (EnvelopeState, DamagedNumbersNeverGiveANonFiniteCurve)
{
    const auto fallback = makeDefaultAmpEnvelope();

    // Text that is no number reads as 0, as every missing number does.
    const auto text = Envelope::fromValueTree (element ({ { { "t", "abc" }, { "v", "x" } }, { { "t", 1.0 }, { "v", 0.5 } } }), fallback);
    ASSERT_EQ (text.points.size(), 2u);
    EXPECT_EQ (text.points[0].t, 0.0f);
    EXPECT_EQ (text.points[0].v, 0.0f);

    // Non-finite or absurd numbers cannot come from a real curve: the fallback is kept.
    const struct
    {
        const char* attribute;
        juce::var value;
    } damaged[] {
        { "t", "inf" }, { "t", "nan" }, { "t", std::numeric_limits<double>::infinity() }, { "t", 1.0e300 },
        { "t", -1.0e9 }, { "v", std::nan ("") }, { "v", "1e999" }, { "v", 1.0e30 }, { "v", -1.0e30 },
        { "c", 1.0e6 }, { "c", -50.0 }, { "c", "-inf" }, { "lp", std::numeric_limits<double>::quiet_NaN() },
    };

    for (const auto& d : damaged)
    {
        auto tree = element ({ { { "t", 0.0 }, { "v", 0.3 } }, { { "t", 0.5 }, { "v", 0.6 }, { "c", 0.2 }, { "lp", 0.1 } }, { { "t", 1.0 }, { "v", 0.1 } } });
        // getChild returns a handle to the shared node, so this changes tree itself. One bad
        // attribute in the middle point is enough to drop the whole curve, not just that point.
        tree.getChild (1).setProperty (d.attribute, d.value, nullptr);

        // Also as the XML text a saved state would hold.
        const auto xml = tree.createXml();
        for (const auto& source : { tree, juce::ValueTree::fromXml (*xml) })
        {
            const auto e = Envelope::fromValueTree (source, fallback);
            for (int s = 0; s <= 100; ++s)
                ASSERT_TRUE (std::isfinite (e.valueAt ((float) s / 100.0f))) << d.attribute << "=" << d.value.toString();
            expectSameCurve (e, fallback);
        }
    }

    // The largest numbers still accepted keep valueAt finite, pitch and amp alike.
    for (auto kind : { EnvelopeKind::pitch, EnvelopeKind::amp })
    {
        Envelope kindFallback;
        kindFallback.kind = kind;
        // The last two points share t = 1000, which adds a zero-length segment to the extreme
        // values. The fallback is empty, so the size of 3 checked below shows that the tree was
        // accepted.
        const auto e = Envelope::fromValueTree (element ({ { { "t", -1.0e3 }, { "v", -1.0e7 }, { "c", 10.0 } },
                                                           { { "t", 1.0e3 }, { "v", 1.0e7 }, { "c", -10.0 } },
                                                           { { "t", 1.0e3 }, { "v", -1.0e7 } } }),
                                                kindFallback);
        ASSERT_EQ (e.points.size(), 3u);
        for (float t : { -2000.0f, -999.0f, -1.0f, 0.0f, 0.5f, 999.0f, 1000.0f, 5000.0f })
            EXPECT_TRUE (std::isfinite (e.valueAt (t))) << t;
    }
}
