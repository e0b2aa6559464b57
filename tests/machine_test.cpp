// The test machine against the C64 itself: booting, BASIC, the screen editor.
#include "machine/c64.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using c64test::Machine;

class MachineTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string why;
    if (!c64test::roms_available(&why))
      GTEST_SKIP() << why;
    machine = std::make_unique<Machine>();
    ASSERT_TRUE(machine->boot()) << machine->screen_text();
  }
  std::unique_ptr<Machine> machine;
};

TEST_F(MachineTest, BootsToTheReadyPrompt) {
  const std::string text = machine->screen_text();
  EXPECT_NE(text.find("**** COMMODORE 64 BASIC V2 ****"), std::string::npos) << text;
  EXPECT_NE(text.find("38911 BASIC BYTES FREE"), std::string::npos) << text;
  EXPECT_NE(text.find("READY."), std::string::npos) << text;
}

// 10 PRINT"HELLO", tokenised, as BASIC saves it.
const std::vector<uint8_t> hello_program = {
    0x01, 0x08,                    // load address $0801
    0x0e, 0x08, 0x0a, 0x00,        // link to $080E, line 10
    0x99, 0x22, 'H', 'E', 'L', 'L', 'O', 0x22, 0x00,  // PRINT "HELLO"
    0x00, 0x00,                    // end of program
};

TEST_F(MachineTest, RunsALoadedBasicProgram) {
  machine->load_prg(hello_program);
  EXPECT_EQ(machine->ram(0x2d) | machine->ram(0x2e) << 8, 0x0810);
  machine->run_basic_program();
  ASSERT_TRUE(machine->wait_for_input()) << machine->screen_text();
  const std::string text = machine->screen_text();
  EXPECT_NE(text.find("RUN\nHELLO\n\nREADY.\n"), std::string::npos) << text;
}

TEST_F(MachineTest, ChroutPrintsColouredAndReversedCells) {
  // HELLO in the power-on light blue, then red, reverse on, A.
  ASSERT_TRUE(machine->print({'H', 'E', 'L', 'L', 'O', 28, 18, 'A'}));
  struct cell {
    uint8_t code;
    uint8_t colour;
  };
  const cell expected[] = {{8, 14}, {5, 14}, {12, 14}, {12, 14}, {15, 14}, {0x81, 2}, {32, 14}};
  for (int column = 0; column < 7; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(machine->screen_code(0, column), expected[column].code) << machine->screen_text();
    if (expected[column].code != 32) {
      EXPECT_EQ(machine->color(0, column), expected[column].colour);
    }
  }
  for (int row = 1; row < 25; ++row)
    EXPECT_EQ(machine->screen_code(row, 0), 32) << "row " << row << " not cleared";
}

}  // namespace
