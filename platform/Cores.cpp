#include "platform/Cores.h"

#include <sstream>

int CoresOfCfsQuota(long long quota, long long period)
{
    if (quota <= 0 || period <= 0)
        return 0;
    return int((quota + period - 1) / period);
}

int CoresOfCpuMax(const std::string& text)
{
    std::istringstream in(text);
    std::string quota;
    long long period = 0;
    if (!(in >> quota >> period) || quota == "max")
        return 0;
    long long value = 0;
    for (const char c : quota) {
        if (c < '0' || c > '9' || value > (1LL << 40))
            return 0;
        value = value * 10 + (c - '0');
    }
    return CoresOfCfsQuota(value, period);
}

std::string CgroupPathOf(const std::string& procCgroup, bool v2)
{
    std::istringstream in(procCgroup);
    for (std::string line; std::getline(in, line);) {
        // ID:CONTROLLERS:PATH, where the path may itself hold colons.
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (v2) {
            if (line.compare(0, first, "0") == 0 && controllers.empty())
                return path;
            continue;
        }
        std::istringstream names(controllers);
        for (std::string name; std::getline(names, name, ',');)
            if (name == "cpu")
                return path;
    }
    return std::string();
}
