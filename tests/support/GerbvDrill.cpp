#include "GerbvDrill.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/core/TestSupport.h"

CGerbvDrill ReadWithGerbv(const std::string& path, const std::string& exportPath)
{
    CGerbvDrill drill;
    std::remove(exportPath.c_str());
    const ProcessResult run = RunProgram({"/usr/bin/env", "gerbv", "-x", "drill", "-o", exportPath, path});
    if (run.status != 0) {
        drill.m_strError = run.status == 127 ? "gerbv is not installed (./test installs it)"
                                             : "gerbv failed (status " + std::to_string(run.status) + ")";
        return drill;
    }
    return ReadGerbvExport(exportPath);
}

CGerbvDrill ReadGerbvExport(const std::string& exportPath)
{
    CGerbvDrill drill;
    std::ifstream in(exportPath, std::ios::binary);
    if (!in) {
        drill.m_strError = "gerbv wrote no export";
        return drill;
    }
    std::string line, tool;
    bool body = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!body) {
            drill.m_header.push_back(line);
            body = line == "%";
        } else if (line.size() > 1 && line[0] == 'T' && line.find_first_not_of("0123456789", 1) == std::string::npos) {
            tool = line;
        } else if (!line.empty()) {
            drill.m_holes.push_back(tool + " " + line);
        }
    }
    drill.m_bRead = true;
    return drill;
}

bool SameHolesAnyOrder(const CGerbvDrill& a, const CGerbvDrill& b, std::string& difference)
{
    if (a.m_header != b.m_header) {
        difference = "the headers differ";
        return false;
    }
    std::vector<std::string> x = a.m_holes, y = b.m_holes;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    if (x == y)
        return true;
    std::vector<std::string> onlyA, onlyB;
    std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(onlyA));
    std::set_difference(y.begin(), y.end(), x.begin(), x.end(), std::back_inserter(onlyB));
    std::ostringstream text;
    text << x.size() << " against " << y.size() << " lines";
    if (!onlyA.empty())
        text << "; only in the first: " << onlyA.front();
    if (!onlyB.empty())
        text << "; only in the second: " << onlyB.front();
    difference = text.str();
    return false;
}
