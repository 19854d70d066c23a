#include <memory>

#include "cli/Cli.h"
#include "cli/Progress.h"
#include "excellon/ExcellonReader.h"
#include "excellon/ReadingText.h"
#include "excellon/WriteBack.h"
#include "excellon/WriteBackFile.h"

namespace {

const char kCommand[] = "optimize";

struct OptimizeOptions {
    std::string strIn;
    std::string strOut;
    COrderChoice order;
    bool bForce = false;
    CReadingChoice reading;
};

int RunOptimize(OptimizeOptions& options)
{
    const std::string& in = options.strIn;
    const std::string& out = options.strOut;
    if (!CheckOrderChoice(kCommand, options.order))
        return kExitUsage;

    // With --as-window the window's geometry orders the holes; the text
    // written is still the file's own, so the file's reading is needed too.
    const CReadingChoice& choice = options.reading;
    CExcellonReading reading;
    if (!ReadAsItSays(in, choice.m_bAsWindow ? CReadOptions() : ReadOptionsOf(choice), reading))
        return kExitFailed;
    WarnIfNothingWasRead(in, reading);
    const std::string guess = DescribeWeakGuess(reading);
    if (!guess.empty() && !reading.m_holes.empty())
        ReportWarning(in + ": warning: " + guess + "; OUT keeps the file's own numbers");
    CWriteBack plan;
    {
        const CShownStep shown(CProgressStep::Plain("planning"));
        PlanWriteBack(reading, choice.m_bAsWindow ? EGeometry::Window : EGeometry::File, plan);
    }
    if (plan.Refused()) {
        ReportError(in + ": line " + std::to_string(plan.m_nErrorLine + 1) + ": " + plan.m_strError);
        return kExitFailed;
    }
    if (!OutputAllowed(in, out, options.bForce, true))
        return kExitFailed;

    const CTravelFigures travel = OrderAsChosen(plan, options.order, "writing the best order found so far");
    const FilePieces text = [&](const std::function<bool(std::string_view)>& append) {
        return WriteBackPieces(reading, plan, append);
    };
    if (!WriteOutput(out, text, options.bForce))
        return kExitFailed;
    CStandardOutput summary;
    summary.Write(FormatKeptTools(reading, plan));
    summary.Write(FormatTravel(travel));
    return summary.Close(out + " was written, but its summary was lost") ? kExitOk : kExitFailed;
}

} // namespace

CommandRun DeclareOptimize(CLI::App& command)
{
    auto options = std::make_shared<OptimizeOptions>();
    command.add_option("IN", options->strIn, "the drill file to read")->required();
    command.add_option("-o", options->strOut, "the drill file to write")->required()->type_name("OUT");
    DeclareOrderOptions(command, options->order);
    command.add_flag("--force", options->bForce, "replace OUT if it exists, even if it is IN");
    DeclareReadingOptions(command, options->reading);
    return [options] { return RunOptimize(*options); };
}
