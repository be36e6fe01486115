// Test main for the binaries that need no application object (the
// simulator's own tests): GoogleTest's main with each test's time limit.
#include "TestLimit.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    LimitEachTest();
    return RUN_ALL_TESTS();
}
