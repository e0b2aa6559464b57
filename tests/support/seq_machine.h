// Helpers for judging SEQ streams on the test machine: what the screen must show, and how a
// stream is cut into its animation frames.
#pragma once

#include <memory>
#include <string>

#include "machine/c64.h"
#include "support/fixtures.h"
#include "support/store_test_fixture.h"

// A booted machine, or nullptr with the reason in *why (ROM images missing, boot failed).
std::unique_ptr<c64test::Machine> booted_machine(std::string *why);

// A booted machine; skipped, with the reason, when the machine cannot boot.
class MachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        machine = booted_machine(&why);
        if (!machine)
            GTEST_SKIP() << why;
    }

    std::unique_ptr<c64test::Machine> machine;
};

// A fresh store 40 cells wide and a booted machine to print its streams on; skipped, with the
// reason, when the machine cannot boot.
class SeqMachineTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        std::string why;
        machine = booted_machine(&why);
        if (!machine)
            GTEST_SKIP() << why;
        inwidth = screen_columns;
    }

    std::unique_ptr<c64test::Machine> machine;
};

// The stream save_seq writes for the store as it is (viewer 0), its progress line swallowed.
bytes seq_stream_of_store();

// The stream the SEQ player carries for the store as it is (save_seq with viewer 1), cut out of
// the program around the font it carries.
bytes player_stream_of_store();

// What the SEQ player prints before its stream: upper case, white, clear.
const bytes &player_start();

// Differences between the machine's screen and store rows first ... first + rows - 1 shown
// on screen rows 0 ... rows - 1, with every screen row below them blank. Cells are compared as
// they look in character set `charset` of the font in force: the glyph, and the colour wherever
// the glyph has a foreground pixel; a blank row holds spaces, in white where they show pixels
// (as the SEQ player's clear leaves them). Also checks that the machine shows that character
// set (which case). Empty when equal.
std::string screen_differences(const c64test::Machine &machine, long long first, int rows,
                               int charset);

// What is wrong with the screen editor's state for printing on after a stream: quote mode on,
// or inserted spaces pending (both make the next control codes print as characters).
std::string editor_state_differences(const c64test::Machine &machine);

// The stream cut before every home code: element 0 is what comes before the first frame.
std::vector<bytes> split_at_homes(const bytes &stream);
