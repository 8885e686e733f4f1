/*
 * Runs an App for three frames and checks its frame count.
 */
#include <gtest/gtest.h>

#include "engine/testkit/TestKit.h"

TEST(Smoke, AppRunsFrames) {
    eng::test::TestApp t;
    t.Frames(3);
    EXPECT_EQ(t->time.frameCount, 3);
}
