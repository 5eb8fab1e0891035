#pragma once

// Symbol fonts: fonts whose character codes number glyphs (Greek letters and
// mathematical signs in Symbol, pictures in Wingdings) rather than text in a
// code page. Their text is mapped to the Unicode characters the glyphs show,
// and never decoded as Shift-JIS.

#include <cstdint>
#include <string_view>

namespace harpoly::metafile {

inline constexpr std::uint8_t kSymbolCharset = 2; // SYMBOL_CHARSET

enum class SymbolFont : std::uint8_t {
    None,       // a text font
    Symbol,     // Symbol, Euclid Symbol: Greek and mathematical signs
    Wingdings,  // Wingdings: dingbats
    Wingdings2, // Wingdings 2: pens, hands, check boxes, shapes and stars
    Wingdings3, // Wingdings 3: arrows
    Webdings,   // Webdings: pictographs
    Other,      // another font of SYMBOL_CHARSET: codes kept as Latin-1
};

// Which symbol font a face name (UTF-8) and character set name; a font named
// Symbol, Wingdings (1, 2 or 3) or Webdings is one whatever character set it
// asks for.
SymbolFont symbolFont(std::string_view face, std::uint8_t charset);

// Whether the font's codes are mapped to the Unicode characters they show
// (one code, one character), rather than decoded in a code page.
bool mapsToUnicode(SymbolFont font);

// The character a mapped symbol font shows for code `c` (0x20..0xFF, or the
// same codes at U+F020..U+F0FF); other codes and fonts come back as they are
// (the other symbol fonts' bytes are read as Windows Latin-1).
char32_t symbolCharacter(SymbolFont font, char32_t c);

} // namespace harpoly::metafile
