/* Chains of one BSP tree, indexed for the walks' commonest step: passing a polygon down
 * through nodes that hold it wholly on one side of their planes. A chain follows links of one
 * kind, in-children (a solid's tree) or out-children (an inverted solid's), from the node
 * whose other link began it, and only grows at its end. */
#pragma once

#include "BOP_BSPNode.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class BOP_BSPChainIndex {
public:
  /* Records a new node, parent's in-child (inSide) or out-child, or the root when parent is
   * null: the next of parent's chain when the chain goes that way, else a new chain. where
   * is a point of the piece that made it, near which its plane's bounds are taken. */
  void add(BOP_BSPNode *node, const MT_Point3 &where, const BOP_BSPNode *parent, bool inSide);
  /* While deferring, added nodes wait in their chain's tail, which the walks scan plane by
   * plane, and are indexed together when deferring ends: a run of additions then costs a
   * few larger rebuilds rather than one or more each. (A tail of a few nodes waits on at
   * any time.) */
  void setDeferred(bool deferred);
  /* What sends a polygon on along a chain, as the walks' rules have it. Strict: every
   * point strictly on the chain's side (the tolerant point test's IN, or OUT for an
   * out-chain). Insert: some point on that side and none on the other. Fast: that, or all
   * points on the plane with the face's normal pointing the way the chain goes (a positive
   * dot product with the plane's normal for an in-chain). */
  enum class Rule { Strict, Insert, Fast };
  /* The first node at or below `node` on its chain where the rule does not send the points
   * on; the chain's last node when there is none. face is needed by Fast only. */
  const BOP_BSPNode *walk(const BOP_BSPNode *node, const MT_Point3 *points, size_t count,
                          Rule rule, const BOP_Plane *face = nullptr) const;
  /* walk with Rule::Insert; in a tail, the planes of known sides are looked up */
  BOP_BSPNode *walkInsert(BOP_BSPNode *node, const MT_Point3 *points, size_t count,
                          const BOP_BSPSides *sides) const;

private:
  /* A box tree over one block of a chain's planes: bounds of their unit normals and of
   * their distances from a reference point prove a point behind all of them. */
  struct Box {
    double nmin[3], nmax[3], c[3];
    /* largest n·c + d over the planes, largest |d|, largest |c| component, the square of
     * the longest normal (rounded up); limit: what a point's bound must not pass, less the
     * point's own slack */
    double emax, dmax, cabs, nlen2, limit;
    int minPos, maxPos;
    int child[2];
    int first, count;
  };
  /* Consecutive chain positions [begin, end), rebuilt whole when blocks merge. */
  struct Block {
    int begin = 0, end = 0;
    /* merges this block has been through */
    int level = 0;
    std::vector<Box> boxes;
    /* positions in box order, and their planes alongside for the leaves' scans */
    std::vector<int> order;
    std::vector<BOP_Plane> planes;
    /* (key, position) pairs while building */
    std::vector<std::pair<double, int>> scratch;
  };
  struct Chain {
    std::vector<BOP_BSPNode *> nodes;
    /* a point of each node's piece, where its boxes are centred */
    std::vector<MT_Point3> where;
    /* positions from here on are in no block yet; whether the chain is waiting for that */
    int indexed = 0;
    bool waiting = false;
    /* follows out-children; set by the second node */
    bool out = false;
    /* by position; levels fall, each merge joining the last blocks of one level into one
     * of the next (as in a counter, for additions one at a time) */
    std::vector<Block> blocks;
  };

  /* Puts the chain's tail in a block of its own and merges blocks `merge` at a time; a short
   * tail waits. */
  void indexTail(Chain &chain, size_t merge);
  void build(const Chain &chain, Block &block) const;
  int buildBox(const Chain &chain, Block &block, int first, int count) const;
  struct Query;
  /* The first position from `from` on where the tests stop a walk in the block, or -1. */
  template<typename Tests>
  int searchTree(const Block &block, int from, const Tests &tests) const;
  /* N: the query's point count, or 0 for any */
  template<size_t N>
  int searchBlock(const Block &block, int from, const Query &q) const;
  /* searchBlock<3> four lanes wide, for a processor with AVX2 */
  int searchBlockWide(const Block &block, int from, const Query &q) const;

  std::vector<Chain> m_chains;
  bool m_deferred = false;
  /* chains with a tail while deferring */
  std::vector<int> m_waiting;
};
