// Peak memory of every command of pertolan-cli against the size of its
// input: does what a command holds follow its input, whatever the input
// holds and however long the output?
//
//   memory_bench [--dir DIR] [--gendrill PATH] [--cli PATH] [--only NAME]
//
// Writes its inputs into DIR (default bench-data/, reused on later runs):
//   panel-100000.drl   100k holes, 8 tools (gendrill.py --layout panel --seed 1)
//   panel-1000000.drl  1M holes, 8 tools, the same way
//   repeats-4mb.drl    4 MB of R65535X1 repeat lines under one tool
//   bare-x-78mb.drl    78 MB of bare X<n> hole lines (X0 to X9), 26M holes
// and runs each command on each in a fresh process (gcode with
// --accept-guess: these files state METRIC,TZ and not their digits, which
// the reading decides as the other commands read them) (its outputs in DIR,
// removed after each run): dump, info, render, optimize and gcode with their
// defaults, then the heaviest outputs: gcode --no-canned-cycles --peck 0.05
// --drill-depth -10 (a program of 470 bytes a hole) and render --size
// 16384x16384 on the 100k panel. The peak is the process's resident
// high-water mark (wait4's ru_maxrss).
//
// The bound of a row: the larger of 10 x the file's size and 64 bytes a hole
// (the holes the file's reading finds; none where it refuses the file), plus
// 64 MiB, and for render 4 bytes a pixel of the picture on top. A row that
// fails meets it only with a message saying which limit it met (printed).
// The exit status is 0 when every row is within its bound.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"

namespace {

const double kMiB = 1024.0 * 1024.0;

struct Input {
    std::string name;
    std::string path;
    long long bytes = 0;
    long long holes = 0; // as the file's reading counts them; 0 when it refuses the file
};

struct Row {
    std::string command; // as shown
    std::vector<std::string> args;
    long long pixels = 0; // render's picture
    std::string out;      // the file written, removed afterwards; "" for standard output
};

// Writes `lines` copies of `line` after `header` and before `footer`.
bool WriteRepeated(const std::string& path, const std::string& header, const std::vector<std::string>& lines,
                   long long total, const std::string& footer)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fputs(header.c_str(), file);
    for (long long i = 0; i < total; ++i)
        std::fputs(lines[size_t(i) % lines.size()].c_str(), file);
    std::fputs(footer.c_str(), file);
    return std::fclose(file) == 0;
}

// The "total" row of `info`: the holes the file's reading found.
long long HolesOf(const std::string& cli, const std::string& path)
{
    const ChildRun run = RunChild({cli, "info", path, "--quiet"}, true, true);
    if (!run.ok)
        return 0;
    const size_t at = run.out.find("\ntotal ");
    long long holes = 0;
    if (at == std::string::npos || std::sscanf(run.out.c_str() + at, "\ntotal %lld", &holes) != 1)
        return 0;
    return holes;
}

bool MakeInputs(const std::string& dir, const std::string& gendrill, const std::string& cli, std::vector<Input>& inputs)
{
    if (!RunChild({"mkdir", "-p", dir}, false).ok)
        return false;
    for (const int holes : {100000, 1000000}) {
        const std::string path = dir + "/panel-" + std::to_string(holes) + ".drl";
        if (!Exists(path) && !RunChild({"python3", gendrill, "--holes", std::to_string(holes), "--tools", "8", "--seed",
                                        "1", "--layout", "panel", "--out", path},
                                       false)
                                  .ok)
            return false;
        inputs.push_back({"panel " + std::to_string(holes / 1000) + "k", path});
    }
    const std::string header = "M48\nMETRIC,TZ\nT1C0.800\n%\nT1\n";
    const std::string repeats = dir + "/repeats-4mb.drl";
    if (!Exists(repeats) && !WriteRepeated(repeats, header, {"R65535X1\n"}, 4000000 / 9, "M30\n"))
        return false;
    inputs.push_back({"R65535X1 4 MB", repeats});
    const std::string bare = dir + "/bare-x-78mb.drl";
    std::vector<std::string> digits;
    for (char d = '0'; d <= '9'; ++d)
        digits.push_back(std::string("X") + d + "\n");
    if (!Exists(bare) && !WriteRepeated(bare, header, digits, 78000000 / 3, "M30\n"))
        return false;
    inputs.push_back({"bare X<n> 78 MB", bare});
    for (Input& input : inputs) {
        input.bytes = FileSize(input.path);
        input.holes = HolesOf(cli, input.path);
    }
    return true;
}

std::vector<Row> RowsOf(const Input& input, const std::string& dir, bool heaviest)
{
    const std::string png = dir + "/memory-bench-out.png";
    const std::string drl = dir + "/memory-bench-out.drl";
    const std::string ngc = dir + "/memory-bench-out.ngc";
    const std::string& in = input.path;
    std::vector<Row> rows = {
        {"dump", {"dump", in}, 0, ""},
        {"info", {"info", in}, 0, ""},
        {"render", {"render", in, "-o", png, "--force"}, 431LL * 340, png},
        {"optimize", {"optimize", in, "-o", drl, "--force"}, 0, drl},
        {"gcode", {"gcode", in, "-o", ngc, "--force", "--accept-guess"}, 0, ngc},
    };
    if (heaviest) {
        rows.push_back({"gcode --no-canned-cycles --peck 0.05 --drill-depth -10",
                        {"gcode", in, "-o", ngc, "--force", "--accept-guess", "--no-canned-cycles", "--peck", "0.05",
                         "--drill-depth", "-10"},
                        0,
                        ngc});
        rows.push_back({"render --size 16384x16384",
                        {"render", in, "-o", png, "--force", "--size", "16384x16384"},
                        16384LL * 16384,
                        png});
    }
    return rows;
}

// The first line of a message, without the program's name.
std::string FirstLine(const std::string& text)
{
    std::string line = text.substr(0, text.find('\n'));
    const std::string prefix = "pertolan-cli: ";
    if (line.rfind(prefix, 0) == 0)
        line.erase(0, prefix.size());
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    std::string dir = "bench-data";
    std::string gendrill = std::string(PERTOLAN_SOURCE_DIR) + "/../shared/tools/gendrill.py";
    std::string cli = PERTOLAN_CLI_PATH;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--dir" && hasValue)
            dir = argv[++i];
        else if (a == "--gendrill" && hasValue)
            gendrill = argv[++i];
        else if (a == "--cli" && hasValue)
            cli = argv[++i];
        else if (a == "--only" && hasValue)
            only = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--dir DIR] [--gendrill PATH] [--cli PATH] [--only COMMAND]\n", argv[0]);
            return 2;
        }
    }
    std::vector<Input> inputs;
    if (!MakeInputs(dir, gendrill, cli, inputs)) {
        std::fprintf(stderr, "cannot write the inputs into %s\n", dir.c_str());
        return 1;
    }
    std::printf("| input | MB | holes | command | peak MiB | bound MiB | |\n");
    std::printf("|---|---:|---:|---|---:|---:|---|\n");
    bool allWithin = true;
    for (const Input& input : inputs) {
        for (const Row& row : RowsOf(input, dir, &input == &inputs[0])) {
            if (!only.empty() && row.args[0] != only)
                continue;
            std::vector<std::string> args = {cli};
            args.insert(args.end(), row.args.begin(), row.args.end());
            args.push_back("--quiet");
            const ChildRun run = RunChild(args, false, true);
            if (!row.out.empty())
                std::remove(row.out.c_str());
            const double peak = double(run.peakKiB) / 1024.0;
            const double bound =
                (std::max(10.0 * double(input.bytes), 64.0 * double(input.holes)) + 4.0 * double(row.pixels)) / kMiB +
                64.0;
            std::string verdict;
            if (!run.ok)
                verdict = "refused: " + FirstLine(run.err);
            else if (peak <= bound)
                verdict = "within";
            else
                verdict = "OVER";
            allWithin = allWithin && peak <= bound;
            std::printf("| %s | %.1f | %lld | %s | %.1f | %.1f | %s |\n", input.name.c_str(), double(input.bytes) / 1e6,
                        input.holes, row.command.c_str(), peak, bound, verdict.c_str());
            std::fflush(stdout);
        }
    }
    return allWithin ? 0 : 1;
}
