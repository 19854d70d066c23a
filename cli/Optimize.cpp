#include <memory>

#include "cli/Cli.h"
#include "cli/Progress.h"
#include "excellon/Companions.h"
#include "excellon/ExcellonReader.h"
#include "excellon/ReadingText.h"
#include "excellon/RepeatExpansion.h"
#include "excellon/WriteBack.h"
#include "excellon/WriteBackFile.h"

namespace {

const char kCommand[] = "optimize";

struct OptimizeOptions {
    std::string strIn;
    std::string strOut;
    COrderChoice order;
    bool bForce = false;
    bool bExpandRepeats = false;
    CReadingChoice reading;
};

// The file with its repeats written out as hole lines, read again (with the
// same options and companions) in place of `reading`; the line of the
// summary that says so. False, with the error reported, where the new text
// would not give the same holes.
bool ExpandTheRepeats(const std::string& in, const CReadOptions& options, CExcellonReading& reading, std::string& said)
{
    CExpandedRepeats expanded = ExpandRepeats(reading);
    if (expanded.m_nRepeats == 0)
        return true;
    CCompanions companions;
    CReadOptions again = options;
    if (options.m_bFindCompanions) {
        FindCompanions(in, companions);
        again.m_pCompanions = &companions;
    }
    CFileBytes bytes;
    bytes.Assign(expanded.m_strText.data(), expanded.m_strText.size());
    CExcellonReading written;
    if (ReadExcellonBytes(std::move(bytes), again, written) != EExcellonResult::Read || !SameHoles(reading, written)) {
        ReportError(in + ": --expand-repeats: its repeats written out would not read as the same holes "
                         "(a zero offset under them, or numbers the file's format cannot write); "
                         "optimize it without --expand-repeats");
        return false;
    }
    reading = std::move(written);
    said = "repeats written as hole lines: " + std::to_string(expanded.m_nRepeats) +
           (expanded.m_nRepeats == 1 ? " repeat, " : " repeats, ") + std::to_string(expanded.m_nHoles) +
           (expanded.m_nHoles == 1 ? " hole\n" : " holes\n");
    return true;
}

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
    const CReadOptions readOptions = choice.m_bAsWindow ? CReadOptions() : ReadOptionsOf(choice);
    if (!ReadAsItSays(in, readOptions, reading))
        return kExitFailed;
    std::string expanded;
    if (options.bExpandRepeats && !ExpandTheRepeats(in, readOptions, reading, expanded))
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

    const CTravelFigures travel = OrderAsChosen(reading, plan, options.order, "writing the best order found so far");
    const FilePieces text = [&](const std::function<bool(std::string_view)>& append) {
        return WriteBackPieces(reading, plan, append);
    };
    if (!WriteOutput(out, text, options.bForce))
        return kExitFailed;
    CStandardOutput summary;
    summary.Write(expanded);
    summary.Write(FormatKeptBlocks(reading, plan));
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
    command.add_flag("--expand-repeats", options->bExpandRepeats,
                     "write each repeat (R<n>X..Y..) as plain hole lines in the file's own number style, so that "
                     "its tool is ordered as a whole");
    command.add_flag("--force", options->bForce, "replace OUT if it exists, even if it is IN");
    DeclareReadingOptions(command, options->reading);
    return [options] { return RunOptimize(*options); };
}
