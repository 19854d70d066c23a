#include <gtest/gtest.h>
#include "model/DrillData.h"
TEST(Smoke, Builds) { CDrillData job; EXPECT_EQ(job.GetSize(), 0); }
