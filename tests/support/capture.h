// Runs one operation in this process and keeps what it printed.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct captured {
    int result;       // what the operation returned
    std::string out;  // its standard output
    std::string err;  // its standard error
};

template <typename Operation>
captured capture(Operation operation)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int result = operation();
    std::string out = testing::internal::GetCapturedStdout();
    return {result, out, testing::internal::GetCapturedStderr()};
}
