/*
 * Runs migrateState on small XML documents turned into ValueTrees and compares the parameter
 * values, curve points and version number that come out. A shared table of cases drives two tests:
 * one checks each result against figures worked out beforehand, the other migrates every result
 * again and expects no change. Further tests cover what migration must leave alone, such as a NaN
 * cutoff or a document of a later version, and the lookup that the table test relies on.
 */
#include "state/StateMigration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Bad XML is recorded as a failure and gives an invalid tree, so the test goes on without a null
// pointer. Attributes become text properties in the tree, as they do when a saved document is
// loaded; number conversion is therefore part of what these tests exercise.
juce::ValueTree parse (const char* xml)
{
    auto element = juce::parseXML (juce::String (xml));
    EXPECT_NE (element, nullptr) << xml;
    return element != nullptr ? juce::ValueTree::fromXml (*element) : juce::ValueTree();
}

// Finds the first per-knob curve with this id. An absent envelopes child has no children to loop
// over, and an index past the end gives an invalid tree, so callers need just one isValid check.
juce::ValueTree curvePoint (const juce::ValueTree& state, const char* curveId, int index)
{
    const auto envelopes = state.getChildWithName ("envelopes");
    for (const auto& c : envelopes)
        if (c.hasType ("curve") && c["id"].toString() == curveId)
            return c.getChild (index);
    return {};
}

struct ParamOut
{
    const char* id;
    // The plain value expected, in Hz for the cuts. For slopes it is a step that is made whole
    // before it is folded: 1.9 becomes 1 and then 0, while 2 stays 2 and 3 becomes 2. Text that is
    // no number reads as 0, which for the high cut is then raised to 80.
    double value;
};

struct PointOut
{
    const char* curveId;
    int index;
    // A position from 0 to 1 in the present range, not a frequency. In the case with four points,
    // 0.25 meant about 38 Hz in the earlier range; that is below the present bottom of 80 Hz, so 0
    // is expected.
    double v;
};

struct MigrationCase
{
    const char* name;
    const char* document;
    std::vector<ParamOut> params;
    // Either list may be empty; a case then checks the other one and the version number.
    std::vector<PointOut> points;
};

// Values out were worked out by hand from the earlier range 20..12000 Hz (geometric skew) and
// the present ranges 20..10000 (low cut) and 80..17000 Hz (high cut).
const std::vector<MigrationCase>& migrationCases()
{
    // A position p stands for lo + (hi - lo) * p^(1 / skew), with the skew that puts sqrt (lo *
    // hi) at 0.5. In 20..12000 that middle is sqrt (240000) = 489.9 Hz. In 80..17000 the skew is
    // 0.2524, so 489.9 Hz lies at (409.9 / 16920)^0.2524 = 0.39096; in 20..10000 it is 0.2200,
    // which gives (469.9 / 9980)^0.2200 = 0.51058.
    static const std::vector<MigrationCase> cases {
        { "already version 2: high cut 12000 stays",
          R"(<TamblorState cutVer="2"><PARAM id="masterLP" value="12000"/><PARAM id="masterHPSlope" value="3"/></TamblorState>)",
          { { "masterLP", 12000.0 }, { "masterHPSlope", 3.0 } }, {} },
        { "high cut 12000 opens to 17000",
          R"(<TamblorState><PARAM id="masterLP" value="12000"/></TamblorState>)",
          { { "masterLP", 17000.0 } }, {} },
        { "high cut 11900 counts as open",
          R"(<TamblorState><PARAM id="masterLP" value="11900"/></TamblorState>)",
          { { "masterLP", 17000.0 } }, {} },
        { "high cut 11899 is just below open and stays",
          R"(<TamblorState><PARAM id="masterLP" value="11899"/></TamblorState>)",
          { { "masterLP", 11899.0 } }, {} },
        { "high cut 11000 stays",
          R"(<TamblorState><PARAM id="masterLP" value="11000"/></TamblorState>)",
          { { "masterLP", 11000.0 } }, {} },
        { "high cut 50 is raised to 80",
          R"(<TamblorState><PARAM id="masterLP" value="50"/></TamblorState>)",
          { { "masterLP", 80.0 } }, {} },
        { "low cut 12000 is limited to 10000, 5 to 20",
          R"(<TamblorState cutVer="1"><PARAM id="masterHP" value="12000"/></TamblorState>)",
          { { "masterHP", 10000.0 } }, {} },
        { "low cut 5 is raised to 20",
          R"(<TamblorState><PARAM id="masterHP" value="5"/></TamblorState>)",
          { { "masterHP", 20.0 } }, {} },
        { "slopes 1 and 3 fold to 12 and 24 dB",
          R"(<TamblorState><PARAM id="masterHPSlope" value="1"/><PARAM id="masterLPSlope" value="3"/></TamblorState>)",
          { { "masterHPSlope", 0.0 }, { "masterLPSlope", 2.0 } }, {} },
        { "slope 1.9 truncates to 12 dB, 2 gives 24 dB",
          R"(<TamblorState><PARAM id="masterHPSlope" value="1.9"/><PARAM id="masterLPSlope" value="2"/></TamblorState>)",
          { { "masterHPSlope", 0.0 }, { "masterLPSlope", 2.0 } }, {} },
        { "high cut curve: 1 stays open, 0 becomes the new bottom, 0.5 (489.9 Hz) is re-mapped",
          R"(<TamblorState><envelopes>
               <curve kind="amp" id="masterLP"><pt t="0" v="1" c="0"/><pt t="0.5" v="0.5" c="0.2"/><pt t="1" v="0" c="0"/><pt t="1" v="0.25" c="0"/></curve>
             </envelopes></TamblorState>)",
          {}, { { "masterLP", 0, 1.0 }, { "masterLP", 1, 0.3909588 }, { "masterLP", 2, 0.0 }, { "masterLP", 3, 0.0 } } },
        { "high cut curve either side of 11900 Hz: 0.9985 (11916 Hz) opens, 0.998 (11888.5 Hz) is re-mapped",
          R"(<TamblorState><envelopes>
               <curve kind="amp" id="masterLP"><pt t="0" v="0.9985" c="0"/><pt t="1" v="0.998" c="0"/></curve>
             </envelopes></TamblorState>)",
          {}, { { "masterLP", 0, 1.0 }, { "masterLP", 1, 0.9132035 } } },
        { "low cut curve: 12000 Hz is limited to 10000, 489.9 Hz re-mapped, 20 Hz stays",
          R"(<TamblorState cutVer="0"><envelopes>
               <curve kind="amp" id="masterHP"><pt t="0" v="1" c="0"/><pt t="0.5" v="0.5" c="0"/><pt t="1" v="0" c="0"/></curve>
             </envelopes></TamblorState>)",
          {}, { { "masterHP", 0, 1.0 }, { "masterHP", 1, 0.5105847 }, { "masterHP", 2, 0.0 } } },
        { "other curves and points without v are left alone",
          R"(<TamblorState><envelopes>
               <pitch kind="pitch"><pt t="0" v="0.5" c="0"/><pt t="1" v="0.5" c="0"/></pitch>
               <curve kind="amp" id="clickLP"><pt t="0" v="0.5" c="0"/><pt t="1" v="0.5" c="0"/></curve>
               <curve kind="amp" id="masterLP"><pt t="0" c="0"/><pt t="1" v="0.5" c="0"/></curve>
             </envelopes></TamblorState>)",
          {}, { { "clickLP", 0, 0.5 }, { "masterLP", 1, 0.3909588 } } },
        { "not a number: value and cutVer as text",
          R"(<TamblorState cutVer="abc"><PARAM id="masterLP" value="abc"/><PARAM id="masterHPSlope" value="nan"/></TamblorState>)",
          { { "masterLP", 80.0 }, { "masterHPSlope", 0.0 } }, {} },
        { "negative cutVer migrates; infinite values are limited",
          R"(<TamblorState cutVer="-5"><PARAM id="masterLP" value="-inf"/><PARAM id="masterHP" value="inf"/><PARAM id="masterLPSlope" value="1e30"/></TamblorState>)",
          { { "masterLP", 80.0 }, { "masterHP", 10000.0 }, { "masterLPSlope", 2.0 } }, {} },
        { "curve points of nan and 1e30 become finite",
          R"(<TamblorState><envelopes>
               <curve kind="amp" id="masterLP"><pt t="0" v="nan" c="0"/><pt t="1" v="1e30" c="0"/></curve>
               <curve kind="amp" id="masterHP"><pt t="0" v="-1e30" c="0"/><pt t="1" v="inf" c="0"/></curve>
             </envelopes></TamblorState>)",
          {}, { { "masterLP", 0, 0.0 }, { "masterLP", 1, 1.0 }, { "masterHP", 0, 0.0 }, { "masterHP", 1, 1.0 } } },
    };
    return cases;
}
} // namespace

TEST (StateMigration, TableOfDocuments)
{
    for (const auto& c : migrationCases())
    {
        SCOPED_TRACE (c.name);
        auto state = parse (c.document);
        migrateState (state);

        // Holds for each case in the table, whether its version was absent, negative, text or
        // already 2.
        EXPECT_EQ ((int) state["cutVer"], 2);
        for (const auto& p : c.params)
        {
            const auto child = findParamChild (state, p.id);
            ASSERT_TRUE (child.isValid()) << p.id;
            // Parameters are limited or replaced by round numbers, so they must match almost
            // exactly. The positions below come from powers and are listed to seven decimals,
            // hence their wider tolerance.
            EXPECT_NEAR ((double) child["value"], p.value, 1.0e-9) << p.id;
        }
        for (const auto& p : c.points)
        {
            const auto point = curvePoint (state, p.curveId, p.index);
            ASSERT_TRUE (point.isValid()) << p.curveId << " " << p.index;
            const double v = point["v"];
            // The comparison below would fail on a NaN as well; this one says why.
            EXPECT_TRUE (std::isfinite (v));
            EXPECT_NEAR (v, p.v, 2.0e-6) << p.curveId << " " << p.index;
        }
    }
}

TEST (StateMigration, NaNValueIsLeftForTheRestoreToReplace)
{
    // The restore gives a non-finite value the parameter's default; migration invents none.
    auto state = parse (R"(<TamblorState><PARAM id="masterLP" value="nan"/></TamblorState>)");
    migrateState (state);
    // NaN equals nothing, itself included, so it has to be asked for by isnan.
    EXPECT_TRUE (std::isnan ((double) findParamChild (state, "masterLP")["value"]));
}

TEST (StateMigration, NothingToMigrateOnlyGainsTheVersion)
{
    const char* doc = R"(<TamblorState presetName="Kicks/Deep"><PARAM id="length" value="450"/><envelopes><amp kind="amp"><pt t="0" v="1" c="0"/><pt t="1" v="0" c="0"/></amp></envelopes></TamblorState>)";
    auto state = parse (doc);
    // Parsed a second time and not assigned from state: a copied ValueTree refers to the same data
    // and would change along with it.
    const auto before = parse (doc);
    migrateState (state);

    EXPECT_EQ (state.getNumProperties(), before.getNumProperties() + 1);
    // Properties read from XML are text, so an int can have been written by migrateState alone.
    EXPECT_TRUE (state["cutVer"].isInt());
    state.removeProperty ("cutVer", nullptr);
    EXPECT_TRUE (state.isEquivalentTo (before));

    // A later version is left exactly as it is, its version included.
    const char* later = R"(<TamblorState cutVer="3"><PARAM id="masterLP" value="12000"/><PARAM id="masterHPSlope" value="1"/></TamblorState>)";
    // Both values would change if migration ran, 12000 to 17000 and slope 1 to 0, so an equal tree
    // shows that no step touched them.
    auto newer = parse (later);
    migrateState (newer);
    EXPECT_TRUE (newer.isEquivalentTo (parse (later)));
}

TEST (StateMigration, SecondMigrationChangesNothing)
{
    for (const auto& c : migrationCases())
    {
        SCOPED_TRACE (c.name);
        auto state = parse (c.document);
        migrateState (state);
        // createCopy makes a deep copy; a plain assignment would compare the tree with itself.
        const auto once = state.createCopy();
        migrateState (state);
        EXPECT_TRUE (state.isEquivalentTo (once));
    }
}

TEST (StateMigration, FindParamChild)
{
    const auto state = parse (R"(<TamblorState><PARAM id="a" value="1"/><envelopes/><PARAM id="b" value="2"/><PARAM id="b" value="3"/></TamblorState>)");
    // Of two PARAM children with the same id the first is found, and the envelopes child in
    // between is passed over.
    EXPECT_EQ ((int) findParamChild (state, "b")["value"], 2);
    EXPECT_FALSE (findParamChild (state, "c").isValid());
    EXPECT_FALSE (findParamChild (juce::ValueTree(), "a").isValid());
}
