#include "path/ShorterOrder.h"

#include <cstdint>

namespace {

// Shorter beyond the rounding of sums taken in other orders: an order the
// file and the search share travels as far, and stays the one made.
bool Shorter(double a, double b)
{
    return a < b - 1e-9 * b;
}

} // namespace

std::vector<bool> ChooseFileOrders(const std::vector<CTwoOrders>& runs, const CDrillPoint* after)
{
    const size_t n = runs.size();
    std::vector<bool> file(n, false);
    if (n == 0)
        return file;
    // cost[k][o]: the shortest path to the last point of run k in order o
    // (0 made, 1 file); from[k][o]: the order of run k-1 it came through.
    std::vector<double> cost(2 * n);
    std::vector<uint8_t> from(2 * n, 0);
    auto first = [&](size_t k, int o) { return o ? runs[k].m_ptFileFirst : runs[k].m_ptMadeFirst; };
    auto last = [&](size_t k, int o) { return o ? runs[k].m_ptFileLast : runs[k].m_ptMadeLast; };
    auto within = [&](size_t k, int o) { return o ? runs[k].m_dFileWithin : runs[k].m_dMadeWithin; };
    // The way from a point to run k's first point in order o.
    auto link = [&](const CDrillPoint& at, size_t k, int o) {
        const CTwoOrders& r = runs[k];
        if (r.m_bFixedBefore)
            return at.Distance(r.m_ptFixedFirst) + r.m_ptFixedLast.Distance(first(k, o));
        return at.Distance(first(k, o));
    };
    for (int o = 0; o < 2; ++o)
        cost[size_t(o)] = link(CDrillPoint(0.0, 0.0), 0, o) + within(0, o);
    for (size_t k = 1; k < n; ++k)
        for (int o = 0; o < 2; ++o) {
            const double viaMade = cost[2 * (k - 1)] + link(last(k - 1, 0), k, o);
            const double viaFile = cost[2 * (k - 1) + 1] + link(last(k - 1, 1), k, o);
            const bool throughFile = Shorter(viaFile, viaMade);
            cost[2 * k + size_t(o)] = (throughFile ? viaFile : viaMade) + within(k, o);
            from[2 * k + size_t(o)] = throughFile ? 1 : 0;
        }
    double endMade = cost[2 * (n - 1)], endFile = cost[2 * (n - 1) + 1];
    if (after) {
        endMade += last(n - 1, 0).Distance(*after);
        endFile += last(n - 1, 1).Distance(*after);
    }
    int o = Shorter(endFile, endMade) ? 1 : 0;
    for (size_t k = n; k-- > 0;) {
        file[k] = o == 1;
        o = from[2 * k + size_t(o)];
    }
    return file;
}

double WithinTravel(const CDrillPoint* points, size_t count)
{
    double travel = 0.0;
    for (size_t i = 1; i < count; ++i)
        travel += points[i - 1].Distance(points[i]);
    return travel;
}
