// The driver as a user meets it: words in, status, messages and files out.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>

#include "cli/options.h"
#include "core/number.h"
#include "support/fixtures.h"
#include "support/run.h"

namespace {

// A file the run finds in its working folder. The content may be empty:
// SaveBelowAFileGivesTheReason writes an empty file named plain, so that a path below it fails
// with "Not a directory".
struct input_file {
    const char *name;
    bytes content;
};

// One run of the program and what is checked afterwards. The last three fields have defaults, so a
// row may end after must_exist. For the text fields nullptr means unchecked, while an empty string
// demands that nothing was printed. The pointers are not owned and must outlive the tests, so they
// point to literals or to constants of this file.
struct cli_case {
    const char *name;                  // shown as Cli/Driver.<name>
    std::vector<input_file> inputs;    // written into the empty temp dir first
    std::vector<std::string> words;    // after "glyphor"
    int status;                        // as the shell sees it
    const char *stderr_text;           // exact, or nullptr to skip
    const char *stdout_has;            // substring, or nullptr
    const char *must_exist;            // a file the run must leave behind, or nullptr
    const char *stdout_is = nullptr;   // standard output, exact, or nullptr to skip
    const char *written = nullptr;     // a file the run writes, whose bytes hold ...
    std::string written_has = {};      // ... these, or a file the run must not write when empty
};

// 1,000 cells behind a load address. A raw file carries no size, so the driver takes a width of 40
// and gets 25 rows from it; the 2,000 cells of two_screens give 50.
const bytes one_screen = make_prg(0x0400, bytes(1000, 0x51));
const bytes two_screens = make_prg(0x0400, bytes(2000, 0x51));
const bytes one_colors = make_prg(0xd800, bytes(1000, 0x02));

// Words act from left to right, so output of a save before a bad word stays. Heights come from the
// cell count: 1020 cells are 25 rows with 20 cells left uncounted, and a one-byte file has 0 rows.
// When the second load has another height, the 50 rows of the first stay. --lines replaces the
// height: 0x19 cuts 50 rows to 25, and 100000 rows ask for 4,000,000 cells, of which 1,024,000 are
// used. Height 0 or -3 makes the save fail.
const cli_case cli_cases[] = {
    {"NoOptionPrintsUsage", {}, {}, 255, "", "usage: glyphor <options>\n", nullptr},
    {"UnknownOptionIsCaseSensitive", {}, {"--Upper"}, 255,
     "unknown option: '--Upper'\ndid you mean --upper?\n",
     "options are processed from left to right\n", nullptr},
    {"SaveBeforeUnknownWordStays", {{"s.prg", one_colors}},
     {"--load-colors", "s.prg", "--save-colors", "c.prg", "bogus"}, 255,
     "warn: width not set, using 40\nunknown option: 'bogus'\n", "c.prg: saved 40x25 colors\n", "c.prg"},
    {"ArgumentIsTakenWhateverItLooksLike", {{"s.prg", one_screen}},
     {"--load-screen", "s.prg", "--save-screen", "--mci"}, 0, "warn: width not set, using 40\n",
     "--mci: saved 40x25 screen\n", "--mci"},
    {"OpenFailureNamesPathAsTyped", {}, {"--load-screen", "no/such.prg"}, 255,
     "error: could not open 'no/such.prg': No such file or directory\n", nullptr, nullptr},
    {"SaveIntoMissingFolderFails", {{"c.prg", one_colors}},
     {"--load-colors", "c.prg", "--save-colors", "no/such/c.prg"}, 255,
     "warn: width not set, using 40\nerror: could not open 'no/such/c.prg': No such file or directory\n",
     nullptr, nullptr},
    {"SaveOntoFolderFails", {{"s.prg", one_screen}}, {"--load-screen", "s.prg", "--save-screen", "."},
     255, "warn: width not set, using 40\nerror: could not open '.': Is a directory\n", nullptr, nullptr},
    {"WriteErrorIsReported", {{"s.prg", one_screen}},
     {"--load-screen", "s.prg", "--save-screen", "/dev/full"}, 255,
     "warn: width not set, using 40\nerror: could not write '/dev/full': No space left on device\n", nullptr, nullptr},
    {"MissingLastArgumentIsAnError", {}, {"--lines"}, 255,
     "error: option '--lines' needs an argument\n", nullptr, nullptr},
    {"MissingFileNameIsAnError", {}, {"--upper", "--save-screen"}, 255,
     "error: option '--save-screen' needs an argument\n", nullptr, nullptr},
    {"HexLinesAfterLoad", {{"s.prg", two_screens}},
     {"--load-screen", "s.prg", "--lines", "0x19", "--save-screen", "o.prg"}, 0,
     "warn: width not set, using 40\n", "o.prg: saved 40x25 screen\n", nullptr},
    {"LinesOfLettersGiveZero", {{"s.prg", one_screen}},
     {"--load-screen", "s.prg", "--lines", "many", "--save-screen", "o.prg"}, 255,
     "warn: width not set, using 40\nwarning: 'many' is not a number, read as 0\n"
     "o.prg: error: no picture to save (width 40, height 0)\n",
     nullptr, nullptr},
    {"HugeLinesAreCutToTheStore", {{"s.prg", one_screen}},
     {"--load-screen", "s.prg", "--lines", "100000", "--save-screen", "o.prg"}, 0,
     "warn: width not set, using 40\n"
     "o.prg: warning: 4000000 cells do not fit in the store, only 1024000 used\n",
     "o.prg: saved 40x100000 screen\n", nullptr},
    {"NegativeLinesLeaveNothingToSave", {{"s.prg", one_screen}},
     {"--load-screen", "s.prg", "--lines", "-3", "--save-colors", "o.prg"}, 255,
     "warn: width not set, using 40\no.prg: error: no picture to save (width 40, height -3)\n",
     nullptr, nullptr},
    {"MergeAnimWithoutFramesDoesNothing", {{"s.prg", one_screen}},
     {"--load-screen", "s.prg", "--mergeanim", "--mergeframes", "--mergeloops", "3"}, 0, nullptr,
     "loaded 40x25 screen\n", nullptr},
    {"RawHeightFromTwoFrames", {{"s.prg", two_screens}}, {"--load-screen", "s.prg"}, 0,
     "warn: width not set, using 40\n", "loaded 40x50 screen\n", nullptr},
    {"RawHeightMismatchWarns", {{"s.prg", one_screen}, {"c.prg", make_prg(0xd800, bytes(2000, 1))}},
     {"--load-colors", "c.prg", "--load-screen", "s.prg"}, 0,
     "warn: width not set, using 40\nwarn: screen width does not match previously loaded colors\n",
     "loaded 40x50 screen\n", nullptr},
    {"RawHeightMatchIsQuiet", {{"s.prg", one_screen}, {"c.prg", one_colors}},
     {"--load-screen", "s.prg", "--load-colors", "c.prg"}, 0, "warn: width not set, using 40\n",
     "loaded 40x25 colors\n", nullptr},
    {"ColorMismatchWarns", {{"s.prg", two_screens}, {"c.prg", one_colors}},
     {"--load-screen", "s.prg", "--load-colors", "c.prg"}, 0,
     "warn: width not set, using 40\nwarn: colors width does not match previously loaded screen\n",
     "loaded 40x50 colors\n", nullptr},
    {"PartialRowIsNotCounted", {{"s.prg", make_prg(0x0400, bytes(1020, 1))}},
     {"--load-screen", "s.prg"}, 0, nullptr, "loaded 40x25 screen\n", nullptr},
    {"TinyFileGivesHeightZero", {{"s.prg", bytes{0x00}}}, {"--load-screen", "s.prg"}, 0, nullptr,
     "loaded 40x0 screen\n", nullptr},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// cli_case. A failing case is then shown as its command line instead of a dump of the struct's
// bytes. Words are not quoted, so a word with a space looks like two.
void PrintTo(const cli_case &c, std::ostream *os)
{
    *os << "glyphor";
    for (const std::string &word : c.words)
        *os << ' ' << word;
}

// Adds nothing to the fixture: the single test body below serves the three tables that are
// instantiated with it, so a new case is a new row and needs no code.
class Driver : public ::testing::TestWithParam<cli_case> {};

// Writes the inputs into a fresh folder, runs the program there and checks only what the row asks
// for. The checks are EXPECTs, so one failing run reports its status, messages and files together.
TEST_P(Driver, ExitStatusAndMessages)
{
    const cli_case &c = GetParam();
    temp_dir dir;
    for (const input_file &input : c.inputs)
        write_file(dir.file(input.name), input.content);
    // The run gets the temp folder along with the words, which is why rows can use bare names such
    // as s.prg and the messages repeat them without a folder.
    const run_result result = run_glyphor_child(c.words, dir.path);
    EXPECT_EQ(result.status, c.status);
    // An empty expected text is still compared, and so proves that the run gave no warning.
    if (c.stderr_text != nullptr) {
        EXPECT_EQ(result.err, c.stderr_text);
    }
    if (c.stdout_has != nullptr) {
        EXPECT_NE(result.out.find(c.stdout_has), std::string::npos) << result.out;
    }
    if (c.must_exist != nullptr) {
        EXPECT_TRUE(file_exists(dir.file(c.must_exist)));
    }
    if (c.stdout_is != nullptr) {
        EXPECT_EQ(result.out, c.stdout_is);
    }
    // The empty string turns the check round: the file must not exist. A row that only wants a
    // file to be there has to name it in must_exist instead.
    if (c.written != nullptr && c.written_has.empty()) {
        EXPECT_FALSE(file_exists(dir.file(c.written))) << c.written;
    } else if (c.written != nullptr) {
        // The bytes become a std::string with their full length, so zero bytes in the file neither
        // end the search nor hide what follows them.
        const bytes content = read_file(dir.file(c.written));
        EXPECT_NE(std::string(content.begin(), content.end()).find(c.written_has), std::string::npos)
            << c.written << " does not hold what it should";
    }
}

// The row's name becomes the last part of the test name. GoogleTest accepts only letters, digits
// and underscores there, and a name may occur just once in an instantiation.
INSTANTIATE_TEST_SUITE_P(Cli, Driver, ::testing::ValuesIn(cli_cases),
                         [](const ::testing::TestParamInfo<cli_case> &i) {
                             return std::string(i.param.name);
                         });

// Copies the characters without a terminating zero. A literal passed here becomes a std::string
// first, which ends at its first zero byte, so content with zeros needs an explicit length.
bytes text_bytes(const std::string &text)
{
    return bytes(text.begin(), text.end());
}

// Two frames of one cell. In each list come the border and background colours, then the screen
// code, then the cell's colour. The frames differ only in the screen code, 1 against 2, so a
// single byte of a saved file tells which frame was written.
const std::string two_frames_source = "// META: 1 1 C64 upper\n"
                                      "unsigned char f1[]={\n0,0,\n1,\n1,\n};\n"
                                      "unsigned char f2[]={\n0,0,\n2,\n1,\n};\n";
// Only the start of a PNG file, which is enough to be refused: both the source loader and the text
// loader must answer that it is binary data and load nothing.
const bytes png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
const std::string long_word(1000, 'w');
// The message keeps the first 64 characters of the 1,000 and ends them with an ellipsis. This
// string needs long_word defined above it, and must itself stay above the table that keeps its
// c_str(), because constants of one file are initialised in the order they are written.
const std::string long_word_line = "unknown option: '" + long_word.substr(0, 64) + "\u2026'\n";
// Holds 1,025 frames, one more than the store's 1,024 at any size up to 40x25. A frame is a letter
// and a form feed, two bytes, so 1,024 frames take 2,048 and the loader must report the rest from
// position 2049, counted from 1.
const std::string thousand_and_one_frames = [] {
    std::string text;
    for (int f = 0; f < 1025; f++)
        text += "A\f";
    return text;
}();

// What a user reads when something goes wrong: one line on standard error for each failure,
// with the system's reason for a failed open or write, and the warnings that say a save wrote
// less than the store holds.
const cli_case message_cases[] = {
    {"MissingFileGivesTheReason", {}, {"--load-tovra", "examples/stil.c"}, 255,
     "error: could not open 'examples/stil.c': No such file or directory\n", nullptr, nullptr},
    {"FolderAsInputGivesTheReason", {}, {"--load-tovra", "."}, 255,
     "error: could not open '.': Is a directory\n", nullptr, nullptr},
    {"SaveBelowAFileGivesTheReason", {{"s.prg", one_screen}, {"plain", {}}},
     {"--load-screen", "s.prg", "--save-gif", "plain/x.gif"}, 255,
     "warn: width not set, using 40\nerror: could not open 'plain/x.gif': Not a directory\n",
     nullptr, nullptr},
    {"FullDiskIsAWriteWithTheReason", {{"s.prg", one_screen}},
     {"--load-screen", "s.prg", "--save-gif", "/dev/full"}, 255,
     "warn: width not set, using 40\nerror: could not write '/dev/full': No space left on device\n",
     "loaded 40x25 screen\n", nullptr},
    {"MisspeltOptionNamesTheNearest", {}, {"--save-gfi", "x.gif"}, 255,
     "unknown option: '--save-gfi'\ndid you mean --save-gif?\n", "usage: glyphor <options>\n", nullptr},
    {"MisspeltWithoutDashesNamesTheNearest", {}, {"mergeanim"}, 255,
     "unknown option: 'mergeanim'\ndid you mean --mergeanim?\n", "usage: glyphor <options>\n", nullptr},
    {"SourceWithoutAFrameIsRefused", {{"x.c", text_bytes("// META: 40 25 C64 upper\nint x;\n")}},
     {"--load-tovra", "x.c"}, 255, "x.c: error: no frame in the c-source, nothing loaded\n", nullptr,
     nullptr},
    {"PictureGivenAsSourceIsRefused", {{"shot.png", png_signature}}, {"--load-tovra", "shot.png"}, 255,
     "shot.png: error: binary data, not c-source, nothing loaded\n", nullptr, nullptr},
    {"UnmergedAnimationToGifWarns", {{"a.c", text_bytes(two_frames_source)}},
     {"--load-tovra", "a.c", "--save-gif", "a.gif"}, 0,
     "a.gif: warning: 2 frames loaded, only frame 1 saved (--mergeanim saves them all)\n",
     "a.c: 2 frames loaded.\n", "a.gif"},
    {"UnmergedAnimationToPrgWarns", {{"a.c", text_bytes(two_frames_source)}},
     {"--load-tovra", "a.c", "--save-prg", "a.prg"}, 0,
     "a.prg: warning: 2 frames loaded, only frame 1 saved (--mergeanim saves them all)\n", nullptr,
     "a.prg"},
    {"UnmergedAnimationToSourceWarns", {{"a.c", text_bytes(two_frames_source)}},
     {"--load-tovra", "a.c", "--save-asm", "a.asm", "--save-basic", "a.prg"}, 0,
     "a.asm: warning: 2 frames loaded, only frame 1 saved (--mergeanim saves them all)\n"
     "a.prg: warning: 2 frames loaded, only frame 1 saved (--mergeanim saves them all)\n",
     nullptr, "a.prg"},
    // A mistyped setting name ends the run as an unknown option does: one line, and what the
    // options before it wrote stays.
    {"UnknownPaletteNamesTheNearest", {{"s.prg", one_screen}},
     {"--load-screen", "s.prg", "--save-screen", "a.prg", "--palette", "colodor", "--save-png", "b.png"},
     255,
     "warn: width not set, using 40\n"
     "error: unknown palette 'colodor' (known: glyphor, vice, pepto, colodore, petmate); did you "
     "mean colodore?\n",
     "a.prg: saved 40x25 screen\n", "a.prg"},
    {"UnknownFitNamesTheNearest", {}, {"--fit", "exakt"}, 255,
     "error: unknown fit 'exakt' (known: perceptual, exact, font); did you mean exact?\n", nullptr, nullptr},
    {"UnknownAssemblerNamesTheNearest", {}, {"--assembler", "ca56"}, 255,
     "error: unknown assembler 'ca56' (known: 64tass, acme, ca65, kickass, dasm); did you mean "
     "ca65?\n",
     nullptr, nullptr},
    {"UnknownNameFarFromAllHasNoGuess", {}, {"--assembler", "kick"}, 255,
     "error: unknown assembler 'kick' (known: 64tass, acme, ca65, kickass, dasm)\n", nullptr, nullptr},
    // A refused setting word is shown as the unknown-option line shows words.
    {"RefusedNameShowsItsControlCharactersEscaped", {}, {"--palette", "\x1b[2J"}, 255,
     "error: unknown palette '\\e[2J' (known: glyphor, vice, pepto, colodore, petmate)\n", nullptr,
     nullptr},
    {"RefusedNumberShowsItsControlCharactersEscaped", {}, {"--background", "1\x07"}, 255,
     "error: --background takes a colour 0-15, not '1\\a'\n", nullptr, nullptr},
    {"MergedAnimationSavesQuietly", {{"a.c", text_bytes(two_frames_source)}},
     {"--load-tovra", "a.c", "--mergeanim", "--save-gif", "a.gif", "--save-prg", "a.prg"}, 0, "",
     nullptr, "a.prg"},
    // A word no option is named: shown without the control characters that would act on the
    // terminal, cut when long; the nearest option also for the wrong case or a joined value.
    {"UnknownWordShowsItsControlCharactersEscaped", {}, {"\x1b[2J\x1b]0;x\x07"}, 255,
     "unknown option: '\\e[2J\\e]0;x\\a'\n", "usage: glyphor <options>\n", nullptr},
    {"LongUnknownWordIsCut", {}, {long_word}, 255,
     long_word_line.c_str(), nullptr, nullptr},
    {"OptionInCapitalsNamesTheOption", {}, {"--LOAD-UTF8", "x"}, 255,
     "unknown option: '--LOAD-UTF8'\ndid you mean --load-utf8?\n", nullptr, nullptr},
    {"ValueJoinedByEqualsNamesTheTwoWords", {}, {"--load-utf8=pic.txt"}, 255,
     "unknown option: '--load-utf8=pic.txt'\ndid you mean --load-utf8 pic.txt?\n", nullptr, nullptr},
    {"FlagWithAValueNamesTheFlag", {}, {"--mci=1"}, 255,
     "unknown option: '--mci=1'\ndid you mean --mci?\n", nullptr, nullptr},
    // Numbers keep the value they always had, and say when the word was not one.
    {"NumberWithAUnitIsNamed", {{"a.c", text_bytes(two_frames_source)}},
     {"--load-tovra", "a.c", "--mergeanim", "--framedelay", "2s", "--save-gif", "a.gif"}, 0,
     "warning: '2s' is not wholly a number, read as 2\n", nullptr, "a.gif"},
    {"DecimalWithALeadingZeroIsNamed", {}, {"--initdelay", "08"}, 0,
     "warning: '08' is not wholly a number (a leading 0 means octal), read as 0\n", nullptr, nullptr},
    {"NumberPast32BitsIsNamed", {}, {"--mergeloops", "4294967297"}, 0,
     "warning: '4294967297' lies outside -2147483648 to 2147483647, read as 1\n", nullptr, nullptr},
    // Delays a format cannot keep are held to what it can, with one warning a save.
    {"GifDelaysAreHeldToSixteenBits", {{"a.c", text_bytes(two_frames_source)}},
     {"--load-tovra", "a.c", "--mergeanim", "--initdelay", "700000", "--framedelay", "-10",
      "--save-gif", "a.gif"}, 0,
     "a.gif: warning: gif delays lie within 0 to 655350 ms: --initdelay 700000 saved as 655350, "
     "--framedelay -10 saved as 0\n", nullptr, "a.gif"},
    {"ViewerDelaysAreHeldToItsByte", {{"a.c", text_bytes(two_frames_source)}},
     {"--load-tovra", "a.c", "--mergeanim", "--framedelay", "0", "--save-prg", "a.prg"}, 0,
     "a.prg: warning: viewer delays lie within 20 to 5120 ms: --framedelay 0 saved as 20\n",
     nullptr, "a.prg"},
    {"PlayerAndBoardDelaysAreHeldApart", {{"a.c", text_bytes(two_frames_source)}},
     {"--load-tovra", "a.c", "--mergeanim", "--mci", "--initdelay", "6000", "--framedelay", "-1",
      "--save-seq-prg", "a.prg"}, 0,
     "a.prg: warning: seq player delays lie within 20 to 5120 ms: --initdelay 6000 saved as 5120, "
     "--framedelay -1 saved as 20\n"
     "a.prg: warning: mci pauses lie within 0 to 655350 ms: --framedelay -1 saved as 0\n",
     nullptr, "a.prg"},
    {"SlideshowDelayIsHeldToSixteenBits", {},
     {"--load-tovra", source_path("examples/animation.c"), "--framedelay", "-5", "--save-d64", "a.d64"},
     0, "a.d64: warning: slideshow delays lie within 0 to 1310700 ms: --framedelay -5 saved as 0\n",
     nullptr, "a.d64"},
    {"StillGifTakesNoFrameDelay", {{"s.prg", one_screen}},
     {"--load-screen", "s.prg", "--framedelay", "-1", "--save-gif", "s.gif"}, 0,
     "warn: width not set, using 40\n", nullptr, "s.gif"},
    // Loads of text: binary data refused, short frames and the store's frame limit named.
    {"PictureGivenAsTextIsRefused", {{"shot.png", png_signature}}, {"--load-utf8", "shot.png"}, 255,
     "shot.png: error: binary data, not utf-8 text, nothing loaded\n", nullptr, nullptr},
    {"ShortSourceFrameIsNamed",
     {{"s.c", text_bytes("// META: 40 25 C64 upper\nunsigned char f[]={\n1,2,3,4,5,\n};\n")}},
     {"--load-tovra", "s.c"}, 0, "s.c: warning: frame 1 holds 5 of 2002 numbers; the rest are 0\n",
     "s.c: 1 frames loaded.\n", nullptr},
    {"TextOfMoreFramesThanTheStoreHolds", {{"f.txt", text_bytes(thousand_and_one_frames)}},
     {"--load-utf8", "f.txt"}, 0,
     "f.txt: warn: the store is full with 1024 frames, the rest from position 2049 is not loaded.\n",
     "f.txt: loaded 1024 frames of 1x1 (uppercase).\n", nullptr},
    {"TooTallStillSavesTheRowsThatFit", {{"s.prg", one_screen}},
     {"--load-screen", "s.prg", "--lines", "25601", "--save-utf8", "s.txt"}, 0,
     "warn: width not set, using 40\n"
     "s.txt: warning: 1024040 cells do not fit in the store, only 1024000 used\n",
     "s.txt: saved 1 frame of 40x25600 as utf-8 text (uppercase).\n", "s.txt"},
};

// The settings of a user's second hour: which frame a one-picture save writes, the colours
// every frame is shown on, the hint for a board stream, one save to standard output, quiet runs
// and threads.
const bytes board_stream = text_bytes("\\NHI");  // the pound sign (92), N, then text

// Expected bytes that start with a zero are given with their length, as
// std::string("\x00\x04\x02", 3) is: without the 3 the string would be empty, and the row would
// demand that the file is missing. Those three bytes are the load address $0400 and the screen
// code of frame 2. In the t.c rows the border comes before the background, so "0,5," is a held
// background of 5. The refusal of two saves to standard output comes without the width warning and
// without a.prg, so it happens before the first load.
const cli_case setting_cases[] = {
    {"FrameLastSavesTheLastAndSaysSo", {{"a.c", text_bytes(two_frames_source)}},
     {"--load-tovra", "a.c", "--frame", "last", "--save-screen", "s.prg"}, 0, "",
     "s.prg: saved frame 2 of 2\n", nullptr, nullptr, "s.prg", std::string("\x00\x04\x02", 3)},
    {"FrameSaveLeavesTheFramesInTheirOrder", {{"a.c", text_bytes(two_frames_source)}},
     {"--load-tovra", "a.c", "--frame", "2", "--save-dir-scr", "d.scr", "--mergeframes", "--frame",
      "1", "--save-screen", "all.prg"},
     0, "", nullptr, nullptr, nullptr, "all.prg", std::string("\x00\x04\x01\x02", 4)},
    {"NoFrameChosenWarnsForAOnePictureSave", {{"a.c", text_bytes(two_frames_source)}},
     {"--load-tovra", "a.c", "--save-png", "a.png"}, 0,
     "a.png: warning: 2 frames loaded, only frame 1 saved (--frame picks another)\n", nullptr, "a.png"},
    {"FrameChosenLeavesAnAnimationWhole", {{"a.c", text_bytes(two_frames_source)}},
     {"--load-tovra", "a.c", "--frame", "2", "--mergeanim", "--save-asm", "a.asm"}, 0, "", nullptr,
     nullptr, nullptr, "a.asm", "frame_count      = 2\n"},
    {"FramePastTheStoreEndsTheRun", {{"a.c", text_bytes(two_frames_source)}},
     {"--load-tovra", "a.c", "--frame", "3", "--save-utf8", "a.txt"}, 255,
     "a.txt: error: no frame 3 to save (2 in the store)\n", nullptr, nullptr, nullptr, "a.txt"},
    {"FrameCountsFromOne", {}, {"--frame", "0"}, 255,
     "error: --frame takes a frame number from 1, or last, not '0'\n", nullptr, nullptr},
    {"HeldColoursOverThePlayedScreen", {{"b.seq", text_bytes("A")}},
     {"--background", "0", "--bordercolor", "2", "--play-seq", "b.seq", "--save-tovra", "t.c"}, 0,
     "", nullptr, nullptr, nullptr, "t.c", "colors\n2,0,\n"},
    {"HeldBackgroundOverALaterLoad", {{"a.c", text_bytes(two_frames_source)}},
     {"--background", "0x5", "--load-tovra", "a.c", "--save-tovra", "t.c"}, 0, nullptr, nullptr,
     nullptr, nullptr, "t.c", "colors\n0,5,\n"},
    {"BackgroundIsAColour", {}, {"--background", "16"}, 255,
     "error: --background takes a colour 0-15, not '16'\n", nullptr, nullptr},
    {"BorderColourIsANumber", {}, {"--bordercolor", "black"}, 255,
     "error: --bordercolor takes a colour 0-15, not 'black'\n", nullptr, nullptr},
    {"BoardStreamWithoutMciGetsAHint", {{"b.seq", board_stream}}, {"--play-seq", "b.seq"}, 0,
     "b.seq: looks like a board stream with MCI commands: add --mci before --play-seq\n",
     "b.seq: played 4 bytes: 1 frames, 1 rows\n", nullptr},
    {"BoardStreamWithMciPlaysQuietly", {{"b.seq", board_stream}}, {"--mci", "--play-seq", "b.seq"}, 0,
     "", "b.seq: played 4 bytes: 1 frames, 1 rows\n", nullptr},
    {"OneCommandIn5000BytesIsNoBoardStream",
     {{"b.seq", text_bytes(std::string(2500, 'A') + "\\N" + std::string(2498, 'A'))}},
     {"--play-seq", "b.seq"}, 0, "", nullptr, nullptr},
    {"PoundSignAndDigitIsNoCommand", {{"b.seq", text_bytes("\\5")}}, {"--play-seq", "b.seq"}, 0, "",
     nullptr, nullptr},
    {"SecondSaveToStandardOutputIsRefusedFirst", {{"s.prg", one_screen}},
     {"--load-screen", "s.prg", "--save-screen", "a.prg", "--save-seq", "-", "--save-ansi",
      "/dev/stdout"},
     255, "error: --save-seq and --save-ansi both write to standard output: only one save of a run may\n",
     nullptr, nullptr, "", "a.prg"},
    {"QuietLeavesWarningsOnly", {{"s.prg", one_screen}},
     {"--load-screen", "s.prg", "--save-screen", "a.prg", "--save-png", "a.png", "--quiet"}, 0,
     "warn: width not set, using 40\n", nullptr, "a.png", ""},
    {"QuietKeepsErrors", {{"s.prg", one_screen}},
     {"--quiet", "--load-screen", "s.prg", "--mergeanim", "--lines", "0", "--save-gif", "a.gif"}, 255,
     "warn: width not set, using 40\na.gif: error: no picture to save (width 40, height 0)\n",
     nullptr, nullptr, ""},
    {"ThreadsCountFromOne", {}, {"--threads", "0"}, 255,
     "error: --threads takes a number from 1, not '0'\n", nullptr, nullptr},
};

// The same test body under another prefix: a row here runs as
// Settings/Driver.ExitStatusAndMessages/ and its name, so it may share a name with a row of
// another table but not with one of its own.
INSTANTIATE_TEST_SUITE_P(Settings, Driver, ::testing::ValuesIn(setting_cases),
                         [](const ::testing::TestParamInfo<cli_case> &i) {
                             return std::string(i.param.name);
                         });

// The limits in these messages follow from the units of the formats: a gif delay is 16 bits of 10
// ms, up to 65535 * 10 = 655350; the viewer counts up to 256 video frames of 20 ms, 5120; the
// slideshow 65535 of 20 ms, 1310700. A source frame of 40x25 has 2 + 1000 + 1000 = 2002 numbers,
// and 25601 rows of 40 are 1,024,040 cells, one row too many for the store.
INSTANTIATE_TEST_SUITE_P(Messages, Driver, ::testing::ValuesIn(message_cases),
                         [](const ::testing::TestParamInfo<cli_case> &i) {
                             return std::string(i.param.name);
                         });

// Every save of the picture refuses an empty store with the same line, before it creates its
// file; --save-font saves the font in force, which is there without a picture.
TEST(EmptyStore, EverySaveRefusesIt)
{
    // Walks the option table instead of a list of its own, so a save option added later is tested
    // here without a change to this test.
    for (std::size_t i = 0; i < option_count; i++) {
        const std::string option = option_table[i].name;
        // rfind with position 0 can match only at the start of the string, which makes it a test
        // for the prefix.
        if (option.rfind("--save-", 0) != 0 || option == "--save-font")
            continue;
        SCOPED_TRACE(option);
        // A new folder for each option, so that a file left behind is blamed on the save that made
        // it.
        temp_dir dir;
        // The output name is the only argument given, so a save option that took a different first
        // argument would fail here.
        const run_result result = run_glyphor_child({option, "out.file"}, dir.path);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "out.file: error: no picture to save (width 0, height 0)\n");
        // An empty folder shows that the refusal came before the file was opened for writing; an
        // open that was only followed by an error would leave an empty file.
        EXPECT_TRUE(files_in(dir.path).empty());
    }
}

// --frame knows what every save writes of several frames, so that a new save cannot slip past
// it writing frame 1 without a word.
TEST(OptionTable, EverySaveSaysWhatItWritesOfSeveralFrames)
{
    for (std::size_t i = 0; i < option_count; i++)
        if (std::string(option_table[i].name).rfind("--save-", 0) == 0) {
            // Names the option on failure, since the loop goes on and may report several.
            EXPECT_TRUE(save_is_classified(option_table[i].name)) << option_table[i].name;
        }
}

// A line per option; the two heading lines, the closing line and the blank lines of its five
// groups.
TEST(Usage, HasALinePerOptionWithTheBuildDate)
{
    temp_dir dir;
    const run_result result = run_glyphor_child({}, dir.path);
    std::size_t lines = 0;
    // The comparison adds 1 for a line end and 0 otherwise, so a last line without a line end
    // would not be counted.
    for (const char c : result.out)
        lines += c == '\n';
    // The 8 is two heading lines, one closing line and five blank lines. An option whose help
    // wraps onto a second line, or a new group, breaks the sum.
    EXPECT_EQ(lines, option_count + 8);
    // __DATE__ is the day this test was compiled. The check holds only if the program's own line
    // carries the same day, so the two have to be built together.
    EXPECT_EQ(result.out.rfind("glyphor (compiled " __DATE__ ") (w) vorneth/tindermoot\n", 0), 0u);
}

// --help and --version answer on standard output and end the run there with status 0, before
// the options after them; anything else keeps its unknown-option error.
TEST(Usage, HelpAndVersionEndTheRunSuccessfully)
{
    temp_dir dir;
    // The text printed without options serves as the reference, which ties --help to exactly the
    // same words. Only the status differs: 255 without options, 0 for --help.
    const std::string usage = run_glyphor_child({}, dir.path).out;
    // The texts are std::string, not pointers, because usage is known only at run time.
    // GLYPHOR_VERSION must be a string literal, as it is joined to its neighbours by the compiler.
    const struct {
        std::vector<std::string> words;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--help"}, 0, usage, ""},
        {{"--version"}, 0, "glyphor " GLYPHOR_VERSION "\n", ""},
        {{"--version", "--save-screen", "s.prg"}, 0, "glyphor " GLYPHOR_VERSION "\n", ""},
        {{"--lower", "--help", "bogus"}, 0, usage, ""},
        {{"-h"}, 255, usage, "unknown option: '-h'\n"},
        {{"--Version"}, 255, usage, "unknown option: '--Version'\ndid you mean --version?\n"},
    };
    // Words after --help or --version must not be looked at: bogus gives no error, and
    // --save-screen neither complains about the empty store nor writes s.prg. Words before them
    // are still processed, as --lower shows.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words[0] + " ... (" + std::to_string(c.words.size()) + " words)");
        const run_result result = run_glyphor_child(c.words, dir.path);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        // Of the cases only the third names this file. They share one folder, so a file it wrote
        // would also fail the cases that follow.
        EXPECT_FALSE(file_exists(dir.file("s.prg")));
    }
}

TEST(OptionTable, EveryNameIsUniqueAndInTheUsageTextOnce)
{
    for (std::size_t i = 0; i < option_count; i++) {
        const std::string name = option_table[i].name;
        SCOPED_TRACE(name);
        // Starts behind i, so a pair is compared once and an option is not compared with itself.
        for (std::size_t j = i + 1; j < option_count; j++)
            EXPECT_NE(name, option_table[j].name);
        const std::string usage = usage_text;
        // The line break before the name and the blank after it keep out partial matches: without
        // the blank, --save-seq would also be found in the line of --save-seq-prg, and without the
        // line break a mention inside another option's help would count.
        const std::string as_line = "\n" + name + " ";
        const std::size_t first = usage.find(as_line);
        // Has to stop the test here: npos + 1 wraps to 0, so the second search would start over
        // from the beginning and pass for a missing option.
        ASSERT_NE(first, std::string::npos);
        // Searching from one past the first hit finds a second line for the same option, if there
        // is one.
        EXPECT_EQ(usage.find(as_line, first + 1), std::string::npos);
    }
}

// The value is what it always was; a word that is not wholly a number, or a number beyond the
// run state's 32 bits, is named.
TEST(Numbers, AutomaticBaseSignAndLow32Bits)
{
    // The prefix picks the base, so 010 is 8, and 09 stops at the 9 and gives 0. Blanks are
    // accepted before a number but not after it. Too large a value keeps its low 32 bits:
    // 4294967297 is 2^32 + 1 and gives 1, and -2147483649 comes out as 2147483647. The twenty
    // nines do not fit 64 bits either; their -1 is the low half of the largest signed 64-bit
    // value, not of the number typed.
    const struct {
        const char *text;
        // The lowest value is written as -2147483647 - 1 because 2147483648, to which the minus
        // would apply, does not fit an int.
        int value;
        const char *warning;
    } cases[] = {
        {"25", 25, ""},
        {"0x19", 25, ""},
        {"0X1a", 26, ""},
        {"010", 8, ""},
        {"  +7", 7, ""},
        {"-3", -3, ""},
        {"-2147483648", -2147483647 - 1, ""},
        {"letters", 0, "warning: 'letters' is not a number, read as 0\n"},
        {"", 0, "warning: '' is not a number, read as 0\n"},
        {"12abc", 12, "warning: '12abc' is not wholly a number, read as 12\n"},
        {"1.5", 1, "warning: '1.5' is not wholly a number, read as 1\n"},
        {"7 ", 7, "warning: '7 ' is not wholly a number, read as 7\n"},
        {"09", 0, "warning: '09' is not wholly a number (a leading 0 means octal), read as 0\n"},
        {"4294967297", 1, "warning: '4294967297' lies outside -2147483648 to 2147483647, read as 1\n"},
        {"0xffffffff", -1, "warning: '0xffffffff' lies outside -2147483648 to 2147483647, read as -1\n"},
        {"-2147483649", 2147483647,
         "warning: '-2147483649' lies outside -2147483648 to 2147483647, read as 2147483647\n"},
        {"99999999999999999999", -1,
         "warning: '99999999999999999999' lies outside -2147483648 to 2147483647, read as -1\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Capturing starts before the call, since the warning is printed during parsing and is not
        // part of the result.
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse_number(c.text), c.value);
        // Compared for the accepted words as well, where the empty text proves that a plain number
        // is read without a warning.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
    }
}

}  // namespace
