#include "look/EmbeddedFonts.h"

#include <BorvaneFonts.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace EmbeddedFonts
{
namespace
{
constexpr juce::juce_wchar rightArrow = 0x2192; // the SAMPLE/SYNTH switch's arrow

struct FontCheck
{
    bool readable = false;
    bool hasRightArrow = false;
};

// The framework's memory typeface dereferences a face that FreeType failed to open, so the
// data is opened once here first: a readable face with a character map passes.
FontCheck checkFont (const void* data, size_t size)
{
    FontCheck check;
    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return check;

    FT_Face face = nullptr;
    if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) == 0 && face != nullptr)
    {
        check.readable = face->num_charmaps > 0 && face->family_name != nullptr;
        check.hasRightArrow = check.readable && FT_Select_Charmap (face, FT_ENCODING_UNICODE) == 0 && FT_Get_Char_Index (face, (FT_ULong) rightArrow) != 0;
    }
    if (face != nullptr)
        FT_Done_Face (face);
    FT_Done_FreeType (library);
    return check;
}

// A face without the arrow would draw its missing-glyph box: give it a drawn one, in font-height
// units with the baseline at 0, its stroke following the face's weight.
void addRightArrow (juce::Typeface& typeface)
{
    auto* custom = dynamic_cast<juce::CustomTypeface*> (&typeface);
    if (custom == nullptr)
        return;

    const auto style = typeface.getStyle();
    const auto stroke = style.containsIgnoreCase ("Bold") ? 0.085f : (style.containsIgnoreCase ("Light") ? 0.045f : 0.062f);

    juce::Path arrow;
    arrow.startNewSubPath (0.07f, -0.27f);
    arrow.lineTo (0.53f, -0.27f);
    arrow.startNewSubPath (0.35f, -0.45f);
    arrow.lineTo (0.54f, -0.27f);
    arrow.lineTo (0.35f, -0.09f);

    juce::Path outline;
    juce::PathStrokeType (stroke, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (outline, arrow);
    custom->addGlyph (rightArrow, outline, 0.62f);
}
} // namespace

juce::Typeface::Ptr load (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return nullptr;

    const auto check = checkFont (data, size);
    if (! check.readable)
        return nullptr;

    auto face = juce::Typeface::createSystemTypefaceFor (data, size);
    if (face == nullptr || face->getName().isEmpty())
        return nullptr;

    if (! check.hasRightArrow)
        addRightArrow (*face);
    return face;
}

const Faces& faces()
{
    static const Faces set {
        load (BorvaneFonts::OpenSansRegular_ttf, (size_t) BorvaneFonts::OpenSansRegular_ttfSize),
        load (BorvaneFonts::OpenSansBold_ttf, (size_t) BorvaneFonts::OpenSansBold_ttfSize),
        load (BorvaneFonts::OpenSansLight_ttf, (size_t) BorvaneFonts::OpenSansLight_ttfSize)};
    return set;
}

juce::Typeface::Ptr pick (const Faces& set, const juce::Font& font)
{
    const auto style = font.getTypefaceStyle();
    const bool light = style.containsIgnoreCase ("Light");
    const bool bold = ! light && (font.isBold() || style.containsIgnoreCase ("Bold"));

    if (auto face = light ? set.light : (bold ? set.bold : set.regular))
        return face;

    juce::Font fallback (font);
    fallback.setTypefaceName (juce::Font::getDefaultSansSerifFontName());
    fallback.setTypefaceStyle (bold ? "Bold" : "Regular");
    return juce::Font::getDefaultTypefaceForFont (fallback);
}
} // namespace EmbeddedFonts
