// pertolan-cli gcode: the optimised holes as a program for a CNC machine.
#include <charconv>
#include <cmath>
#include <memory>

#include "cli/Cli.h"
#include "cli/Progress.h"
#include "excellon/ExcellonJob.h"
#include "machine/GCodeWriter.h"
#include "machine/MachineJob.h"
#include "model/Travel.h"
#include "platform/Numbers.h"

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
};
const size_t kSettingCount = sizeof kSettings / sizeof kSettings[0];

struct GCodeCommand {
    std::string strIn, strOut;
    CReadingChoice reading;
    std::string strImprove; // seconds, or kNoTimeLimit
    CLI::Option* pImprove = nullptr;
    int nThreads = 0; // 0: as many as the process may use
    bool bForce = false;
    std::string vstrSettings[kSettingCount]; // as given; empty: the default
    std::string strToolChange = "changer";
    bool bNoCannedCycles = false, bInch = false;
    std::string strMirror, strOffset, strTools;
    std::vector<std::string> vstrOneBits;
};

std::string Number(double value)
{
    return FormatGCodeNumber(value, false);
}

// A plain decimal number, all of the text.
bool ParseNumber(const std::string& text, double& value)
{
    if (!IsNumberText(text))
        return false;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    return !text.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(value);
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
    options.m_bCannedCycles = !command.bNoCannedCycles;
    options.m_toolChange = command.strToolChange == "pause" ? EToolChange::Pause : EToolChange::Changer;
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
        const size_t comma = command.strOffset.find(',');
        if (comma == std::string::npos || !ParseNumber(command.strOffset.substr(0, comma), setup.m_dOffsetX) ||
            !ParseNumber(command.strOffset.substr(comma + 1), setup.m_dOffsetY) ||
            std::fabs(setup.m_dOffsetX) > limit || std::fabs(setup.m_dOffsetY) > limit) {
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

std::string ToolName(const CExcellonReading& reading, int32_t tool)
{
    if (tool < 0)
        return "without a tool";
    const CFileTool& t = reading.m_tools[size_t(tool)];
    return "T" + std::to_string(t.m_nNumber) + " " + FormatC("%.3f", t.m_dDiameter) + " mm";
}

std::string At(const CDrillPoint& p)
{
    return "X" + Number(p.x) + " Y" + Number(p.y);
}

// Header lines for what the file holds besides holes: its slots and the
// routes that cut, which milling must do.
void NoteLeftOut(const CExcellonReading& reading, std::vector<std::string>& notes)
{
    if (reading.m_slots.empty() && reading.CountRoutesCut() == 0)
        return;
    notes.push_back("left out, to be milled; file coordinates in mm:");
    for (const CFileSlot& slot : reading.m_slots)
        notes.push_back("slot " + ToolName(reading, slot.m_nTool) + " from " + At(slot.m_ptStart) + " to " +
                        At(slot.m_ptEnd) + ", line " + std::to_string(slot.m_nLine + 1));
    for (const CFileRoute& route : reading.m_routes) {
        if (!route.m_bCut || route.m_nPointCount == 0)
            continue;
        const CRoutePoint& first = reading.m_routePoints[route.m_nFirstPoint];
        notes.push_back("route " + ToolName(reading, route.m_nTool) + " of " + std::to_string(route.m_nPointCount) +
                        " points from " + At(first.m_pt) + ", line " + std::to_string(first.m_nLine + 1));
    }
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
    NoteLeftOut(reading, notes);
    return notes;
}

std::string Count(int n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Summary(const CExcellonReading& reading, const CDrillData& fileJob, const CDrillData& job)
{
    std::string text = "program: " + Count(job.GetSize(), "tool", "tools") + ", " +
                       Count(int(CountHoles(job)), "hole", "holes") + "\n";
    const int notDrilled = int(CountHoles(fileJob) - CountHoles(job));
    text += "left out: " + Count(int(reading.m_slots.size()), "slot", "slots") + ", " +
            Count(reading.CountRoutesCut(), "route", "routes") + ", " +
            Count(notDrilled, "hole of tools not drilled", "holes of tools not drilled") + "\n";
    return text;
}

int RunGCode(const GCodeCommand& command)
{
    const std::string& in = command.strIn;
    const std::string& out = command.strOut;
    int status = kExitUsage;
    CGCodeOptions options;
    CMachineSetup setup;
    if (!ReadSettings(command, options, status) || !ReadPlacement(command, setup, status) ||
        !ReadToolLists(command, setup, status))
        return status;
    setup.m_bToolChanger = options.m_toolChange == EToolChange::Changer;
    const bool improve = command.pImprove->count() > 0;
    double seconds = 0.0;
    if (improve && !ImproveSeconds(command.strImprove, seconds))
        return UsageError(kCommand, "--improve=SECONDS needs a positive number, not '" + command.strImprove + "'");

    CExcellonReading reading;
    CDrillData fileJob, job;
    if (!LoadChosen(in, command.reading, fileJob, reading) || !OutputAllowed(in, out, command.bForce, false))
        return kExitFailed;
    if (fileJob.GetSize() == 0) {
        ReportError(in + ": no holes to drill; " + Count(int(reading.m_slots.size()), "slot", "slots") + " and " +
                    Count(reading.CountRoutesCut(), "route", "routes") + " are for milling");
        return kExitFailed;
    }
    CGCodeHeader header;
    header.m_strSource = FileName(in);
    header.m_vstrNotes = ReadingNotes(reading);
    std::string problem;
    if (!PrepareMachineJob(fileJob, setup, job, header.m_vstrNotes, problem)) {
        ReportError(in + ": " + problem);
        return kExitFailed;
    }

    header.m_dFileTravel = JobTravel(job);
    OptimizeShown(job);
    const double greedy = JobTravel(job);
    const char* stopped = improve ? ImproveUntilInterrupted(job, seconds, command.nThreads) : nullptr;
    header.m_dTravel = JobTravel(job);

    if (!WriteOutput(out, WriteGCode(job, header, options), command.bForce))
        return kExitFailed;
    CStandardOutput summary;
    summary.Write(Summary(reading, fileJob, job));
    summary.Write(FormatTravel(header.m_dFileTravel, greedy, improve ? &header.m_dTravel : nullptr, stopped));
    return summary.Close(out + " was written, but its summary was lost") ? kExitOk : kExitFailed;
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
        .add_option("--toolchange", c->strToolChange,
                    "changer: T<n> M6 (default); pause: spindle off and M0 with a message naming the tool "
                    "and diameter, for machines without a changer (Grbl)")
        ->type_name("KIND")
        ->check(CLI::IsMember({"changer", "pause"}));
    command.add_flag("--no-canned-cycles", c->bNoCannedCycles,
                     "drill with plain G0/G1 moves, the same motion as G81/G83 (Grbl has no canned cycles)");
    command.add_flag("--inch", c->bInch, "write the program in inches (G20); the options stay in mm");
    command
        .add_option("--mirror-x", c->strMirror,
                    "drill from the back: mirror X about the line X = AXIS mm (X becomes 2*AXIS - X); "
                    "--offset applies after it")
        ->type_name("AXIS");
    command.add_option("--offset", c->strOffset, "move every hole by DX, DY mm (default 0,0)")->type_name("DX,DY");
    command
        .add_option("--tools", c->strTools,
                    "drill only these tools, comma-separated: T3 a tool, 0.8 a diameter in mm as 'info' "
                    "prints it, 0.6-0.9 a range of diameters (default every tool)")
        ->type_name("LIST");
    command
        .add_option("--one-bit", c->vstrOneBits,
                    "drill the tools of LIST (default every tool drilled) with one bit of D mm, in one block; "
                    "give it again for other bits")
        ->type_name("D[:LIST]")
        ->allow_extra_args(false);
    c->pImprove = DeclareImprove(command, c->strImprove);
    DeclareThreads(command, c->nThreads);
    command.add_flag("--force", c->bForce, "replace OUT if it exists (never IN itself)");
    return [c] { return RunGCode(*c); };
}
