// Petmate workspaces (.petmate): every screen of an editor project in one JSON file.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/font.h"
#include "core/input.h"
#include "core/messages.h"
#include "core/output.h"
#include "core/store.h"
#include "formats/formats.h"
#include "formats/petmate.h"

using json = nlohmann::json;

namespace {

// The whole store as one line is about 23 MiB. The parse keeps the cells flat and stops when
// what else it keeps would cost more than petmate_memory_per_byte times the text.
constexpr std::size_t workspace_limit_bytes = std::size_t{32} << 20;
// A workspace nests six deep (workspace, framebufs, screen, rows, row, cell).
constexpr int nesting_limit = 10;
// What the editor gives a screen that does not say: the C64's power-on colours.
constexpr int default_background = 6;   // blue
constexpr int default_border = 14;      // light blue
constexpr int colour_byte_max = 255;
constexpr int colour_index_mask = 15;

// True when brackets outside strings open deeper than the limit. Checked before parsing, as
// the parser would keep a stack entry for every bracket of a file full of them.
bool nested_too_deep(const unsigned char *text, std::size_t size)
{
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < size; i++) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                i++;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > nesting_limit)
                return true;
        } else if (c == ']' || c == '}') {
            depth--;
        }
    }
    return false;
}

const json *member(const json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A whole number in [low, high] (high not negative); false for a string, a fraction or a
// number outside.
bool whole_number(const json &value, long long low, long long high, long long &number)
{
    if (value.is_number_unsigned()) {
        const auto n = value.get<unsigned long long>();
        if (n > static_cast<unsigned long long>(high))
            return false;
        number = static_cast<long long>(n);
    } else if (value.is_number_integer()) {
        number = value.get<long long>();
    } else {
        return false;
    }
    return number >= low && number <= high;
}

// The member `key`, or `fallback` when the object has none; false when it is no whole number
// in [0, high].
bool number_member(const json &object, const char *key, long long high, long long fallback,
                   long long &number)
{
    const json *value = member(object, key);
    number = fallback;
    return value == nullptr || whole_number(*value, 0, high, number);
}

std::string printed(const char *format, ...) __attribute__((format(printf, 1, 2)));

std::string printed(const char *format, ...)
{
    char text[256];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// One screen as it goes into the store.
struct petmate_screen {
    int width = 0;
    int height = 0;
    int background = 0;
    int border = 0;
    petmate_font font;
    std::string font_name;  // a custom font's name (or key), as JSON shows it
    const petmate_grid *cells = nullptr;
};

// What the whole load has seen; each kind of warning is printed once.
struct load_state {
    const char *path;
    const json *fonts;              // customFonts, or nullptr
    const std::vector<petmate_bits> *bits;  // the fonts' bits
    bool high_bits = false;         // a colour above 15
    std::vector<std::string> told;  // charsets already warned about
};

// Keeps the low four bits, noting when there were more.
unsigned char colour_index(long long colour, load_state &load)
{
    if (colour > colour_index_mask)
        load.high_bits = true;
    return static_cast<unsigned char>(colour & colour_index_mask);
}

// Warns once for each charset name.
void warn_charset(load_state &load, const std::string &name, const char *format, int number,
                  const std::string &shown)
{
    for (const std::string &told : load.told)
        if (told == name)
            return;
    load.told.push_back(name);
    warning(load.path, format, number, shown.c_str());
}

// The font a screen's charset names: a ROM set, or a custom font with its 2,048 bits; an
// unknown name or a font without its bits gets the upper case set and one warning per name.
void font_of(const json &framebuf, int number, load_state &load, petmate_screen &s)
{
    s.font = petmate_font{};
    const json *charset = member(framebuf, "charset");
    if (charset == nullptr || *charset == petmate_charsets[0])
        return;
    if (*charset == petmate_charsets[1]) {
        s.font.rom_set = 1;
        return;
    }
    const std::string name = petmate_shown(*charset);
    const std::string id = charset->is_string() ? charset->get<std::string>() : "";
    const json *font = load.fonts != nullptr && charset->is_string()
                           ? member(*load.fonts, id.c_str())
                           : nullptr;
    if (font == nullptr || !font->is_object()) {
        warn_charset(load, name, "warning: screen %d: unknown charset %s, using upper case\n",
                     number, name);
        return;
    }
    const json *font_name = member(*font, "name");
    s.font_name = font_name != nullptr && font_name->is_string() ? petmate_shown(*font_name) : name;
    for (const petmate_bits &bits : *load.bits)
        if (bits.id == id && bits.count == petmate_font_bits && !bits.fault) {
            s.font.bits = bits.bits.data();
            return;
        }
    warn_charset(load, name,
                 "warning: screen %d: custom font %s has no bits of 2048 bytes, drawn with the "
                 "upper case ROM set\n",
                 number, s.font_name);
}

// What is wrong with the rows of a screen of s.width x s.height, or "".
std::string cells_fault(const petmate_grid *grid, const petmate_screen &s)
{
    if (grid == nullptr || !grid->present)
        return "no framebuf rows";
    if (grid->row_cells.size() != static_cast<std::size_t>(s.height))
        return printed("%zu rows, not %d", grid->row_cells.size(), s.height);
    for (std::size_t r = 0; r < grid->row_cells.size(); r++)
        if (grid->row_cells[r] != s.width)
            return grid->row_cells[r] < 0 ? printed("row %zu is no list of cells", r)
                                          : printed("row %zu has %lld cells, not %d", r,
                                                    grid->row_cells[r], s.width);
    return grid->fault;
}

// Reads one framebuf (number `index` of framebufs); what is wrong with it, or "". A screen
// after the first must have the first one's size (`first`).
std::string read_screen(const petmate_tree &tree, std::size_t index, int number,
                        const petmate_screen *first, petmate_screen &s, load_state &load)
{
    const json &framebuf = tree.rest["framebufs"][index];
    if (!framebuf.is_object())
        return "its framebuf is " + petmate_shown(framebuf) + ", not an object";
    long long width = 0;
    long long height = 0;
    const long long most = static_cast<long long>(store_bytes);
    if (!number_member(framebuf, "width", most, screen_columns, width) || width < 1)
        return "width " + petmate_shown(framebuf["width"]) + " is not a number of cells";
    if (!number_member(framebuf, "height", most, screen_rows, height) || height < 1)
        return "height " + petmate_shown(framebuf["height"]) + " is not a number of rows";
    if (width * height > most)
        return printed("%lldx%lld is more cells than the store holds", width, height);
    if (first != nullptr && (width != first->width || height != first->height))
        return printed("%lldx%lld, not %dx%d as screen 1", width, height, first->width,
                       first->height);
    s.width = static_cast<int>(width);
    s.height = static_cast<int>(height);
    long long background = 0;
    long long border = 0;
    if (!number_member(framebuf, "backgroundColor", colour_byte_max, default_background,
                       background))
        return "backgroundColor " + petmate_shown(framebuf["backgroundColor"]) +
               " is not 0-255";
    if (!number_member(framebuf, "borderColor", colour_byte_max, default_border, border))
        return "borderColor " + petmate_shown(framebuf["borderColor"]) + " is not 0-255";
    s.cells = index < tree.grids.size() ? &tree.grids[index] : nullptr;
    std::string fault = cells_fault(s.cells, s);
    if (!fault.empty())
        return fault;
    s.background = colour_index(background, load);
    s.border = colour_index(border, load);
    font_of(framebuf, number, load, s);
    return "";
}

// Puts a sound screen into frame `frame` of the store.
void store_screen(const petmate_screen &s, std::size_t frame, load_state &load)
{
    const std::size_t cells = s.cells->codes.size();
    std::memcpy(screen + frame * cells, s.cells->codes.data(), cells);
    unsigned char *colour = colors + frame * cells;
    for (std::size_t i = 0; i < cells; i++)
        colour[i] = colour_index(s.cells->colours[i], load);
}

// What makes the file no workspace at all, or "".
std::string workspace_fault(const json &workspace)
{
    if (!workspace.is_object())
        return "is no JSON object";
    const json *version = member(workspace, "version");
    long long number = 0;
    if (version != nullptr && !whole_number(*version, 1, 2, number))
        return "has version " + petmate_shown(*version) + ", glyphor reads versions 1 and 2";
    const json *framebufs = member(workspace, "framebufs");
    if (framebufs == nullptr || !framebufs->is_array())
        return "has no framebufs list";
    const json *screens = member(workspace, "screens");
    if (screens != nullptr && !screens->is_array())
        return "has a screens entry that is no list";
    if ((screens != nullptr ? *screens : *framebufs).empty())
        return "holds no screens";
    return "";
}

// The index in framebufs of screen k (from 0): from the screens list, or k itself in a
// workspace without one. False when the entry names no framebuf.
bool framebuf_index(const json &workspace, std::size_t k, std::size_t &index, std::string &fault)
{
    const json *screens = member(workspace, "screens");
    if (screens == nullptr) {
        index = k;
        return true;
    }
    long long number = 0;
    const long long last = static_cast<long long>(workspace["framebufs"].size()) - 1;
    if (!whole_number((*screens)[k], 0, last, number)) {
        fault = "it names framebuf " + petmate_shown((*screens)[k]) + ", which is not there";
        return false;
    }
    index = static_cast<std::size_t>(number);
    return true;
}

// The fonts of the loaded screens in force: the ROM set of screen 1 when no screen has a custom
// font, else one font for all, joined where the screens' fonts differ (screen 1's when they
// have too many glyphs for one). True when every screen shows in its own font.
bool use_fonts(const char *path, const std::vector<petmate_screen> &loaded)
{
    const petmate_screen &first = loaded[0];
    std::vector<petmate_font> fonts;
    std::vector<petmate_font> different;
    for (const petmate_screen &s : loaded) {
        fonts.push_back(s.font);
        if (std::find(different.begin(), different.end(), s.font) == different.end())
            different.push_back(s.font);
    }
    const bool custom = std::any_of(fonts.begin(), fonts.end(),
                                    [](const petmate_font &f) { return f.bits != nullptr; });
    inchar = first.font.bits != nullptr ? 0 : first.font.rom_set;
    if (!custom)
        return different.size() == 1;
    if (different.size() == 1) {
        (void)font_use(first.font.bits, petmate_font_bits);
        progress(path, "loaded font: custom font %s\n", first.font_name.c_str());
        return true;
    }
    petmate_joined joined;
    const std::size_t cells = static_cast<std::size_t>(first.width) * first.height;
    if (!join_petmate_fonts(fonts, cells, joined)) {
        warning(path, "warning: the screens' %zu fonts have more than 256 glyphs together\n",
                different.size());
        if (first.font.bits != nullptr)
            (void)font_use(first.font.bits, petmate_font_bits);
        return false;
    }
    (void)font_use(joined.font.data(), petmate_font_bits);
    inchar = 0;
    progress(path, "loaded font: %zu fonts joined into one of %d glyphs\n", different.size(),
             joined.glyphs);
    if (joined.recoded > 0)
        warning(path, "warning: %lld cells of later screens take other screen codes in it\n",
                joined.recoded);
    return true;
}

int refuse(const char *path, const std::string &why)
{
    warning(path, "error: %s\n", why.c_str());
    return result_reported;
}

// The parsed workspace, or the error text that refuses the file.
std::string parse_file(std::FILE *file, petmate_tree &tree)
{
    input_content text;
    if (!input_read_file(file, text, workspace_limit_bytes))
        return printed("read error (%s), nothing loaded", std::strerror(errno));
    if (text.over_limit)
        return printed("larger than %zu MiB, too large for a workspace", workspace_limit_bytes >> 20);
    if (nested_too_deep(text.data, text.size))
        return printed("nested more than %d deep, not a workspace", nesting_limit);
    if (parse_petmate(text.data, text.size, tree))
        return "";
    if (tree.too_many)
        return printed("more values than a workspace of %zu bytes holds, not a workspace",
                       text.size);
    return printed("not JSON (error at byte %zu)", tree.error_at);
}

}  // namespace

int load_petmate(const char *path)
{
    std::FILE *file = input_open(path);
    if (file == nullptr)
        return result_cannot_open;
    petmate_tree tree;
    const std::string refused = parse_file(file, tree);  // the text goes once it is parsed
    std::fclose(file);
    if (!refused.empty())
        return refuse(path, refused);
    const json &workspace = tree.rest;
    const std::string fault = workspace_fault(workspace);
    if (!fault.empty())
        return refuse(path, "the workspace " + fault);
    load_state load{path, member(workspace, "customFonts"), &tree.fonts, false, {}};
    const json *screens = member(workspace, "screens");
    const std::size_t count = (screens != nullptr ? *screens : workspace["framebufs"]).size();
    std::vector<petmate_screen> loaded_screens;
    petmate_screen first;
    std::size_t loaded = 0;
    for (; loaded < count; loaded++) {
        const int number = static_cast<int>(loaded) + 1;
        const long long cells = static_cast<long long>(first.width) * first.height;
        if (loaded > 0 &&
            static_cast<long long>(loaded + 1) * cells > static_cast<long long>(store_bytes)) {
            (void)store_cells(path, 0, static_cast<long long>(count) * cells, cells);
            break;
        }
        if (loaded == static_cast<std::size_t>(store_frames)) {
            warn_store_full(path, store_frames, "screen " + std::to_string(number), "loaded");
            break;
        }
        std::string why;
        std::size_t index = 0;
        petmate_screen s;
        if (framebuf_index(workspace, loaded, index, why))
            why = read_screen(tree, index, number, loaded > 0 ? &first : nullptr, s, load);
        if (!why.empty()) {
            if (loaded == 0)
                return refuse(path, "screen 1: " + why);
            warning(path, "warning: screen %d: %s; the load stops before it\n", number,
                    why.c_str());
            break;
        }
        if (loaded == 0)
            first = s;
        loaded_screens.push_back(s);
        store_screen(s, loaded, load);
    }
    const bool joined = use_fonts(path, loaded_screens);
    for (std::size_t k = 1; k < loaded_screens.size(); k++) {
        const petmate_screen &s = loaded_screens[k];
        if (s.background != first.background || s.border != first.border ||
            (!joined && !(s.font == first.font))) {
            warning(path,
                    "warning: screen %zu has other colours or charset than screen 1, whose "
                    "are used\n",
                    k + 1);
            break;
        }
    }
    if (load.high_bits)
        warning(path, "warning: colours above 15, only their low four bits kept\n");
    inwidth = first.width;
    inheight = first.height;
    bgcolor = first.background;
    bordercolor = first.border;
    store_loaded(static_cast<int>(loaded));
    progress(path, "%d screen%s loaded (width: %d, height: %d).\n", numframes,
             numframes == 1 ? "" : "s", inwidth, inheight);
    return result_ok;
}
