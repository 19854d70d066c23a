// Time of `gcode` on the 1M-hole panel: the program for the file's own bits
// against the program for the bits a user owns with an end mill for what
// none fits, in the default order (the local search) and with --greedy
// (where the search's seconds do not hide the rest). The goal: bits and a
// mill within twice the plain program, both ways.
//
//   gcode_bench [--dir DIR] [--gendrill PATH] [--cli PATH] [--runs N]
//
// Writes panel-1000000.drl (gendrill.py --holes 1000000 --tools 8 --seed 1
// --layout panel: 0.4 to 3.2 mm) into DIR (default bench-data/, reused) and
// runs each row N times (default 5) in turns, each in a fresh process,
// printing the median wall time, the peak memory of the last run and the
// program's size. The exit status is 0 when the goal is met.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"

namespace {

struct Row {
    const char* name;
    std::vector<std::string> options;
};

// The panel's tools: 0.4, 0.5, 0.9, 1.0, 1.2, 1.5, 1.6 and 3.2 mm (188
// holes). With the first set the 1.6 mm holes take the 1.5 mm bit and the
// 3.2 mm ones are milled; without the 1.5 mm bit 21,385 holes are milled.
const Row kRows[] = {
    {"gcode (the file's bits)", {}},
    {"gcode --bits 0.4,0.5,0.9,1.0,1.2,1.5 --mill 1.0", {"--bits", "0.4,0.5,0.9,1.0,1.2,1.5", "--mill", "1.0"}},
    {"gcode --greedy", {"--greedy"}},
    {"gcode --greedy --bits 0.4,0.5,0.9,1.0,1.2,1.5 --mill 1.0",
     {"--greedy", "--bits", "0.4,0.5,0.9,1.0,1.2,1.5", "--mill", "1.0"}},
    {"gcode --greedy --bits 0.4,0.5,0.9,1.0,1.2 --mill 1.0",
     {"--greedy", "--bits", "0.4,0.5,0.9,1.0,1.2", "--mill", "1.0"}},
    {"gcode --greedy --bits ... --mill 1.0 --plot OUT.png",
     {"--greedy", "--bits", "0.4,0.5,0.9,1.0,1.2,1.5", "--mill", "1.0", "--plot", ""}},
};
const size_t kRowCount = sizeof kRows / sizeof kRows[0];

} // namespace

int main(int argc, char** argv)
{
    std::string dir = "bench-data";
    std::string gendrill = std::string(PERTOLAN_SOURCE_DIR) + "/../shared/tools/gendrill.py";
    std::string cli = PERTOLAN_CLI_PATH;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--dir" && hasValue)
            dir = argv[++i];
        else if (a == "--gendrill" && hasValue)
            gendrill = argv[++i];
        else if (a == "--cli" && hasValue)
            cli = argv[++i];
        else if (a == "--runs" && hasValue)
            runs = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: %s [--dir DIR] [--gendrill PATH] [--cli PATH] [--runs N]\n", argv[0]);
            return 2;
        }
    }
    RunChild({"mkdir", "-p", dir}, false);
    const std::string in = dir + "/panel-1000000.drl";
    if (!Exists(in) && !RunChild({"python3", gendrill, "--holes", "1000000", "--tools", "8", "--seed", "1", "--layout",
                                  "panel", "--out", in},
                                 false)
                            .ok) {
        std::fprintf(stderr, "cannot make %s\n", in.c_str());
        return 1;
    }
    const std::string out = dir + "/gcode-bench.ngc", plot = dir + "/gcode-bench.png";
    std::vector<std::vector<double>> seconds(kRowCount);
    std::vector<ChildRun> last(kRowCount);
    std::vector<long long> bytes(kRowCount);
    for (int run = 0; run < runs; ++run) {
        for (size_t r = 0; r < kRowCount; ++r) {
            std::vector<std::string> args = {cli, "gcode", in, "-o", out, "--force", "--quiet"};
            for (const std::string& o : kRows[r].options)
                args.push_back(o.empty() ? plot : o);
            last[r] = RunChild(args, false, true);
            if (!last[r].ok) {
                std::fprintf(stderr, "%s failed: %s\n", kRows[r].name, last[r].err.c_str());
                return 1;
            }
            seconds[r].push_back(last[r].seconds);
            bytes[r] = FileSize(out);
        }
    }
    std::printf("| command | median s | ratio | peak MiB | program MB |\n|---|---:|---:|---:|---:|\n");
    const double plain = Median(seconds[0]);
    for (size_t r = 0; r < kRowCount; ++r) {
        const double median = Median(seconds[r]);
        std::printf("| %s | %.3f | %.2f | %.1f | %.1f |\n", kRows[r].name, median, median / plain,
                    last[r].peakKiB / 1024.0, bytes[r] / 1e6);
    }
    const double ratio = Median(seconds[1]) / plain;
    const double greedyRatio = Median(seconds[3]) / Median(seconds[2]);
    std::printf("goal: bits and a mill within 2x the plain program: %.2f (greedy pass alone: %.2f), %s\n", ratio,
                greedyRatio, ratio <= 2.0 && greedyRatio <= 2.0 ? "met" : "MISSED");
    std::remove(out.c_str());
    std::remove(plot.c_str());
    return ratio <= 2.0 && greedyRatio <= 2.0 ? 0 : 1;
}
