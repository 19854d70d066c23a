// Window benchmark: choosing a tool of about a million holes in the main
// window refills the points list, redraws the preview and repaints the list.
//
//   select_gui_bench [--runs N] [--holes N] [--dir DIR] [--gendrill PATH]
//
// Loads one synthetic file of two tools (gendrill.py --layout panel
// --tools 2 --seed 1), then alternates between the two tools N times and
// prints the median and the worst time of one choice, and the median of the
// preview's DrawLayout alone on the same job. Runs offscreen unless
// QT_QPA_PLATFORM says otherwise. Goal: a choice in under 0.1 s (median).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>

#include "bench/BenchSupport.h"
#include "platform/qt/QtWindow.h"
#include "ui/MainDlg.h"

namespace {

const char* Arg(int argc, char** argv, const char* name, const char* fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == name)
            return argv[i + 1];
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int nRuns = std::atoi(Arg(argc, argv, "--runs", "9"));
    const std::string holes = Arg(argc, argv, "--holes", "2000000");
    const std::string dir = Arg(argc, argv, "--dir", "bench-data");
    const std::string gendrill = Arg(argc, argv, "--gendrill", PERTOLAN_SOURCE_DIR "/../shared/tools/gendrill.py");
    const std::string path = dir + "/select-panel-" + holes + ".drl";

    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        const std::string command = "mkdir -p '" + dir + "' && python3 '" + gendrill + "' --holes " + holes +
                                    " --tools 2 --seed 1 --layout panel --out '" + path + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "cannot generate %s\n", path.c_str());
            return 2;
        }
    }

    QApplication app(argc, argv);
    CMainDlg dlg;
    dlg.Create();
    QApplication::processEvents();
    dlg.OpenFile(path);
    if (dlg.m_job.GetSize() < 2) {
        std::fprintf(stderr, "%s: expected two tools\n", path.c_str());
        return 2;
    }
    std::printf("%s: tools of %d and %d holes\n", path.c_str(), dlg.m_job.GetTool(0)->GetSize(),
                dlg.m_job.GetTool(1)->GetSize());

    std::vector<double> times;
    auto& tools = *qobject_cast<QTableView*>(QtWidget(dlg.m_listTools));
    QItemSelectionModel& selection = *tools.selectionModel();
    for (int i = 0; i < nRuns; ++i) {
        const QModelIndex row = tools.model()->index(i % 2, 0);
        const double dStart = Now();
        // As a click does: the row becomes current and selected.
        selection.setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QtWidget(dlg.m_listPoints)->repaint();
        times.push_back(Now() - dStart);
        if (dlg.m_job.m_nSelTool != i % 2) {
            std::fprintf(stderr, "the choice did not reach the window\n");
            return 2;
        }
    }
    // The same job drawn alone, to tell the list's share from the preview's.
    std::vector<double> drawTimes;
    for (int i = 0; i < nRuns; ++i) {
        const double dStart = Now();
        dlg.m_wndPreview.DrawLayout(&dlg.m_job);
        drawTimes.push_back(Now() - dStart);
    }
    std::sort(drawTimes.begin(), drawTimes.end());
    std::sort(times.begin(), times.end());
    const double dMedian = times[times.size() / 2];
    std::printf("of which the preview's DrawLayout alone: median %.4f s\n", drawTimes[drawTimes.size() / 2]);
    std::printf("choose a tool: median %.4f s, worst %.4f s over %d runs: %s\n", dMedian, times.back(), nRuns,
                dMedian < 0.1 ? "met" : "MISSED");
    return dMedian < 0.1 ? 0 : 1;
}
