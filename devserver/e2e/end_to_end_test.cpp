#include <gtest/gtest.h>
TEST(OnlineRun, Placeholder) {}
