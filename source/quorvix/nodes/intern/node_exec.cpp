/* Sorting, execution stacks, per-thread stacks, tree and group execution, GLSL execution. */
#include <cassert>
#include <cstdio>
#include <cstring>
#include <vector>

#include "GPU_material.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "node_intern.h"
#include "node_type_codes.h"

// Sorts a node tree so that, loops aside, sources come before their readers, then runs the nodes'
// callbacks over one flat array of values. Sorting ends any earlier execution and sets input links
// and node levels, which the start of execution reads to tag values and switch nodes off.
// Compositor trees run on the array itself, other types on per-thread copies, and GLSL execution
// puts GPU links in the shared array. A group's internal values sit in it from the group node's
// stack_index on.
#define NODE_LEVEL_MAX (NODE_LEVEL_UNLINKED - 1)
/* Stack indices are stored in 16 bits. */
#define NODE_STACK_MAX 32767

// Has to run again after nodes or links change. The stacks go first, since their layout follows
// the old node order. If an input has several links, the last one in the list wins.
void QKE_node_tree_solve_order(bNodeTree *ntree)
{
  QKE_node_tree_end_exec(ntree);
  int totnode = 0;
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    node->done = 0;
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
      sock->link = nullptr;
    }
    totnode++;
  }
  if (totnode == 0) {
    return;
  }
  for (bNodeLink *link : node_list<bNodeLink>(ntree->links)) {
    if (link->tosock) {
      link->tosock->link = link;
    }
  }
  bNode **sorted = MEM_calloc_array<bNode *>(size_t(totnode), "sorted node array");
  if (!sorted) {
    return;
  }
  int count = 0;

  /* Depth-first visit on an explicit stack: a chain of any length sorts without deep
   * recursion. */
  struct Frame {
    bNode *node;
    bNodeSocket *sock;
    int depth;
    bool linked;
  };
  // A frame remembers the next input to look at, so a node resumes once its source is finished.
  // For A -> B -> C visited from C, the stack grows C, B, A and sorted receives A, B, C.
  std::vector<Frame> stack;
  // In that chain A has no linked input and gets NODE_LEVEL_UNLINKED, B at depth 1 gets 2 and C at
  // depth 0 gets 1.
  auto level_of = [](const Frame &frame) {
    if (!frame.linked) {
      return short(NODE_LEVEL_UNLINKED);
    }
    const int level = frame.depth + 1;
    return short(level > NODE_LEVEL_MAX ? NODE_LEVEL_MAX : level);
  };
  for (bNode *root = static_cast<bNode *>(ntree->nodes.first); root; root = root->next) {
    if (root->done) {
      continue;
    }
    root->done = 1;
    stack.push_back({root, static_cast<bNodeSocket *>(root->inputs.first), 0, false});
    while (!stack.empty()) {
      Frame &top = stack.back();
      bNode *descend = nullptr;
      while (top.sock) {
        bNodeSocket *sock = top.sock;
        top.sock = sock->next;
        if (sock->link) {
          top.linked = true;
          bNode *from = sock->link->fromnode;
          if (from && !from->done) {
            descend = from;
            break;
          }
        }
      }
      if (descend) {
        // Marked when pushed, not when finished, so a loop of links meets a done node and ends.
        descend->done = 1;
        // Read before push_back, which may move the frames and leave top dangling; the loop
        // restarts right after for the same reason.
        const int depth = top.depth + 1;
        stack.push_back({descend, static_cast<bNodeSocket *>(descend->inputs.first), depth, false});
        continue;
      }
      if (count < totnode) {
        sorted[count++] = top.node;
      }
      top.node->level = level_of(top);
      stack.pop_back();
    }
  }
  if (count == totnode) {
    ntree->nodes.first = ntree->nodes.last = nullptr;
    for (int a = 0; a < count; a++) {
      sorted[a]->next = sorted[a]->prev = nullptr;
      QVI_list_push_back(&ntree->nodes, sorted[a]);
    }
  }
  else {
    std::printf("sort error in node tree");
  }
  MEM_free_block(sorted);

  /* One enabled output node per output type. */
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (!node->typeinfo || node->typeinfo->nclass != NODE_CLASS_OUTPUT || node->type == CMP_NODE_OUTPUT_FILE) {
      continue;
    }
    // The first node of a type that carries NODE_DO_OUTPUT keeps it and later ones lose it. If
    // none does, the current node gets it.
    int output = 0;
    for (bNode *other : node_list<bNode>(ntree->nodes)) {
      if (other->typeinfo && other->typeinfo->nclass == NODE_CLASS_OUTPUT &&
          other->type == node->type && (other->flag & NODE_DO_OUTPUT)) {
        output++;
        if (output > 1) {
          other->flag &= ~NODE_DO_OUTPUT;
        }
      }
    }
    if (output == 0) {
      node->flag |= NODE_DO_OUTPUT;
    }
  }
}

/* A node linked into itself shares its level with itself, so that cycle is named apart. */
int QKE_node_link_is_valid(const bNodeLink *link)
{
  // Levels must come from the last sort. If A and B feed each other and A is visited first, A gets
  // 1 and B gets 2: the link from B to A passes, the one from A to B fails.
  return link->fromnode != link->tonode && link->fromnode->level >= link->tonode->level &&
         link->tonode->level != NODE_LEVEL_UNLINKED;
}

/* Only the tree's own group nodes run their groups: a group node inside a group has no
 * execute callback, so its group gets no stack. A group holding itself (or a tree a group
 * node of its own points at) is then counted once instead of without end. */
static int node_tree_stack_indices(bNodeTree *ntree, int index, bool top)
{
  if (!(ntree->init & NTREE_TYPE_INIT)) {
    QKE_node_tree_init_types(ntree);
  }
  // Exposed sockets are numbered in node order, inputs and outputs apart. The number is a position
  // in the group node's own socket arrays, so it has to follow the order of the group's templates.
  int ext_in = 0, ext_out = 0;
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
      if (sock->intern == 0) {
        sock->stack_index_ext = short(ext_in++);
      }
    }
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
      sock->stack_index = short(index <= NODE_STACK_MAX ? index : 0);
      index++;
      if (sock->intern == 0) {
        sock->stack_index_ext = short(ext_out++);
      }
    }
    if (top && node->type == NODE_GROUP && node->id) {
      // Inner indices start at 0 and are relative to this base, so several nodes can share one
      // group. With 5 values so far and 3 inside, the block is 5 to 7 and the next index is 8.
      node->stack_index = index;
      index += node_tree_stack_indices(reinterpret_cast<bNodeTree *>(node->id), 0, false);
    }
  }
  return index;
}

int QKE_node_tree_stack_indices(bNodeTree *ntree, int index)
{
  return node_tree_stack_indices(ntree, index, true);
}

// Tags the values read inside a group. Exposed inputs are skipped because they read the group
// node's inputs instead.
static void node_group_tag_inputs(bNodeTree *ngroup, bNodeStack *group_stack)
{
  for (bNode *node : node_list<bNode>(ngroup->nodes)) {
    if (!node->typeinfo || !node->typeinfo->execfunc) {
      continue;
    }
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
      if (!sock->intern) {
        continue;
      }
      if (sock->link && sock->link->fromsock) {
        bNodeStack *ns = group_stack + sock->link->fromsock->stack_index;
        ns->hasoutput = 1;
        ns->sockettype = sock->link->fromsock->type;
      }
      else {
        sock->ns.sockettype = sock->type;
      }
    }
  }
}

// Prepares execution and returns the number of stack values; a repeated call before the end only
// returns that number. Compositor trees keep the need_exec they came with, apart from nodes
// switched off here.
int QKE_node_tree_begin_exec(bNodeTree *ntree)
{
  if (ntree->init & NTREE_EXEC_INIT) {
    return ntree->stacksize;
  }
  if (ntree->type != NTREE_COMPOSIT) {
    ntree->threadstack = MEM_calloc_array<ListBase>(NODE_MAXTHREADS, "thread stack array");
  }
  int size = QKE_node_tree_stack_indices(ntree, 0);
  // Indices 0 to 32767 make 32768 values, so that count still fits.
  const bool too_large = size > NODE_STACK_MAX + 1;
  if (too_large) {
    /* Larger trees cannot address their values; they run nothing. */
    std::printf("Node tree %s too large to execute\n", ntree->id.name + 2);
    size = 0;
  }
  ntree->stacksize = size;
  ntree->stack = nullptr;
  if (size) {
    ntree->stack = MEM_calloc_array<bNodeStack>(size_t(size), "node stack");
    if (!ntree->stack) {
      ntree->stacksize = 0;
    }
    for (int a = 0; a < ntree->stacksize; a++) {
      ntree->stack[a].hasinput = 1;
    }
  }
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (ntree->type != NTREE_COMPOSIT) {
      node->need_exec = too_large ? 0 : 1;
    }
    if (!ntree->stack) {
      if (too_large) {
        node->need_exec = 0;
      }
      continue;
    }
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
      if (sock->link && sock->link->fromsock) {
        bNodeStack *ns = ntree->stack + sock->link->fromsock->stack_index;
        ns->hasoutput = 1;
        ns->sockettype = sock->link->fromsock->type;
        if (!QKE_node_link_is_valid(sock->link)) {
          // A rejected link switches the reading node off, which is what breaks a loop.
          node->need_exec = 0;
        }
      }
      else {
        sock->ns.sockettype = sock->type;
      }
    }
    if (node->type == NODE_GROUP && node->id) {
      node_group_tag_inputs(reinterpret_cast<bNodeTree *>(node->id),
                            ntree->stack + node->stack_index);
    }
  }
  ntree->init |= NTREE_EXEC_INIT;
  return ntree->stacksize;
}

static void node_stack_delegates_free(bNodeStack *stack, int size)
{
  for (int a = 0; a < size; a++) {
    if (stack[a].data) {
      MEM_free_block(stack[a].data);
      stack[a].data = nullptr;
    }
  }
}

// Has no effect unless execution was started. Socket indices must still be those given at the
// start, because compositor buffers are found through them.
void QKE_node_tree_end_exec(bNodeTree *ntree)
{
  if (!(ntree->init & NTREE_EXEC_INIT)) {
    return;
  }
  if (ntree->type == NTREE_COMPOSIT && ntree->stack) {
    /* Buffers go back to the sockets that made them for the next run. */
    for (bNode *node : node_list<bNode>(ntree->nodes)) {
      for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
        bNodeStack *ns = ntree->stack + sock->stack_index;
        if (ns->data) {
          sock->ns.data = ns->data;
          ns->data = nullptr;
        }
      }
    }
  }
  if (ntree->threadstack) {
    for (int a = 0; a < NODE_MAXTHREADS; a++) {
      bNodeThreadStack *next;
      for (bNodeThreadStack *nts = static_cast<bNodeThreadStack *>(ntree->threadstack[a].first);
           nts; nts = next) {
        next = nts->next;
        if (nts->stack) {
          if (ntree->type == NTREE_TEXTURE) {
            node_stack_delegates_free(nts->stack, ntree->stacksize);
          }
          MEM_free_block(nts->stack);
        }
        MEM_free_block(nts);
      }
    }
    MEM_free_block(ntree->threadstack);
    ntree->threadstack = nullptr;
  }
  if (ntree->stack) {
    if (ntree->type == NTREE_TEXTURE) {
      node_stack_delegates_free(ntree->stack, ntree->stacksize);
    }
    MEM_free_block(ntree->stack);
    ntree->stack = nullptr;
  }
  ntree->init &= ~NTREE_EXEC_INIT;
}

// Hands out a stack marked as used, which the caller releases by setting used to 0. A nested run
// on the same thread finds the first stack taken and gets another copy. A reused stack still holds
// the values of its last run.
bNodeThreadStack *QKE_node_tree_thread_stack(bNodeTree *ntree, int thread)
{
  assert(thread >= 0 && thread < NODE_MAXTHREADS);
  if (!ntree->threadstack || thread < 0 || thread >= NODE_MAXTHREADS) {
    return nullptr;
  }
  ListBase *lb = &ntree->threadstack[thread];
  for (bNodeThreadStack *nts : node_list<bNodeThreadStack>(*lb)) {
    if (!nts->used) {
      nts->used = 1;
      return nts;
    }
  }
  bNodeThreadStack *nts = MEM_calloc_struct<bNodeThreadStack>("bNodeThreadStack");
  if (!nts) {
    return nullptr;
  }
  if (ntree->stack) {
    nts->stack = static_cast<bNodeStack *>(MEM_duplicate_block(ntree->stack));
    if (!nts->stack) {
      MEM_free_block(nts);
      return nullptr;
    }
  }
  nts->used = 1;
  QVI_list_push_back(lb, nts);
  return nts;
}

// Fills the pointer arrays for a callback. A linked input points straight at its source's slot, so
// no value is copied. Entries beyond the node's last socket are not touched.
void QKE_node_get_stack(bNode *node, bNodeStack *stack, bNodeStack **in, bNodeStack **out)
{
  if (in) {
    int a = 0;
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
      if (a >= NODE_MAXSOCKETS) {
        break;
      }
      in[a++] = (sock->link && sock->link->fromsock) ? stack + sock->link->fromsock->stack_index
                                                      : &sock->ns;
    }
  }
  if (out) {
    int a = 0;
    for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
      if (a >= NODE_MAXSOCKETS) {
        break;
      }
      out[a++] = stack + sock->stack_index;
    }
  }
}

// Does the same for a node inside a group. Exposed sockets take the caller's gin and gout
// pointers, so writing an exposed output writes directly to the group node's output slot.
static void node_group_get_stack(bNode *node, bNodeStack *gstack, bNodeStack **gin,
                                 bNodeStack **gout, bNodeStack **in, bNodeStack **out)
{
  int a = 0;
  for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
    if (a >= NODE_MAXSOCKETS) {
      break;
    }
    if (sock->intern) {
      in[a] = (sock->link && sock->link->fromsock) ? gstack + sock->link->fromsock->stack_index
                                                    : &sock->ns;
    }
    else {
      in[a] = gin[sock->stack_index_ext];
    }
    a++;
  }
  a = 0;
  for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
    if (a >= NODE_MAXSOCKETS) {
      break;
    }
    out[a++] = sock->intern ? gstack + sock->stack_index : gout[sock->stack_index_ext];
  }
}

// Output nodes in a group run only if the group node carries NODE_GROUP_EDIT and they carry
// NODE_DO_OUTPUT. Callers test node->typeinfo first.
static bool node_group_runs(const bNode *gnode, const bNode *node)
{
  if (node->typeinfo->nclass != NODE_CLASS_OUTPUT) {
    return true;
  }
  return (gnode->flag & NODE_GROUP_EDIT) && (node->flag & NODE_DO_OUTPUT);
}

void QKE_node_group_execute(bNodeStack *stack, void *data, bNode *gnode, bNodeStack **in,
                            bNodeStack **out)
{
  bNodeTree *ngroup = reinterpret_cast<bNodeTree *>(gnode->id);
  bNodeStack *gstack = stack + gnode->stack_index;
  bNodeStack *nsin[NODE_MAXSOCKETS] = {};
  bNodeStack *nsout[NODE_MAXSOCKETS] = {};
  for (bNode *node : node_list<bNode>(ngroup->nodes)) {
    if (node->typeinfo && node->typeinfo->execfunc && node_group_runs(gnode, node)) {
      node_group_get_stack(node, gstack, in, out, nsin, nsout);
      node->typeinfo->execfunc(data, node, nsin, nsout);
    }
  }
  if (ngroup->type == NTREE_COMPOSIT) {
    for (bNode *node : node_list<bNode>(ngroup->nodes)) {
      for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
        bNodeStack *ns = gstack + sock->stack_index;
        // Internal results are not needed once the group has run. Buffers of exposed outputs lie
        // in the group node's slots and stay.
        if (sock->intern && ns->data) {
          if (QKE_node_compbuf_release) {
            QKE_node_compbuf_release(ns->data);
          }
          ns->data = nullptr;
        }
      }
    }
  }
}

// Starts execution if needed but does not end it, so the stacks serve further calls. Threads
// sharing a tree need QKE_node_tree_begin_exec called beforehand, because the fallback here fills
// fields they share.
void QKE_node_tree_exec(bNodeTree *ntree, void *callerdata, int thread)
{
  assert(thread >= 0 && thread < NODE_MAXTHREADS);
  if (thread < 0 || thread >= NODE_MAXTHREADS) {
    return;
  }
  if (!(ntree->init & NTREE_EXEC_INIT)) {
    QKE_node_tree_begin_exec(ntree);
  }
  bNodeThreadStack *nts = nullptr;
  bNodeStack *stack;
  if (ntree->type == NTREE_COMPOSIT) {
    stack = ntree->stack;
  }
  else {
    nts = QKE_node_tree_thread_stack(ntree, thread);
    stack = nts ? nts->stack : nullptr;
  }
  // A null stack is accepted only when stacksize is 0. The thread stack is released on this path
  // too, or it would stay taken.
  if (!stack && ntree->stacksize) {
    if (nts) {
      nts->used = 0;
    }
    return;
  }
  bNodeStack *nsin[NODE_MAXSOCKETS] = {};
  bNodeStack *nsout[NODE_MAXSOCKETS] = {};
  for (bNode *node : node_list<bNode>(ntree->nodes)) {
    if (!node->need_exec) {
      continue;
    }
    if (node->type == NODE_GROUP) {
      if (node->id) {
        QKE_node_get_stack(node, stack, nsin, nsout);
        QKE_node_group_execute(stack, callerdata, node, nsin, nsout);
      }
    }
    else if (node->typeinfo && node->typeinfo->execfunc) {
      QKE_node_get_stack(node, stack, nsin, nsout);
      node->typeinfo->execfunc(callerdata, node, nsin, nsout);
    }
  }
  if (nts) {
    nts->used = 0;
  }
}

// Number of floats in a socket value, such as 3 for a vector; 0 for other types, which also ends a
// slot list.
static int node_gpu_type(int socktype)
{
  switch (socktype) {
    case SOCK_VALUE:
      return 1;
    case SOCK_VECTOR:
      return 3;
    case SOCK_RGBA:
      return 4;
  }
  return 0;
}

// Closes the list with an empty slot, so gs needs NODE_MAXSOCKETS + 1 entries. The unused fields
// carry the flags and the socket type, which node_data_from_gpu_stack reads back.
static void node_gpu_stack_from_data(GPUStackSlot *gs, const ListBase *sockets, bNodeStack **ns)
{
  int a = 0;
  for (bNodeSocket *sock : node_list<bNodeSocket>(*sockets)) {
    if (a >= NODE_MAXSOCKETS) {
      break;
    }
    GPUStackSlot &slot = gs[a];
    slot = {};
    slot.type = node_gpu_type(sock->type);
    std::memcpy(slot.values, ns[a]->vec, sizeof(slot.values));
    slot.link = static_cast<GPUNodeLink *>(ns[a]->data);
    const int has = ns[a]->hasinput && ns[a]->data;
    slot.unused1 = has; /* has input */
    slot.unused2 = has; /* has output */
    slot.unused0 = ns[a]->sockettype;
    a++;
  }
  gs[a] = {};
}

static void node_data_from_gpu_stack(const ListBase *sockets, bNodeStack **ns, GPUStackSlot *gs)
{
  int a = 0;
  for (bNodeSocket *sock : node_list<bNodeSocket>(*sockets)) {
    (void)sock;
    if (a >= NODE_MAXSOCKETS) {
      break;
    }
    ns[a]->data = gs[a].link;
    ns[a]->hasinput = gs[a].unused1 && gs[a].link;
    ns[a]->hasoutput = short(gs[a].unused2);
    ns[a]->sockettype = short(gs[a].unused0);
    a++;
  }
}

static void node_gpu_call(GPUMaterial *mat, bNode *node, bNodeStack **nsin, bNodeStack **nsout)
{
  GPUStackSlot gpuin[NODE_MAXSOCKETS + 1], gpuout[NODE_MAXSOCKETS + 1];
  node_gpu_stack_from_data(gpuin, &node->inputs, nsin);
  node_gpu_stack_from_data(gpuout, &node->outputs, nsout);
  if (node->typeinfo->gpufunc(mat, node, gpuin, gpuout)) {
    /* An output the callback linked is an input for the nodes reading it. */
    for (int a = 0; gpuout[a].type; a++) {
      if (gpuout[a].link) {
        gpuout[a].unused1 = gpuout[a].unused2 = 1;
      }
    }
    node_data_from_gpu_stack(&node->outputs, nsout, gpuout);
  }
}

// Works on the shared stack, not on a thread copy. For a group, gin and gout hold the group node's
// own values while its inner nodes are called.
void QKE_node_tree_gpu_execute(bNodeTree *ntree, GPUMaterial *mat)
{
  if (!(ntree->init & NTREE_EXEC_INIT)) {
    QKE_node_tree_begin_exec(ntree);
  }
  bNodeStack *stack = ntree->stack;
  if (stack || ntree->stacksize == 0) {
    bNodeStack *nsin[NODE_MAXSOCKETS] = {};
    bNodeStack *nsout[NODE_MAXSOCKETS] = {};
    bNodeStack *gin[NODE_MAXSOCKETS] = {};
    bNodeStack *gout[NODE_MAXSOCKETS] = {};
    for (bNode *node : node_list<bNode>(ntree->nodes)) {
      if (node->type == NODE_GROUP && node->id) {
        QKE_node_get_stack(node, stack, gin, gout);
        bNodeStack *gstack = stack + node->stack_index;
        for (bNode *inner : node_list<bNode>(reinterpret_cast<bNodeTree *>(node->id)->nodes)) {
          if (inner->typeinfo && inner->typeinfo->gpufunc && node_group_runs(node, inner)) {
            node_group_get_stack(inner, gstack, gin, gout, nsin, nsout);
            node_gpu_call(mat, inner, nsin, nsout);
          }
        }
      }
      else if (node->typeinfo && node->typeinfo->gpufunc) {
        QKE_node_get_stack(node, stack, nsin, nsout);
        node_gpu_call(mat, node, nsin, nsout);
      }
    }
  }
  // The slots may now hold GPU links in data. Ending execution drops the stack, so a later
  // QKE_node_tree_exec does not copy them into a thread stack.
  QKE_node_tree_end_exec(ntree);
}
