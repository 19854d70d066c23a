// The thread count the process may use: its CPU affinity and the quota of
// its control group, whose files are read from their text.
#include <gtest/gtest.h>

#include <string>

#include "platform/Cores.h"
#include "tests/support/TestCases.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace {

struct CpuMaxCase : NamedCase {
    const char* text;
    int cores;
};

const CpuMaxCase kCpuMax[] = {
    {"NoLimit", "max 100000\n", 0},
    {"OneAndAHalfRoundsUp", "150000 100000\n", 2},
    {"Exactly", "400000 100000", 4},
    {"LessThanOne", "20000 100000\n", 1},
    {"Empty", "", 0},
    {"NotANumber", "lots 100000\n", 0},
    {"NoPeriod", "100000\n", 0},
    {"ZeroQuota", "0 100000\n", 0},
    {"Huge", "99999999999999999999 100000\n", 0},
};

class CpuMaxTest : public ::testing::TestWithParam<CpuMaxCase>
{};

TEST_P(CpuMaxTest, GivesTheCoresOfTheQuota)
{
    EXPECT_EQ(CoresOfCpuMax(GetParam().text), GetParam().cores);
}

INSTANTIATE_TEST_SUITE_P(Cores, CpuMaxTest, ::testing::ValuesIn(kCpuMax), CaseName());

TEST(Cores, CfsQuota)
{
    EXPECT_EQ(CoresOfCfsQuota(-1, 100000), 0);
    EXPECT_EQ(CoresOfCfsQuota(250000, 100000), 3);
    EXPECT_EQ(CoresOfCfsQuota(100000, 100000), 1);
    EXPECT_EQ(CoresOfCfsQuota(100000, 0), 0);
}

TEST(Cores, CgroupPathOfBothVersions)
{
    const std::string hybrid = "12:cpu,cpuacct:/docker/abc\n4:memory:/docker/abc\n0::/system.slice/x.service\n";
    EXPECT_EQ(CgroupPathOf(hybrid, true), "/system.slice/x.service");
    EXPECT_EQ(CgroupPathOf(hybrid, false), "/docker/abc");
    EXPECT_EQ(CgroupPathOf("3:cpuacct,cpu:/a:b\n", false), "/a:b"); // a colon in the path
    EXPECT_EQ(CgroupPathOf("3:cpuacct:/a\n", false), "");           // cpuacct is not cpu
    EXPECT_EQ(CgroupPathOf("0::/\n", true), "/");
    EXPECT_EQ(CgroupPathOf("", true), "");
}

#ifdef __linux__
// taskset -c 0 and the like: the process may run on one processor, whatever
// the machine has (hardware_concurrency counts them all).
TEST(Cores, OneProcessorOfTheAffinityIsOneCore)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_GE(UsableCores(), 1);
    EXPECT_LE(UsableCores(), CPU_COUNT(&all));
    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int cores = UsableCores();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(cores, 1);
}
#endif

} // namespace
