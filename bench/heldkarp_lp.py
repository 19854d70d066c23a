#!/usr/bin/python3
"""The exact subtour-elimination LP bound (the Held-Karp bound) of a tool's
shortest path with free ends, and with --exact its shortest path itself, to
check the subgradient bound that improve_bench prints.

Usage: bench/heldkarp_lp.py [--cli PATH] [--exact] [--origin | --pinned] FILE TOOL...

The points come from `pertolan-cli dump --as-window FILE` (what improve_bench
reads); TOOL is a tool's index as dump prints it. --origin adds the origin to
the tool's points, as improve_bench does for the job's first tool. Distances
are the larger axis distance in whole micrometres, so every figure is exact.

A path with free ends through n points is a cycle through them and one more
node at distance 0 from each. The LP: minimise the cost of edge variables
0 <= x <= 1 over the complete graph, every node of degree 2, and at least 2
across every cut; the cuts are added while a minimum cut of the solution
(Stoer-Wagner) is below 2. --exact then asks for whole x (HiGHS's MIP),
adding the cut of each subtour of its solution until it is one cycle.
Needs python3-scipy (HiGHS).
"""
import argparse
import subprocess
import sys
import time

import numpy as np
from scipy.optimize import linprog, milp, LinearConstraint, Bounds
from scipy.sparse import coo_matrix, csr_matrix, vstack


def read_tools(cli, path):
    out = subprocess.run([cli, "dump", "--as-window", path], check=True, capture_output=True, text=True).stdout
    tools, current = [], None
    for line in out.splitlines():
        if line.startswith("tool "):
            current = []
            tools.append(current)
        elif line.startswith("  ") and current is not None:
            x, y = line.split()
            current.append((round(float(x) * 1000), round(float(y) * 1000)))
        elif not line.startswith(" "):
            current = None
    return tools


class Graph:
    """The complete graph on the points and the extra node (the last)."""

    def __init__(self, points, start=None, end=None):
        """With `start`, a path from it to `end` (or to a free end): the
        start and the end node are joined by an edge that every cycle takes."""
        nodes = list(points) + ([start] if start is not None else []) + ([end] if end is not None else [])
        p = np.array(nodes, dtype=np.int64)
        self.n = len(nodes) + (1 if end is None else 0)
        self.i, self.j = np.triu_indices(self.n, 1)
        cost = np.zeros(len(self.i), dtype=np.int64)
        real = self.j < len(nodes)
        d = p[self.i[real]] - p[self.j[real]]
        cost[real] = np.abs(d).max(axis=1)
        self.lower = np.zeros(len(self.i))
        if start is not None:
            s, e = len(points), self.n - 1
            joined = (self.i == s) & (self.j == e)
            cost[joined] = 0
            self.lower[joined] = 1.0
        self.cost = cost.astype(np.float64)
        m = len(self.i)
        rows = np.concatenate([self.i, self.j])
        cols = np.concatenate([np.arange(m), np.arange(m)])
        self.degree = csr_matrix((np.ones(2 * m), (rows, cols)), shape=(self.n, m))

    def cut_row(self, inside):
        """The row sum(x_e, e across the cut) of a set of nodes (a bool mask)."""
        across = inside[self.i] != inside[self.j]
        cols = np.nonzero(across)[0]
        return coo_matrix((np.ones(len(cols)), (np.zeros(len(cols), dtype=np.int64), cols)),
                          shape=(1, len(self.i)))

    def weights(self, x):
        w = np.zeros((self.n, self.n))
        w[self.i, self.j] = x
        w[self.j, self.i] = x
        return w


def components(w, eps=1e-9):
    n = len(w)
    label = -np.ones(n, dtype=np.int64)
    count = 0
    for s in range(n):
        if label[s] >= 0:
            continue
        stack = [s]
        label[s] = count
        while stack:
            v = stack.pop()
            for u in np.nonzero((w[v] > eps) & (label < 0))[0]:
                label[u] = count
                stack.append(u)
        count += 1
    return [label == c for c in range(count)]


def violated_cuts(w, limit=2.0 - 1e-6):
    """Sets of nodes whose cut is below `limit`: the components of the
    support when it has several, else the cuts of Stoer-Wagner's phases."""
    parts = components(w)
    if len(parts) > 1:
        return parts
    n = len(w)
    w = w.copy()
    members = [[v] for v in range(n)]
    alive = list(range(n))
    cuts = []
    while len(alive) > 1:
        a = np.array(alive)
        weight = np.zeros(n)
        added = np.zeros(n, dtype=bool)
        prev = last = alive[0]
        added[last] = True
        weight[a] += w[last, a]
        for _ in range(len(alive) - 1):
            cand = np.where(added[a], -1.0, weight[a])
            prev, last = last, int(a[np.argmax(cand)])
            cut_value = weight[last]
            added[last] = True
            weight[a] += w[last, a]
        if cut_value < limit:
            inside = np.zeros(n, dtype=bool)
            inside[members[last]] = True
            cuts.append(inside)
        # merge last into prev
        w[prev, :] += w[last, :]
        w[:, prev] += w[:, last]
        w[prev, prev] = 0.0
        w[last, :] = 0.0
        w[:, last] = 0.0
        members[prev] += members[last]
        alive.remove(last)
    return cuts


def subtour_lp(g, log):
    rows = []
    rounds = 0
    while True:
        rounds += 1
        a_ub = vstack([-r for r in rows]).tocsr() if rows else None
        b_ub = -2.0 * np.ones(len(rows)) if rows else None
        res = linprog(g.cost, A_ub=a_ub, b_ub=b_ub, A_eq=g.degree, b_eq=2.0 * np.ones(g.n),
                      bounds=np.column_stack([g.lower, np.ones(len(g.cost))]), method="highs")
        if res.status != 0:
            raise RuntimeError(res.message)
        cuts = violated_cuts(g.weights(res.x))
        log(f"    LP round {rounds}: {res.fun / 1000.0:.3f} mm, {len(rows)} cuts, {len(cuts)} violated")
        if not cuts:
            return res.fun, res.x, rows
        rows += [g.cut_row(c) for c in cuts]


def exact_path(g, rows, log):
    rows = list(rows)
    while True:
        cons = [LinearConstraint(g.degree, 2.0, 2.0)]
        if rows:
            cons.append(LinearConstraint(vstack(rows).tocsr(), 2.0, np.inf))
        res = milp(g.cost, constraints=cons, integrality=np.ones(len(g.cost)), bounds=Bounds(g.lower, 1.0))
        if res.status != 0:
            raise RuntimeError(res.message)
        parts = components(g.weights(np.round(res.x)))
        log(f"    MIP: {res.fun / 1000.0:.3f} mm, {len(parts)} cycles")
        if len(parts) == 1:
            return res.fun
        rows += [g.cut_row(c) for c in parts]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default="build/cli/pertolan-cli")
    parser.add_argument("--exact", action="store_true")
    parser.add_argument("--origin", action="store_true")
    parser.add_argument("--quiet", action="store_true")
    parser.add_argument("--pinned", action="store_true",
                        help="from the last point of the tool before (the origin for the first) to the first "
                             "point of the next tool (a free end for the last), as FILE orders them")
    parser.add_argument("file")
    parser.add_argument("tools", nargs="+", type=int)
    args = parser.parse_args()
    log = (lambda s: None) if args.quiet else (lambda s: print(s, file=sys.stderr, flush=True))
    tools = read_tools(args.cli, args.file)
    for t in args.tools:
        points = list(tools[t]) + ([(0, 0)] if args.origin else [])
        start = time.monotonic()
        if args.pinned:
            before = [tool[-1] for tool in tools[:t] if tool]
            after = [tool[0] for tool in tools[t + 1:] if tool]
            g = Graph(points, before[-1] if before else (0, 0), after[0] if after else None)
        else:
            g = Graph(points)
        lp, x, rows = subtour_lp(g, log)
        fractional = int(np.sum((x > 1e-6) & (x < 1.0 - 1e-6)))
        line = f"tool {t}: {len(points)} points, LP bound {lp / 1000.0:.3f} mm ({fractional} fractional edges)"
        if args.exact:
            line += f", shortest path {exact_path(g, rows, log) / 1000.0:.3f} mm"
        print(f"{line}, {time.monotonic() - start:.1f} s", flush=True)


if __name__ == "__main__":
    main()
