// --play-seq against the real KERNAL: random streams, and streams that once differed, printed
// through CHROUT on the test machine and through glyphor's model of the screen editor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/store.h"
#include "petscii/petscii.h"
#include "petscii/seq_editor.h"
#include "support/editor_machine.h"
#include "support/fixtures.h"
#include "support/seq_machine.h"

namespace {

using stream_bytes = std::vector<unsigned char>;

// Streams per run; GLYPHOR_PLAY_STREAMS asks for more in a longer local run.
int random_stream_count()
{
    const char *asked = std::getenv("GLYPHOR_PLAY_STREAMS");
    return asked != nullptr ? std::atoi(asked) : 2500;
}

// A few bytes of one of the kinds that make the editor work hard: runs of printing that
// reach the row ends, quotes and inserts, cursor runs to the bottom, deletes, homes, clears.
void add_piece(std::mt19937 &rng, stream_bytes &out)
{
    auto pick = [&rng](std::initializer_list<int> codes) {
        return static_cast<unsigned char>(codes.begin()[rng() % codes.size()]);
    };
    auto repeat = [&out](unsigned char code, int times) { out.insert(out.end(), times, code); };
    switch (rng() % 17) {
    case 0:  // printing to the end of a row and beyond
        for (int n = 30 + static_cast<int>(rng() % 20); n > 0; n--)
            out.push_back(static_cast<unsigned char>(rng() % 4 ? 65 + rng() % 26 : 160 + rng() % 96));
        break;
    case 1:
        out.push_back(static_cast<unsigned char>(rng() % 2 ? 65 + rng() % 26 : 32 + rng() % 64));
        break;
    case 2:
        out.push_back(34);
        break;
    case 3:
        repeat(148, 1 + static_cast<int>(rng() % 3));
        break;
    case 4:
        repeat(20, 1 + static_cast<int>(rng() % 3));
        break;
    case 5:
        repeat(pick({17, 145, 29, 157}), 1 + static_cast<int>(rng() % 4));
        break;
    case 6:  // towards the bottom
        repeat(17, 10 + static_cast<int>(rng() % 20));
        break;
    case 7:  // towards the end of a row
        repeat(29, 30 + static_cast<int>(rng() % 15));
        break;
    case 8:
        out.push_back(pick({13, 141}));
        break;
    case 9:
        out.push_back(pick({19, 147}));
        break;
    case 10:
        out.push_back(pick({18, 146, 14, 142, 8, 9}));
        break;
    case 11:
        out.push_back(pick({5, 28, 30, 31, 129, 144, 149, 150, 151, 152, 153, 154, 155, 156, 158, 159}));
        break;
    case 12:  // any byte at all
        out.push_back(static_cast<unsigned char>(rng() % 256));
        break;
    case 13:  // a control code that does nothing outside quote and insert mode
        out.push_back(pick({0, 1, 3, 7, 10, 16, 21, 27, 128, 130, 131, 137, 143}));
        break;
    case 14:  // a delete at column 0 of a joined row, or at the start of a line
        repeat(65, rng() % 2 ? 40 : 0);
        out.push_back(rng() % 2 ? 157 : 20);
        out.push_back(20);
        break;
    case 15:  // inserts at a full row at the bottom
        repeat(17, rng() % 3 ? 0 : 24);
        repeat(65, 38 + static_cast<int>(rng() % 3));
        repeat(148, 1 + static_cast<int>(rng() % 3));
        break;
    default:
        repeat(148, 5 + static_cast<int>(rng() % 40));
        break;
    }
}

stream_bytes random_stream(std::mt19937 &rng)
{
    stream_bytes stream;
    const int pieces = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < pieces; i++)
        add_piece(rng, stream);
    return stream;
}

// The machine's screen and colour memory, row by row.
struct machine_screen {
    unsigned char codes[editor_cells];
    unsigned char colours[editor_cells];
};

machine_screen screen_of(const c64test::Machine &machine)
{
    machine_screen shown;
    for (int i = 0; i < editor_cells; i++) {
        shown.codes[i] = machine.screen_code(i / editor_columns, i % editor_columns);
        shown.colours[i] = machine.color(i / editor_columns, i % editor_columns);
    }
    return shown;
}

// Where store rows first ... first + rows - 1 and screen rows 0 ... rows - 1 differ.
std::string store_differences(const machine_screen &shown, long long first, int rows)
{
    for (int i = 0; i < rows * editor_columns; i++) {
        const long long cell = first * editor_columns + i;
        if (screen[cell] != shown.codes[i] || (colors[cell] & 0x0f) != shown.colours[i])
            return "row " + std::to_string(i / editor_columns) + " column " + std::to_string(i % editor_columns) +
                   ": machine code " + std::to_string(shown.codes[i]) + " colour " + std::to_string(shown.colours[i]) +
                   ", stored code " + std::to_string(screen[cell]) + " colour " + std::to_string(colors[cell]) + "\n";
    }
    return "";
}

// What --play-seq stored against the machine's screen at each frame's end.
std::string played_differences(const stream_bytes &stream, const std::vector<machine_screen> &frames)
{
    temp_dir dir;
    const std::string path = dir.file("stream.seq");
    write_file(path, stream);
    testing::internal::CaptureStdout();
    const int result = play_seq(path.c_str());
    (void)testing::internal::GetCapturedStdout();
    if (result != 0 || inwidth != editor_columns)
        return "play_seq failed";
    if (numframes != static_cast<int>(frames.size()))
        return "stored " + std::to_string(numframes) + " frames, the machine showed " +
               std::to_string(frames.size());
    if (frames.size() > 1) {
        for (std::size_t f = 0; f < frames.size(); f++) {
            const std::string found = store_differences(frames[f], static_cast<long long>(f) * editor_rows, editor_rows);
            if (!found.empty() || inheight != editor_rows)
                return "frame " + std::to_string(f) + ": " + found;
        }
        return "";
    }
    // A still: the screen's rows at the bottom of the picture; rows below it never touched.
    const int shown = inheight < editor_rows ? inheight : editor_rows;
    std::string found = store_differences(frames[0], inheight - shown, shown);
    for (int i = shown * editor_columns; i < editor_cells && found.empty(); i++)
        if (frames[0].codes[i] != 32 || frames[0].colours[i] != 14)
            found = "screen row " + std::to_string(i / editor_columns) + " is below the still's " +
                    std::to_string(inheight) + " rows but not blank\n";
    return found;
}

class PlaySeq : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        if (IsSkipped())
            return;
        model = std::make_unique<screen_editor>();
        ASSERT_TRUE(store_allocate());
    }
    void TearDown() override { store_release(); }

    // Prints the stream on both the machine and the model, comparing them at every frame
    // boundary and at the end (with each_byte after every byte), then what --play-seq
    // stored with the machine's frames. Empty when they agree.
    std::string differences(const stream_bytes &stream, bool each_byte = false)
    {
        start_machine_editor(*machine);
        editor_start(*model);
        std::vector<machine_screen> frames;
        std::size_t printed = 0;
        for (std::size_t i = 0; i <= stream.size(); i++) {
            const bool frame_end =
                i == stream.size() ? frames.empty() || model->changed : editor_homes(*model, stream[i]) && model->changed;
            if (frame_end || each_byte || i == stream.size()) {
                if (!machine->print_raw(stream_bytes(stream.begin() + printed, stream.begin() + i)))
                    return "CHROUT hung";
                printed = i;
                const std::string found = editor_differences(*machine, *model);
                if (!found.empty())
                    return "after " + std::to_string(i) + " bytes:\n" + found;
            }
            if (frame_end) {
                frames.push_back(screen_of(*machine));
                model->changed = false;
            }
            if (i < stream.size())
                editor_print(*model, stream[i]);
        }
        return played_differences(stream, frames);
    }

    // A shorter stream that still differs: pieces and then single bytes taken out while it
    // does.
    stream_bytes shrink(stream_bytes stream)
    {
        for (std::size_t piece = stream.size() / 2; piece > 0; piece /= 2)
            for (std::size_t at = 0; at + piece <= stream.size();) {
                stream_bytes shorter = stream;
                shorter.erase(shorter.begin() + at, shorter.begin() + at + piece);
                if (!differences(shorter, true).empty())
                    stream = shorter;
                else
                    at += piece;
            }
        return stream;
    }

    std::unique_ptr<screen_editor> model;
};

// Streams that once differed, shrunk.
const stream_bytes once_differed[] = {
    {5, 147},  // a clear in a new colour touches every row of a still
};

TEST_F(PlaySeq, StreamsThatOnceDifferedPrintAsOnTheC64)
{
    for (const stream_bytes &stream : once_differed)
        EXPECT_EQ(differences(stream, true), "") << "{" << byte_list_text(stream) << "}";
}

TEST_F(PlaySeq, RandomStreamsPrintAsOnTheC64)
{
    std::mt19937 rng(20);
    const int count = random_stream_count();
    for (int n = 0; n < count; n++) {
        const stream_bytes stream = random_stream(rng);
        if (differences(stream).empty())
            continue;
        const stream_bytes shrunk = shrink(stream);
        FAIL() << "stream " << n << " differs; shrunk to {" << byte_list_text(shrunk) << "}:\n"
               << differences(shrunk, true);
    }
}

}  // namespace
