#include "excellon/Companions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "excellon/ExcellonNumber.h"
#include "platform/FileBytes.h"
#include "platform/Folder.h"

namespace {

// Gerbers read for the board's extent: an outline, or else this many
// copper layers.
const size_t kMaxCopperGerbers = 2;

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string LowerText(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        c = Lower(c);
    return s;
}

std::string UpperText(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return s;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Calls line(text) for each line, without its ending.
template <class Line> void ForEachLine(std::string_view text, Line&& line)
{
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        line(Trim(text.substr(0, end)));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

// "KEY   VALUE": the key and the rest, both upper case; false without both.
bool SplitKeyValue(std::string_view line, std::string& key, std::string& value)
{
    size_t gap = 0;
    while (gap < line.size() && !IsSpace(line[gap]))
        ++gap;
    const std::string_view rest = Trim(line.substr(gap));
    if (gap == 0 || rest.empty())
        return false;
    key = UpperText(line.substr(0, gap));
    value = UpperText(rest);
    return true;
}

bool SmallCount(const std::string& text, int least, int& value)
{
    if (text.size() != 1 || text[0] < '0' || text[0] > '9' || text[0] - '0' < least)
        return false;
    value = text[0] - '0';
    return true;
}

// The parameters Allegro writes to nc_param.txt and repeats in ncdrill.log.
class CAllegroParameters
{
public:
    // One "KEY VALUE" line; false with `problem` set for a value out of its range.
    bool Take(const std::string& key, const std::string& value, std::string& problem)
    {
        if (key == "INTEGER-PLACES" || key == "DECIMAL-PLACES") {
            const bool integer = key == "INTEGER-PLACES";
            int n = 0;
            if (!SmallCount(value, integer ? 1 : 0, n)) {
                problem = "says " + key + " " + value + ", which no drill file can have";
                return false;
            }
            (integer ? m_format.m_bInteger : m_format.m_bDecimal) = true;
            (integer ? m_format.m_nInteger : m_format.m_nDecimal) = n;
        } else if (key == "FORMAT") {
            // "3.5" in ncdrill.log
            int integer = 0, decimal = 0;
            if (value.size() != 3 || value[1] != '.' || !SmallCount(value.substr(0, 1), 1, integer) ||
                !SmallCount(value.substr(2), 0, decimal)) {
                problem = "says FORMAT " + value + ", which no drill file can have";
                return false;
            }
            m_format.m_bInteger = m_format.m_bDecimal = true;
            m_format.m_nInteger = integer;
            m_format.m_nDecimal = decimal;
        } else if (key == "OUTPUT-UNITS") {
            m_format.m_bUnits = true;
            if (value == "ENGLISH" || value == "INCH" || value == "INCHES")
                m_format.m_units = EUnits::Inch;
            else if (value == "METRIC" || value == "MM" || value == "MILLIMETERS")
                m_format.m_units = EUnits::Metric;
            else {
                problem = "says OUTPUT-UNITS " + value;
                return false;
            }
        } else if (key == "SUPPRESS-LEAD-ZEROES" || key == "SUPPRESS-TRAIL-ZEROES") {
            if (value != "YES" && value != "NO") {
                problem = "says " + key + " " + value;
                return false;
            }
            (key == "SUPPRESS-LEAD-ZEROES" ? m_nLead : m_nTrail) = value == "YES" ? 1 : 0;
        } else if (key == "COORDINATES") {
            m_format.m_bIncremental = value == "INCREMENTAL";
        }
        return true;
    }

    // The format, once every line is taken; false with `problem` set when
    // the zeros say both at once.
    bool Finish(CCompanionFormat& format, std::string& problem)
    {
        if (m_nLead == 1 && m_nTrail == 1) {
            problem = "says both leading and trailing zeros are suppressed";
            return false;
        }
        if (m_nLead >= 0 && m_nTrail >= 0) {
            if (m_nLead == 0 && m_nTrail == 0) {
                m_format.m_bFull = true;
            } else {
                m_format.m_bZeros = true;
                m_format.m_zeros = m_nLead == 1 ? EZeros::Trailing : EZeros::Leading;
            }
        }
        format = m_format;
        return format.Any();
    }

private:
    CCompanionFormat m_format;
    int m_nLead = -1, m_nTrail = -1; // 1 suppressed, 0 kept, -1 not said
};

bool SameFormat(const CCompanionFormat& a, const CCompanionFormat& b)
{
    return a.m_bUnits == b.m_bUnits && (!a.m_bUnits || a.m_units == b.m_units) && a.m_bZeros == b.m_bZeros &&
           (!a.m_bZeros || a.m_zeros == b.m_zeros) && a.m_bFull == b.m_bFull && a.m_bInteger == b.m_bInteger &&
           a.m_nInteger == b.m_nInteger && a.m_bDecimal == b.m_bDecimal && a.m_nDecimal == b.m_nDecimal &&
           a.m_bIncremental == b.m_bIncremental;
}

// nc_param.txt: one parameter a line.
bool ReadNcParam(std::string_view text, CCompanionFormat& format, std::string& problem)
{
    CAllegroParameters parameters;
    bool fine = true;
    ForEachLine(text, [&](std::string_view line) {
        std::string key, value;
        if (fine && SplitKeyValue(line, key, value))
            fine = parameters.Take(key, value, problem);
    });
    return fine && parameters.Finish(format, problem);
}

// ncdrill.log: the parameters of each run, after "NC PARAMETERS", up to the
// first line that is not one. Runs that disagree leave the log unused.
bool ReadNcDrillLog(std::string_view text, CCompanionFormat& format, std::string& problem)
{
    bool any = false;
    for (size_t at = text.find("NC PARAMETERS"); at != std::string_view::npos;
         at = text.find("NC PARAMETERS", at + 1)) {
        CAllegroParameters parameters;
        bool fine = true, inBlock = true, taken = false;
        std::string_view block = text.substr(at);
        block.remove_prefix(std::min(block.find('\n'), block.size()));
        // After its underline and blank lines, the block holds parameters
        // up to the first line that is none.
        ForEachLine(block, [&](std::string_view line) {
            std::string key, value;
            if (!inBlock || !fine)
                return;
            if (line.find_first_not_of('-') == std::string_view::npos) {
                inBlock = !taken;
                return;
            }
            if (!SplitKeyValue(line, key, value) ||
                key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ-_") != std::string::npos) {
                inBlock = false;
                return;
            }
            taken = true;
            fine = parameters.Take(key, value, problem);
        });
        CCompanionFormat run;
        if (!fine || !parameters.Finish(run, problem))
            return false;
        if (any && !SameFormat(run, format)) {
            problem = "holds runs with different parameters";
            return false;
        }
        format = run;
        any = true;
    }
    return any;
}

// Eagle's .dri: "Units : 1/10000 Inch" gives the units and the decimals,
// "Data Mode : Absolute" the coordinates.
bool ReadEagleDrillInfo(std::string_view text, CCompanionFormat& format, std::string& problem)
{
    ForEachLine(text, [&](std::string_view line) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || !problem.empty())
            return;
        const std::string key = LowerText(Trim(line.substr(0, colon)));
        const std::string value = LowerText(Trim(line.substr(colon + 1)));
        if (key == "data mode") {
            format.m_bIncremental = value == "incremental";
        } else if (key == "units" && value.rfind("1/1", 0) == 0) {
            const size_t zeros = value.find_first_not_of('0', 3);
            const std::string unit = zeros == std::string::npos ? "" : std::string(Trim(value.substr(zeros)));
            const int decimal = int(zeros == std::string::npos ? 0 : zeros - 3);
            if ((unit != "inch" && unit != "mm") || decimal > 9 ||
                (format.m_bDecimal && format.m_nDecimal != decimal)) {
                problem = "says units of " + value;
                return;
            }
            format.m_bUnits = format.m_bDecimal = true;
            format.m_units = unit == "inch" ? EUnits::Inch : EUnits::Metric;
            format.m_nDecimal = decimal;
        }
    });
    return problem.empty() && format.Any();
}

// DesignSpark's and Easy-PC's Plot Report: in its "Drill Settings",
// "Format 3.5 absolute in inches." and "No zero suppression." or "Zero
// suppression Leading" (the leading zeros are dropped: the trailing ones kept).
bool ReadPlotReport(std::string_view text, CCompanionFormat& format, std::string& problem)
{
    const size_t at = text.find("Drill Settings");
    if (at == std::string_view::npos)
        return false;
    // The section's lines are indented; the next section's title is not.
    std::string section;
    bool started = false, ended = false;
    ForEachLine(text.substr(at + 14), [&](std::string_view line) {
        if (ended || line.empty() || line.find_first_not_of('=') == std::string_view::npos)
            return;
        const size_t offset = size_t(line.data() - text.data());
        const bool indented = offset > 0 && (text[offset - 1] == ' ' || text[offset - 1] == '\t');
        if (!indented && started) {
            ended = true;
            return;
        }
        started = true;
        section += LowerText(line) + "\n";
    });
    // "Excellon Format 1    Format 3.5 absolute in inches.": the second one.
    size_t formatAt = section.find("format ");
    while (formatAt != std::string::npos &&
           !(formatAt + 10 <= section.size() && IsDigit(section[formatAt + 7]) && section[formatAt + 8] == '.'))
        formatAt = section.find("format ", formatAt + 1);
    if (formatAt != std::string::npos) {
        const std::string digits = section.substr(formatAt + 7, 3);
        int integer = 0, decimal = 0;
        if (digits[1] != '.' || !SmallCount(digits.substr(0, 1), 1, integer) ||
            !SmallCount(digits.substr(2), 0, decimal)) {
            problem = "gives the drill format " + digits;
            return false;
        }
        format.m_bInteger = format.m_bDecimal = true;
        format.m_nInteger = integer;
        format.m_nDecimal = decimal;
        const std::string rest = section.substr(formatAt + 10, section.find('\n', formatAt) - formatAt - 10);
        format.m_bIncremental = rest.find("incremental") != std::string::npos;
        if (rest.find(" in inch") != std::string::npos || rest.find(" in thou") != std::string::npos) {
            format.m_bUnits = true;
            format.m_units = EUnits::Inch;
        } else if (rest.find(" in mm") != std::string::npos) {
            format.m_bUnits = true;
            format.m_units = EUnits::Metric;
        }
    }
    if (section.find("no zero suppression") != std::string::npos) {
        format.m_bFull = true;
    } else if (section.find("zero suppression leading") != std::string::npos ||
               section.find("leading zero suppression") != std::string::npos) {
        format.m_bZeros = true;
        format.m_zeros = EZeros::Trailing;
    } else if (section.find("zero suppression trailing") != std::string::npos ||
               section.find("trailing zero suppression") != std::string::npos) {
        format.m_bZeros = true;
        format.m_zeros = EZeros::Leading;
    }
    return format.Any();
}

// The coordinate format of a Gerber file and where it stands.
struct CGerberState {
    bool m_bFormat = false, m_bUnits = false;
    bool m_bOmitTrailing = false; // %FST: trailing zeros omitted, numbers read from the left
    bool m_bIncremental = false;
    int m_nInteger = 0, m_nDecimal = 0;
    double m_dScale = 1.0; // millimetres a unit
    double m_dX = 0.0, m_dY = 0.0;
    int m_nOperation = 1; // D01 draw, D02 move, D03 flash; modal in older files
    bool m_bAny = false;
    CDrillPoint m_ptMin{HUGE_VAL, HUGE_VAL}, m_ptMax{-HUGE_VAL, -HUGE_VAL};

    void Take(double x, double y)
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        m_bAny = true;
        m_ptMin = CDrillPoint(std::min(m_ptMin.x, x), std::min(m_ptMin.y, y));
        m_ptMax = CDrillPoint(std::max(m_ptMax.x, x), std::max(m_ptMax.y, y));
    }
};

// %FSLAX35Y35*% and %MOIN*% (or %MOMM*%), inside an extended block.
void ReadGerberParameter(std::string_view word, CGerberState& state)
{
    if (word.size() >= 10 && word.substr(0, 2) == "FS") {
        const size_t x = word.find('X');
        if (x == std::string_view::npos || x + 2 >= word.size() || !IsDigit(word[x + 1]) || !IsDigit(word[x + 2]))
            return;
        state.m_bOmitTrailing = word[2] == 'T';
        state.m_bIncremental = word.find('I') != std::string_view::npos && word.find('I') < x;
        state.m_nInteger = word[x + 1] - '0';
        state.m_nDecimal = word[x + 2] - '0';
        state.m_bFormat = true;
    } else if (word == "MOIN" || word == "MOMM") {
        state.m_bUnits = true;
        state.m_dScale = word == "MOIN" ? kMmPerInch : 1.0;
    }
}

// A Gerber coordinate as its %FS% writes it, in file units.
double GerberValue(const CNumber& n, const CGerberState& state)
{
    if (n.m_bPoint)
        return FileValue(n, EZeros::Trailing, 0, 0);
    return FileValue(n, state.m_bOmitTrailing ? EZeros::Leading : EZeros::Trailing, state.m_nInteger, state.m_nDecimal);
}

// One word outside the extended blocks: G70/G71 units, a move, draw or flash.
void ReadGerberWord(std::string_view word, CGerberState& state)
{
    if (word.rfind("G04", 0) == 0)
        return; // a comment
    const char* p = word.data();
    const char* const end = p + word.size();
    bool x = false, y = false;
    CNumber nx, ny;
    int operation = -1;
    while (p < end) {
        const char letter = *p++;
        CNumber n;
        p = ScanNumber(p, end, n);
        if (n.m_nDigits == 0 || n.m_bTooLong)
            return;
        if (letter == 'X' || letter == 'Y') {
            (letter == 'X' ? x : y) = true;
            (letter == 'X' ? nx : ny) = n;
        } else if (letter == 'D' && n.m_nMantissa >= 1 && n.m_nMantissa <= 3) {
            operation = int(n.m_nMantissa);
        } else if (letter == 'G' && (n.m_nMantissa == 70 || n.m_nMantissa == 71)) {
            state.m_bUnits = true;
            state.m_dScale = n.m_nMantissa == 70 ? kMmPerInch : 1.0;
        } else if (letter == 'G' && n.m_nMantissa == 91) {
            state.m_bIncremental = true;
        } else if (!std::strchr("GDIJMN", letter)) {
            return;
        }
    }
    if (operation >= 0)
        state.m_nOperation = operation;
    if (!x && !y)
        return;
    if (!state.m_bFormat || !state.m_bUnits || state.m_bIncremental)
        return;
    const double fromX = state.m_dX, fromY = state.m_dY;
    if (x)
        state.m_dX = GerberValue(nx, state) * state.m_dScale;
    if (y)
        state.m_dY = GerberValue(ny, state) * state.m_dScale;
    if (state.m_nOperation == 1)
        state.Take(fromX, fromY);
    if (state.m_nOperation != 2)
        state.Take(state.m_dX, state.m_dY);
}

bool HasBinary(const CFileBytes& bytes)
{
    return std::memchr(bytes.Data(), '\0', bytes.Size()) != nullptr;
}

bool EndsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

std::string Stem(const std::string& name)
{
    return name.substr(0, name.rfind('.'));
}

enum class EGerberRole { None, Outline, Copper };

// What a file's name says it is, among the Gerbers worth reading for the
// board's extent: the outline, or a copper layer (drawings, masks and
// legends reach past the board, or hold title blocks).
EGerberRole GerberRole(const std::string& lower)
{
    static const char* const kGerberEnds[] = {".gbr", ".ger", ".art", ".pho", ".gtl", ".gbl",
                                              ".gko", ".gm1", ".gml", ".cmp", ".sol", ".dim"};
    if (std::none_of(std::begin(kGerberEnds), std::end(kGerberEnds), [&](const char* e) { return EndsWith(lower, e); }))
        return EGerberRole::None;
    static const char* const kNotBoard[] = {"drill", "ident", "fab",   "assy",   "assembl", "drawing", "legend",
                                            "silk",  "mask",  "paste", "resist", "overlay", "stop",    "doc"};
    if (std::any_of(std::begin(kNotBoard), std::end(kNotBoard), [&](const char* w) { return Contains(lower, w); }))
        return EGerberRole::None;
    static const char* const kOutline[] = {"outline", "edge", "profile", "contour", ".gko", ".gm1", ".gml", ".dim"};
    if (std::any_of(std::begin(kOutline), std::end(kOutline), [&](const char* w) { return Contains(lower, w); }))
        return EGerberRole::Outline;
    static const char* const kCopper[] = {"copper", "top", "bot", "_cu", "lyr1", ".gtl", ".gbl", ".cmp", ".sol"};
    if (std::any_of(std::begin(kCopper), std::end(kCopper), [&](const char* w) { return Contains(lower, w); }))
        return EGerberRole::Copper;
    return EGerberRole::None;
}

bool IsTextCompanion(const std::string& lower, const std::string& drillStem, bool onlyOneOfItsKind)
{
    if (lower == "nc_param.txt" || lower == "ncdrill.log")
        return true;
    if (EndsWith(lower, ".txt") && Contains(lower, "plot report"))
        return true;
    // Eagle names the info after the board; another board's says nothing of this one.
    return EndsWith(lower, ".dri") && (Stem(lower) == drillStem || onlyOneOfItsKind);
}

// Reads a companion's bytes, or says why not.
bool ReadCompanionBytes(const CFolderFile& file, uint64_t limit, CFileBytes& bytes, std::string& problem)
{
    if (file.m_nSize > limit) {
        problem = "larger than " + std::to_string(limit >> 20) + " MiB";
        return false;
    }
    if (ReadFileBytes(file.m_strPath, bytes) != FileBytesResult::Read) {
        problem = "cannot be read";
        return false;
    }
    if (HasBinary(bytes)) {
        problem = "holds binary data";
        return false;
    }
    return true;
}

} // namespace

bool ReadCompanionFormat(std::string_view text, CCompanionFormat& format, std::string& problem)
{
    format = CCompanionFormat();
    problem.clear();
    if (text.find("INTEGER-PLACES") != std::string_view::npos ||
        text.find("DECIMAL-PLACES") != std::string_view::npos || text.find("OUTPUT-UNITS") != std::string_view::npos)
        return ReadNcParam(text, format, problem);
    if (text.find("NC PARAMETERS") != std::string_view::npos)
        return ReadNcDrillLog(text, format, problem);
    if (text.find("Drill Station Info File") != std::string_view::npos ||
        text.find("Drill File Info") != std::string_view::npos)
        return ReadEagleDrillInfo(text, format, problem);
    if (text.find("Plot Report") != std::string_view::npos)
        return ReadPlotReport(text, format, problem);
    return false;
}

bool ReadGerberExtent(std::string_view text, CDrillPoint& min, CDrillPoint& max)
{
    CGerberState state;
    bool extended = false;
    std::string word;
    for (const char c : text) {
        if (c == '%') {
            extended = !extended;
            word.clear();
        } else if (c == '*') {
            if (extended)
                ReadGerberParameter(word, state);
            else
                ReadGerberWord(word, state);
            word.clear();
        } else if (c != '\n' && c != '\r' && c != ' ' && c != '\t' && word.size() < 256) {
            word += c;
        }
    }
    if (!state.m_bAny)
        return false;
    min = state.m_ptMin;
    max = state.m_ptMax;
    return true;
}

void FindCompanions(const std::string& path, CCompanions& companions)
{
    companions = CCompanions();
    const std::vector<std::string> folders = FolderAndParent(path);
    const size_t slash = path.find_last_of("/\\");
    const std::string drillName = LowerText(slash == std::string::npos ? path : path.substr(slash + 1));
    const std::string drillStem = Stem(drillName);
    std::vector<CFolderFile> outlines, coppers;
    for (size_t f = 0; f < folders.size(); ++f) {
        const char* where = f == 0 ? " in its folder" : " in the folder above";
        const std::vector<CFolderFile> files = ListFolderFiles(folders[f], kMaxFolderEntries);
        const size_t infos = size_t(std::count_if(files.begin(), files.end(), [](const CFolderFile& file) {
            return EndsWith(LowerText(file.m_strName), ".dri");
        }));
        for (const CFolderFile& file : files) {
            const std::string lower = LowerText(file.m_strName);
            if (f == 0 && lower == drillName)
                continue;
            if (IsTextCompanion(lower, drillStem, infos == 1)) {
                CFileBytes bytes;
                std::string problem;
                CCompanion companion;
                companion.m_strWhere = file.m_strName + where;
                if (ReadCompanionBytes(file, kMaxCompanionBytes, bytes, problem) &&
                    ReadCompanionFormat(std::string_view(bytes.Data(), bytes.Size()), companion.m_format, problem))
                    companions.m_formats.push_back(companion);
                else if (!problem.empty())
                    companions.m_notes.push_back(companion.m_strWhere + " " + problem + "; not used");
            } else if (f == 0) {
                const EGerberRole role = GerberRole(lower);
                if (role != EGerberRole::None)
                    (role == EGerberRole::Outline ? outlines : coppers).push_back(file);
            }
        }
    }
    // The smallest outline, else the smallest copper layers: the quickest to scan.
    auto bySize = [](const CFolderFile& a, const CFolderFile& b) { return a.m_nSize < b.m_nSize; };
    std::sort(outlines.begin(), outlines.end(), bySize);
    std::sort(coppers.begin(), coppers.end(), bySize);
    std::vector<CFolderFile> gerbers(outlines.begin(), outlines.begin() + std::min<size_t>(outlines.size(), 1));
    if (gerbers.empty())
        gerbers.assign(coppers.begin(), coppers.begin() + std::min(coppers.size(), kMaxCopperGerbers));
    for (const CFolderFile& file : gerbers) {
        CFileBytes bytes;
        std::string problem;
        CBoardExtent extent;
        extent.m_strWhere = file.m_strName + " in its folder";
        if (ReadCompanionBytes(file, kMaxGerberBytes, bytes, problem) &&
            ReadGerberExtent(std::string_view(bytes.Data(), bytes.Size()), extent.m_ptMin, extent.m_ptMax))
            companions.m_extents.push_back(extent);
        else if (!problem.empty())
            companions.m_notes.push_back(extent.m_strWhere + " " + problem + "; not used");
    }
}
