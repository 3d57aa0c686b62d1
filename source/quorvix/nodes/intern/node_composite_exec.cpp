/* Compositing on a worker pool: the change tagging that decides what runs, the polling loop
 * that starts every node whose inputs are ready, early freeing of unread buffers, and the
 * tagging of nodes whose output changes with time. */
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <cstdio>
#include <thread>
#include <unordered_set>
#include <vector>

#include "MEM_guardedalloc.h"
#include "QKE_colortools.h"
#include "QVI_listbase.h"
#include "action_types.h"
#include "anim_types.h"
#include "fcurve_types.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QVI_rand.h"
#include "QVI_threads.h"
#include "colortools_types.h"
#include "image_types.h"
#include "node_compbuf.h"
#include "node_composite_exec.h"
#include "node_intern.h"
#include "node_types.h"
#include "scene_types.h"

namespace {

/* exec bits */
constexpr short NODE_PROCESSING = 1, NODE_READY = 2, NODE_FINISHED = 4, NODE_FREEBUFS = 8,
                NODE_SKIPPED = 16;

// The acquire load pairs with the release in exec_or: once the polling loop sees NODE_READY from a
// worker, it also sees the outputs that worker wrote to the stack before setting the bit.
short exec_load(const bNode *node)
{
  return __atomic_load_n(&node->exec, __ATOMIC_ACQUIRE);
}

// An atomic OR, because a worker may set NODE_READY while the polling loop sets bits on the same
// node; a plain read and write could lose one of them.
void exec_or(bNode *node, short bits)
{
  __atomic_fetch_or(&node->exec, bits, __ATOMIC_RELEASE);
}

bool is_viewer(const bNode *node)
{
  return node->type == CMP_NODE_VIEWER || node->type == CMP_NODE_SPLITVIEWER;
}

/* Map Value makes a value when everything feeding it does. Walked on an explicit stack: Map
 * Value nodes linked in a cycle (one into itself too) are no value, and a chain of any length
 * is walked without deep recursion. */
bool node_value_only(const bNode *node)
{
  switch (node->type) {
    case CMP_NODE_TIME:
    case CMP_NODE_VALUE:
    case CMP_NODE_RGB:
      return true;
    case CMP_NODE_MAP_VALUE:
      break;
    default:
      return false;
  }
  struct Frame {
    const bNode *node;
    const bNodeSocket *sock;
  };
  std::vector<Frame> path;
  // on_path holds the Map Value nodes still being walked and exposes a cycle; values holds those
  // already proven, so a node feeding several sockets is walked once.
  std::unordered_set<const bNode *> on_path, values;
  auto enter = [&](const bNode *map) {
    // A Map Value without input sockets has nothing feeding it and does not count as a value.
    if (!map->inputs.first) {
      return false;
    }
    path.push_back({map, static_cast<const bNodeSocket *>(map->inputs.first)});
    on_path.insert(map);
    return true;
  };
  if (!enter(node)) {
    return false;
  }
  while (!path.empty()) {
    Frame &top = path.back();
    if (!top.sock) {
      values.insert(top.node);
      on_path.erase(top.node);
      path.pop_back();
      continue;
    }
    const bNode *from = top.sock->link ? top.sock->link->fromnode : nullptr;
    // The socket is advanced before enter() below, since its push_back may reallocate path and
    // leave top dangling. For Time -> Map A -> Map B, B is entered, then A; A runs out of sockets
    // and joins values, then B does, and the result is true.
    top.sock = top.sock->next;
    // An unlinked input is a constant and does not stop the node from being a value.
    if (!from || values.count(from)) {
      continue;
    }
    switch (from->type) {
      case CMP_NODE_TIME:
      case CMP_NODE_VALUE:
      case CMP_NODE_RGB:
        continue;
      case CMP_NODE_MAP_VALUE:
        if (!on_path.count(from) && enter(from)) {
          continue;
        }
        return false;
      default:
        return false;
    }
  }
  return true;
}

void node_run_exec(bNode *node, bNodeStack *stack, RenderData *rd)
{
  bNodeStack *nsin[NODE_MAXSOCKETS] = {};
  bNodeStack *nsout[NODE_MAXSOCKETS] = {};
  QKE_node_get_stack(node, stack, nsin, nsout);
  // Muting has no effect on value nodes, which run as usual. A muted viewer still runs its own
  // function, while other muted nodes hand their inputs on to their outputs.
  if ((node->flag & NODE_MUTED) && !node_value_only(node)) {
    if (is_viewer(node) && node->typeinfo && node->typeinfo->execfunc) {
      node->typeinfo->execfunc(rd, node, nsin, nsout);
    }
    else {
      node_pass_on_muted(node, nsin, nsout);
    }
  }
  else if (node->type == NODE_GROUP) {
    if (node->id) {
      QKE_node_group_execute(stack, rd, node, nsin, nsout);
    }
  }
  else if (node->typeinfo && node->typeinfo->execfunc) {
    node->typeinfo->execfunc(rd, node, nsin, nsout);
  }
}

// Runs on a pool thread. NODE_READY is set last, after the outputs are written, because it lets
// the polling loop start the nodes that read them.
void *composite_node_worker(void *data)
{
  bNode *node = static_cast<bNode *>(data);
  CompositeNodeThreadData *thd = static_cast<CompositeNodeThreadData *>(node->threaddata);
  node_run_exec(node, thd->stack, thd->rd);
  exec_or(node, NODE_READY);
  return nullptr;
}

bool tree_has_viewer(const bNodeTree *ntree)
{
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (node->type == CMP_NODE_VIEWER) {
      return true;
    }
  }
  return false;
}

// Clearing the pointer makes a second call on the same slot do nothing, which
// composite_free_unread relies on: it sweeps over nodes it has already freed.
void release_stack_data(bNodeStack *ns)
{
  if (ns && ns->data) {
    compbuf_release(static_cast<CompBuf *>(ns->data));
    ns->data = nullptr;
  }
}

/* Tags the nodes that must run; returns how many. */
int composite_set_executable(bNodeTree *ntree, RenderData *rd)
{
  bNodeStack *stack = ntree->stack;
  bool group_edit_viewer = false;
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (node->type == NODE_GROUP && (node->flag & NODE_GROUP_EDIT) && node->id &&
        tree_has_viewer(reinterpret_cast<bNodeTree *>(node->id))) {
      group_edit_viewer = true;
    }
  }
  int totnode = 0;
  bNodeStack *nsin[NODE_MAXSOCKETS] = {};
  bNodeStack *nsout[NODE_MAXSOCKETS] = {};
  // need_exec spreads along the links in this one pass, so it reaches a node only from sources
  // that stand earlier in the list.
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    QKE_node_get_stack(node, stack, nsin, nsout);
    if (!node_value_only(node)) {
      for (int a = 0; a < NODE_MAXSOCKETS && nsout[a]; a++) {
        // An output that should hold a buffer but has none cached forces a run. Value nodes are
        // left out of this test, as an empty data pointer does not mean that their result is out
        // of date.
        if (!nsout[a]->data && nsout[a]->hasoutput) {
          node->need_exec = 1;
        }
      }
    }
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
      if (is_viewer(node) && (QKE_globals.background || group_edit_viewer)) {
        node->need_exec = 0;
        break;
      }
      bNodeLink *link = sock->link;
      if (link && link->fromnode && link->tonode) {
        if (!QKE_node_link_is_valid(link)) {
          // Overrides any tag set above: a node on an invalid link does not run, and its skipped
          // state below keeps its readers from waiting for it.
          node->need_exec = 0;
          std::printf("Node %s skipped, cyclic dependency\n", node->name);
          break;
        }
        if (link->fromnode->need_exec) {
          node->need_exec = 1;
          break;
        }
      }
    }
    // Old buffers go before the node runs again, and exec 0 is what composite_ready_node looks
    // for. The plain writes are fine because no worker has started yet.
    if (node->need_exec) {
      for (int a = 0; a < NODE_MAXSOCKETS && nsout[a]; a++) {
        release_stack_data(nsout[a]);
      }
      node->exec = 0;
      totnode++;
    }
    else {
      // Ready lets readers start at once, finished keeps the polling loop from removing a node the
      // pool was never given, and skipped tells the local sync that there is no new preview to
      // take.
      node->exec = NODE_READY | NODE_FINISHED | NODE_SKIPPED;
    }
  }
  // Untagged value nodes still run, here on the calling thread, so that the nodes about to run
  // find their values on the stack. With nothing to run, nobody reads them.
  if (totnode) {
    for (bNode *node : node_list<bNode>(ntree->nodes)) {
      if (!node->need_exec && node_value_only(node)) {
        node_run_exec(node, stack, rd);
      }
    }
  }
  return totnode;
}

// Returns the first node in list order that has not started and whose linked sources are all
// ready. Null means that nothing can start now, either because all have started or because the
// rest wait on running nodes.
bNode *composite_ready_node(bNodeTree *ntree)
{
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (exec_load(node) != 0) {
      continue;
    }
    bool ready = true;
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
      if (sock->link && sock->link->fromnode && !(exec_load(sock->link->fromnode) & NODE_READY)) {
        ready = false;
        break;
      }
    }
    if (ready) {
      return node;
    }
  }
  return nullptr;
}

// Mark, unmark, free: finished nodes are marked, those that an unfinished node still reads are
// unmarked, and the rest lose their buffers. If A feeds B and C and only B is finished, C clears
// A's mark; once C finishes, the next call frees A. Render layer nodes are never marked and keep
// their buffers.
void composite_free_unread(bNodeTree *ntree)
{
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (node->type != CMP_NODE_R_LAYERS && (exec_load(node) & NODE_FINISHED)) {
      exec_or(node, NODE_FREEBUFS);
    }
  }
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (exec_load(node) & NODE_FINISHED) {
      continue;
    }
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
      if (sock->link && sock->link->fromnode) {
        __atomic_fetch_and(&sock->link->fromnode->exec, short(~NODE_FREEBUFS), __ATOMIC_RELEASE);
      }
    }
  }
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (exec_load(node) & NODE_FREEBUFS) {
      for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
        release_stack_data(ntree->stack + sock->stack_index);
      }
    }
  }
}

/* Only the tree's own groups run (see the stack indices), so only they are looked into. */
void composite_curves(bNodeTree *ntree, bool begin, bool top)
{
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (node->type == NODE_GROUP && node->id) {
      // The recursion passes top as false, so it goes one group deep and leaves groups within
      // groups alone.
      if (top) {
        composite_curves(reinterpret_cast<bNodeTree *>(node->id), begin, false);
      }
    }
    else if (node->storage && (node->type == CMP_NODE_CURVE_VEC ||
                               node->type == CMP_NODE_CURVE_RGB || node->type == CMP_NODE_TIME ||
                               node->type == CMP_NODE_HUECORRECT)) {
      CurveMapping *cumap = static_cast<CurveMapping *>(node->storage);
      if (begin) {
        QKE_curvemapping_initialize(cumap);
      }
      if (node->type == CMP_NODE_CURVE_RGB) {
        // Called with 0 at the start of a run and 1 at the end, so the two calls of
        // composite_curves must stay paired around the workers.
        QKE_curvemapping_premultiply(cumap, begin ? 0 : 1);
      }
    }
  }
}

void composite_begin(bNodeTree *ntree)
{
  QKE_node_tree_begin_exec(ntree);
  if (ntree->stack) {
    for (bNode *node : node_list<bNode>(ntree->nodes)) {
      for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
        bNodeStack *ns = ntree->stack + sock->stack_index;
        // Ownership of a buffer cached from the last run moves from the socket to the stack, where
        // composite_set_executable finds it and can spare the node a run.
        if (sock->ns.data && !ns->data) {
          ns->data = sock->ns.data;
          sock->ns.data = nullptr;
        }
      }
    }
  }
  composite_curves(ntree, true, true);
}

void composite_end(bNodeTree *ntree)
{
  if (ntree->stack) {
    for (bNode *node : node_list<bNode>(ntree->nodes)) {
      for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
        bNodeStack *ns = ntree->stack + sock->stack_index;
        // The way back: buffers still on the stack become the sockets' cache for the next run. One
        // whose socket is already filled stays behind and is freed as a leftover below.
        if (ns->data && !sock->ns.data) {
          sock->ns.data = ns->data;
          ns->data = nullptr;
        }
      }
    }
    for (int a = 0; a < ntree->stacksize; a++) {
      if (ntree->stack[a].data) {
        std::printf("freed leftover buffer from stack\n");
        release_stack_data(ntree->stack + a);
      }
    }
  }
  composite_curves(ntree, false, true);
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    // The next run starts from fresh tags. A node that never got to run after a break is still
    // found there by its empty outputs.
    node->need_exec = 0;
  }
  QKE_node_tree_end_exec(ntree);
}

}  // namespace

void QKE_node_tree_composite_execute(bNodeTree *ntree, RenderData *rd, int do_preview)
{
  if (!ntree || !rd) {
    return;
  }
  if (do_preview) {
    QKE_node_tree_preview_init(ntree, 0, 0);
  }
  composite_begin(ntree);
  if (QKE_globals.background) {
    rd->scemode &= ~R_COMP_CROP;
  }
  // Seeding from the frame number gives the same starting seed whenever a frame is composited
  // again.
  QVI_rand_global_seed(unsigned(rd->cfra));

  // Lives on this function's stack while the workers point to it, so the pool has to end, and
  // threaddata be cleared, before returning.
  CompositeNodeThreadData thdata = {ntree->stack, rd};
  int totnode = ntree->stack ? composite_set_executable(ntree, rd) : 0;

  ListBase threads = {nullptr, nullptr};
  QVI_threads_init(&threads, composite_node_worker, std::max(1, int(rd->threads)));
  char stats[128];
  bool rendering = ntree->nodes.first != nullptr;
  while (rendering) {
    // A node is looked for only when a worker is free to take it.
    bNode *node = QVI_threads_available_count(&threads) ? composite_ready_node(ntree) : nullptr;
    if (node) {
      if (ntree->timecursor) {
        ntree->timecursor(ntree->tch, totnode);
      }
      if (ntree->stats_draw) {
        std::snprintf(stats, sizeof(stats), "Compositing %d %s", totnode, node->name);
        ntree->stats_draw(ntree->sdh, stats);
      }
      totnode--;
      node->threaddata = &thdata;
      // Set before the node is handed over: a non-zero exec keeps composite_ready_node from
      // returning it twice, and a store made after the insertion could wipe out the worker's
      // NODE_READY.
      node->exec = NODE_PROCESSING;
      if (!QVI_threads_insert(&threads, node)) {
        exec_or(node, NODE_READY); /* reported by the pool; its outputs stay empty */
      }
    }
    else {
      // Sleeps only when nothing could be started; after a start the loop comes straight round to
      // fill the next free worker.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (ntree->test_break && ntree->test_break(ntree->tbh)) {
      for (bNode *n : node_list<bNode>(ntree->nodes)) {
        // On a break, marking the whole tree ready leaves no node at exec 0, so none is started
        // any more, and the pass below collects them all and ends the loop.
        exec_or(n, NODE_READY);
      }
    }
    rendering = false;
    for (bNode *n : node_list<bNode>(ntree->nodes)) {
      // Read once, so both tests below judge the same value even if the worker sets NODE_READY in
      // between.
      const short exec = exec_load(n);
      if (!(exec & NODE_READY)) {
        rendering = true;
      }
      else if (!(exec & NODE_FINISHED)) {
        // Reached once per node, the first time it is seen ready; NODE_FINISHED keeps later passes
        // away. Freeing comes after that bit, since composite_free_unread goes by it.
        QVI_threads_remove(&threads, n);
        exec_or(n, NODE_FINISHED);
        if (rd->scemode & R_COMP_FREE) {
          composite_free_unread(ntree);
        }
      }
    }
  }
  QVI_threads_end(&threads);
  for (bNode *n : node_list<bNode>(ntree->nodes)) {
    n->threaddata = nullptr;
  }
  composite_end(ntree);
}

namespace {

/* True when path, inside the tree's data, animates a setting of the node: a property of the
 * node itself or the default value of one of its inputs (its outputs carry no settings).
 * prefix is the node's own part, nodes["name"]. with the name quoted as paths quote it. */
bool node_path_animates(const char *path, const std::string &prefix, const bNode *node)
{
  if (!path || std::strncmp(path, prefix.c_str(), prefix.size()) != 0) {
    return false;
  }
  const char *rest = path + prefix.size();
  static const char inputs[] = "inputs", outputs[] = "outputs";
  if (std::strncmp(rest, outputs, sizeof(outputs) - 1) == 0) {
    return false;
  }
  if (std::strncmp(rest, inputs, sizeof(inputs) - 1) != 0) {
    // Any other non-empty remainder names a property of the node itself.
    return rest[0] != '\0';
  }
  rest += sizeof(inputs) - 1;
  if (*rest++ != '[') {
    return false;
  }
  char *end = nullptr;
  const long index = std::strtol(rest, &end, 10);
  // For nodes["Blur"].inputs[1].default_value, rest is 1].default_value, index becomes 1 and end
  // points at ].default_value. Missing digits, an index past the node's inputs or any other ending
  // give false.
  return end != rest && index >= 0 && index < QVI_list_count(&node->inputs) &&
         std::strcmp(end, "].default_value") == 0;
}

bool node_curves_animate(const ListBase *curves, const std::string &prefix, const bNode *node)
{
  for (const FCurve *fcu = static_cast<const FCurve *>(curves->first); fcu; fcu = fcu->next) {
    if (node_path_animates(fcu->rna_path, prefix, node)) {
      return true;
    }
  }
  return false;
}

/* A setting of the node animated by an F-curve of the tree's action or by a driver. */
bool node_settings_animated(const bNodeTree *ntree, const bNode *node)
{
  const AnimData *adt = ntree->adt;
  if (!adt) {
    return false;
  }
  std::string prefix = "nodes[\"";
  for (const char *c = node->name; *c; c++) {
    // Quotes and backslashes get a backslash, so a node named a"b yields the prefix nodes["a\"b"].
    // and matches paths quoted the same way.
    if (*c == '"' || *c == '\\') {
      prefix += '\\';
    }
    prefix += *c;
  }
  prefix += "\"].";
  return (adt->action && node_curves_animate(&adt->action->curves, prefix, node)) ||
         node_curves_animate(&adt->drivers, prefix, node);
}

/* Only the tree's own groups run, so only they are looked into. */
int tag_time_dependent(bNodeTree *ntree, bool top)
{
  int tagged = 0;
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    bool tag = node->type == CMP_NODE_TIME || node->type == CMP_NODE_R_LAYERS ||
               node_settings_animated(ntree, node);
    if (node->type == CMP_NODE_IMAGE && node->id) {
      const Image *ima = reinterpret_cast<const Image *>(node->id);
      tag |= ima->source == IMA_SRC_SEQUENCE || ima->source == IMA_SRC_MOVIE;
    }
    if (top && node->type == NODE_GROUP && node->id) {
      // The call is made even when tag is already true, as |= does not short-circuit, so the nodes
      // inside the group are tagged too. One tagged node inside is enough to tag the group node.
      tag |= tag_time_dependent(reinterpret_cast<bNodeTree *>(node->id), false) != 0;
    }
    if (tag) {
      QKE_node_tag_changed(ntree, node);
      tagged = 1;
    }
  }
  return tagged;
}

}  // namespace

int QKE_node_tree_tag_time_dependent(bNodeTree *ntree)
{
  return ntree ? tag_time_dependent(ntree, true) : 0;
}

void QKE_node_tree_tag_render(Scene *curscene)
{
  Main *main = G_node_main();
  if (!main) {
    return;
  }
  for (Scene *sce : node_list<Scene>(main->scenes)) {
    if (!sce->nodetree) {
      continue;
    }
    for (bNode *node : node_list<bNode>(sce->nodetree->nodes)) {
      // Goes through the trees of all scenes, because another scene's nodes may refer to the
      // rendered scene; composite nodes are tagged whatever they refer to.
      if (node->id == &curscene->id || node->type == CMP_NODE_COMPOSITE) {
        QKE_node_tag_changed(sce->nodetree, node);
      }
    }
  }
}
