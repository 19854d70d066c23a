// A spatial index over a fixed set of points for nearest-point queries under
// the optimiser's measure (CDrillPoint::Distance: the larger of the two axis
// differences). The plane is cut recursively, at the median of the wider axis,
// into cells of at most kLeafSize points (a k-d tree). Every cell keeps the
// bounding box of its points still in the index and a lower bound of their
// keys, so empty cells cost nothing and ties are settled without visiting
// every tied point. A nearest query starts in the cell that holds the query
// point (in the greedy pass: the point just removed) and widens only as far
// as the best distance found requires.
//
// Each point carries an integer key, initially its index in the array the
// index was built from. Keys identify points in queries and results; they are
// unique among the points in the index and may be changed (Renumber), which
// lets the greedy pass key each point by its current position in the tool.
//
// Results are exact: distances are the very doubles Distance computes, and
// "nearest" means the smallest distance, then the smallest key. The index
// holds copies of the coordinates; it never touches the source array again.
// Coordinates must be finite (no NaN, no infinity).
//
// Costs: building O(n log n) time and O(n) memory (about 35 bytes a point);
// Remove O(log n); Renumber to a larger key O(1), to a smaller one O(log n);
// a nearest query about O(log n) on drill layouts, never more than O(n).
#pragma once

#include <cstdint>
#include <vector>

#include "model/DrillData.h"

class CKdTree
{
public:
    static const int kLeafSize = 32;

    // An axis-parallel rectangle, closed; sides may be infinite.
    struct Box {
        double minX, minY, maxX, maxY;
    };

    // Indexes points[0 .. count-1]; point i gets the key i.
    CKdTree(const CDrillPoint* points, int count);

    // Number of points in the index.
    int GetSize() const { return m_nLive; }

    // True when a point with this key is in the index.
    bool Contains(int key) const;

    // The coordinates of the point with this key (which must be in the index).
    CDrillPoint GetPoint(int key) const;

    // Takes the point with this key (which must be in the index) out.
    void Remove(int key);

    // Gives the point keyed `oldKey` the key `newKey`; `newKey` must not be in
    // use and must lie in 0 .. count-1 of the build.
    void Renumber(int oldKey, int newKey);

    // Key of the point nearest to `from`: the smallest from.Distance(p), and
    // of equally near points the smallest key. -1 when the index is empty.
    // Not const: it tightens the bounds that Renumber leaves loose.
    int FindNearest(const CDrillPoint& from);

    // Keys of the k points nearest to `from`, nearest first, ordered as
    // FindNearest orders them; fewer when the index holds fewer. `from` itself
    // counts if it is in the index.
    void FindNearest(const CDrillPoint& from, int k, std::vector<int>& keys) const;

    // Which quadrant around `from` the place (x, y) lies in: 0 to 3
    // counterclockwise from the east, each closed on one side, so that every
    // other place lies in exactly one (`from` itself in 2).
    static int Quadrant(const CDrillPoint& from, double x, double y);

    // Keys of the k points nearest to `from` in one quadrant around it, the
    // point keyed `except` left out, ordered as FindNearest orders them. The
    // nearest in each quadrant reach out of a dense cluster, where the
    // nearest points overall all lie inside it.
    void FindNearestInQuadrant(const CDrillPoint& from, int quadrant, int k, int except, std::vector<int>& keys) const;

    // Keys of the k points nearest to the point keyed `key`, without that
    // point itself (points at the same place are included): the candidate
    // neighbours of a point for local improvements of a route.
    void FindNeighbours(int key, int k, std::vector<int>& keys) const;

private:
    struct Entry {
        double x, y;
        int32_t key;
        int32_t leaf; // node index of the leaf holding the entry
    };
    struct Node {
        Box box;        // tight box of the live points below
        Box region;     // the closed part of the plane the node covers, fixed at build
        int32_t minKey; // at most the smallest live key below; kNoKey when empty
        int32_t begin;  // leaves: first entry
        int32_t live;   // leaves: live entries at begin .. begin+live-1
    };
    static const int32_t kNoKey = INT32_MAX;

    void Build(int32_t node, int32_t begin, int32_t end, int depth, const Box& region, const Box& extent);
    bool RefreshLeaf(int32_t leaf); // true when box or smallest key changed
    bool RefreshInner(int32_t node);
    void Propagate(int32_t leaf);
    int32_t LeafContaining(double x, double y) const;
    void SearchSubtree(int32_t node, double x, double y, double& bestDistance, int32_t& bestKey);
    bool IsLeaf(int32_t node) const { return node >= m_nFirstLeaf; }
    // The k nearest among the entries `counts` admits, in boxes `reaches` admits.
    template <class BoxTest, class EntryTest>
    void FindNearestWhere(const CDrillPoint& from, int k, std::vector<int>& keys, BoxTest reaches,
                          EntryTest counts) const;

    std::vector<Entry> m_entries;
    std::vector<Node> m_nodes;      // complete binary tree, children of i at 2i+1, 2i+2
    std::vector<int32_t> m_entryOf; // key -> entry index, -1 when the key is not in use
    int32_t m_nFirstLeaf = 0;
    int32_t m_nLastLeaf = 0; // leaf of the point removed last: where the next query likely starts
    int m_nDepth = 0;
    int m_nLive = 0;
};
