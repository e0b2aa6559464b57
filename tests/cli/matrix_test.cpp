// The conversion matrix: a picture loaded from each format that can carry it, saved in each
// format, and loaded back, comes out as the picture less exactly what the two formats cannot
// hold. One row per format; a format whose options are not in the option table is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "core/store.h"
#include "dirart/dirart.h"
#include "petscii/petscii.h"
#include "support/fixtures.h"
#include "support/run.h"

namespace {

// What a format keeps of a picture's shape.
enum class shape_kept {
    any,             // width, height and every cell
    screen_40x25,    // the first 1,000 cells of the store, as one C64 screen
    rows_of_40,      // the cells in order, re-cut into whole rows of 40
    directory_rows,  // 16 name cells a row (21 in the header row), 40 wide after loading
    stream_rows,     // rows of 40 down to the last one that shows something; a stream that
                     // ends at the last column leaves the cursor on one more, empty, row
};

// What a format keeps of the screen codes.
enum class codes_kept {
    any,
    directory_legal,  // cells illegal in a file name become 0 (@)
    directory_names,  // as directory_legal, and each code goes through its name byte (PETSCII)
    glyphs,           // what shows: the two blank codes print alike (96 as 32, 224 as 160),
                      // and a blank cell shows no colour
};

struct format_row {
    const char *name;
    std::vector<const char *> save;  // options, each followed by its own file
    std::vector<const char *> load;  // options reading those files back, in the same order;
                                     // empty for a format glyphor only writes
    shape_kept shape;
    codes_kept codes;
    int colour_fill;  // -1: colour bytes kept; 15: only their low four bits; else every
                      // colour byte comes back as this value
    bool charset;     // the character set comes back
    bool border_bg;   // border and background colour come back
    int store_colour;  // what the loader leaves in the colours past the picture
    int stream_rows;  // 0 for a file; for a stream, the most rows a picture may have to be read
                      // back exactly (an animation, drawn from home again and again, is not)
    const char *loses;
};

constexpr int colours_kept = -1;
constexpr int low_nibble = 15;

const format_row format_rows[] = {
    {"tovra", {"--save-tovra"}, {"--load-tovra"}, shape_kept::any, codes_kept::any, low_nibble,
     true, true, 1, 0, "frames after the first; the high bits of colour bytes"},
    {"tovra_prg", {"--save-tovra-prg"}, {"--load-tovra-prg"}, shape_kept::screen_40x25,
     codes_kept::any, colours_kept, true, true, 1, 0, "everything outside one 40 x 25 screen"},
    {"raw", {"--save-screen", "--save-colors"}, {"--load-screen", "--load-colors"},
     shape_kept::rows_of_40, codes_kept::any, colours_kept, false, false, 1, 0,
     "the width (rows of 40), character set, border and background"},
    {"dir_scr", {"--save-dir-scr"}, {"--load-screen"}, shape_kept::rows_of_40,
     codes_kept::directory_legal, 1, false, false, 1, 0,
     "codes illegal in file names, colours, width, character set, border and background"},
    {"dir_d64", {"--save-dir-d64"}, {"--load-dir-d64"}, shape_kept::directory_rows,
     codes_kept::directory_names, 255, false, false, 255, 0,
     "all but 16 name cells a row (21 in row 0), codes without a name byte, colours, "
     "character set, border and background"},
    {"seq", {"--save-seq"}, {"--load-seq"}, shape_kept::stream_rows, codes_kept::glyphs, low_nibble,
     true, false, 255, screen_rows,
     "the width (rows of 40), blank rows at the end, border and background; the high bits of "
     "colours, the colour of blank cells, which of the two blank codes a cell holds, and "
     "column 39 where the writer prints it by delete and insert (the reader follows neither); "
     "a taller picture scrolls and is drawn through joined lines the reader does not follow, "
     "so it is only written"},
    {"petmate", {"--save-petmate"}, {"--load-petmate"}, shape_kept::any, codes_kept::any,
     low_nibble, true, true, 1, 0,
     "the high bits of colour bytes, border and background (frames after the first are kept, "
     "but the paths compare frame 0)"},
    {"seq_prg", {"--save-seq-prg"}, {}, shape_kept::any, codes_kept::any, colours_kept, false,
     false, 1, 0, "written only"},
    {"dir_raw", {"--save-dir-raw"}, {}, shape_kept::any, codes_kept::any, colours_kept, false,
     false, 1, 0, "written only"},
    {"prg", {"--save-prg"}, {}, shape_kept::any, codes_kept::any, colours_kept, false, false, 1, 0,
     "written only"},
    {"ocp", {"--save-ocp"}, {}, shape_kept::any, codes_kept::any, colours_kept, false, false, 1, 0,
     "written only"},
    {"ocp_prg", {"--save-ocp-prg"}, {}, shape_kept::any, codes_kept::any, colours_kept, false,
     false, 1, 0, "written only"},
    {"gif", {"--save-gif"}, {}, shape_kept::any, codes_kept::any, colours_kept, false, false, 1, 0,
     "written only"},
};

bool in_option_table(const char *name)
{
    for (std::size_t i = 0; i < option_count; i++)
        if (std::strcmp(option_table[i].name, name) == 0)
            return true;
    return false;
}

bool available(const format_row &row)
{
    for (const char *option : row.save)
        if (!in_option_table(option))
            return false;
    for (const char *option : row.load)
        if (!in_option_table(option))
            return false;
    return true;
}

// A store as the savers and loaders see it.
struct picture {
    int width = 0;
    int height = 0;
    int charset = 0;
    int border = 0;
    int background = 0;
    bytes cells;    // width x height screen codes
    bytes colours;  // the same number of colour bytes
    std::uint8_t store_colour = 1;  // the colour bytes past the picture
    bytes unknown;  // per cell: 0 kept, colour_unknown or cell_unknown
    bool may_gain_row = false;  // one more blank row (code 32, colour 255) may follow
};

constexpr std::uint8_t colour_unknown = 1;  // the colour may come back as anything
constexpr std::uint8_t cell_unknown = 2;    // code and colour may come back as anything

constexpr std::uint8_t blank_code = 32;
constexpr std::uint8_t shifted_blank_code = 96;
constexpr std::uint8_t reverse_bit = 0x80;

// The store less its last row, when that row is the blank one a stream reader may gain.
bool drop_gained_row(picture &got, const picture &want)
{
    if (!want.may_gain_row || got.width != want.width || got.height != want.height + 1)
        return false;
    const std::size_t last_row = static_cast<std::size_t>(want.width) * want.height;
    for (std::size_t i = last_row; i < got.cells.size(); i++)
        if (got.cells[i] != blank_code || got.colours[i] != 255)
            return false;
    got.height--;
    got.cells.resize(last_row);
    got.colours.resize(last_row);
    return true;
}

// Compares two stores field by field and names the first cells that differ.
testing::AssertionResult same_picture(picture got, const picture &want)
{
    drop_gained_row(got, want);
    std::ostringstream why;
    if (got.width != want.width || got.height != want.height)
        why << "size " << got.width << "x" << got.height << ", wanted " << want.width << "x"
            << want.height;
    else if (got.charset != want.charset)
        why << "character set " << got.charset << ", wanted " << want.charset;
    else if (got.border != want.border || got.background != want.background)
        why << "border/background " << got.border << "/" << got.background << ", wanted "
            << want.border << "/" << want.background;
    else if (got.cells.size() != want.cells.size() || got.colours.size() != want.colours.size())
        why << got.cells.size() << " cells and " << got.colours.size() << " colours, wanted "
            << want.cells.size();
    for (std::size_t i = 0, shown = 0; why.tellp() == 0 && i < got.cells.size() && shown < 5; i++) {
        const bool code_differs = got.cells[i] != want.cells[i] && want.unknown[i] != cell_unknown;
        const bool colour_differs = got.colours[i] != want.colours[i] && want.unknown[i] == 0;
        if (code_differs || colour_differs) {
            why << "cell " << i << " (row " << i / want.width << ", column " << i % want.width
                << ") holds code " << int(got.cells[i]) << " colour " << int(got.colours[i])
                << ", wanted code " << int(want.cells[i]) << " colour " << int(want.colours[i])
                << "; ";
            shown++;
        }
    }
    if (why.tellp() == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << why.str();
}

// The cell at a flat index of the store: past the picture, the start-up fill.
std::uint8_t cell_at(const picture &p, std::size_t i)
{
    return i < p.cells.size() ? p.cells[i] : 32;
}

std::uint8_t colour_at(const picture &p, std::size_t i)
{
    return i < p.colours.size() ? p.colours[i] : p.store_colour;
}

picture recut(const picture &p, int width, int height)
{
    picture out = p;
    out.width = width;
    out.height = height;
    out.cells.clear();
    out.colours.clear();
    out.unknown.clear();
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; i++) {
        out.cells.push_back(cell_at(p, i));
        out.colours.push_back(colour_at(p, i));
        out.unknown.push_back(i < p.unknown.size() ? p.unknown[i] : 0);
    }
    return out;
}

// The cells a directory saver sets to 0 (@): those check_dir_rows cleans, run here on the
// picture (the saver shows only the first of its warnings, so they cannot tell them all).
std::vector<std::pair<int, int>> cleaned_cells(const picture &p, bool id_field)
{
    std::vector<std::pair<int, int>> cells;
    if (!store_allocate())
        return cells;
    inwidth = p.width;
    inheight = p.height;
    std::copy(p.cells.begin(), p.cells.end(), screen);
    testing::internal::CaptureStderr();
    check_dir_rows("target", p.height, id_field);
    testing::internal::GetCapturedStderr();
    for (int r = 0; r < p.height; r++)
        for (int c = 0; c < p.width; c++) {
            const std::size_t i = static_cast<std::size_t>(r) * p.width + c;
            if (screen[i] != cell_at(p, i))
                cells.emplace_back(r, c);
        }
    store_release();
    return cells;
}

picture directory_layout(const picture &p)
{
    constexpr int name_cells = 16;
    constexpr int header_cells = 21;  // disk name and ID field
    picture out = p;
    out.width = 40;
    out.cells.assign(static_cast<std::size_t>(40) * p.height, 32);
    out.colours.assign(out.cells.size(), 0);
    out.unknown.assign(out.cells.size(), 0);
    for (int r = 0; r < p.height; r++)
        for (int c = 0; c < (r == 0 ? header_cells : name_cells); c++) {
            // Past the width a name holds shifted spaces, the ID field spaces.
            const std::uint8_t name_byte =
                c < p.width ? screentopetscii_quotemode[p.cells[static_cast<std::size_t>(r) * p.width + c]]
                            : (c < name_cells ? 0xa0 : 0x20);
            out.cells[static_cast<std::size_t>(r) * 40 + c] = petsciitoscreen[name_byte];
        }
    return out;
}

// The stream reader does not follow delete and insert, with which the writer prints the last
// cell of a row when the cursor must not move on (the screen's last row, a row the editor
// would join to the next): the last column is not known where it shows something. Blank rows
// at the bottom are not written; a cursor that wrapped at the end leaves one more row.
picture stream_layout(const picture &p)
{
    const picture rows = recut(p, 40, p.width * p.height / 40);
    int shown = 1;
    for (std::size_t i = 0; i < rows.cells.size(); i++)
        if (rows.cells[i] != blank_code)
            shown = static_cast<int>(i / 40) + 1;
    picture out = recut(rows, 40, shown);
    for (int r = 0; r < out.height; r++) {
        const std::size_t last = static_cast<std::size_t>(r) * 40 + 39;
        if (out.cells[last] != blank_code)
            out.unknown[last] = cell_unknown;
    }
    out.may_gain_row = true;
    return out;
}

// The picture as it comes back from a format.
picture through(const format_row &row, picture p)
{
    if (row.codes == codes_kept::directory_legal || row.codes == codes_kept::directory_names)
        for (const auto &[r, c] : cleaned_cells(p, row.codes == codes_kept::directory_names))
            if (r < p.height && c < p.width)
                p.cells[static_cast<std::size_t>(r) * p.width + c] = 0;
    switch (row.shape) {
    case shape_kept::any: break;
    case shape_kept::screen_40x25: p = recut(p, 40, 25); break;
    case shape_kept::rows_of_40: p = recut(p, 40, p.width * p.height / 40); break;
    case shape_kept::directory_rows: p = directory_layout(p); break;
    case shape_kept::stream_rows: p = stream_layout(p); break;
    }
    if (row.codes == codes_kept::glyphs)
        for (std::size_t i = 0; i < p.cells.size(); i++) {
            if ((p.cells[i] & ~reverse_bit) == shifted_blank_code)
                p.cells[i] = static_cast<std::uint8_t>((p.cells[i] & reverse_bit) | blank_code);
            if (p.cells[i] == blank_code && p.unknown[i] == 0)
                p.unknown[i] = colour_unknown;
        }
    if (row.colour_fill == low_nibble)
        for (std::uint8_t &c : p.colours)
            c &= 15;
    else if (row.colour_fill != colours_kept) {
        p.colours.assign(p.colours.size(), static_cast<std::uint8_t>(row.colour_fill));
        p.unknown.assign(p.colours.size(), 0);
    }
    if (!row.charset)
        p.charset = 0;
    if (!row.border_bg)
        p.border = p.background = 0;
    p.store_colour = static_cast<std::uint8_t>(row.store_colour);
    return p;
}

std::string values(const bytes &cells, std::size_t first, std::size_t count)
{
    std::string text;
    for (std::size_t i = first; i < first + count; i++)
        text += std::to_string(cells[i]) + ",";
    return text + "\n";
}

// The picture's frames as a Tovra C-source file, the richest format glyphor reads.
std::string tovra_source(const picture &p, int frames)
{
    std::string text;
    const std::size_t frame_cells = static_cast<std::size_t>(p.width) * p.height / frames;
    const int rows = p.height / frames;
    for (int f = 0; f < frames; f++) {
        text += "unsigned char frame000" + std::to_string(f) + "[]={// border,bg,chars,colors\n";
        text += std::to_string(p.border) + "," + std::to_string(p.background) + ",\n";
        for (const bytes *layer : {&p.cells, &p.colours})
            for (int r = 0; r < rows; r++)
                text += values(*layer, f * frame_cells + static_cast<std::size_t>(r) * p.width,
                               p.width);
        text += "};\n";
    }
    return text + "// META: " + std::to_string(p.width) + " " + std::to_string(rows) +
           (p.charset ? " C64 lower\n" : " C64 upper\n");
}

// What the store holds, read back from a raw screen, raw colours and a Tovra C-source dump.
picture read_dump(const temp_dir &dir)
{
    picture p;
    const bytes cells = read_file(dir.file("dump.scr"));
    const bytes colours = read_file(dir.file("dump.col"));
    if (cells.size() >= 2)
        p.cells.assign(cells.begin() + 2, cells.end());
    if (colours.size() >= 2)
        p.colours.assign(colours.begin() + 2, colours.end());
    p.unknown.assign(p.colours.size(), 0);
    const bytes source = read_file(dir.file("dump.c"));
    const std::string text(source.begin(), source.end());
    const std::size_t second_line = text.find('\n') + 1;
    std::sscanf(text.c_str() + second_line, "%d,%d,", &p.border, &p.background);
    char set[16] = {};
    std::sscanf(text.c_str() + text.find("// META:"), "// META: %d %d C64 %15s", &p.width,
                &p.height, set);
    p.charset = std::strcmp(set, "lower") == 0;
    return p;
}

// How the frames of a picture are loaded before the first save.
enum class frames_as {
    one_picture,  // a single frame
    tall_picture,  // --mergeframes: the frames as one picture of all their rows
    animation,     // --mergeanim: the savers that can write frames write them all; the
                   // others keep frame 0, and a SEQ animation (drawn from home again and
                   // again) is not read back, since the reader does not follow home
};

struct matrix_picture {
    const char *name;
    picture content;  // every frame, one after another
    int frames;
    frames_as loaded_as;
};

// Frame 0 of a picture of `frames` frames.
picture first_frame(picture p, int frames)
{
    p.height /= frames;
    const std::size_t cells = static_cast<std::size_t>(p.width) * p.height;
    p.cells.resize(cells);
    p.colours.resize(cells);
    p.unknown.resize(cells);
    return p;
}

// Every screen code, reverse ones included, and every colour; some colour bytes carry high
// bits, as colour memory read back on a C64 does.
picture every_code(int width, int height, int charset, int border, int background, int seed)
{
    picture p{width, height, charset, border, background, {}, {}, 1,
              bytes(static_cast<std::size_t>(width) * height, 0)};
    for (int i = 0; i < width * height; i++) {
        p.cells.push_back(static_cast<std::uint8_t>(i * 7 + seed));
        p.colours.push_back(static_cast<std::uint8_t>((i + seed) % 16 | (i % 11 == 0 ? 0xf0 : 0)));
    }
    return p;
}

const matrix_picture matrix_pictures[] = {
    {"UpperCase40x25", every_code(40, 25, 0, 14, 6, 0), 1, frames_as::one_picture},
    {"LowerCase40x25", every_code(40, 25, 1, 2, 11, 3), 1, frames_as::one_picture},
    {"Narrow12x10", every_code(12, 10, 1, 5, 0, 1), 1, frames_as::one_picture},
    {"ThreeFramesMerged", every_code(40, 75, 1, 0, 15, 5), 3, frames_as::tall_picture},
    {"FourFramesAnimated", every_code(40, 100, 0, 9, 3, 2), 4, frames_as::animation},
};

std::vector<std::string> with_files(const std::vector<const char *> &options,
                                    const std::string &stem)
{
    std::vector<std::string> words;
    for (std::size_t i = 0; i < options.size(); i++) {
        words.push_back(options[i]);
        words.push_back(stem + "." + std::to_string(i));
    }
    return words;
}

std::vector<std::string> plus(std::vector<std::string> words, const std::vector<std::string> &more)
{
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

const std::vector<std::string> dump_words = {"--save-screen", "dump.scr", "--save-colors",
                                             "dump.col", "--save-tovra", "dump.c"};

void PrintTo(const matrix_picture &m, std::ostream *os)
{
    *os << m.name;
}

bool readable(const format_row &row, const picture &p)
{
    return row.stream_rows == 0 || p.height <= row.stream_rows;
}

class Matrix : public testing::TestWithParam<matrix_picture> {};

TEST_P(Matrix, EveryPathLosesOnlyWhatItsFormatsCannotHold)
{
    const matrix_picture &m = GetParam();
    temp_dir dir;
    write_text(dir.file("original.c"), tovra_source(m.content, m.frames));
    std::vector<std::string> original = {"--load-tovra", "original.c"};
    picture loaded_whole = m.content;
    if (m.loaded_as == frames_as::tall_picture)
        original.push_back("--mergeframes");
    if (m.loaded_as == frames_as::animation) {
        original.push_back("--mergeanim");
        loaded_whole = first_frame(m.content, m.frames);
    }
    {
        SCOPED_TRACE("the original loads whole");
        ASSERT_EQ(run_glyphor_child(plus(original, dump_words), dir.path).status, 0);
        ASSERT_TRUE(same_picture(read_dump(dir), loaded_whole));
    }
    for (const format_row &source : format_rows) {
        if (!available(source))
            continue;
        SCOPED_TRACE(std::string("tovra -> ") + source.name + " (loses " + source.loses + ")");
        // The picture in the source format, written from the original.
        const run_result made =
            run_glyphor_child(plus(original, with_files(source.save, "source")), dir.path);
        ASSERT_EQ(made.status, 0) << made.err;
        if (source.load.empty()) {
            for (std::size_t i = 0; i < source.save.size(); i++)
                EXPECT_FALSE(read_file(dir.file("source." + std::to_string(i))).empty());
            continue;
        }
        // What the source format gave back is what the paths from it start with.
        ASSERT_EQ(run_glyphor_child(plus(with_files(source.load, "source"), dump_words), dir.path)
                      .status,
                  0);
        picture loaded = read_dump(dir);
        loaded.store_colour = static_cast<std::uint8_t>(source.store_colour);
        const bool animated_stream = m.loaded_as == frames_as::animation && source.stream_rows != 0;
        if (readable(source, loaded_whole) && !animated_stream) {
            EXPECT_TRUE(same_picture(loaded, through(source, loaded_whole)));
        }
        for (const format_row &target : format_rows) {
            if (!available(target))
                continue;
            SCOPED_TRACE(std::string(source.name) + " -> " + target.name + " (loses " +
                         target.loses + ")");
            const run_result saved = run_glyphor_child(
                plus(with_files(source.load, "source"), with_files(target.save, "target")),
                dir.path);
            ASSERT_EQ(saved.status, 0) << saved.err;
            if (target.load.empty() || !readable(target, loaded)) {
                for (std::size_t i = 0; i < target.save.size(); i++)
                    EXPECT_FALSE(read_file(dir.file("target." + std::to_string(i))).empty());
                continue;
            }
            const run_result back = run_glyphor_child(
                plus(with_files(target.load, "target"), dump_words), dir.path);
            ASSERT_EQ(back.status, 0) << back.err;
            EXPECT_TRUE(same_picture(read_dump(dir), through(target, loaded)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, Matrix, testing::ValuesIn(matrix_pictures),
                         [](const testing::TestParamInfo<matrix_picture> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
