// pertolan-cli gcode: the optimised holes as a program for a CNC machine.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include "cli/Cli.h"
#include "cli/Progress.h"
#include "excellon/ExcellonJob.h"
#include "excellon/ReadingText.h"
#include "machine/GCodeWriter.h"
#include "machine/MachineJob.h"
#include "machine/ProgramPlot.h"
#include "path/ShorterOrder.h"
#include "platform/FileBytes.h"
#include "platform/Numbers.h"
#include "platform/PngWriter.h"

namespace {

const char kCommand[] = "gcode";

// A numeric setting of the machine, given on the command line in the units
// its help names.
struct MachineSetting {
    const char* name;
    const char* valueName;
    const char* unit; // as messages and the help write it
    const char* what;
    double CGCodeOptions::*member;
    CSettingRange range;
};

const MachineSetting kSettings[] = {
    {"--drill-depth", "MM", "mm", "Z of the holes' bottom, the board's surface being Z0", &CGCodeOptions::m_dDrillDepth,
     GCodeLimits::kDrillDepth},
    {"--retract-z", "MM", "mm", "height the drilling feed starts from and pecks rise to (R)",
     &CGCodeOptions::m_dRetractZ, GCodeLimits::kRetractZ},
    {"--safe-z", "MM", "mm", "height of the moves from hole to hole", &CGCodeOptions::m_dSafeZ, GCodeLimits::kSafeZ},
    {"--change-z", "MM", "mm", "height of the tool changes and of the end", &CGCodeOptions::m_dChangeZ,
     GCodeLimits::kChangeZ},
    {"--feed", "MM/MIN", "mm/min", "feed of the drilling moves", &CGCodeOptions::m_dFeed, GCodeLimits::kFeed},
    {"--spindle", "RPM", "rpm", "spindle speed", &CGCodeOptions::m_dSpindle, GCodeLimits::kSpindle},
    {"--dwell", "SECONDS", "s", "wait after the spindle starts (G4 P, which Mach3 must read as seconds)",
     &CGCodeOptions::m_dDwell, GCodeLimits::kDwell},
    {"--peck", "MM", "mm", "drill in pecks of this depth (G83) instead of one plunge (G81)", &CGCodeOptions::m_dPeck,
     GCodeLimits::kPeck},
    {"--mill-step", "MM", "mm", "depth of each helix turn and of each level of a slot or route when milling",
     &CGCodeOptions::m_dMillStep, GCodeLimits::kMillStep},
    {"--mill-feed", "MM/MIN", "mm/min", "feed of the milling moves", &CGCodeOptions::m_dMillFeed,
     GCodeLimits::kMillFeed},
};
const size_t kSettingCount = sizeof kSettings / sizeof kSettings[0];

// What a controller needs that the others do not; options given (on the
// command line or in the settings file) win.
struct MachinePreset {
    const char* name;
    const char* toolChange;
    bool cannedCycles;
    const char* note; // for the header
};

const MachinePreset kPresets[] = {
    {"linuxcnc", "changer", true, "for LinuxCNC: T<n> M6 changes tools; its manual change stops and asks"},
    {"grbl", "pause", false,
     "for Grbl: no canned cycles; S is relative to $30, the maximum spindle speed; at an M0 stop Grbl allows no "
     "jogging or zeroing, so --split writes a program per bit"},
    {"mach3", "changer", true,
     "for Mach3: G4 P is in seconds, so turn off 'G04 Dwell param in ms' in General Config; arcs take I and J "
     "from their start: IJ mode incremental"},
};

struct GCodeCommand {
    CLI::App* pCommand = nullptr;
    std::string strIn, strOut;
    CReadingChoice reading;
    COrderChoice order;
    bool bForce = false;
    bool bAcceptGuess = false;
    std::string vstrSettings[kSettingCount]; // as given; empty: the default
    std::string strToolChange = "changer";
    CLI::Option* pToolChange = nullptr;
    bool bNoCannedCycles = false, bInch = false;
    CLI::Option* pNoCannedCycles = nullptr;
    std::string strMirror, strOffset, strTools;
    std::vector<std::string> vstrOneBits;
    std::string strBits, strBitTolerance, strMill, strMillFrom;
    std::string strOrder = "file", strMachine;
    std::string strPreamble, strPostamble, strToolChangeXy, strConfig, strPlot;
    bool bSplit = false, bZeroStart = false;
};

std::string Number(double value)
{
    return FormatGCodeNumber(value, false);
}

// A plain decimal number, all of the text.
bool ParseNumber(const std::string& text, double& value)
{
    return ParseNumberText(text, value);
}

// The settings as given, each in its range, and in height order. False
// with the usage error reported.
bool ReadSettings(const GCodeCommand& command, CGCodeOptions& options, int& status)
{
    for (size_t i = 0; i < kSettingCount; ++i) {
        const MachineSetting& s = kSettings[i];
        const std::string& text = command.vstrSettings[i];
        if (text.empty())
            continue;
        double value = 0.0;
        if (!ParseNumber(text, value) || value < s.range.m_dMin || value > s.range.m_dMax) {
            status = UsageError(kCommand, std::string(s.name) + " needs a number from " + Number(s.range.m_dMin) +
                                              " to " + Number(s.range.m_dMax) + " " + s.unit + ", not '" + text + "'");
            return false;
        }
        options.*s.member = value;
    }
    if (options.m_dRetractZ > options.m_dSafeZ) {
        status = UsageError(kCommand, "--retract-z " + Number(options.m_dRetractZ) + " is above --safe-z " +
                                          Number(options.m_dSafeZ) + ": moves between holes would run below it");
        return false;
    }
    if (options.m_dSafeZ > options.m_dChangeZ) {
        status = UsageError(kCommand, "--safe-z " + Number(options.m_dSafeZ) + " is above --change-z " +
                                          Number(options.m_dChangeZ));
        return false;
    }
    options.m_bInch = command.bInch;
    std::string toolChange = command.strToolChange;
    bool canned = !command.bNoCannedCycles;
    for (const MachinePreset& preset : kPresets) {
        if (command.strMachine != preset.name)
            continue;
        if (command.pToolChange->count() == 0)
            toolChange = preset.toolChange;
        if (command.pNoCannedCycles->count() == 0)
            canned = preset.cannedCycles;
    }
    options.m_bCannedCycles = canned;
    options.m_toolChange = toolChange == "pause" ? EToolChange::Pause : EToolChange::Changer;
    return true;
}

// DX,DY (or X,Y) in mm, each within the machine's reach.
bool ParsePair(const std::string& text, double& x, double& y)
{
    const double limit = GCodeLimits::kMaxPlacement;
    const size_t comma = text.find(',');
    return comma != std::string::npos && ParseNumber(text.substr(0, comma), x) &&
           ParseNumber(text.substr(comma + 1), y) && std::fabs(x) <= limit && std::fabs(y) <= limit;
}

// A diameter option in mm within `range`; an empty text leaves `value`.
bool ReadDiameter(const char* name, const std::string& text, const CSettingRange& range, double& value, int& status)
{
    if (text.empty())
        return true;
    if (!ParseNumber(text, value) || value < range.m_dMin || value > range.m_dMax) {
        status = UsageError(kCommand, std::string(name) + " needs a number from " + Number(range.m_dMin) + " to " +
                                          Number(range.m_dMax) + " mm, not '" + text + "'");
        return false;
    }
    return true;
}

// The user's lines of --preamble or --postamble: a small text file whose
// lines neither end nor rewind the program.
bool ReadUserLines(const char* name, const std::string& path, std::string& lines, int& status)
{
    if (path.empty())
        return true;
    const size_t kMaxBytes = 64 * 1024;
    CFileBytes bytes;
    if (ReadFileBytes(path, bytes) != FileBytesResult::Read) {
        ReportError(path + ": cannot read file (" + name + ")");
        status = kExitFailed;
        return false;
    }
    const std::string_view text(bytes.Data(), bytes.Size());
    std::string problem;
    if (text.size() > kMaxBytes || text.find('\0') != std::string_view::npos) {
        problem = "is no text of at most 64 KiB";
    } else {
        CheckUserLines(text, problem);
    }
    if (!problem.empty()) {
        ReportError(path + ": " + problem + " (" + name + ")");
        status = kExitFailed;
        return false;
    }
    lines.assign(text);
    if (!lines.empty() && lines.back() != '\n')
        lines += '\n';
    return true;
}

bool ReadMachineOptions(const GCodeCommand& command, CGCodeOptions& options, int& status)
{
    if (!command.strToolChangeXy.empty()) {
        if (!ParsePair(command.strToolChangeXy, options.m_ptChange.x, options.m_ptChange.y)) {
            status = UsageError(kCommand,
                                "--toolchange-xy needs X,Y in mm from " + Number(-GCodeLimits::kMaxPlacement) + " to " +
                                    Number(GCodeLimits::kMaxPlacement) + ", not '" + command.strToolChangeXy + "'");
            return false;
        }
        options.m_bChangePosition = true;
    }
    return ReadUserLines("--preamble", command.strPreamble, options.m_strPreamble, status) &&
           ReadUserLines("--postamble", command.strPostamble, options.m_strPostamble, status);
}

bool ReadCutters(const GCodeCommand& command, CMachineSetup& setup, int& status)
{
    std::string problem;
    if (!command.strBits.empty() && !ParseBits(command.strBits, setup.m_vdBits, problem)) {
        status = UsageError(kCommand, "--bits: " + problem);
        return false;
    }
    if (!setup.m_vdBits.empty() && !command.vstrOneBits.empty()) {
        status = UsageError(kCommand, "--one-bit and --bits both choose the bits: give one of them");
        return false;
    }
    if (!ReadDiameter("--bit-tolerance", command.strBitTolerance, GCodeLimits::kBitTolerance, setup.m_dBitTolerance,
                      status) ||
        !ReadDiameter("--mill", command.strMill, GCodeLimits::kBitDiameter, setup.m_dMill, status) ||
        !ReadDiameter("--mill-from", command.strMillFrom, GCodeLimits::kBitDiameter, setup.m_dMillFrom, status))
        return false;
    if (setup.m_dMillFrom > 0.0 && (setup.m_dMill == 0.0 || setup.m_dMillFrom <= setup.m_dMill)) {
        status = UsageError(kCommand, setup.m_dMill > 0.0 ? "--mill-from needs a diameter larger than --mill"
                                                          : "--mill-from needs --mill");
        return false;
    }
    setup.m_order = command.strOrder == "small-first"   ? EBlockOrder::SmallFirst
                    : command.strOrder == "large-first" ? EBlockOrder::LargeFirst
                                                        : EBlockOrder::File;
    setup.m_bZeroStart = command.bZeroStart;
    return true;
}

bool ReadPlacement(const GCodeCommand& command, CMachineSetup& setup, int& status)
{
    const double limit = GCodeLimits::kMaxPlacement;
    const std::string range = " mm from " + Number(-limit) + " to " + Number(limit);
    if (!command.strMirror.empty()) {
        setup.m_bMirror = true;
        if (!ParseNumber(command.strMirror, setup.m_dMirrorX) || std::fabs(setup.m_dMirrorX) > limit) {
            status = UsageError(kCommand, "--mirror-x needs an X in" + range + ", not '" + command.strMirror + "'");
            return false;
        }
    }
    if (!command.strOffset.empty()) {
        if (!ParsePair(command.strOffset, setup.m_dOffsetX, setup.m_dOffsetY)) {
            status = UsageError(kCommand, "--offset needs DX,DY in" + range + ", not '" + command.strOffset + "'");
            return false;
        }
    }
    return true;
}

bool ReadToolLists(const GCodeCommand& command, CMachineSetup& setup, int& status)
{
    std::string problem;
    if (!command.strTools.empty() && !ParseToolPatterns(command.strTools, setup.m_tools, problem)) {
        status = UsageError(kCommand, "--tools: " + problem);
        return false;
    }
    for (const std::string& text : command.vstrOneBits) {
        COneBitGroup group;
        if (!ParseOneBit(text, group, problem)) {
            status = UsageError(kCommand, "--one-bit: " + problem);
            return false;
        }
        setup.m_oneBits.push_back(group);
    }
    return true;
}

std::string FileName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> ReadingNotes(const CExcellonReading& reading)
{
    std::vector<std::string> notes;
    const std::string described = DescribeReading(reading);
    for (size_t start = 0; start <= described.size();) {
        const size_t end = std::min(described.find('\n', start), described.size());
        notes.push_back("read as: " + described.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& note : reading.m_notes)
        notes.push_back("reading: " + note);
    return notes;
}

std::string Count(int64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Summary(const CMachinePlan& plan)
{
    int64_t slots = 0, routes = 0;
    for (const CMachineBlock& block : plan.m_blocks)
        for (const CCutPath& path : block.m_paths)
            ++(path.m_bSlot ? slots : routes);
    std::string text = "program: " + Count(int64_t(plan.m_blocks.size()), "tool", "tools") + ", " +
                       Count(CountHoles(plan.m_holes), "hole", "holes");
    if (slots + routes > 0)
        text += ", " + Count(slots, "slot", "slots") + ", " + Count(routes, "route", "routes");
    text += "\n";
    text += "left out: " + Count(plan.m_nSlotsLeftOut, "slot", "slots") + ", " +
            Count(plan.m_nRoutesLeftOut, "route", "routes") + ", " +
            Count(plan.m_nHolesLeftOut, "hole of tools not drilled", "holes of tools not drilled") + "\n";
    return text;
}

// The picture of the program as a PNG, written as `render` writes its own.
bool WriteProgramPlot(const std::string& path, const CMachinePlan& plan, const CGCodeOptions& options, bool force)
{
    const int kSide = 1024; // pixels of the board's longer side
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    std::string png;
    {
        const CShownStep shown(CProgressStep::Plain("drawing"));
        if (!DrawProgramPlot(plan, options, kSide, pixels, width, height) ||
            !EncodePng(width, height, pixels.data(), png)) {
            ReportError(path + ": cannot draw the picture");
            return false;
        }
    }
    return WriteOutput(path, png, force);
}

// A block's holes in the file's order, from their order now and
// `fileIndex`, the file's position of the hole at each position now.
CDrillTool InFileOrder(const CDrillTool& made, const std::vector<int>& fileIndex)
{
    CDrillTool file = made;
    for (size_t k = 0; k < fileIndex.size(); ++k)
        file.m_pData[fileIndex[k]] = made.m_pData[k];
    return file;
}

// Gives each block whose holes' new order lengthens the program its holes
// in the file's order back (`fileIndex` as for InFileOrder, the identity
// then), marking it in `kept`; a block already in the file's order stays as
// it was marked. The file's order is made again one block at a time, so
// that the holes are never held twice.
void KeepFileHoleOrdersWhereShorter(CMachinePlan& plan, std::vector<std::vector<int>>& fileIndex,
                                    std::vector<bool>& kept)
{
    std::vector<CTwoOrders> runs;
    std::vector<size_t> blockOfRun;
    std::vector<bool> inFileOrder; // per run: its points already stand as in the file
    // What the machine cuts between two blocks' holes: the paths of the blocks between.
    bool fixed = false;
    CDrillPoint fixedFirst, fixedLast;
    for (size_t b = 0; b < plan.m_blocks.size(); ++b) {
        const CDrillTool& made = *plan.m_holes.GetTool(int(b));
        if (made.GetSize() > 0) {
            const CDrillTool file = InFileOrder(made, fileIndex[b]);
            CTwoOrders run;
            run.m_ptMadeFirst = made.m_pData[0];
            run.m_ptMadeLast = made.m_pData[made.GetSize() - 1];
            run.m_dMadeWithin = WithinTravel(made.m_pData, size_t(made.GetSize()));
            run.m_ptFileFirst = file.m_pData[0];
            run.m_ptFileLast = file.m_pData[file.GetSize() - 1];
            run.m_dFileWithin = WithinTravel(file.m_pData, size_t(file.GetSize()));
            run.m_bFixedBefore = fixed;
            run.m_ptFixedFirst = fixedFirst;
            run.m_ptFixedLast = fixedLast;
            runs.push_back(run);
            blockOfRun.push_back(b);
            inFileOrder.push_back(
                std::equal(made.m_pData, made.m_pData + made.GetSize(), file.m_pData,
                           [](const CDrillPoint& p, const CDrillPoint& q) { return p.x == q.x && p.y == q.y; }));
            fixed = false;
        }
        for (const CCutPath& path : plan.m_blocks[b].m_paths) {
            if (!fixed)
                fixedFirst = path.m_ptStart;
            fixed = true;
            fixedLast = path.m_segments.empty() ? path.m_ptStart : path.m_segments.back().m_ptEnd;
        }
    }
    const std::vector<bool> keep = ChooseFileOrders(runs, fixed ? &fixedFirst : nullptr);
    for (size_t r = 0; r < runs.size(); ++r) {
        if (inFileOrder[r])
            continue;
        const size_t b = blockOfRun[r];
        kept[b] = keep[r];
        if (!keep[r])
            continue;
        CDrillTool& made = *plan.m_holes.GetTool(int(b));
        std::vector<int>& index = fileIndex[b];
        const CDrillTool file = InFileOrder(made, index);
        std::copy(file.m_pData, file.m_pData + file.GetSize(), made.m_pData);
        std::vector<double>& milled = plan.m_blocks[b].m_vdMilled;
        if (!milled.empty()) {
            std::vector<double> fileMilled(milled.size());
            for (size_t k = 0; k < index.size(); ++k)
                fileMilled[size_t(index[k])] = milled[k];
            milled.swap(fileMilled);
        }
        std::iota(index.begin(), index.end(), 0);
    }
}

// The plan's holes ordered as chosen (greedy, then the local search unless
// --greedy), with the progress shown; the mill's diameters follow. Never a
// longer program than the holes in the file's order: a block whose new
// order is longer keeps the file's, said in `kept`.
CTravelFigures OrderAsChosen(CMachinePlan& plan, const COrderChoice& choice, std::string& kept)
{
    std::vector<std::vector<int>> fileIndex; // per block: the file's position of the hole at each position
    CTravelFigures figures;
    figures.m_dFileOrder = PlanTravel(plan, true);
    {
        std::atomic<int64_t> placed{0};
        const CShownStep shown(CProgressStep::Count("optimising", placed, CountHoles(plan.m_holes), "holes"));
        OrderPlanGreedy(plan, &placed, &fileIndex);
    }
    // The greedy order as --greedy writes it: a block it makes longer keeps the file's.
    std::vector<bool> keptBlocks(plan.m_blocks.size(), false);
    KeepFileHoleOrdersWhereShorter(plan, fileIndex, keptBlocks);
    figures.m_dGreedy = PlanTravel(plan, false);
    if (!choice.m_bGreedy) {
        std::vector<std::vector<int>> orders;
        figures.m_bSearched = true;
        figures.m_pStopped = SearchUntilInterrupted(
            [&](const CImproveControl& control) { return ImproveOrder(plan.m_holes, control, &orders); },
            choice.m_dSeconds, choice.m_nThreads, "writing the best order found so far");
        FollowHoleOrders(plan, orders);
        for (size_t b = 0; b < fileIndex.size() && b < orders.size(); ++b) {
            std::vector<int> index(orders[b].size());
            for (size_t k = 0; k < index.size(); ++k)
                index[k] = fileIndex[b][size_t(orders[b][k])];
            fileIndex[b].swap(index);
        }
        KeepFileHoleOrdersWhereShorter(plan, fileIndex, keptBlocks);
    }
    for (size_t b = 0; b < plan.m_blocks.size(); ++b)
        if (keptBlocks[b])
            kept += "T" + std::to_string(plan.m_blocks[b].m_nTool) + " keeps the file's order: the new one is longer\n";
    figures.m_dOptimized = PlanTravel(plan, false);
    return figures;
}

// OUT with "-T1-0.80mm" before its extension: the program of one bit.
std::string PartName(const std::string& out, const CMachineBlock& block)
{
    const size_t slash = out.find_last_of("/\\");
    const size_t dot = out.rfind('.');
    const size_t at =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1 ? out.size() : dot;
    return out.substr(0, at) + "-T" + std::to_string(block.m_nTool) + "-" + FormatC("%.2f", block.m_dDiameter) + "mm" +
           out.substr(at);
}

// The program as pieces for the atomic write (the same each time asked).
FilePieces ProgramPieces(const CMachinePlan& plan, const CGCodeHeader& header, const CGCodeOptions& options,
                         const std::vector<size_t>& blocks)
{
    return [&plan, header, &options, blocks](const std::function<bool(std::string_view)>& append) {
        return WriteGCode(plan, header, options, blocks, append);
    };
}

// One program per block, each whole: the names are checked first, so that
// a refusal writes none.
bool WriteParts(const GCodeCommand& command, const CMachinePlan& plan, const CGCodeHeader& header,
                const CGCodeOptions& options, std::vector<std::string>& written)
{
    std::vector<std::string> names;
    for (const CMachineBlock& block : plan.m_blocks) {
        names.push_back(PartName(command.strOut, block));
        if (!OutputAllowed(command.strIn, names.back(), command.bForce, false))
            return false;
    }
    for (size_t b = 0; b < plan.m_blocks.size(); ++b) {
        CGCodeHeader part = header;
        part.m_nPart = int(b + 1);
        part.m_nParts = int(plan.m_blocks.size());
        part.m_dFileTravel = PlanTravel(plan, true, {b});
        part.m_dTravel = PlanTravel(plan, false, {b});
        if (!WriteOutput(names[b], ProgramPieces(plan, part, options, {b}), command.bForce,
                         b + 1 == plan.m_blocks.size())) {
            if (!written.empty())
                ReportError("written before the failure: " + std::to_string(written.size()) + " of " +
                            std::to_string(names.size()) + " programs");
            return false;
        }
        written.push_back(names[b]);
    }
    return true;
}

int RunGCode(GCodeCommand& command)
{
    const std::string& in = command.strIn;
    const std::string& out = command.strOut;
    int status = kExitUsage;
    CGCodeOptions options;
    CMachineSetup setup;
    if (!ReadSettings(command, options, status) || !ReadPlacement(command, setup, status) ||
        !ReadToolLists(command, setup, status) || !ReadCutters(command, setup, status))
        return status;
    setup.m_bToolChanger = options.m_toolChange == EToolChange::Changer;
    if (!CheckOrderChoice(kCommand, command.order))
        return kExitUsage;
    if (!ReadMachineOptions(command, options, status))
        return status;

    // The file's reading alone: the plan takes the holes from it.
    CExcellonReading reading;
    if (!ReadAsItSays(in, ReadOptionsOf(command.reading), reading) ||
        (!command.bSplit && !OutputAllowed(in, out, command.bForce, false)) ||
        (!command.strPlot.empty() && !OutputAllowed(in, command.strPlot, command.bForce, false)))
        return kExitFailed;
    WarnIfNothingWasRead(in, reading);
    CMachinePlan plan;
    std::string problem;
    bool planned;
    {
        const CShownStep shown(CProgressStep::Plain("planning"));
        planned = PlanMachineJob(reading, setup, plan, problem);
    }
    if (!planned) {
        if (problem == "no holes to drill")
            problem += "; " + Count(int64_t(reading.m_slots.size()), "slot", "slots") + " and " +
                       Count(reading.CountRoutesCut(), "route", "routes") + " are for milling";
        ReportError(in + ": " + problem);
        return kExitFailed;
    }
    CGCodeHeader header;
    header.m_strSource = FileName(in);
    header.m_vstrNotes = ReadingNotes(reading);
    for (const MachinePreset& preset : kPresets)
        if (command.strMachine == preset.name)
            header.m_vstrNotes.push_back(preset.note);
    header.m_vstrNotes.insert(header.m_vstrNotes.end(), plan.m_notes.begin(), plan.m_notes.end());
    // A board drilled at ten times its size is lost: a guess is drilled only when told.
    const std::string guess = DescribeWeakGuess(reading);
    if (!guess.empty() && !command.bAcceptGuess) {
        ReportError(in + ": " + guess);
        WriteAboveProgress("(--format I:D, with --units where they are in doubt too, reads it as you know it is; "
                           "--accept-guess drills the reading made)\n");
        return kExitFailed;
    }
    reading = CExcellonReading(); // the plan holds all that is drilled, the notes the rest

    std::string kept;
    const CTravelFigures travel = OrderAsChosen(plan, command.order, kept);
    header.m_dFileTravel = travel.m_dFileOrder;
    header.m_dTravel = travel.m_dOptimized;

    std::vector<std::string> parts;
    if (command.bSplit ? !WriteParts(command, plan, header, options, parts)
                       : !WriteOutput(out, ProgramPieces(plan, header, options, {}), command.bForce))
        return kExitFailed;
    if (!command.strPlot.empty() && !WriteProgramPlot(command.strPlot, plan, options, command.bForce))
        return kExitFailed;
    CStandardOutput summary;
    summary.Write(Summary(plan));
    for (const std::string& part : parts)
        summary.Write("written: " + part + "\n");
    summary.Write(kept);
    summary.Write(FormatTravel(travel));
    const std::string done = command.bSplit ? "the programs were written" : out + " was written";
    return summary.Close(done + ", but its summary was lost") ? kExitOk : kExitFailed;
}

std::string SettingHelp(const MachineSetting& s, const CGCodeOptions& defaults)
{
    const double value = defaults.*s.member;
    const std::string byDefault = s.member == &CGCodeOptions::m_dPeck ? "one plunge" : Number(value);
    return std::string(s.what) + ": " + Number(s.range.m_dMin) + " to " + Number(s.range.m_dMax) + " " + s.unit +
           ", default " + byDefault;
}

} // namespace

CommandRun DeclareGCode(CLI::App& command)
{
    auto c = std::make_shared<GCodeCommand>();
    c->pCommand = &command;
    command.add_option("IN", c->strIn, "the drill file to read, as the file states its format")->required();
    command.add_option("-o", c->strOut, "the G-code program to write")->required()->type_name("OUT");
    // The window's reading (thousandths of a millimetre, whatever the file
    // says) is no board a machine should drill.
    DeclareReadingOptions(command, c->reading, false);
    const CGCodeOptions defaults;
    for (size_t i = 0; i < kSettingCount; ++i)
        command.add_option(kSettings[i].name, c->vstrSettings[i], SettingHelp(kSettings[i], defaults))
            ->type_name(kSettings[i].valueName);
    command
        .add_option("--machine", c->strMachine,
                    "presets for a controller: linuxcnc (T<n> M6, canned cycles), grbl (--toolchange pause, "
                    "--no-canned-cycles; use --split), mach3 (T<n> M6, canned cycles, G4 P in seconds); options "
                    "given override them (default linuxcnc)")
        ->type_name("linuxcnc|grbl|mach3")
        ->check(CLI::IsMember({"linuxcnc", "grbl", "mach3"}).description(""));
    c->pToolChange =
        command
            .add_option("--toolchange", c->strToolChange,
                        "changer: T<n> M6 (default); pause: spindle off and M0 with a message naming the tool "
                        "and diameter, for machines without a changer (Grbl)")
            ->type_name("changer|pause")
            ->check(CLI::IsMember({"changer", "pause"}).description(""));
    command
        .add_option("--toolchange-xy", c->strToolChangeXy,
                    "before each change, move to X,Y mm at the tool-change height (default: stay where it is)")
        ->type_name("X,Y");
    c->pNoCannedCycles =
        command.add_flag("--no-canned-cycles", c->bNoCannedCycles,
                         "drill with plain G0/G1 moves, the same motion as G81/G83 (Grbl has no canned cycles)");
    command.add_flag("--inch", c->bInch, "write the program in inches (G20); the options stay in mm");
    command
        .add_option("--mirror-x", c->strMirror,
                    "drill from the back: mirror X about the line X = AXIS mm (X becomes 2*AXIS - X); "
                    "--offset applies after it")
        ->type_name("AXIS");
    command.add_flag("--zero-start", c->bZeroStart,
                     "move the board so that the lower-left corner of all it holds is at X0 Y0 (after "
                     "--mirror-x, before --offset)");
    command.add_option("--offset", c->strOffset, "move every hole by DX, DY mm (default 0,0)")->type_name("DX,DY");
    command
        .add_option("--tools", c->strTools,
                    "drill only these tools, comma-separated: T3 a tool, 0.8 a diameter in mm as 'info' "
                    "prints it, 0.6-0.9 the diameters from 0.6 to 0.9 mm (ends included), 1.0- those of 1.0 mm "
                    "and up, -0.5 those up to 0.5 mm (default every tool)")
        ->type_name("LIST");
    command
        .add_option("--one-bit", c->vstrOneBits,
                    "drill the tools of LIST (default every tool drilled) with one bit of D mm, in one block; "
                    "give it again for other bits")
        ->type_name("D[:LIST]")
        ->allow_extra_args(false);
    command
        .add_option("--bits", c->strBits,
                    "the bits you own, in mm, comma-separated (0.6,0.8,1.0): each hole is drilled with the "
                    "nearest within --bit-tolerance (of two as near, the larger), and bit k of the list is "
                    "T<k> (default: one bit per tool of the file, of its diameter)")
        ->type_name("LIST");
    command
        .add_option("--bit-tolerance", c->strBitTolerance,
                    "how far a bit may be from a hole's diameter: 0 to 1 mm, default 0.1")
        ->type_name("MM");
    command
        .add_option("--mill", c->strMill,
                    "an end mill of D mm, the tool after the bits: it mills the holes no bit fits (larger "
                    "than it), the slots and the routes (default none: slots and routes are left out)")
        ->type_name("D");
    command
        .add_option("--mill-from", c->strMillFrom,
                    "mill every hole of D2 mm or more, even where a bit fits (needs --mill, D2 above it)")
        ->type_name("D2");
    command
        .add_option("--order", c->strOrder,
                    "the order of the bits: file (as the file first drills with each, default), small-first, "
                    "large-first; the mill comes last")
        ->type_name("ORDER")
        ->check(CLI::IsMember({"file", "small-first", "large-first"}));
    command
        .add_option("--preamble", c->strPreamble,
                    "put the lines of FILE after the program's modes (none may be M2, M30 or %)")
        ->type_name("FILE");
    command.add_option("--postamble", c->strPostamble, "put the lines of FILE before the program's end")
        ->type_name("FILE");
    command.add_flag("--split", c->bSplit,
                     "write one whole program per bit, OUT-T1-0.80mm.nc and so on, instead of OUT: for Grbl, "
                     "whose pause allows no bit change");
    command
        .add_option("--plot", c->strPlot,
                    "also draw the program seen from above as a PNG: the holes in their bit's colour, the "
                    "milled areas, the rapids in order, a legend of the bits")
        ->type_name("OUT.png");
    command
        .add_option("--config", c->strConfig,
                    "read options from FILE, one 'name = value' a line, the names without '--' "
                    "(drill-depth = -1.7); options on the command line win, an unknown name is an error")
        ->type_name("FILE");
    DeclareOrderOptions(command, c->order);
    command.add_flag("--accept-guess", c->bAcceptGuess,
                     "drill a file whose number format nothing singles out, as it is read (otherwise refused)");
    command.add_flag("--force", c->bForce, "replace OUT (and the plot) if it exists (never IN itself)");
    return [c] {
        if (!c->strConfig.empty()) {
            const int status = ApplySettingsFile(*c->pCommand, c->strConfig);
            if (status != kExitOk)
                return status;
        }
        return RunGCode(*c);
    };
}
