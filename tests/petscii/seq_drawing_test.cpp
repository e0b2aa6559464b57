// The C64's own screen editor judges the SEQ streams: printed through CHROUT from a cleared,
// homed screen, a stream must draw exactly the store's picture, or each animation frame in
// turn, without ever scrolling the screen. A stream with MCI commands previewed with --mci
// --play-seq shows the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/store.h"
#include "formats/formats.h"
#include "petscii/petscii.h"
#include "support/editor_machine.h"
#include "support/played_store.h"
#include "support/seq_machine.h"
#include "support/seq_pictures.h"
#include "support/store_test_fixture.h"
#include "support/test_fonts.h"

namespace {

constexpr unsigned char mci_lead = 92;

// Every drawing check runs twice: on the default stream, and on the --shortest stream, which
// must draw the same and be no longer.
class SeqDrawing : public SeqMachineTest {
protected:
    std::string draw_still() { return draw_both(false); }
    std::string draw_animation() { return draw_both(true); }

    bytes shorter;  // the --shortest stream of the last drawing
    std::size_t plain_bytes = 0;  // and the size of its default stream
    // The streams are those the SEQ player carries, printed after what the player prints first;
    // else those of a SEQ file, as a board prints them.
    bool as_the_player = false;

private:
    std::string draw_both(bool animation)
    {
        shortest = false;
        const bytes plain = stream_of_store();
        shortest = true;
        shorter = stream_of_store();
        shortest = false;
        plain_bytes = plain.size();
        // --clr2 draws the first row and clears it away again before the rest.
        if (!animation && clrbeforeseq == 2)
            for (int x = 0; x < screen_columns; x++)
                put_cell(x, petscii_space, 1);
        std::string report = animation ? show_animation(as_printed(plain)) : show_still(as_printed(plain));
        const std::string differences = animation ? show_animation(as_printed(shorter))
                                                  : show_still(as_printed(shorter));
        if (!differences.empty())
            report += "--shortest: " + differences;
        if (shorter.size() > plain.size())
            report += "--shortest: " + std::to_string(shorter.size()) + " bytes, the default " +
                      std::to_string(plain.size()) + "\n";
        // A --clr2 still plays back as two frames: its first row, then the rest after the clear.
        if (usemci != 0 && (animation || clrbeforeseq != 2))
            report += previewed(plain) + previewed(shorter);
        return report;
    }

    bytes stream_of_store() const
    {
        return as_the_player ? player_stream_of_store() : seq_stream_of_store();
    }

    bytes as_printed(const bytes &stream) const
    {
        if (!as_the_player)
            return as_a_board_prints(stream);
        bytes printed = player_start();
        printed.insert(printed.end(), stream.begin(), stream.end());
        return printed;
    }

    // A stream with MCI commands previewed with --mci --play-seq shows the callers' screen:
    // the store it was saved from.
    static std::string previewed(const bytes &stream)
    {
        const std::string differences = played_back_differences(stream);
        return differences.empty() ? "" : "--mci --play-seq: " + differences + "\n";
    }

    // What a board with MCI commands sends on to the caller: the stream without its commands,
    // a pound sign and a letter N, or S and a digit. A pound sign of the picture is followed by
    // a case byte, which the board passes on.
    static bytes as_a_board_prints(const bytes &stream)
    {
        if (usemci == 0)
            return stream;
        bytes shown;
        for (std::size_t i = 0; i < stream.size(); i++) {
            const bool command = stream[i] == mci_lead && i + 1 < stream.size() &&
                                 (stream[i + 1] == 'N' || stream[i + 1] == 'S');
            if (!command)
                shown.push_back(stream[i]);
            else
                i += stream[i + 1] == 'S' ? 2 : 1;
        }
        return shown;
    }

    // Prints the still picture's stream and compares the last screenful of its rows.
    std::string show_still(const bytes &stream)
    {
        if (!machine->print(stream))
            return "CHROUT hung";
        const int shown = inheight < screen_rows ? inheight : screen_rows;
        return screen_differences(*machine, inheight - shown, shown, inchar) +
               editor_state_differences(*machine);
    }

    // Prints the animation's stream frame by frame, comparing the screen after each frame.
    std::string show_animation(const bytes &stream)
    {
        const std::vector<bytes> parts = split_at_homes(stream);
        if (static_cast<int>(parts.size()) != animframes + 1)
            return "the stream holds " + std::to_string(parts.size() - 1) + " home codes";
        if (!machine->print(parts[0]))
            return "CHROUT hung";
        for (int f = 0; f < animframes; f++) {
            if (!machine->print_raw(parts[f + 1]))
                return "CHROUT hung in frame " + std::to_string(f);
            const std::string differences =
                screen_differences(*machine, static_cast<long long>(f) * inheight, inheight, inchar) +
                editor_state_differences(*machine);
            if (!differences.empty())
                return "frame " + std::to_string(f) + ":\n" + differences;
        }
        return "";
    }
};

struct still_case {
    const char *name;
    std::vector<std::string> rows;
};

const still_case still_cases[] = {
    {"TwoLetters", {"HI"}},
    {"FullRowsJoin", {std::string(40, 'A'), std::string(40, 'B'), "C", std::string(40, 'D')}},
    {"QuotesInTheLastTwoColumns",
     {std::string(38, '-') + "\"", std::string(39, '-') + "\"", std::string(38, '-') + "\"\"", "X"}},
    {"QuoteRowsAndReversedQuotes", {"\"\"\"", "A\"b\"c", std::string(40, '"')}},
    {"ReversedAndBlankRows", {"abc", "", "  d", "", ""}},
    {"FullScreen", std::vector<std::string>(25, std::string(40, 'X'))},
    {"FullScreenOfQuotes", std::vector<std::string>(25, std::string(40, '"'))},
    {"QuoteBesideTheBottomRightCell", {"", "", "", "", "", "", "", "", "", "", "", "", "", "",
                                       "", "", "", "", "", "", "", "", "", "",
                                       std::string(38, 'Z') + "\"Z"}},
};

void PrintTo(const still_case &c, std::ostream *os)
{
    *os << c.name;
}

class SeqStill : public SeqDrawing, public ::testing::WithParamInterface<still_case> {};

TEST_P(SeqStill, DrawsThePicture)
{
    for (int charset = 0; charset < 2; charset++) {
        SCOPED_TRACE(charset);
        inheight = static_cast<int>(GetParam().rows.size());
        inchar = charset;
        draw(GetParam().rows, 7);
        const std::string differences = draw_still();
        EXPECT_EQ(differences, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Crafted, SeqStill, ::testing::ValuesIn(still_cases),
                         [](const ::testing::TestParamInfo<still_case> &i) {
                             return std::string(i.param.name);
                         });

// The bottom row's last cells when they are quotes of different colours or reverse states:
// quotes can only be printed in pairs there, and a pair shares its attributes.
TEST_F(SeqDrawing, QuotesOfDifferentColoursBesideTheBottomRightCell)
{
    const std::string tails[] = {"Z\"\"Z", "Z\"\"\"", "\"\"\"Z", "Z\"\"\"\"Z", "ZZ\"z", "Z\"b\""};
    for (const std::string &tail : tails) {
        for (int animated = 0; animated < 2; animated++) {
            SCOPED_TRACE(tail + (animated ? " animated" : " still"));
            inheight = screen_rows;
            animframes = animated;
            std::vector<std::string> rows(screen_rows, std::string(10, 'X'));
            rows.back() = std::string(screen_columns - tail.size(), 'Y') + tail;
            draw(rows, 1);
            for (int x = screen_columns - 5; x < screen_columns; x++)
                colors[(screen_rows - 1) * screen_columns + x] = static_cast<unsigned char>(x % 16);
            screen[(screen_rows - 1) * screen_columns + screen_columns - 2] |= animated ? 0x80 : 0;
            const std::string differences = animated ? draw_animation() : draw_still();
            EXPECT_EQ(differences, "");
        }
    }
}

TEST_F(SeqDrawing, BundledTovraSamplesDraw)
{
    for (const char *sample : {"examples/still.c", "examples/animation.c"}) {
        SCOPED_TRACE(sample);
        testing::internal::CaptureStdout();
        const int loaded = load_tovra(source_path(sample).c_str());
        (void)testing::internal::GetCapturedStdout();
        ASSERT_EQ(loaded, 0);
        animframes = numframes > 1 ? numframes : 0;
        EXPECT_EQ(animframes ? draw_animation() : draw_still(), "");
    }
}

TEST_F(SeqDrawing, RandomStillPictures)
{
    for (unsigned seed = 1; seed <= 300; seed++) {
        std::mt19937 rng(seed);
        inheight = 1 + static_cast<int>(rng() % screen_rows);
        if (seed % 4 == 0)
            inheight = screen_rows;
        inchar = static_cast<int>(rng() % 2);
        clrbeforeseq = static_cast<int>(seed % 5 % 3);
        usemci = seed % 3 == 0 ? 1 : 0;
        random_rows(rng, 0, inheight);
        const std::string differences = draw_still();
        ASSERT_EQ(differences, "") << "seed " << seed << ", " << inheight << " rows";
    }
}

TEST_F(SeqDrawing, TallPicturesShowTheirLastRows)
{
    for (unsigned seed = 1; seed <= 40; seed++) {
        std::mt19937 rng(seed);
        inheight = screen_rows + 1 + static_cast<int>(rng() % 60);
        if (seed % 8 == 0)
            inheight = 300;  // taller than 255 rows
        inchar = static_cast<int>(rng() % 2);
        clrbeforeseq = static_cast<int>(seed % 3);
        random_rows(rng, 0, inheight);
        const std::string differences = draw_still();
        ASSERT_EQ(differences, "") << "seed " << seed << ", " << inheight << " rows";
    }
}

// A quote in each column of the bottom row, beside random cells and other quotes, in stills
// and in the frames of animations, where the bottom row's last cells never move the cursor on.
TEST_F(SeqDrawing, QuotesInEveryColumnOfTheBottomRow)
{
    std::mt19937 rng(29);
    for (int column = 0; column < screen_columns; column++) {
        for (int animated = 0; animated < 2; animated++) {
            SCOPED_TRACE(std::to_string(column) + (animated ? " animated" : " still"));
            inheight = screen_rows;
            animframes = animated ? 3 : 0;
            random_rows(rng, 0, inheight);
            const long long bottom = (screen_rows - 1) * screen_columns;
            for (int f = 0; f < (animated ? animframes : 1); f++) {
                if (f > 0)
                    random_changes(rng, f);
                const long long row = static_cast<long long>(f) * inheight * screen_columns + bottom;
                put_cell(row + column, rng() % 2 ? 34 : 34 + 128, static_cast<int>(rng() % 16));
                if (rng() % 2 && column + 1 < screen_columns)
                    put_cell(row + column + 1, 34, static_cast<int>(rng() % 16));
            }
            const std::string differences = animated ? draw_animation() : draw_still();
            ASSERT_EQ(differences, "");
        }
    }
}

bool is_control_code(unsigned char c)
{
    return (c & 0x7f) < 32;
}

// Whether the stream holds the bytes, the last of them any control code.
bool holds_before_a_control_code(const bytes &stream, const bytes &lead)
{
    for (std::size_t i = 0; i + lead.size() < stream.size(); i++)
        if (std::equal(lead.begin(), lead.end(), stream.begin() + static_cast<long>(i)) &&
            is_control_code(stream[i + lead.size()]))
            return true;
    return false;
}

// Reversed letters among plain ones of one colour, printed as the glyphs of control codes in
// quote mode (opened by a quote and a delete) and after inserts: in a still, a tall picture
// that scrolls, and animation frames that add them at the ends of rows.
TEST_F(SeqDrawing, ReversedGlyphsThroughQuoteAndInsertMode)
{
    struct mode_picture {
        const char *name;
        int rows;
        int frames;
    };
    const mode_picture pictures[] = {{"still", screen_rows, 0}, {"tall", 40, 0}, {"animation", screen_rows, 3}};
    for (const mode_picture &p : pictures) {
        SCOPED_TRACE(p.name);
        inheight = p.rows;
        animframes = p.frames;
        std::vector<std::string> rows;
        for (int r = 0; r < p.rows; r++)
            rows.push_back(r % 3 == 0 ? "AbCdEfGhIkL" : r % 3 == 1 ? "XyZ" : "");
        draw(rows, 3);
        for (int f = 1; f < p.frames; f++) {
            draw(rows, 3, static_cast<long long>(f) * p.rows);
            for (int r = f; r < p.rows; r += 4)
                draw({std::string(12, ' ') + "oPqRu"}, 3, static_cast<long long>(f) * p.rows + r);
        }
        const std::string differences = p.frames > 0 ? draw_animation() : draw_still();
        EXPECT_EQ(differences, "");
        EXPECT_TRUE(holds_before_a_control_code(shorter, {petscii_quote, petscii_delete})) << byte_list_text(shorter);
        EXPECT_TRUE(holds_before_a_control_code(shorter, {petscii_insert}));
    }
}

TEST_F(SeqDrawing, RandomAnimations)
{
    for (unsigned seed = 1; seed <= 200; seed++) {
        std::mt19937 rng(seed);
        inheight = seed % 2 ? screen_rows : 1 + static_cast<int>(rng() % screen_rows);
        animframes = 2 + static_cast<int>(rng() % 5);
        inchar = static_cast<int>(rng() % 2);
        clrbeforeseq = seed % 5 == 0 ? 1 + static_cast<int>(rng() % 2) : 0;
        usemci = seed % 3 == 0 ? 1 : 0;
        random_rows(rng, 0, inheight);
        for (int f = 1; f < animframes; f++)
            random_changes(rng, f);
        const std::string differences = draw_animation();
        ASSERT_EQ(differences, "") << "seed " << seed << ", " << animframes << " frames of "
                                   << inheight << " rows";
    }
}

// Art in a font whose space shows a pattern and whose 96 and 224 are glyphs of their own, as the
// SEQ player prints the stream it carries: no space is left to what a clear left unless it is
// in the clear's colour, and no 96 or 224 is printed as another code. Stills short, full and
// tall (whose rows scroll in), with and without the clears, and animations.
TEST_F(SeqDrawing, RandomPicturesInAFontWithPatternedSpaces)
{
    ASSERT_TRUE(use_test_font(patterned_space_font()));
    as_the_player = true;
    for (unsigned seed = 1; seed <= 24; seed++) {
        std::mt19937 rng(seed);
        const int kind = static_cast<int>(seed % 4);
        inheight = kind == 0 ? 1 + static_cast<int>(rng() % screen_rows)
                   : kind == 3 ? screen_rows + 1 + static_cast<int>(rng() % 30) : screen_rows;
        animframes = kind == 2 ? 3 : 0;
        inchar = static_cast<int>(rng() % 2);
        clrbeforeseq = static_cast<int>(seed / 4 % 3);
        random_rows(rng, 0, inheight);
        // Tails of spaces as the clear leaves them: those need no printing.
        for (int r = 0; r < inheight; r += 3)
            for (int x = screen_columns / 2; x < screen_columns; x++)
                put_cell(r * screen_columns + x, petscii_space, 1);
        // A quote ending the last row, whose second quote lands below it (and is overwritten
        // by a space there). On the screen's last row but one, only a quote and a delete could
        // end the quote mode of --shortest there, and the delete would move the spaces that show:
        // it writes the default stream.
        const bool ends_in_a_quote = kind == 0;
        if (ends_in_a_quote)
            put_cell(inheight * screen_columns - 1, petscii_quote, 2);
        for (int f = 1; f < animframes; f++)
            random_changes(rng, f);
        const std::string differences = animframes ? draw_animation() : draw_still();
        ASSERT_EQ(differences, "") << "seed " << seed << ", " << inheight << " rows";
        if (!ends_in_a_quote || inheight != screen_rows - 1) {
            EXPECT_LT(shorter.size(), plain_bytes) << "seed " << seed << ": --shortest found nothing it could prove";
        }
    }
}

}  // namespace
