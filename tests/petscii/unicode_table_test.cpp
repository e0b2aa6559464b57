// The Unicode table against outside truth, not against itself: (1) each character's name in
// Debian's UnicodeData.txt describes the glyph of the C64's character ROM: block, eighth,
// quadrant, shade, triangle and box-drawing names give the 8 x 8 shape (or the edges a line
// reaches), the other names are those a reader gives the glyph; (2) GNU Unifont draws each
// solid block character with exactly the glyph's pixels once scaled to 8 x 8.
//
// The C64 draws lines and patterns in steps of two pixels: a line one eighth thick in a font is
// two pixels thick there, reaching from the named eighth towards the cell's middle, and the
// medium shade is a checkerboard of 2 x 2 squares.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "petscii/text.h"
#include "support/fixtures.h"
#include "support/run.h"

namespace {

using glyph8 = std::array<unsigned char, 8>;  // rows top first, bit 7 the leftmost pixel

constexpr char unicode_data[] = "/usr/share/unicode/UnicodeData.txt";

bool pixel(const glyph8 &g, int x, int y)
{
    return (g[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
}

void set_pixel(glyph8 &g, int x, int y)
{
    unsigned char &row = g[static_cast<std::size_t>(y)];
    row = static_cast<unsigned char>(row | 0x80 >> x);
}

template <typename Test>
glyph8 drawn(Test test)
{
    glyph8 g{};
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            if (test(x, y))
                set_pixel(g, x, y);
    return g;
}

glyph8 inverse(glyph8 g)
{
    for (auto &row : g)
        row = static_cast<unsigned char>(~row);
    return g;
}

glyph8 both(const glyph8 &a, const glyph8 &b)
{
    glyph8 g{};
    for (std::size_t k = 0; k < g.size(); k++)
        g[k] = static_cast<unsigned char>(a[k] | b[k]);
    return g;
}

std::string picture(const glyph8 &g)
{
    std::string text;
    for (int y = 0; y < 8; y++) {
        text += "  ";
        for (int x = 0; x < 8; x++)
            text += pixel(g, x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

std::map<char32_t, std::string> read_unicode_names()
{
    std::map<char32_t, std::string> names;
    std::ifstream in(unicode_data);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string code, name;
        std::getline(fields, code, ';');
        std::getline(fields, name, ';');
        names[static_cast<char32_t>(std::stoul(code, nullptr, 16))] = name;
    }
    return names;
}

bool starts(const std::string &text, const std::string &start)
{
    return text.compare(0, start.size(), start) == 0;
}

bool ends(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// ---- shapes from names ----

// The cells of the side's band `eighths` eighths deep: UPPER, LOWER, LEFT or RIGHT.
std::optional<glyph8> band(const std::string &side, int eighths)
{
    if (side == "UPPER")
        return drawn([=](int, int y) { return y < eighths; });
    if (side == "LOWER")
        return drawn([=](int, int y) { return y >= 8 - eighths; });
    if (side == "LEFT")
        return drawn([=](int x, int) { return x < eighths; });
    if (side == "RIGHT")
        return drawn([=](int x, int) { return x >= 8 - eighths; });
    return std::nullopt;
}

const std::map<std::string, int> eighths_of = {
    {"ONE EIGHTH", 1}, {"ONE QUARTER", 2}, {"THREE EIGHTHS", 3}, {"HALF", 4},
    {"FIVE EIGHTHS", 5}, {"THREE QUARTERS", 6}, {"SEVEN EIGHTHS", 7}};

// A line one eighth thick at eighth `n` (1-8) across the cell, two pixels thick on the C64.
glyph8 thin_line(bool horizontal, int n)
{
    const int first = n - 1 < 4 ? n - 1 : n - 2;
    return drawn([=](int x, int y) {
        const int at = horizontal ? y : x;
        return at == first || at == first + 1;
    });
}

glyph8 medium_shade()
{
    return drawn([](int x, int y) { return (x / 2 + y / 2) % 2 == 0; });
}

// "QUADRANT UPPER LEFT AND LOWER RIGHT", "UPPER HALF BLOCK AND LOWER HALF INVERSE MEDIUM SHADE".
std::optional<glyph8> shape_from_name(const std::string &name);

std::optional<glyph8> half_shape(const std::string &part)
{
    for (const char *side : {"UPPER", "LOWER", "LEFT", "RIGHT"}) {
        const std::string s = side;
        if (part == s + " HALF BLOCK")
            return band(s, 4);
        if (part == s + " HALF MEDIUM SHADE") {
            const glyph8 half = *band(s, 4), shade = medium_shade();
            glyph8 g{};
            for (std::size_t k = 0; k < 8; k++)
                g[k] = static_cast<unsigned char>(half[k] & shade[k]);
            return g;
        }
        if (part == s + " HALF INVERSE MEDIUM SHADE") {
            const glyph8 half = *band(s, 4), shade = inverse(medium_shade());
            glyph8 g{};
            for (std::size_t k = 0; k < 8; k++)
                g[k] = static_cast<unsigned char>(half[k] & shade[k]);
            return g;
        }
    }
    return std::nullopt;
}

// Box drawing with straight light lines: the middle 2 x 2 pixels and an arm two pixels wide
// to each edge the name reaches.
std::optional<glyph8> box_lines(std::string directions)
{
    const std::map<std::string, std::string> words = {
        {"HORIZONTAL", "LEFT AND RIGHT"}, {"VERTICAL", "UP AND DOWN"}};
    std::set<std::string> reach;
    std::istringstream in(directions);
    for (std::string word; in >> word;) {
        if (word == "AND")
            continue;
        const auto w = words.find(word);
        std::istringstream expanded(w != words.end() ? w->second : word);
        for (std::string part; expanded >> part;)
            if (part != "AND")
                reach.insert(part);
    }
    for (const std::string &r : reach)
        if (r != "UP" && r != "DOWN" && r != "LEFT" && r != "RIGHT")
            return std::nullopt;
    return drawn([&](int x, int y) {
        const bool mid_x = x == 3 || x == 4, mid_y = y == 3 || y == 4;
        return (mid_x && mid_y) || (mid_y && x < 3 && reach.count("LEFT")) ||
               (mid_y && x > 4 && reach.count("RIGHT")) || (mid_x && y < 3 && reach.count("UP")) ||
               (mid_x && y > 4 && reach.count("DOWN"));
    });
}

std::optional<glyph8> shape_from_name(const std::string &name)
{
    if (name == "SPACE")
        return glyph8{};
    if (name == "FULL BLOCK")
        return inverse(glyph8{});
    if (name == "MEDIUM SHADE")
        return medium_shade();
    if (name == "INVERSE MEDIUM SHADE")
        return inverse(medium_shade());
    if (starts(name, "QUADRANT ")) {
        glyph8 g{};
        std::string rest = name.substr(9);
        for (std::size_t at = 0; at != std::string::npos;) {
            const std::size_t next = rest.find(" AND ", at);
            const std::string part = rest.substr(at, next == std::string::npos ? next : next - at);
            const bool upper = starts(part, "UPPER"), left = ends(part, "LEFT");
            g = both(g, drawn([=](int x, int y) { return (y < 4) == upper && (x < 4) == left; }));
            at = next == std::string::npos ? next : next + 5;
        }
        return g;
    }
    for (const char *prefix : {"HORIZONTAL ONE EIGHTH BLOCK-", "VERTICAL ONE EIGHTH BLOCK-"})
        if (starts(name, prefix) && name.size() == std::string(prefix).size() + 1)
            return thin_line(prefix[0] == 'H', name.back() - '0');
    // "LEFT AND LOWER ONE EIGHTH BLOCK": two edges, each a thin line.
    if (ends(name, " ONE EIGHTH BLOCK") && name.find(" AND ") != std::string::npos) {
        std::istringstream in(name);
        std::string first, and_word, second;
        in >> first >> and_word >> second;
        const auto edge = [](const std::string &side) {
            return side == "UPPER" ? thin_line(true, 1) : side == "LOWER" ? thin_line(true, 8)
                   : side == "LEFT"  ? thin_line(false, 1)
                                     : thin_line(false, 8);
        };
        return both(edge(first), edge(second));
    }
    if (ends(name, " BLOCK") && name.find(" AND ") == std::string::npos) {
        const std::size_t space = name.find(' ');
        const std::string side = name.substr(0, space);
        const std::string fraction = name.substr(space + 1, name.size() - space - 7);
        const auto eighths = eighths_of.find(fraction);
        if (eighths != eighths_of.end())
            return band(side, eighths->second);
    }
    const std::size_t and_at = name.find(" AND ");
    if (and_at != std::string::npos && !starts(name, "BOX DRAWINGS")) {
        const auto a = half_shape(name.substr(0, and_at)), b = half_shape(name.substr(and_at + 5));
        if (a && b)
            return both(*a, *b);
    }
    if (const auto half = half_shape(name))
        return half;
    if (starts(name, "BOX DRAWINGS LIGHT ") && name.find("ARC") == std::string::npos &&
        name.find("DIAGONAL") == std::string::npos)
        return box_lines(name.substr(19));
    const glyph8 falling = drawn([](int x, int y) { return x - y <= 1 && y - x <= 1; });
    const glyph8 rising = drawn([](int x, int y) { return x + y >= 6 && x + y <= 8; });
    if (name == "BOX DRAWINGS LIGHT DIAGONAL UPPER LEFT TO LOWER RIGHT")
        return falling;
    if (name == "BOX DRAWINGS LIGHT DIAGONAL UPPER RIGHT TO LOWER LEFT")
        return rising;
    if (name == "BOX DRAWINGS LIGHT DIAGONAL CROSS")
        return both(falling, rising);
    if (name == "NEGATIVE DIAGONAL CROSS")
        return inverse(both(falling, rising));
    return std::nullopt;
}

// What a name says of a glyph that no exact shape is derived for: "" when it holds, else why not.
// Triangles are half the cell, with or without the diagonal; arcs reach the edges they name;
// the fills are stripes two pixels wide running the named way.
std::optional<std::string> property_from_name(const std::string &name, const glyph8 &g)
{
    const std::map<std::string, int> triangle_corner = {
        {"BLACK UPPER LEFT TRIANGLE", 0}, {"BLACK UPPER RIGHT TRIANGLE", 1},
        {"BLACK LOWER LEFT TRIANGLE", 2}, {"BLACK LOWER RIGHT TRIANGLE", 3}};
    const auto corner = triangle_corner.find(name);
    if (corner != triangle_corner.end()) {
        const int c = corner->second;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                const int u = c & 1 ? 7 - x : x, v = c & 2 ? 7 - y : y;  // as if upper left
                if ((u + v < 7) != pixel(g, x, y) && u + v != 7)
                    return std::string("not the named half of the cell");
            }
        return std::string();
    }
    if (starts(name, "BOX DRAWINGS LIGHT ARC ")) {
        std::set<std::string> named;
        std::istringstream in(name.substr(23));
        for (std::string word; in >> word;)
            if (word != "AND")
                named.insert(word);
        std::set<std::string> reached;
        if (pixel(g, 3, 0) && pixel(g, 4, 0))
            reached.insert("UP");
        if (pixel(g, 3, 7) && pixel(g, 4, 7))
            reached.insert("DOWN");
        if (pixel(g, 0, 3) && pixel(g, 0, 4))
            reached.insert("LEFT");
        if (pixel(g, 7, 3) && pixel(g, 7, 4))
            reached.insert("RIGHT");
        int edge_pixels = 0;
        for (int k = 0; k < 8; k++)
            edge_pixels += pixel(g, k, 0) + pixel(g, k, 7) + pixel(g, 0, k) + pixel(g, 7, k);
        if (reached != named || edge_pixels != 2 * static_cast<int>(named.size()))
            return std::string("does not reach just the named edges");
        return std::string();
    }
    const int shift = name == "UPPER LEFT TO LOWER RIGHT FILL"   ? 1
                      : name == "UPPER RIGHT TO LOWER LEFT FILL" ? -1
                                                                 : 0;
    if (shift != 0) {
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                if (pixel(g, x, y) == pixel(g, (x + 2) % 8, y))
                    return std::string("not stripes two pixels wide");
                if (y > 0 && pixel(g, x, y) != pixel(g, (x - shift + 8) % 8, y - 1))
                    return std::string("stripes not running the named way");
            }
        return std::string();
    }
    return std::nullopt;
}

// ---- names of drawn characters ----

// The glyphs that are letters, digits, punctuation and symbols, by the names a reader gives
// them, looking at the ROM's pictures. Letters follow the alphabet from their first code.
struct named_glyph {
    int set;     // -1 both sets
    int code;
    const char *name;
};

const named_glyph named_glyphs[] = {
    {-1, 0x00, "COMMERCIAL AT"},       {-1, 0x1b, "LEFT SQUARE BRACKET"},
    {-1, 0x1c, "POUND SIGN"},          {-1, 0x1d, "RIGHT SQUARE BRACKET"},
    {-1, 0x1e, "UPWARDS ARROW"},       {-1, 0x1f, "LEFTWARDS ARROW"},
    {-1, 0x21, "EXCLAMATION MARK"},    {-1, 0x22, "QUOTATION MARK"},
    {-1, 0x23, "NUMBER SIGN"},         {-1, 0x24, "DOLLAR SIGN"},
    {-1, 0x25, "PERCENT SIGN"},        {-1, 0x26, "AMPERSAND"},
    {-1, 0x27, "APOSTROPHE"},          {-1, 0x28, "LEFT PARENTHESIS"},
    {-1, 0x29, "RIGHT PARENTHESIS"},   {-1, 0x2a, "ASTERISK"},
    {-1, 0x2b, "PLUS SIGN"},           {-1, 0x2c, "COMMA"},
    {-1, 0x2d, "HYPHEN-MINUS"},        {-1, 0x2e, "FULL STOP"},
    {-1, 0x2f, "SOLIDUS"},             {-1, 0x3a, "COLON"},
    {-1, 0x3b, "SEMICOLON"},           {-1, 0x3c, "LESS-THAN SIGN"},
    {-1, 0x3d, "EQUALS SIGN"},         {-1, 0x3e, "GREATER-THAN SIGN"},
    {-1, 0x3f, "QUESTION MARK"},       {0, 0x41, "BLACK SPADE SUIT"},
    {0, 0x51, "BLACK CIRCLE"},         {0, 0x53, "BLACK HEART SUIT"},
    {0, 0x57, "WHITE CIRCLE"},         {0, 0x58, "BLACK CLUB SUIT"},
    {0, 0x5a, "BLACK DIAMOND SUIT"},   {0, 0x5e, "GREEK SMALL LETTER PI"},
    {1, 0x7a, "CHECK MARK"},
    // reversed glyphs that have a character of their own
    {0, 0xd7, "INVERSE WHITE CIRCLE"}, {1, 0xfa, "INVERSE CHECK MARK"},
};

const char *const digit_names[] = {"ZERO", "ONE", "TWO", "THREE", "FOUR",
                                   "FIVE", "SIX", "SEVEN", "EIGHT", "NINE"};

// The name a reader gives glyph `code` of `set`, or "" when it is not a letter, digit,
// punctuation or symbol.
std::string reader_name(int set, int code)
{
    for (const named_glyph &n : named_glyphs)
        if ((n.set < 0 || n.set == set) && (n.code == code || (n.set < 0 && n.code + 0x80 == code)))
            return n.name;
    const int plain = code & 0x7f;
    if (plain >= 0x30 && plain <= 0x39)
        return std::string("DIGIT ") + digit_names[plain - 0x30];
    const auto letter = [](int from, int c, const char *kind) {
        return std::string("LATIN ") + kind + " LETTER " + static_cast<char>('A' + c - from);
    };
    if (plain >= 0x01 && plain <= 0x1a)
        return letter(0x01, plain, set == 0 ? "CAPITAL" : "SMALL");
    if (set == 1 && plain >= 0x41 && plain <= 0x5a)
        return letter(0x41, plain, "CAPITAL");
    return "";
}

glyph8 rom_glyph(const bytes &rom, int set, int code)
{
    glyph8 g{};
    for (std::size_t k = 0; k < 8; k++)
        g[k] = rom[static_cast<std::size_t>(set) * 2048 + static_cast<std::size_t>(code) * 8 + k];
    return g;
}

// Whether the code's character is its reversed glyph's own, not the one of the glyph it reverses.
bool own_reversed_character(int set, int code)
{
    return code >= 0x80 && screentounicode[set][code] != screentounicode[set][code & 0x7f];
}

// The glyph the character must show: the code's own, or for a reversed glyph without a
// character the glyph it reverses.
glyph8 shown_glyph(const bytes &rom, int set, int code)
{
    const bool unreversed = code >= 0x80 && !own_reversed_character(set, code);
    return rom_glyph(rom, set, unreversed ? code & 0x7f : code);
}

// ---- Unifont ----

// Draws each code point given with GNU Unifont (unifont.otf for the first plane,
// unifont_upper.otf above it) through FreeType, 8 x 16 pixels, and prints it as 8 x 8 hex rows
// when every pair of pixel rows is equal (the glyph scales to 8 x 8 exactly), else "-".
constexpr char unifont_script[] = R"(
import sys
from PIL import Image, ImageDraw, ImageFont
folder = '/usr/share/fonts/opentype/unifont/'
fonts = [ImageFont.truetype(folder + name, 16) for name in ('unifont.otf', 'unifont_upper.otf')]
for word in sys.argv[1:]:
    code = int(word, 16)
    font = fonts[1 if code > 0xffff else 0]
    image = Image.new('1', (16, 16), 0)
    ImageDraw.Draw(image).text((0, 0), chr(code), font=font, fill=1)
    rows = [sum(128 >> x for x in range(8) if image.getpixel((x, y))) for y in range(16)]
    wide = any(image.getpixel((x, y)) for x in range(8, 16) for y in range(16))
    exact = font.getlength(chr(code)) == 8 and not wide and rows[0::2] == rows[1::2]
    print(word, ' '.join('%02X' % r for r in rows[0::2]) if exact else '-')
)";

constexpr char unifont_upper[] = "/usr/share/fonts/opentype/unifont/unifont_upper.otf";

// Code point -> its Unifont glyph scaled to 8 x 8, for the characters that scale exactly.
std::map<char32_t, glyph8> unifont_glyphs(const std::set<char32_t> &characters, std::string &why)
{
    std::map<char32_t, glyph8> glyphs;
    std::vector<std::string> words;
    for (char32_t c : characters) {
        char word[16];
        std::snprintf(word, sizeof word, "%X", static_cast<unsigned>(c));
        words.push_back(word);
    }
    temp_dir dir;
    const run_result run = run_python_child(unifont_script, words, dir.path);
    why = tool_complaint(run, "Unifont through Pillow");
    std::istringstream lines(run.out);
    for (std::string word, first; lines >> word >> first;) {
        if (first == "-")
            continue;
        glyph8 g{};
        g[0] = static_cast<unsigned char>(std::stoul(first, nullptr, 16));
        for (std::size_t k = 1; k < 8; k++) {
            std::string hex;
            lines >> hex;
            g[k] = static_cast<unsigned char>(std::stoul(hex, nullptr, 16));
        }
        glyphs[static_cast<char32_t>(std::stoul(word, nullptr, 16))] = g;
    }
    return glyphs;
}

std::string where(int set, int code, char32_t c)
{
    char text[64];
    std::snprintf(text, sizeof text, "set %d code $%02X U+%04X", set, code,
                  static_cast<unsigned>(c));
    return text;
}

// The solid block characters: Block Elements, and the blocks and shades of Symbols for Legacy
// Computing. Unifont draws these on the same grid of eighths as the C64.
bool solid_block(char32_t c)
{
    return c == U' ' || (c >= 0x2580 && c <= 0x259f) || (c >= 0x1fb70 && c <= 0x1fb94);
}

// The characters only the name check applies to, and why. Letters, digits, punctuation and
// symbols (named_glyphs) are drawn glyphs, each font its own way: only their names are checked.
// No character is checked by Unifont alone: every name says enough for a check.
struct name_only {
    char32_t first, last;  // a range of code points; the table uses the ones it has
    bool solid;            // a solid block that Unifont draws otherwise, as the reason says
    const char *why;
};

const name_only name_only_characters[] = {
    {0x1fb70, 0x1fb7f, true, "lines one eighth thick: two pixels on the C64, one in Unifont"},
    {0x2592, 0x2592, true, "medium shade: 2 x 2 squares on the C64, single pixels in Unifont"},
    {0x1fb8c, 0x1fb94, true, "half shades: 2 x 2 squares on the C64, single pixels in Unifont"},
    {0x2500, 0x257f, false, "box drawing: light lines are two pixels on the C64, one in Unifont"},
    {0x25e2, 0x25e5, false, "triangles: Unifont's diagonal steps two rows a column"},
    {0x1fb98, 0x1fb99, false, "diagonal fills: Unifont's stripes are one pixel wide"},
    {0x1fbbd, 0x1fbbd, false, "the negative diagonal cross: drawn lines, one pixel in Unifont"},
};

const name_only *name_only_entry(char32_t c)
{
    for (const name_only &n : name_only_characters)
        if (c >= n.first && c <= n.last)
            return &n;
    return nullptr;
}

class UnicodeTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string rom_file = rom_path("chargen.bin");
        if (rom_file.empty())
            GTEST_SKIP() << "no chargen.bin in " GLYPHOR_ROM_DIR ": no glyphs to compare with";
        rom = read_file(rom_file);
        ASSERT_EQ(rom.size(), 4096u);
    }
    bytes rom;
};

TEST_F(UnicodeTable, EveryNameDescribesTheGlyph)
{
    const auto names = read_unicode_names();
    if (names.empty())
        GTEST_SKIP() << "no " << unicode_data << " (Debian's unicode-data)";
    for (int set = 0; set < 2; set++)
        for (int code = 0; code < screen_codes; code++) {
            const char32_t c = screentounicode[set][code];
            SCOPED_TRACE(where(set, code, c));
            const auto name = names.find(c);
            ASSERT_NE(name, names.end()) << "no character of that number";
            SCOPED_TRACE(name->second);
            const glyph8 glyph = shown_glyph(rom, set, code);
            const std::string reader =
                reader_name(set, own_reversed_character(set, code) ? code : code & 0x7f);
            if (!reader.empty()) {
                EXPECT_EQ(name->second, reader);
            } else if (const auto shape = shape_from_name(name->second)) {
                EXPECT_EQ(glyph, *shape) << "the name's shape:\n"
                                         << picture(*shape) << "the ROM's glyph:\n"
                                         << picture(glyph);
            } else if (const auto fault = property_from_name(name->second, glyph)) {
                EXPECT_EQ(*fault, "") << picture(glyph);
            } else {
                ADD_FAILURE() << "the name says nothing the test can check";
            }
        }
}

TEST_F(UnicodeTable, UnifontDrawsEachSolidBlockAsTheGlyph)
{
    if (!file_exists(unifont_upper))
        GTEST_SKIP() << "no " << unifont_upper << " (Debian's fonts-unifont)";
    std::set<char32_t> characters;
    for (int set = 0; set < 2; set++)
        for (int code = 0; code < screen_codes; code++)
            characters.insert(screentounicode[set][code]);
    std::string why;
    const auto glyphs = unifont_glyphs(characters, why);
    ASSERT_EQ(why, "");
    ASSERT_FALSE(glyphs.empty());
    int compared = 0;
    for (int set = 0; set < 2; set++)
        for (int code = 0; code < screen_codes; code++) {
            const char32_t c = screentounicode[set][code];
            if (!solid_block(c))
                continue;
            SCOPED_TRACE(where(set, code, c));
            const glyph8 glyph = shown_glyph(rom, set, code);
            const auto font = glyphs.find(c);
            const name_only *only = name_only_entry(c);
            if (only != nullptr) {
                // The reason holds: Unifont draws it otherwise.
                EXPECT_TRUE(font == glyphs.end() || font->second != glyph) << only->why;
                continue;
            }
            ASSERT_NE(font, glyphs.end()) << "Unifont's glyph does not scale to 8 x 8";
            EXPECT_EQ(glyph, font->second) << "Unifont:\n"
                                           << picture(font->second) << "the ROM's glyph:\n"
                                           << picture(glyph);
            compared++;
        }
    EXPECT_GT(compared, 0);
}

// The table of characters checked by name alone lists only what needs listing: each range holds
// a character of the table, and the solid ones among them are solid blocks.
TEST(UnicodeTableChecks, NameOnlyTableListsCharactersOfTheTable)
{
    for (const name_only &n : name_only_characters) {
        SCOPED_TRACE(n.why);
        bool used = false;
        for (int set = 0; set < 2; set++)
            for (int code = 0; code < screen_codes; code++) {
                const char32_t c = screentounicode[set][code];
                if (c < n.first || c > n.last)
                    continue;
                used = true;
                EXPECT_EQ(solid_block(c), n.solid) << where(set, code, c);
            }
        EXPECT_TRUE(used);
    }
}

}  // namespace
