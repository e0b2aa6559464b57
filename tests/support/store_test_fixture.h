// Gives each test a freshly allocated store and initial run state, and releases it after.
#pragma once

#include <gtest/gtest.h>

#include "core/store.h"

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store_allocate()); }
    void TearDown() override { store_release(); }
};
