/*
 * Confirms the test program runs as a Windows process with a nonzero id.
 */
#include <gtest/gtest.h>
#include <windows.h>
TEST(Smoke, RunsUnderWindows) { EXPECT_NE(GetCurrentProcessId(), 0u); }
