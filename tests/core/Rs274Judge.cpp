#include "Rs274Judge.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <set>
#include <unistd.h>

#include "TestSupport.h"

double CanonCall::Number(size_t i) const
{
    if (i >= args.size())
        return NAN;
    const std::string& text = args[i];
    double value = NAN;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : NAN;
}

std::vector<CanonCall> ParseCanonCalls(const std::string& out)
{
    const std::string marker = " N..... ";
    std::vector<CanonCall> calls;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(start, end - start);
        start = end + 1;
        const size_t at = line.find(marker);
        const size_t open = line.find('(', at);
        const size_t close = line.rfind(')');
        if (at == std::string::npos || open == std::string::npos || close == std::string::npos || close < open)
            continue;
        CanonCall call;
        call.name = line.substr(at + marker.size(), open - at - marker.size());
        std::string args = line.substr(open + 1, close - open - 1);
        if (call.name == "MESSAGE" || call.name == "COMMENT") {
            if (args.size() >= 2 && args.front() == '"' && args.back() == '"')
                args = args.substr(1, args.size() - 2);
            call.args.push_back(args);
        } else {
            for (size_t from = 0; from <= args.size() && !args.empty();) {
                const size_t comma = args.find(", ", from);
                call.args.push_back(args.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
                if (comma == std::string::npos)
                    break;
                from = comma + 2;
            }
        }
        calls.push_back(call);
    }
    return calls;
}

bool Rs274Available(std::string& why)
{
#ifdef _WIN32
    why = "LinuxCNC's rs274 is a Linux program: on Windows the G-code is compared byte for byte with the "
          "Linux run's (scripts/test-windows), which rs274 judges";
    return false;
#endif
    const std::string path = RS274_PATH;
    if (path.empty() || access(path.c_str(), X_OK) != 0) {
        why = "LinuxCNC's rs274 is not installed (Debian package linuxcnc-uspace): "
              "the G-code is not judged by a real interpreter here";
        return false;
    }
    return true;
}

Rs274Result RunRs274(const std::string& program, const std::vector<int>& tools)
{
    CScratchDir dir;
    std::string table;
    for (size_t i = 0; i < tools.size(); ++i)
        table += "T" + std::to_string(tools[i]) + " P" + std::to_string(i + 1) + "\n";
    const std::string tablePath = dir.Write("tool.tbl", table);
    const std::string programPath = dir.Write("program.ngc", program);
    const ProcessResult run = RunProgram({"/usr/bin/env", "HOME=" + dir.Path(), RS274_PATH, "-t", tablePath, "-v",
                                          dir.Path() + "/rs274.var", "-g", programPath});
    Rs274Result result;
    result.status = run.status;
    result.err = run.err;
    result.calls = ParseCanonCalls(run.out);
    return result;
}

bool CanonMove::operator==(const CanonMove& other) const
{
    return feed == other.feed && x == other.x && y == other.y && z == other.z;
}

namespace {

// Calls that change nothing this judge follows.
const std::set<std::string> kNeutral = {
    "USE_LENGTH_UNITS",
    "SET_XY_ROTATION",
    "SET_FEED_REFERENCE",
    "ON_RESET",
    "COMMENT",
    "SET_FEED_MODE",
    "SELECT_PLANE",
    "START_CHANGE",
    "SET_MOTION_CONTROL_MODE",
    "SET_NAIVECAM_TOLERANCE",
    "DWELL",
    "SET_SPINDLE_MODE",
};

// The tool number a pause message names: the digits after its first "T".
int ToolOfMessage(const std::string& text)
{
    const size_t t = text.find('T');
    int tool = -1;
    if (t != std::string::npos)
        std::from_chars(text.data() + t + 1, text.data() + text.size(), tool);
    return tool;
}

class CMachine
{
public:
    CMachine(const MachineHeights& heights, double tolerance) : m_heights(heights), m_dTolerance(tolerance) {}

    void Follow(const CanonCall& call, size_t index);
    MachineTrace m_trace;

private:
    void Move(const CanonCall& call, bool feed);
    void Fault(const std::string& what) { m_trace.faults.push_back("call " + std::to_string(m_nIndex) + ": " + what); }
    bool Below(double z, double height) const { return z < height - m_dTolerance; }

    const MachineHeights m_heights;
    const double m_dTolerance;
    size_t m_nIndex = 0;
    double m_dX = 0.0, m_dY = 0.0, m_dZ = 0.0;
    double m_dDeepestHere = INFINITY; // the lowest feed at this XY
    bool m_bSpindleOn = false;
    double m_dSpindleSpeed = 0.0, m_dFeedRate = 0.0;
    int m_nSelected = -1, m_nTool = -1, m_nMessageTool = -1;
};

void CMachine::Move(const CanonCall& call, bool feed)
{
    const double x = call.Number(0), y = call.Number(1), z = call.Number(2);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return Fault("a move without its coordinates");
    const bool sideways = std::fabs(x - m_dX) > m_dTolerance || std::fabs(y - m_dY) > m_dTolerance;
    if (sideways && feed)
        Fault("a feed that moves sideways");
    if (sideways && (Below(m_dZ, m_heights.safe) || Below(z, m_heights.safe)))
        Fault("a sideways move below the safe height");
    if (Below(z, m_heights.depth))
        Fault("below the drilling depth");
    if (sideways)
        m_dDeepestHere = INFINITY;
    if (!feed && z < m_dZ && Below(z, m_heights.retract) && !(z > m_dDeepestHere + m_dTolerance))
        Fault("a rapid down into material");
    if (feed && (!m_bSpindleOn || m_dSpindleSpeed <= 0.0 || m_dFeedRate <= 0.0 || m_nTool < 0))
        Fault("a feed without spindle, feed rate or tool");
    if (feed) {
        m_dDeepestHere = std::min(m_dDeepestHere, z);
        if (std::fabs(z - m_heights.depth) <= m_dTolerance)
            m_trace.holes.push_back({x, y, m_nTool});
    }
    m_trace.moves.push_back({feed, x, y, z});
    m_dX = x;
    m_dY = y;
    m_dZ = z;
}

void CMachine::Follow(const CanonCall& call, size_t index)
{
    m_nIndex = index;
    const std::string& name = call.name;
    if (name == "STRAIGHT_TRAVERSE" || name == "STRAIGHT_FEED") {
        Move(call, name == "STRAIGHT_FEED");
    } else if (name == "SELECT_TOOL") {
        m_nSelected = int(call.Number(0));
    } else if (name == "CHANGE_TOOL" || name == "PROGRAM_STOP") {
        if (m_bSpindleOn || Below(m_dZ, m_heights.change))
            Fault(name + " with the spindle on or below the tool-change height");
        m_nTool = name == "CHANGE_TOOL" ? m_nSelected : m_nMessageTool;
        m_trace.changes.push_back(m_nTool);
    } else if (name == "MESSAGE") {
        m_trace.messages.push_back(call.args.empty() ? "" : call.args[0]);
        m_nMessageTool = ToolOfMessage(m_trace.messages.back());
    } else if (name == "SET_SPINDLE_SPEED") {
        m_dSpindleSpeed = call.Number(1);
    } else if (name == "START_SPINDLE_CLOCKWISE") {
        m_bSpindleOn = true;
    } else if (name == "STOP_SPINDLE_TURNING") {
        m_bSpindleOn = false;
    } else if (name == "SET_FEED_RATE") {
        m_dFeedRate = call.Number(0);
    } else if (name == "SET_G5X_OFFSET" || name == "SET_G92_OFFSET") {
        for (size_t i = name == "SET_G5X_OFFSET" ? 1 : 0; i < call.args.size(); ++i)
            if (call.Number(i) != 0.0)
                Fault(name + " sets an offset");
    } else if (name == "PROGRAM_END") {
        if (m_bSpindleOn || Below(m_dZ, m_heights.change))
            Fault("the end with the spindle on or below the tool-change height");
        m_trace.ended = true;
    } else if (!kNeutral.count(name)) {
        Fault("an unexpected " + name);
    }
}

} // namespace

MachineTrace FollowMachine(const std::vector<CanonCall>& calls, const MachineHeights& heights, double tolerance)
{
    CMachine machine(heights, tolerance);
    for (size_t i = 0; i < calls.size(); ++i)
        if (!machine.m_trace.ended)
            machine.Follow(calls[i], i);
    return machine.m_trace;
}

double JudgeTolerance(bool inch)
{
    return inch ? 0.00005 + 0.000005 + 1e-9 : 0.001;
}

void ExpectDrillsTheJob(const MachineTrace& trace, const CDrillData& expected, bool inch)
{
    EXPECT_TRUE(trace.ended);
    for (const std::string& fault : trace.faults)
        ADD_FAILURE() << fault;
    const double scale = inch ? 1.0 / 25.4 : 1.0;
    const double tolerance = JudgeTolerance(inch);
    size_t h = 0;
    for (int t = 0; t < expected.GetSize(); ++t) {
        const CDrillTool& tool = *expected.GetTool(t);
        for (int j = 0; j < tool.GetSize(); ++j, ++h) {
            ASSERT_LT(h, trace.holes.size()) << "fewer holes drilled than the job's";
            const DrilledHole& hole = trace.holes[h];
            EXPECT_EQ(hole.tool, tool.m_nNumber) << "hole " << h;
            EXPECT_NEAR(hole.x, tool.GetAt(j).x * scale, tolerance) << "hole " << h;
            EXPECT_NEAR(hole.y, tool.GetAt(j).y * scale, tolerance) << "hole " << h;
        }
    }
    EXPECT_EQ(h, trace.holes.size());
    EXPECT_EQ(trace.changes, ToolNumbers(expected));
}

namespace {

// The moves that go somewhere: a move to where the machine stands (a canned
// cycle's own positioning over the hole it is already over) is no motion.
std::vector<CanonMove> Motions(const std::vector<CanonMove>& moves)
{
    std::vector<CanonMove> kept;
    for (const CanonMove& m : moves)
        if (kept.empty() || !(m.x == kept.back().x && m.y == kept.back().y && m.z == kept.back().z))
            kept.push_back(m);
    return kept;
}

} // namespace

bool SameMoves(const std::vector<CanonMove>& allA, const std::vector<CanonMove>& allB, double tolerance)
{
    const std::vector<CanonMove> a = Motions(allA), b = Motions(allB);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].feed != b[i].feed || std::fabs(a[i].x - b[i].x) > tolerance ||
            std::fabs(a[i].y - b[i].y) > tolerance || std::fabs(a[i].z - b[i].z) > tolerance)
            return false;
    return true;
}

std::vector<int> ToolNumbers(const CDrillData& job)
{
    std::vector<int> numbers;
    for (int t = 0; t < job.GetSize(); ++t)
        numbers.push_back(job.GetTool(t)->m_nNumber);
    return numbers;
}
