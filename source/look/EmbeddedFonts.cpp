#include "look/EmbeddedFonts.h"

#include <BorvaneFonts.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace EmbeddedFonts
{
namespace
{
// The framework's memory typeface dereferences a face that FreeType failed to open, so the
// data is opened once here first: a readable face with a character map passes.
bool isReadableFont (const void* data, size_t size)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return false;

    FT_Face face = nullptr;
    const bool ok = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) == 0 && face != nullptr && face->num_charmaps > 0 && face->family_name != nullptr;
    if (face != nullptr)
        FT_Done_Face (face);
    FT_Done_FreeType (library);
    return ok;
}
} // namespace

juce::Typeface::Ptr load (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || ! isReadableFont (data, size))
        return nullptr;

    auto face = juce::Typeface::createSystemTypefaceFor (data, size);
    if (face == nullptr || face->getName().isEmpty())
        return nullptr;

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
