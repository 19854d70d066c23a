// Drawing the preview of a big job against reading it: median wall times of
// ReadDrillFile and of RenderLayout into the window's 431 x 340 picture.
//   RenderBench FILE [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BenchSupport.h"
#include "model/DrillReader.h"
#include "platform/Raster.h"
#include "ui/LayoutDrawing.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: RenderBench FILE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    std::vector<double> loads, renders;
    CDrillData job;
    for (int r = 0; r < runs; ++r) {
        CDrillData fresh;
        const auto start = std::chrono::steady_clock::now();
        if (ReadDrillFile(fresh, argv[1]) != ReadResult::Read) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        loads.push_back(Seconds(start));
        if (r == 0)
            job.SwapContent(fresh);
    }
    long holes = 0;
    for (int t = 0; t < job.GetSize(); ++t)
        holes += job.GetTool(t)->GetSize();

    CBitmap bitmap;
    CDC dc;
    bitmap.Create(431, 340);
    dc.CreateMemoryDC();
    dc.SelectObject(&bitmap);
    job.m_nSelTool = 0; // one dotted tool, as in the window after a click
    job.m_nSelPoint = 0;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        RenderLayout(dc, CRect(0, 0, 431, 340), job);
        renders.push_back(Seconds(start));
    }
    const double load = Median(loads), render = Median(renders);
    std::printf("holes %ld, runs %d\n", holes, runs);
    std::printf("load   median %8.1f ms\n", load * 1e3);
    std::printf("render median %8.1f ms\n", render * 1e3);
    std::printf("render/load   %8.3f (goal <= 0.5)\n", render / load);
    return 0;
}
