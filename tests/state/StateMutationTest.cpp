/*
 * Damages valid state documents at random, restores them into one long-lived processor and
 * compares what it then holds with the same payloads decoded directly from the damaged document. A
 * case either cuts the text of a host chunk or applies one to three tree mutations, and a note is
 * rendered after the checks. One random generator drives the choice of document, the mutations and
 * the way of restoring, so each case depends on the draws before it. The processor keeps its state
 * from case to case, and a valid document is restored at intervals to show that nothing lingers.
 */
#include "StateTestHelpers.h"

#include "state/BlockBase64.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>

// Corrupted documents, restored one after another into one processor and played: no crash, no
// non-finite sample, and each payload either taken from the document or at the fallback the
// reader promises. Bounded and deterministic (fixed seed); run it under the sanitizers too.

using namespace state_test;

namespace
{
constexpr int numCases = 3000;
// References and later renders must use the same length, as they are compared sample for sample.
constexpr int renderBlocks = 12;

// The two lists differ in encoding: these are read with juce::Base64, while the block attributes
// use the MemoryBlock form, a byte count, a dot and then the data in another alphabet.
const char* const standardBase64Attributes[] { "clickData", "sourceData" };
const char* const blockBase64Attributes[] { "oscShape", "clickMask" };
// Offered for mutation even when the document lacks them, so a case can also add one of these
// attributes.
const char* const numericRootAttributes[] {
    "clickScale", "sourceScale", "hzAttack", "hzPunch", "hzBody", "driveScale", "keyHome", "importChoice",
    "shapeTilt", "softRetrigger", "kickFilter", "cutVer", "importLP", "importMode", "fxSerial", "clickSoft"
};
// Texts at the edges of number parsing: 1e300 fits a double but not a float, 3.4028236e38 lies
// just above the largest float, 1e-45 is a denormal float, and the long row of nines exceeds
// 64-bit integers.
const char* const specialValues[] {
    "nan", "inf", "-inf", "-1e30", "1e30", "1e300", "-0", "abc", "", " 5", "0x10", "1e-45", "-2147483648",
    "99999999999999999999", "3.4028236e38", "-nan"
};

// Two valid documents: an embedded mono click with a mask, a stereo source and tables of the
// present layout; and a stereo click, a mono source above full scale, tables of the 1024 layout,
// fewer PARAM children and no cutVer (so that migration runs too).
std::vector<std::unique_ptr<juce::XmlElement>> makeBaseDocuments()
{
    std::vector<std::unique_ptr<juce::XmlElement>> docs;
    {
        auto p = makeProcessor();
        RichSound().applyTo (*p);
        docs.push_back (p->createStateXml());
    }
    {
        auto p = makeProcessor();
        // A ValueTree is a handle to shared data, so embedding into this copy changes the
        // processor's own state, which createStateXml then writes out.
        auto tree = p->parameters.state;
        embedClick (tree, *makeTestClick (2, 700, 0.8f, 44100.0));
        auto source = makeTestClick (1, 5000, 1.5f, 44100.0);
        source->name = "Loud source";
        embedSource (tree, *source);

        // The older layout is two header floats (table count 4, length 1024), one float for each
        // table, then the samples: 2 + 4 + 4096 = 4102 floats, or 16408 bytes.
        juce::MemoryOutputStream legacy;
        legacy.writeFloat (4.0f);
        legacy.writeFloat (1024.0f);
        for (int i = 0; i < 4; ++i)
            legacy.writeFloat (0.003f + 0.011f * (float) i);
        // The modulo restarts the phase at each table, so each of the four holds one full sine
        // cycle with a peak of 0.7.
        for (int i = 0; i < 4 * 1024; ++i)
            legacy.writeFloat (0.7f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (i % 1024) / 1024.0));
        tree.setProperty ("oscShape", legacy.getMemoryBlock().toBase64Encoding(), nullptr);

        auto xml = p->createStateXml();
        xml->removeAttribute ("cutVer");
        // Runs backwards so that a removal does not shift the children still to be visited. The
        // index counts children of any kind, so PARAM elements at positions 1, 4, 7 and so on are
        // dropped.
        for (int i = xml->getNumChildElements(); --i >= 0;)
            if (xml->getChildElement (i)->hasTagName ("PARAM") && (i % 3) == 1)
                xml->removeChildElement (xml->getChildElement (i), true);
        docs.push_back (std::move (xml));
    }
    return docs;
}

//==============================================================================
// The mutations. Each works on a copy of a valid document.
class Mutator
{
public:
    // Keeps a reference to the caller's generator, which must outlive the mutator. Sharing it is
    // what makes one seed fix the whole run.
    explicit Mutator (juce::Random& r) : random (r) {}

    juce::String pick (const juce::StringArray& a) { return a[random.nextInt (a.size())]; }
    template <size_t N>
    const char* pick (const char* const (&a)[N]) { return a[random.nextInt ((int) N)]; }

    // Every element of the document with its numeric attributes, for picking one at random.
    void collectNumbers (juce::XmlElement& e, std::vector<std::pair<juce::XmlElement*, juce::String>>& out)
    {
        for (int i = 0; i < e.getNumAttributes(); ++i)
        {
            const auto name = e.getAttributeName (i);
            // In a PARAM only value is numeric. Elsewhere short names are taken, which finds t, v
            // and c of a curve point and leaves out the long payload attributes; id and kind are
            // short too but hold text.
            if (e.hasTagName ("PARAM") ? name == "value" : (name.length() <= 4 && name != "id" && name != "kind"))
                out.emplace_back (&e, name);
        }
        for (auto* c : e.getChildIterator())
            collectNumbers (*c, out);
    }

    std::pair<juce::XmlElement*, juce::String> randomNumber (juce::XmlElement& doc)
    {
        // The root names are appended whatever the document holds, so the list is not empty and
        // the random index is valid. The pairs point into doc and must be used before elements are
        // removed.
        std::vector<std::pair<juce::XmlElement*, juce::String>> all;
        collectNumbers (doc, all);
        for (auto* name : numericRootAttributes)
            all.emplace_back (&doc, name);
        return all[(size_t) random.nextInt ((int) all.size())];
    }

    juce::String flipChars (juce::String s, int count, const juce::String& alphabet)
    {
        // nextInt needs a bound above zero, so an empty string has no position to draw.
        if (s.isEmpty())
            return s;
        for (int k = 0; k < count; ++k)
        {
            // The length stays the same. A position can be drawn twice, or a character replaced by
            // itself, so count is an upper limit on the changes.
            const int pos = random.nextInt (s.length());
            const auto c = alphabet[random.nextInt (alphabet.length())];
            s = s.substring (0, pos) + juce::String::charToString (c) + s.substring (pos + 1);
        }
        return s;
    }

    juce::String mutateNumberText (juce::String s)
    {
        // The suffixes change the magnitude: 450 becomes 450e400, which overflows a double, or
        // 4500000000, which overflows a 32-bit integer. Cutting can leave an empty string, and a
        // minus in front of a negative number gives text that is no number.
        switch (random.nextInt (5))
        {
            case 0: return flipChars (s, 1, "0123456789");
            case 1: return s + pick ({ "e9", "e38", "e-40", "e400", "0000000" });
            case 2: return "-" + s;
            case 3: return s.substring (0, random.nextInt (s.length() + 1));
            default: return flipChars (s, 1, "-+.eE,x ");
        }
    }

    void rebuildWaveTables (juce::XmlElement& doc)
    {
        juce::MemoryBlock block;
        // The block is decoded, altered and encoded again, so the damage gets past the base64
        // stage and reaches the checks on the table layout. If an earlier mutation already broke
        // the encoding, nothing is changed.
        if (! decodeBlockBase64 (doc.getStringAttribute ("oscShape"), block) || block.getSize() < 8)
            return;
        auto* f = static_cast<float*> (block.getData()); // little-endian host
        const size_t numFloats = block.getSize() / 4;
        // Values around the true count make the header disagree with the data: a count of 4
        // becomes 3 or 5 while the floats that follow still belong to 4 tables. Others cannot be
        // converted to an int at all.
        const float counts[] { 0.0f, -1.0f, 1.0f, f[0] - 1.0f, f[0] + 1.0f, 1.0e9f, std::nanf (""), INFINITY, 2147483648.0f, 1.0e38f };
        // 1023 and 1025 sit on either side of the older length of 1024.
        const float strides[] { 0.0f, 1.0f, 1023.0f, 1024.0f, 1025.0f, 1280.0f, 1281.0f, 1282.0f, 4096.0f, std::nanf (""), -1281.0f };
        switch (random.nextInt (4))
        {
            case 0: f[0] = counts[random.nextInt ((int) std::size (counts))]; break;
            case 1: f[1] = strides[random.nextInt ((int) std::size (strides))]; break;
            case 2:
            {
                const float odd[] { std::nanf (""), INFINITY, -INFINITY, 1.0e38f };
                f[2 + (size_t) random.nextInt ((int) numFloats - 2)] = odd[random.nextInt (4)];
                break;
            }
            default: // whole floats more or fewer
            {
                // Between 6000 bytes fewer and 5996 more, in steps of one float. Signed 64-bit
                // arithmetic lets a large cut go below zero before jmax restores the 8 bytes of
                // the header; unsigned sizes would wrap round. Added bytes are zero.
                const auto change = (juce::int64) (random.nextInt (3000) - 1500) * 4;
                block.setSize ((size_t) juce::jmax ((juce::int64) 8, (juce::int64) block.getSize() + change), true);
                break;
            }
        }
        doc.setAttribute ("oscShape", block.toBase64Encoding());
    }

    void rebuildFlac (juce::XmlElement& doc)
    {
        const auto* name = pick (standardBase64Attributes);
        juce::MemoryOutputStream bytes;
        // At least 64 bytes are required so that the header span of 42 used below stays inside the
        // block.
        if (! juce::Base64::convertFromBase64 (bytes, doc.getStringAttribute (name)) || bytes.getDataSize() < 64)
            return;
        juce::MemoryBlock block (bytes.getData(), bytes.getDataSize());
        auto* b = static_cast<juce::uint8*> (block.getData());
        // Mostly the header and stream info (rate, channels, bits, total samples), sometimes frames.
        const int span = random.nextBool() ? 42 : (int) block.getSize();
        for (int k = random.nextInt (3) + 1; --k >= 0;)
            b[random.nextInt (span)] ^= (juce::uint8) (1 << random.nextInt (8));
        doc.setAttribute (name, juce::Base64::toBase64 (block.getData(), block.getSize()));
    }

    void removeSomething (juce::XmlElement& doc)
    {
        // Two of the four draws reach the default branch, so thinning a curve is as likely as the
        // other two removals together.
        switch (random.nextInt (4))
        {
            case 0:
                if (doc.getNumAttributes() > 0)
                    doc.removeAttribute (doc.getAttributeName (random.nextInt (doc.getNumAttributes())));
                break;
            case 1:
                if (doc.getNumChildElements() > 0)
                    doc.removeChildElement (doc.getChildElement (random.nextInt (doc.getNumChildElements())), true);
                break;
            default:
                if (auto* env = doc.getChildByName ("envelopes"); env != nullptr && env->getNumChildElements() > 0)
                {
                    auto* curve = env->getChildElement (random.nextInt (env->getNumChildElements()));
                    // Leaves at most 0, 1 or 2 points, so the reader meets empty curves and curves
                    // with a single point.
                    for (int keep = random.nextInt (3); curve->getNumChildElements() > keep;)
                        curve->removeChildElement (curve->getChildElement (random.nextInt (curve->getNumChildElements())), true);
                }
                break;
        }
    }

    // Any element but the root (whose name decides whether the document is read at all).
    juce::XmlElement* randomElement (juce::XmlElement& doc)
    {
        std::vector<juce::XmlElement*> all;
        // A lambda cannot call itself by name through auto, hence the std::function. The result is
        // null when the root has no children, and the caller must check for that.
        std::function<void (juce::XmlElement&)> collect = [&] (juce::XmlElement& e) {
            for (auto* c : e.getChildIterator())
            {
                all.push_back (c);
                collect (*c);
            }
        };
        collect (doc);
        return all.empty() ? nullptr : all[(size_t) random.nextInt ((int) all.size())];
    }

    juce::String mutateName (const juce::String& name)
    {
        // JUCE reads an attribute named base64:x into a ValueTree as binary data for x, so the
        // prefix changes the type of a value as well as its name. Changing case turns masterLP
        // into masterlp and value into VALUE.
        switch (random.nextInt (5))
        {
            case 0: return "base64:" + name;
            case 1: return "BASE64:" + name;
            case 2: return name + pick ({ "x", "s", "_", "1" });
            case 3: return name.toLowerCase() != name ? name.toLowerCase() : name.toUpperCase();
            // Letters and the underscore are legal anywhere in an XML name, so the document can
            // still be written as text and parsed again.
            default: return flipChars (name, 1, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_");
        }
    }

    // Renames an attribute or an element, or adds a binary attribute of any claimed size.
    void mutateNames (juce::XmlElement& doc)
    {
        auto* e = random.nextBool() ? &doc : randomElement (doc);
        if (e == nullptr)
            return;
        switch (random.nextInt (3))
        {
            case 0:
                if (e->getNumAttributes() > 0)
                {
                    // Name and value are copied before the removal, which frees the attribute. If
                    // the new name is already in use, the value of that attribute is overwritten.
                    const auto name = e->getAttributeName (random.nextInt (e->getNumAttributes()));
                    const auto value = e->getStringAttribute (name);
                    e->removeAttribute (name);
                    e->setAttribute (mutateName (name), value);
                }
                break;
            case 1:
                if (e != &doc)
                    e->setTagName (mutateName (e->getTagName()));
                break;
            default:
                // The number before the dot claims a size that the few characters after it do not
                // supply.
                e->setAttribute (pick ({ "base64:x", "base64:clickScale", "base64:value", "BASE64:oscShape" }),
                                 pick ({ "4294967295.", "300000000.", "2147483648.AAAA", "12.ABCDEFGHIJKLMNOP", "-1.", "0.", "." }));
                break;
        }
    }

    // One mutation of the document tree.
    void mutate (juce::XmlElement& doc)
    {
        // Twelve equally likely draws, with 11 going to the default branch. A payload attribute
        // that is missing reads as an empty string, so some cases add an empty attribute instead
        // of damaging one.
        switch (random.nextInt (12))
        {
            case 0: // cut an encoded payload
            {
                const juce::String name = random.nextBool() ? pick (standardBase64Attributes) : pick (blockBase64Attributes);
                const auto v = doc.getStringAttribute (name);
                doc.setAttribute (name, v.substring (0, random.nextInt (v.length() + 1)));
                break;
            }
            case 1: // flip characters of a standard base64 payload
            {
                const auto* name = pick (standardBase64Attributes);
                // Three times in four the new characters belong to the base64 alphabet and can
                // pass the decoder, so the damage reaches the audio data; otherwise they include
                // characters foreign to it.
                doc.setAttribute (name, flipChars (doc.getStringAttribute (name), random.nextInt (8) + 1,
                                                   random.nextInt (4) == 0 ? "!*-_ =." : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"));
                break;
            }
            case 2: // flip characters of a block payload
            {
                const auto* name = pick (blockBase64Attributes);
                // The dot is included, and a flip may also hit the byte count in front of the
                // data.
                doc.setAttribute (name, flipChars (doc.getStringAttribute (name), random.nextInt (8) + 1,
                                                   ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,/-"));
                break;
            }
            case 3: // flip a character of a number
            {
                auto [e, name] = randomNumber (doc);
                // A missing attribute starts from the text 1, so there is something to mutate.
                e->setAttribute (name, mutateNumberText (e->getStringAttribute (name, "1")));
                break;
            }
            case 4: // a number set to something no writer stores
            {
                auto [e, name] = randomNumber (doc);
                e->setAttribute (name, pick (specialValues));
                break;
            }
            case 5: // a huge or impossible count in front of a block payload
            {
                const auto* name = pick (blockBase64Attributes);
                const auto v = doc.getStringAttribute (name);
                // Keeps the dot and the data and swaps the count, as in 16408.abc becoming 1.abc.
                // Without a dot in the attribute, the bare count is stored.
                doc.setAttribute (name, pick ({ "4294967295", "99999999", "2147483647", "2147483648", "0", "1", "-1", "", "12a" })
                                            + v.fromFirstOccurrenceOf (".", true, false));
                break;
            }
            case 6: rebuildWaveTables (doc); break;
            case 7: rebuildFlac (doc); break;
            case 8: removeSomething (doc); break;
            case 10: mutateNames (doc); break;
            case 9: // a mask of another length
            {
                // Zero bytes, between 200 and 1199 of them.
                juce::MemoryBlock mask ((size_t) juce::jmax (0, 700 + random.nextInt (1000) - 500), true);
                doc.setAttribute ("clickMask", mask.toBase64Encoding());
                break;
            }
            default: // ids and kinds of curves, duplicates
            {
                auto* env = doc.getChildByName ("envelopes");
                if (env == nullptr || env->getNumChildElements() == 0)
                    break;
                auto* curve = env->getChildElement (random.nextInt (env->getNumChildElements()));
                // Either gives a curve an id that may belong to another one or be empty, or
                // appends a full copy, which leaves two curves with the same id. The envelopes
                // element owns the copy.
                if (random.nextBool())
                    curve->setAttribute ("id", pick ({ "masterLP", "masterHP", "oscHarm", "", "curve", "clickLP" }));
                else
                    env->addChildElement (new juce::XmlElement (*curve));
                break;
            }
        }
    }

private:
    juce::Random& random;
};

// The binary chunk a host would hand back, holding any text.
juce::MemoryBlock chunkFromText (const juce::String& text)
{
    // Follows the layout getXmlFromBinary expects: a marker, the byte length, the UTF-8 text and a
    // closing zero. copyXmlToBinary takes an element and so could not carry text that is cut off.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    const auto utf8 = text.toRawUTF8();
    const auto size = (int) std::strlen (utf8);
    out.writeInt (size);
    out.write (utf8, (size_t) size);
    out.writeByte (0);
    return out.getMemoryBlock();
}

bool sameSamples (const ClickSample& a, const ClickSample& b)
{
    // Name and mask are not compared.
    return a.sampleRate == b.sampleRate && identicalAudio (a.audio, b.audio);
}

bool finitePayload (const ClickSample& c)
{
    // Written as a negated comparison so that a NaN rate fails too; an infinite rate is caught by
    // isfinite.
    if (c.audio.getNumChannels() < 1 || c.audio.getNumChannels() > 2 || c.audio.getNumSamples() < 1
        || ! (c.sampleRate > 0.0) || ! std::isfinite (c.sampleRate))
        return false;
    return testing_helpers::allFinite (c.audio);
}

bool finiteCurves (const EnvelopeSet& set)
{
    std::vector<const Envelope*> all { &set.pitch, &set.amp, &set.clickAmp, &set.dist, &set.harm };
    for (const auto& c : set.curves)
        all.push_back (&c);
    for (const auto* e : all)
        for (const auto& p : e->points)
            if (! std::isfinite (p.t) || ! std::isfinite (p.v) || ! std::isfinite (p.c) || ! std::isfinite (p.lockPhase))
                return false;
    return true;
}

// Embedded audio as the reader takes it: a scale beyond 16 (24 dB over full scale) or not a
// number refuses the payload.
std::shared_ptr<ClickSample> decodeAsRestored (const juce::XmlElement& doc, const char* data, const char* scale)
{
    // A missing scale counts as 1. The limit is on the upper side only: 16 is accepted, 17 and
    // 1e30 refuse the payload, and a negative scale is handed on to decodeEmbeddedAudio.
    const double s = doc.getDoubleAttribute (scale, 1.0);
    if (! std::isfinite (s) || s > 16.0)
        return {};
    return decodeEmbeddedAudio (doc.getStringAttribute (data), (float) s, {});
}

// What the reader must have made of a document that parsed: the payloads the document holds
// decoded by the same rules, or the fallbacks.
void checkRestored (TamblorProcessor& p, const juce::XmlElement& doc, const std::shared_ptr<ClickSample>& builtIn)
{
    // Assertions in this function return from it alone, so the test has to ask HasFatalFailure
    // afterwards. The range is 0 to 1 because getValue is normalised.
    for (auto* param : p.getParameters())
    {
        const float v = param->getValue();
        ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << param->getName (30);
    }
    for (auto* id : { "length", "masterLP", "masterHP", "outGain" })
        ASSERT_TRUE (std::isfinite (p.getParameterValue (id))) << id;

    const auto set = p.getEnvelopeSet();
    ASSERT_NE (set, nullptr);
    ASSERT_TRUE (finiteCurves (*set));

    // The local shared_ptr keeps this sample alive, and the same one, for the checks that follow.
    const auto source = std::atomic_load (&p.sourceSample);
    const auto expectedSource = decodeAsRestored (doc, "sourceData", "sourceScale");
    // Fails both when a payload is lost and when one appears that the document does not hold, such
    // as a source left from the previous case.
    ASSERT_EQ (source != nullptr, expectedSource != nullptr);
    if (source != nullptr)
    {
        ASSERT_TRUE (finitePayload (*source));
        ASSERT_TRUE (sameSamples (*source, *expectedSource));
    }

    const auto shape = std::atomic_load (&p.oscShape);
    // For the tables only their presence is compared with a direct decoding; the contents are then
    // checked to be non-empty and finite.
    ASSERT_EQ (shape != nullptr, decodeOscShape (doc.getStringAttribute ("oscShape")) != nullptr);
    if (shape != nullptr)
    {
        ASSERT_FALSE (shape->isEmpty());
        for (auto v : shape->tables)
            ASSERT_TRUE (std::isfinite (v));
    }

    const auto click = std::atomic_load (&p.clickSample);
    ASSERT_NE (click, nullptr);
    ASSERT_TRUE (finitePayload (*click));
    const auto path = doc.getStringAttribute ("clickSamplePath");
    std::shared_ptr<ClickSample> expectedClick;
    // With a path that starts with factory: the embedded click is disregarded and the built-in one
    // is expected, even if clickData would decode.
    if (! path.startsWith ("factory:"))
        expectedClick = decodeAsRestored (doc, "clickData", "clickScale");
    // The documents name no existing file, so an undecodable click falls back to the built-in one.
    ASSERT_TRUE (sameSamples (*click, expectedClick != nullptr ? *expectedClick : *builtIn));
    if (click->hasMask())
    {
        for (int i = 0; i < click->mask.getNumSamples(); ++i)
        {
            // NaN fails both comparisons, so no separate test for it is needed.
            ASSERT_TRUE (click->mask.getSample (0, i) >= 0.0f && click->mask.getSample (0, i) <= 1.0f);
        }
    }
}
} // namespace

TEST (StateMutation, CorruptDocumentsNeverBreakTheSound)
{
    const auto bases = makeBaseDocuments();
    const auto builtIn = makeBuiltInClick();
    // One processor takes all the cases, so leftovers of a corrupt document would show in later
    // ones.
    auto p = makeProcessor();

    // Reference renders of the valid documents, each in a processor of its own.
    std::vector<juce::AudioBuffer<float>> references;
    for (const auto& base : bases)
    {
        auto fresh = makeProcessor();
        fresh->restoreState (*base);
        testing_helpers::pumpMessages (1);
        references.push_back (renderNote (*fresh, renderBlocks));
        ASSERT_TRUE (testing_helpers::allFinite (references.back()));
    }
    // Used only for the wording of the summary; it does not relax a check.
    const bool synthesiserRenders = testing_helpers::peak (references[0]) > 1.0e-3f;

    // Each draw shifts the ones after it, so an added draw in any mutation changes the cases that
    // follow.
    juce::Random random (20240611);
    Mutator mutator (random);
    int parsed = 0, unparsed = 0, silent = 0;

    for (int n = 0; n < numCases; ++n)
    {
        SCOPED_TRACE ("case " + std::to_string (n));
        const size_t which = (size_t) random.nextInt ((int) bases.size());
        // A deep copy; the base must stay intact for the comparison with its reference.
        juce::XmlElement doc (*bases[which]);

        if (random.nextInt (8) == 0)
        {
            // Cut the host chunk's text at a random point (sometimes with garbage after it).
            const auto before = p->createStateXml()->toString();
            // At least the last character is lost, since nextInt stays below the length. The
            // appended character, from ! to z, may happen to complete the text again.
            auto text = doc.toString (juce::XmlElement::TextFormat().singleLine());
            text = text.substring (0, random.nextInt (text.length()));
            if (random.nextBool())
                text << juce::String::charToString ((juce::juce_wchar) (33 + random.nextInt (90)));
            const auto chunk = chunkFromText (text);
            // Decides which outcome is expected: without a TamblorState root the state must be
            // unchanged, otherwise the parsed element, not doc, is what the processor should
            // reflect.
            auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
            p->setStateInformation (chunk.getData(), (int) chunk.getSize());
            if (xml == nullptr || ! xml->hasTagName ("TamblorState"))
            {
                ++unparsed;
                ASSERT_EQ (p->createStateXml()->toString(), before) << "an unreadable chunk changed the sound";
            }
            else
            {
                ++parsed;
                checkRestored (*p, *xml, builtIn);
            }
        }
        else
        {
            for (int k = random.nextInt (3) + 1; --k >= 0;)
                mutator.mutate (doc);
            ++parsed;
            // Half the cases go through the host chunk, which writes and parses the text again,
            // and half hand over the tree directly; both are held to the same expectations.
            if (random.nextBool())
            {
                juce::MemoryBlock chunk;
                juce::AudioProcessor::copyXmlToBinary (doc, chunk);
                p->setStateInformation (chunk.getData(), (int) chunk.getSize());
            }
            else
            {
                p->restoreState (doc);
            }
            checkRestored (*p, doc, builtIn);
        }
        // Ends the run at the first broken case, before its sound is rendered.
        if (HasFatalFailure())
            return;

        testing_helpers::pumpMessages (0);
        const auto out = renderNote (*p, renderBlocks);
        ASSERT_TRUE (testing_helpers::allFinite (out));
        // Silence is counted, not failed: a damaged document may well describe a silent sound.
        if (testing_helpers::peak (out) < 1.0e-4f)
            ++silent;

        // Now and then the valid document again: the processor plays it exactly as before.
        if (n % 100 == 99)
        {
            // Reached at cases 99, 199 and so on up to 2999. Restoring, pumping and rendering
            // follow the order used for the references, because the audio has to be identical, not
            // merely close.
            p->restoreState (*bases[which]);
            testing_helpers::pumpMessages (1);
            const auto again = renderNote (*p, renderBlocks);
            ASSERT_TRUE (identicalAudio (again, references[which])) << "the valid document plays differently after corrupt ones";
        }
    }

    std::printf ("[ mutation ] %d cases: %d restored, %d unreadable chunks left the sound unchanged, %d silent renders%s\n",
                 numCases, parsed, unparsed, silent, synthesiserRenders ? "" : " (the synthesiser renders silence so far)");
}
