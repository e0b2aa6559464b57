// A load that replaces the picture leaves nothing of the one before: after an animation of
// eight frames (marked for saving as one, or not), a one-screen load of each kind and then
// every saver write exactly what the same load and saves write in a run of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/options.h"
#include "support/fixtures.h"
#include "support/run.h"

namespace {

// A Tovra C-source of `frames` frames of 40 x 25, border and background 0 and the upper case
// set as after start-up, so that loads which keep those settings still start alike; each frame
// draws its own letters in its own colours.
std::string tovra_frames(int frames, int seed)
{
    std::string text;
    for (int f = 0; f < frames; f++) {
        text += "unsigned char frame000" + std::to_string(f) + "[]={// border,bg,chars,colors\n0,0,\n";
        for (int layer = 0; layer < 2; layer++)
            for (int r = 0; r < 25; r++) {
                for (int c = 0; c < 40; c++) {
                    const int i = r * 40 + c + f * 7 + seed;
                    text += std::to_string(layer == 0 ? (i % 9 == 0 ? 32 : 1 + i % 26) : 1 + i % 15);
                    text += ",";
                }
                text += "\n";
            }
        text += "};\n";
    }
    return text + "// META: 40 25 C64 upper\n";
}

// Sorvi's export of one buffer of the Tovra picture: rows of 40 values.
std::string sorvi_rows(const bytes &cells)
{
    std::string text;
    for (std::size_t i = 0; i < cells.size(); i++)
        text += std::to_string(cells[i]) + (i % 40 == 39 ? ",\n" : ",");
    return text;
}

struct second_load {
    const char *name;
    std::vector<std::string> words;  // the load, of files the test writes first
};

const second_load second_loads[] = {
    {"Tovra", {"--load-tovra", "still.c"}},
    {"TovraPrg", {"--load-tovra-prg", "still.prg"}},
    {"Sorvi", {"--load-sorvi-screen", "still-screen.txt", "--load-sorvi-colors", "still-colors.txt"}},
    {"Seq", {"--load-seq", "still.seq"}},
    {"PlaySeq", {"--play-seq", "still.seq"}},
    {"DirD64", {"--load-dir-d64", "still.d64"}},
    {"Image", {"--load-image", "still.png"}},
    {"Petmate", {"--load-petmate", "still.petmate"}},
};

// How the frames of the first load are left for the second.
const std::vector<std::vector<std::string>> first_loads = {
    {"--load-tovra", "animation.c"},
    {"--load-tovra", "animation.c", "--mergeanim"},
    {"--load-tovra", "animation.c", "--mergeloops", "1"},
};

std::vector<std::string> every_saver(const std::string &stem)
{
    std::vector<std::string> words;
    for (std::size_t i = 0; i < option_count; i++)
        if (std::strncmp(option_table[i].name, "--save-", 7) == 0) {
            words.push_back(option_table[i].name);
            words.push_back(stem + option_table[i].name);
        }
    return words;
}

class SecondLoad : public testing::TestWithParam<second_load> {};

TEST_P(SecondLoad, EverySaverWritesOnlyTheSecondPicture)
{
    temp_dir dir;
    write_text(dir.file("animation.c"), tovra_frames(8, 0));
    write_text(dir.file("still.c"), tovra_frames(1, 5));
    const run_result made = run_glyphor_child(
        {"--load-tovra", "still.c", "--save-tovra-prg", "still.prg", "--save-seq", "still.seq",
         "--save-dir-d64", "still.d64", "--save-png", "still.png", "--save-petmate",
         "still.petmate", "--save-screen", "still.scr", "--save-colors", "still.col"},
        dir.path);
    ASSERT_EQ(made.status, 0) << made.err;
    const bytes cells = read_file(dir.file("still.scr"));
    const bytes colours = read_file(dir.file("still.col"));
    write_text(dir.file("still-screen.txt"), sorvi_rows(bytes(cells.begin() + 2, cells.end())));
    write_text(dir.file("still-colors.txt"), sorvi_rows(bytes(colours.begin() + 2, colours.end())));

    const std::vector<std::string> &load = GetParam().words;
    std::vector<std::string> alone = load;
    const std::vector<std::string> saves = every_saver("alone");
    alone.insert(alone.end(), saves.begin(), saves.end());
    const run_result first = run_glyphor_child(alone, dir.path);
    ASSERT_EQ(first.status, 0) << first.err;
    for (const std::vector<std::string> &before : first_loads) {
        std::vector<std::string> words = before;
        words.insert(words.end(), load.begin(), load.end());
        const std::vector<std::string> after_saves = every_saver("after");
        words.insert(words.end(), after_saves.begin(), after_saves.end());
        const run_result second = run_glyphor_child(words, dir.path);
        ASSERT_EQ(second.status, 0) << second.err;
        for (std::size_t i = 0; i < option_count; i++) {
            const std::string option = option_table[i].name;
            if (option.compare(0, 7, "--save-") != 0)
                continue;
            SCOPED_TRACE(before.back() + ", then " + load.front() + ", then " + option);
            const bytes expected = read_file(dir.file("alone" + option));
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(read_file(dir.file("after" + option)), expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SecondLoad, testing::ValuesIn(second_loads),
                         [](const testing::TestParamInfo<second_load> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
