// Gives each test a freshly allocated store and initial run state, and releases it after.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/store.h"
#include "machine/c64.h"

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store_allocate()); }
    void TearDown() override { store_release(); }
};

// The same for parameterised tests.
template <typename Case>
class StoreParamTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { ASSERT_TRUE(store_allocate()); }
    void TearDown() override { store_release(); }
};

// The same for parameterised tests that run glyphor's output on the C64 test machine:
// skipped, with the reason, when the machine's ROM images are not there.
template <typename Case>
class MachineStoreTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        std::string why;
        if (!c64test::roms_available(&why))
            GTEST_SKIP() << why;
        ASSERT_TRUE(store_allocate());
    }
    void TearDown() override { store_release(); }
};
