// Streams as editors and boards make them, played and saved again with --shortest: the new
// stream is never longer than the one played (the case byte glyphor always sends aside), and
// the C64 prints the same screen from it (issue 29); art whose quotes leave quote mode on, a
// screenful and taller, among them (issue 38).
#include <gtest/gtest.h>

#include <string>

#include "core/store.h"
#include "petscii/petscii.h"
#include "support/seq_corpus.h"
#include "support/seq_machine.h"

namespace {

constexpr std::size_t case_byte_allowance = 1;

class SeqCorpus : public SeqMachineTest {};

TEST_F(SeqCorpus, ShortestNeverLongerThanThePlayedStream)
{
    temp_dir dir;
    for (const corpus_stream &c : wild_seq_corpus()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name + ".seq");
        write_file(path, c.stream);
        testing::internal::CaptureStdout();
        const int played = play_seq(path.c_str());
        (void)testing::internal::GetCapturedStdout();
        ASSERT_EQ(played, 0);
        animframes = 0;
        shortest = true;
        const bytes saved = seq_stream_of_store();
        EXPECT_LE(saved.size(), c.stream.size() + case_byte_allowance);
        ASSERT_TRUE(machine->print(saved));
        const int shown = inheight < screen_rows ? inheight : screen_rows;
        EXPECT_EQ(screen_differences(*machine, inheight - shown, shown, inchar) +
                      editor_state_differences(*machine),
                  "");
    }
}

}  // namespace
