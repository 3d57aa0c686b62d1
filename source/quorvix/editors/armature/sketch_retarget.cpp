/* Rig retargeting: a template armature becomes a graph of bone chains between joints, is cloned
 * into the edited armature and its first chain is fitted onto a sketched stroke by a memoized
 * search over the stroke's points. */
#include "ED_armature.h"
#include "armature_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QKE_context.h"
#include "QVI_ghash.h"
#include "QVI_graph.h"
#include "QVI_listbase.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "QVI_threads.h"

#include "armature_types.h"
#include "bone_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// Nodes at chain ends closer together than this are merged when the graph is built, so chains that
// meet in space share one node.
constexpr float NODE_MERGE_LIMIT = 0.001f;
constexpr float OFFSET_TOLERANCE = 0.001f;
// Set when the edit bone list was built just for the graph. Without it the list is borrowed from
// an armature, and ED_rig_free leaves the bones alone.
constexpr int RIG_OWNS_EDITBONES = 0x1;
// The two DONE bits record which ends of a control are in place. The two FIT bits rank how well a
// control matches its link; control_link_attempt compares them as plain integers, so the better
// fit must keep the higher value.
constexpr int CTRL_HEAD_DONE = 1, CTRL_TAIL_DONE = 2, CTRL_FIT_ROOT = 8, CTRL_FIT_BONE = 16;
// Says which end of link_tail the control's tail sticks to; TL_NONE means the tail simply moves
// along with the head.
constexpr int TL_NONE = 0, TL_TAIL = 1, TL_HEAD = 2;
constexpr int RETARGET_ROLL_VIEW = 1, RETARGET_ROLL_JOINT = 2;
/* A fit whose table would pass this many bytes is skipped rather than risk exhausting memory. */
constexpr uint64_t MEMO_BYTES_LIMIT = uint64_t(512) << 20;

/* The rotation turning direction a onto direction b (any lengths). */
void rotation_between(float q[4], const float a[3], const float b[3])
{
  float ua[3], ub[3];
  QVI_v3_normalize_to(ua, a);
  QVI_v3_normalize_to(ub, b);
  QVI_quat_between_v3(q, ua, ub);
}

// Returns null on an empty list, which is what ends the pop loops that drain edges and controls.
void *list_pop_front(ListBase *list)
{
  void *first = list->first;
  if (first) {
    QVI_list_unlink(list, first);
  }
  return first;
}

// The up axis is the Z axis of the bone's matrix at its current roll. It is stored at rest, so
// that fitting can rotate it and turn it back into a roll.
void up_axis_of(float up[3], const EditBone *bone)
{
  float dir[3], mat[3][3];
  QVI_v3_sub(dir, bone->tail, bone->head);
  QKE_bone_axis_roll_to_mat3(dir, bone->roll, mat);
  QVI_v3_copy(up, mat[2]);
}

// The degree passed in must count the arcs the caller is about to attach, or be 0 if they are
// counted later. On a failed allocation nothing is added to the graph.
RigNode *rig_node_new(RigGraph *rg, const float p[3], int degree)
{
  auto *node = MEM_calloc_struct<RigNode>("rig node");
  if (!node) {
    return nullptr;
  }
  QVI_v3_copy(node->g.p, p);
  node->g.degree = degree;
  QVI_list_push_back(&rg->g.nodes, node);
  return node;
}

RigArc *rig_arc_new(RigGraph *rg)
{
  auto *arc = MEM_calloc_struct<RigArc>("rig arc");
  if (arc) {
    QVI_list_push_back(&rg->g.arcs, arc);
  }
  return arc;
}

// The graph links plain graph nodes; the cast back relies on g staying at the start of RigNode and
// on the node having been made by rig_node_new.
RigNode *head_of(RigArc *arc)
{
  return reinterpret_cast<RigNode *>(arc->g.head);
}
RigNode *tail_of(RigArc *arc)
{
  return reinterpret_cast<RigNode *>(arc->g.tail);
}

/* Appends edge to arc, taking its head from the previous edge (or the head node). */
void rig_append_edge(RigArc *arc, RigEdge *edge)
{
  // Read before the push, because afterwards edges.last is the new edge itself.
  auto *last = static_cast<RigEdge *>(arc->edges.last);
  // The edge may have just been popped from another arc in rig_join_arcs, so its old neighbours
  // must be forgotten.
  edge->next = edge->prev = nullptr;
  QVI_list_push_back(&arc->edges, edge);
  if (last) {
    QVI_v3_copy(edge->head, last->tail);
  }
  else {
    // The head node must be set on the arc before its first edge is added.
    QVI_v3_copy(edge->head, arc->g.head->p);
  }
  if (last) {
    float d1[3], d2[3];
    QVI_v3_sub(d1, last->tail, last->head);
    QVI_v3_sub(d2, edge->tail, edge->head);
    QVI_v3_normalize(d1);
    QVI_v3_normalize(d2);
    // The bend at a joint is kept on the edge before it; fit_cost reads it as edge->prev->angle.
    // An edge along X followed by one along Y gives pi/2, a straight continuation gives 0.
    last->angle = QVI_v3_angle_unit(d1, d2);
    // up_angle is the angle between the normal of the bend plane and the bone's up axis.
    // roll_joint uses it to recreate the same roll around the fitted bend.
    if (edge->bone) {
      float n[3];
      QVI_v3_cross(n, d1, d2);
      QVI_v3_normalize(n);
      edge->up_angle = QVI_v3_angle_unit(n, edge->up_axis);
    }
  }
  edge->length = QVI_v3_dist(edge->head, edge->tail);
  arc->g.length += edge->length;
  arc->count++;
}

// A null bone makes an offset edge: it bridges a gap between two bones, counts as a joint in the
// fit, and moves nothing.
bool rig_add_edge(RigArc *arc, const float tail[3], EditBone *bone)
{
  auto *edge = MEM_calloc_struct<RigEdge>("rig edge");
  if (!edge) {
    return false;
  }
  QVI_v3_copy(edge->tail, tail);
  edge->bone = bone;
  if (bone) {
    up_axis_of(edge->up_axis, bone);
  }
  rig_append_edge(arc, edge);
  return true;
}

// Copies the bone's rest placement into the control, because the bone itself is overwritten during
// fitting while offsets and sizes are still measured from the rest values.
void rig_add_control(RigGraph *rg, EditBone *bone)
{
  auto *ctrl = MEM_calloc_struct<RigControl>("rig control");
  if (!ctrl) {
    return;
  }
  ctrl->bone = bone;
  QVI_v3_copy(ctrl->head, bone->head);
  QVI_v3_copy(ctrl->tail, bone->tail);
  up_axis_of(ctrl->up_axis, bone);
  ctrl->tail_mode = TL_NONE;
  QVI_quat_identity(ctrl->qrot);
  QVI_ghash_insert(rg->controls_map, bone->name, ctrl);
  QVI_list_push_back(&rg->controls, ctrl);
}

// Follows a chain downwards for as long as each bone has one child. The arc is opened at the first
// bone that deforms and closed at a leaf or a fork; at a fork the function calls itself for each
// child, with the fork node as the new start.
void rig_arcs_from_chain(RigGraph *rg, EditBone *root, RigNode *start, bool selected_only)
{
  RigArc *arc = nullptr;
  EditBone *last = nullptr;
  bool marked = false, forked = false;
  for (EditBone *bone = root; bone;) {
    // A bone that is filtered out adds nothing, but its children are still visited, so a selected
    // bone below an unselected one is found.
    if (!selected_only || (bone->flag & BONE_SELECTED)) {
      // Bones that do not deform become controls instead of edges; locked ones are left out of the
      // graph altogether.
      if (bone->flag & BONE_NO_DEFORM) {
        if (!(bone->flag & BONE_EDITMODE_LOCKED)) {
          rig_add_control(rg, bone);
        }
      }
      else {
        QVI_ghash_insert(rg->bones_map, bone->name, bone);
        if (!arc) {
          arc = rig_arc_new(rg);
          if (!arc) {
            return;
          }
          // A chain starting at a root gets its own node, already counted once for this arc. A
          // chain starting at a fork adds itself to the degree of the shared node.
          if (!start) {
            start = rig_node_new(rg, root->head, 1);
          }
          else {
            start->g.degree++;
          }
          arc->g.head = &start->g;
        }
        // A child that is not connected starts away from its parent's tail, so an edge without a
        // bone first leads to its head.
        if (bone->parent && !(bone->flag & BONE_CONNECTED)) {
          rig_add_edge(arc, bone->head, nullptr);
        }
        rig_add_edge(arc, bone->tail, bone);
        if (std::strcmp(bone->name, "head") == 0) {
          marked = true;
        }
        last = bone;
      }
    }
    std::vector<EditBone *> children;
    // Bones know only their parent, so children are found by scanning the whole list, and come out
    // in list order.
    for (auto *eb = static_cast<EditBone *>(rg->editbones->first); eb; eb = eb->next) {
      if (eb->parent == bone) {
        children.push_back(eb);
      }
    }
    // The fork node starts with degree 1 if an arc ends here, else 0, and each child that opens an
    // arc adds one. A spine with two deforming children ends up at 1 + 2 = 3, which keeps
    // rig_join_arcs from merging there.
    if (children.size() > 1) {
      RigNode *fork = rig_node_new(rg, bone->tail, arc ? 1 : 0);
      if (arc) {
        arc->g.tail = &fork->g;
      }
      for (EditBone *child : children) {
        rig_arcs_from_chain(rg, child, fork, selected_only);
      }
      forked = true;
      break;
    }
    bone = children.empty() ? nullptr : children[0];
  }
  // The end node sits at the tail of the last deforming bone, so controls further down the chain
  // do not lengthen the arc.
  if (!forked && arc) {
    arc->g.tail = &rig_node_new(rg, last->tail, 1)->g;
  }
  // Done last because the tail node does not exist until the chain has ended. A chain holding a
  // bone called "head" makes its end the head of the graph.
  if (marked && arc) {
    rg->head = tail_of(arc);
  }
}

/* The two arcs meeting at a node of degree 2 become one. */
void rig_join_arcs(RigGraph *rg)
{
  for (auto *node = static_cast<RigNode *>(rg->g.nodes.first); node;) {
    // Taken first, since the node may be removed below.
    auto *next_node = reinterpret_cast<RigNode *>(node->g.next);
    if (node->g.degree == 2) {
      RigArc *a = nullptr, *b = nullptr;
      for (auto *arc = static_cast<RigArc *>(rg->g.arcs.first); arc;
           arc = reinterpret_cast<RigArc *>(arc->g.next)) {
        if (arc->g.head == &node->g || arc->g.tail == &node->g) {
          (a ? b : a) = arc;
          if (b) {
            break;
          }
        }
      }
      // Only arcs that run one into the other are joined. Two arcs that both start or both end at
      // the node would need one of them reversed, so they stay apart.
      if (a && b && !(a->g.head == b->g.head || a->g.tail == b->g.tail)) {
        RigArc *ending = a->g.tail == &node->g ? a : b;
        RigArc *starting = ending == a ? b : a;
        // Appending recomputes head, bend, length and count for each moved edge. Arcs A to B with
        // 2 edges and B to C with 3 become one arc A to C with 5, including the bend at B.
        while (auto *edge = static_cast<RigEdge *>(list_pop_front(&starting->edges))) {
          rig_append_edge(ending, edge);
        }
        ending->g.tail = starting->g.tail;
        QVI_graph_remove_arc(&rg->g, &starting->g);
        // The node is about to go, so the pointer must not outlive it; rig_from_armature then
        // picks another head.
        if (rg->head == node) {
          rg->head = nullptr;
        }
        QVI_graph_remove_node(&rg->g, &node->g);
      }
    }
    node = next_node;
  }
}

/* Offset edges that only bridge to a node already in place are dropped. */
void rig_remove_offsets(RigGraph *rg)
{
  for (auto *arc = static_cast<RigArc *>(rg->g.arcs.first); arc;
       arc = reinterpret_cast<RigArc *>(arc->g.next)) {
    auto *first = static_cast<RigEdge *>(arc->edges.first);
    // The count test keeps at least one edge in the arc.
    if (first && !first->bone && arc->count > 1) {
      if (QVI_v3_dist(first->tail, arc->g.head->p) <= OFFSET_TOLERANCE) {
        QVI_list_unlink(&arc->edges, first);
        MEM_free_block(first);
        arc->count--;
      }
      else if (arc->g.head->degree == 1) {
        auto *succ = first->next;
        QVI_GraphNode *near = QVI_graph_find_node_by_position(&rg->g, first->tail,
                                                              OFFSET_TOLERANCE);
        QVI_list_unlink(&arc->edges, first);
        arc->count--;
        // If another node already sits where the offset ends, the arc is hooked to it. The arc's
        // own two nodes are excluded, as using them would close it on itself or change nothing.
        if (near && near != arc->g.head && near != arc->g.tail) {
          QVI_graph_replace_node_in_arc(&rg->g, &arc->g, near, arc->g.head);
        }
        else {
          // With no node to reuse, the head node slides to where the first remaining edge begins.
          QVI_v3_copy(arc->g.head->p, succ->head);
        }
        MEM_free_block(first);
      }
    }
    // The same treatment for the other end of the arc, with head and tail swapped.
    auto *last = static_cast<RigEdge *>(arc->edges.last);
    if (last && !last->bone && arc->count > 1) {
      if (QVI_v3_dist(last->head, arc->g.tail->p) <= OFFSET_TOLERANCE) {
        QVI_list_unlink(&arc->edges, last);
        MEM_free_block(last);
        arc->count--;
      }
      else if (arc->g.tail->degree == 1) {
        auto *prev = last->prev;
        QVI_GraphNode *near = QVI_graph_find_node_by_position(&rg->g, last->head,
                                                              OFFSET_TOLERANCE);
        QVI_list_unlink(&arc->edges, last);
        arc->count--;
        if (near && near != arc->g.head && near != arc->g.tail) {
          QVI_graph_replace_node_in_arc(&rg->g, &arc->g, near, arc->g.tail);
        }
        else {
          QVI_v3_copy(arc->g.tail->p, prev->tail);
        }
        // The angle described the bend towards the edge being dropped, and the remaining last edge
        // has no bend after it.
        prev->angle = 0.0f;
        MEM_free_block(last);
      }
    }
  }
}

/* ---- Controls ---- */

bool is_ancestor(const EditBone *bone, const EditBone *of)
{
  // The walk begins at the bone itself, so a bone counts as its own ancestor; a null start gives
  // false.
  for (const EditBone *b = of; b; b = b->parent) {
    if (b == bone) {
      return true;
    }
  }
  return false;
}

// Offers a bone as the control's link and keeps it if it fits at least as well as the current one.
// The fit is 0 for no shared head, 8 for a shared head and 24 for a shared head and direction.
// Returns false when the offer is null or refused.
bool control_link_attempt(RigControl *ctrl, EditBone *link)
{
  if (!link) {
    return false;
  }
  int fit = 0;
  // The limit is on the squared distance, so the heads may be up to 0.01 apart.
  if (QVI_v3_dist_sq(ctrl->head, link->head) < 0.0001f) {
    fit = CTRL_FIT_ROOT;
    float a[3], b[3], c[3];
    QVI_v3_sub(a, ctrl->tail, ctrl->head);
    QVI_v3_sub(b, link->tail, link->head);
    QVI_v3_cross(c, a, b);
    // The dot product rules out opposite directions and the cross product tests for parallel ones.
    // For two bones of length 1 the sine of the angle between them must be under 0.01, roughly
    // half a degree.
    if (QVI_v3_dot(a, b) > 0.0f && QVI_v3_len_sq(c) < 0.0001f) {
      fit |= CTRL_FIT_BONE;
    }
  }
  const int current = ctrl->flag & (CTRL_FIT_ROOT | CTRL_FIT_BONE);
  if (fit < current) {
    return false;
  }
  // On equal fit a new link wins only if it is an ancestor of the present one, so among equals the
  // bone higher up a chain is preferred whatever the visiting order.
  if (ctrl->link && fit == current && !is_ancestor(link, ctrl->link)) {
    return false;
  }
  ctrl->link = link;
  ctrl->flag = (ctrl->flag & ~(CTRL_FIT_ROOT | CTRL_FIT_BONE)) | fit;
  // The rest offset from the link's head. control_reposition scales and rotates it to place the
  // control next to the moved bone.
  QVI_v3_sub(ctrl->offset, ctrl->head, link->head);
  return true;
}

/* The bone edge the test picks, on the arc with the lowest symmetry level. */
template<typename Test> EditBone *lowest_level_edge(RigGraph *rg, Test test)
{
  // Offset edges are skipped before the test runs, so tests may read e->bone freely. The
  // comparison is strict: with levels 2, 1, 1 the match on the second arc is returned.
  EditBone *best = nullptr;
  int level = 0;
  for (auto *arc = static_cast<RigArc *>(rg->g.arcs.first); arc;
       arc = reinterpret_cast<RigArc *>(arc->g.next)) {
    for (auto *e = static_cast<RigEdge *>(arc->edges.first); e; e = e->next) {
      if (e->bone && test(e) && (!best || arc->g.symmetry_level < level)) {
        best = e->bone;
        level = arc->g.symmetry_level;
      }
    }
  }
  return best;
}

/* Calls visit(channel name, constraint, target index) for every constraint target of the rig's
 * pose aimed at this armature's bone name. */
template<typename Visit> void for_constraints_on(RigGraph *rg, const char *name, Visit visit)
{
  if (!rg->ob || !rg->ob->pose) {
    return;
  }
  // The callback is a plain function pointer and cannot capture, so everything it needs travels
  // through this struct.
  struct Walk {
    RigGraph *rg;
    const char *name, *channel;
    bConstraint *con;
    int index;
    Visit *visit;
  };
  for (auto *pchan = static_cast<bPoseChannel *>(rg->ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    Walk w = {rg, name, pchan->name, nullptr, 0, &visit};
    QKE_constraint_list_foreach_target(
        &pchan->constraints,
        [](bConstraint *con, bConstraintTarget *ct, void *user) {
          auto *w = static_cast<Walk *>(user);
          // Counts targets within one constraint and restarts at 0 when the constraint changes. It
          // runs before the name filter, so the index is the target's place among all targets of
          // the constraint, not just the matching ones.
          w->index = con == w->con ? w->index + 1 : 0;
          w->con = con;
          if (ct->tar == w->rg->ob && std::strcmp(ct->subtarget, w->name) == 0) {
            (*w->visit)(w->channel, con, w->index);
          }
        },
        &w, 0);
  }
}

// Null if the name belongs to a control or to a bone left out of the graph, which
// control_link_attempt then refuses.
EditBone *deforming(RigGraph *rg, const char *name)
{
  return static_cast<EditBone *>(QVI_ghash_lookup(rg->bones_map, name));
}

// Works in three passes: link each control to a deforming bone, link the leftovers to controls
// that already have a link, then look for bones that hold the tails. The second pass depends on
// the first being complete.
void rig_link_controls(RigGraph *rg)
{
  for (auto *ctrl = static_cast<RigControl *>(rg->controls.first); ctrl; ctrl = ctrl->next) {
    bool linked = false;
    // Every constraint is offered rather than stopping at the first, so the best fitting owner
    // wins. The parent, nearby bones and child bones are tried in that order only while nothing
    // has linked.
    for_constraints_on(rg, ctrl->bone->name, [&](const char *channel, bConstraint *con, int i) {
      EditBone *owner = deforming(rg, channel);
      /* An IK pole follows the chain's parent. */
      if (owner && con->type == CONSTRAINT_TYPE_KINEMATIC && i == 1 && owner->parent &&
          deforming(rg, owner->parent->name)) {
        owner = owner->parent;
      }
      linked |= control_link_attempt(ctrl, owner);
    });
    EditBone *parent = ctrl->bone->parent;
    if (!linked && parent) {
      linked = control_link_attempt(ctrl, deforming(rg, parent->name));
    }
    if (!linked) {
      EditBone *near = lowest_level_edge(rg, [&](RigEdge *e) {
        return QVI_v3_dist(e->head, ctrl->head) < 0.0001f ||
               QVI_v3_dist(e->tail, ctrl->tail) < 0.0001f;
      });
      linked = control_link_attempt(ctrl, near);
    }
    if (!linked) {
      control_link_attempt(ctrl, lowest_level_edge(
                                     rg, [&](RigEdge *e) { return e->bone->parent == ctrl->bone; }));
    }
  }
  // A link made through a parent or child asks for another round, since it may let others follow.
  // With A linked, B a child of A, C a child of B, and the list ordered C, B, A, the first round
  // links B and the second links C. As links here go only to controls already linked, they cannot
  // form a ring.
  for (bool change = true; change;) {
    change = false;
    for (auto *ctrl = static_cast<RigControl *>(rg->controls.first); ctrl; ctrl = ctrl->next) {
      if (ctrl->link) {
        continue;
      }
      bool by_constraint = false;
      for_constraints_on(rg, ctrl->bone->name, [&](const char *channel, bConstraint *, int) {
        auto *owner = static_cast<RigControl *>(QVI_ghash_lookup(rg->controls_map, channel));
        if (!by_constraint && owner && owner->link) {
          ctrl->link = owner->bone;
          QVI_v3_sub(ctrl->offset, ctrl->head, owner->bone->head);
          by_constraint = true;
        }
      });
      if (by_constraint) {
        continue;
      }
      RigControl *from = nullptr;
      if (ctrl->bone->parent) {
        auto *pc = static_cast<RigControl *>(
            QVI_ghash_lookup(rg->controls_map, ctrl->bone->parent->name));
        if (pc && pc->link) {
          from = pc;
        }
      }
      // Skipped when the parent has already supplied a link.
      for (auto *other = static_cast<RigControl *>(rg->controls.first); !from && other;
           other = other->next) {
        if (other->link && other->bone->parent == ctrl->bone) {
          from = other;
        }
      }
      if (from) {
        ctrl->link = from->bone;
        QVI_v3_sub(ctrl->offset, ctrl->head, from->bone->head);
        change = true;
      }
    }
  }
  for (auto *ctrl = static_cast<RigControl *>(rg->controls.first); ctrl; ctrl = ctrl->next) {
    // Such a control runs along its link, so its tail follows from the head without a link of its
    // own.
    if (ctrl->flag & CTRL_FIT_BONE) {
      continue;
    }
    for (auto *eb = static_cast<EditBone *>(rg->editbones->first); eb; eb = eb->next) {
      // Only deforming bones may hold a tail, and not those below the control itself in the
      // hierarchy.
      if (!QVI_ghash_haskey(rg->bones_map, eb->name) || is_ancestor(ctrl->bone, eb->parent)) {
        continue;
      }
      if (QVI_v3_dist(eb->head, ctrl->tail) < 0.01f) {
        ctrl->tail_mode = TL_HEAD;
      }
      else if (QVI_v3_dist(eb->tail, ctrl->tail) < 0.01f) {
        ctrl->tail_mode = TL_TAIL;
      }
      else {
        continue;
      }
      ctrl->link_tail = eb;
      break;
    }
  }
}

RigGraph *rig_graph_new(Object *ob)
{
  auto *rg = MEM_calloc_struct<RigGraph>("rig graph");
  if (!rg) {
    return nullptr;
  }
  // An arc owns its edges, so they must be freed along with it. rig_join_arcs empties an arc
  // before removing it, which leaves nothing here for that case.
  rg->g.free_arc = [](QVI_GraphArc *arc) {
    auto *ra = reinterpret_cast<RigArc *>(arc);
    while (void *e = list_pop_front(&ra->edges)) {
      MEM_free_block(e);
    }
  };
  rg->bones_map = QVI_ghash_create(QVI_ghash_str_hash, QVI_ghash_str_compare,
                                   "newRigGraph bones gh");
  rg->controls_map = QVI_ghash_create(QVI_ghash_str_hash, QVI_ghash_str_compare,
                                      "newRigGraph cont gh");
  rg->ob = ob;
  // The pool hands its jobs to rig_fit_job, which also frees the parameter block. The maps above
  // may be null at this point; rig_from_armature checks them.
  rg->pool = QVI_worker_create(
      [](void *data) -> void * {
        rig_fit_job(static_cast<RetargetParam *>(data));
        return nullptr;
      },
      QVI_threads_cpu_count(), 0);
  return rg;
}

// Builds the graph in a fixed order: raw chains, merged nodes, joined arcs, dropped offsets,
// adjacency, head, symmetry, control links. Returns null if the basic allocations fail; otherwise
// the caller must release the result with ED_rig_free.
RigGraph *rig_from_armature(bContext *C, Object *ob, bArmature *arm, bool selected_only)
{
  Object *obedit = CTX_get_edit_object(C);
  Scene *scene = CTX_get_scene(C);
  RigGraph *rg = rig_graph_new(ob);
  if (!rg) {
    return nullptr;
  }
  // For the object in edit mode the live list is used, so bones in the graph are the very bones
  // being edited. For any other object a private list is built from the stored bones.
  if (obedit == ob) {
    rg->editbones = arm->edbo;
  }
  else {
    rg->editbones = MEM_calloc_struct<ListBase>("EditBones");
    if (rg->editbones) {
      rg->flag |= RIG_OWNS_EDITBONES;
      ED_armature_editbones_make_from_bones(rg->editbones, &arm->bonebase, nullptr, nullptr);
    }
  }
  if (!rg->editbones || !rg->bones_map || !rg->controls_map) {
    ED_rig_free(rg);
    return nullptr;
  }
  for (auto *eb = static_cast<EditBone *>(rg->editbones->first); eb; eb = eb->next) {
    // Starting from the roots is enough, as the chain walk reaches the descendants.
    if (!eb->parent) {
      rig_arcs_from_chain(rg, eb, nullptr, selected_only);
    }
  }
  // Merging comes first because joining looks for nodes where two arcs meet, and offsets are
  // judged against the joined arcs. Adjacency is built once arcs and nodes no longer change.
  QVI_graph_remove_double_nodes(&rg->g, NODE_MERGE_LIMIT);
  rig_join_arcs(rg);
  rig_remove_offsets(rg);
  QVI_graph_build_adjacency(&rg->g);
  // Without a marked bone the head is, in turn, the start of the only arc, the end of the first
  // arc whose last bone is selected, or the first node. It stays null for a graph without nodes.
  if (!rg->head) {
    auto *first = static_cast<RigArc *>(rg->g.arcs.first);
    if (first && !first->g.next) {
      rg->head = head_of(first);
    }
    for (auto *arc = first; !rg->head && arc; arc = reinterpret_cast<RigArc *>(arc->g.next)) {
      auto *last = static_cast<RigEdge *>(arc->edges.last);
      if (last && last->bone && (last->bone->flag & (BONE_SELECTED | BONE_TIPSEL))) {
        rg->head = tail_of(arc);
      }
    }
    if (!rg->head) {
      rg->head = static_cast<RigNode *>(rg->g.nodes.first);
    }
  }
  // Symmetry levels must be set before controls are linked, since lowest_level_edge chooses by
  // them.
  if (scene && scene->toolsettings) {
    QVI_graph_mark_symmetry(&rg->g, rg->head ? &rg->head->g : nullptr,
                            scene->toolsettings->skgen_symmetry_limit);
  }
  rig_link_controls(rg);
  // A cycle is only reported; the graph is still returned.
  if (QVI_graph_is_cyclic(&rg->g)) {
    std::printf("armature cyclic\n");
  }
  return rg;
}

/* ---- Cloning ---- */

/* The template name with &S / &N replaced by the side and number strings. */
void clone_name(char out[32], const char *name, const char *side, const char *num)
{
  // At most 31 characters are written, leaving room for the closing zero. "arm&S&N" with side "L"
  // and number "01" becomes "armL01"; an ampersand before any other letter is copied as it is, and
  // an empty string just removes the placeholder.
  size_t n = 0;
  for (const char *c = name; *c && n < 31; c++) {
    const char *with = nullptr;
    if (c[0] == '&' && (c[1] == 'S' || c[1] == 's')) {
      with = side;
    }
    else if (c[0] == '&' && (c[1] == 'N' || c[1] == 'n')) {
      with = num;
    }
    if (with) {
      for (; *with && n < 31; with++) {
        out[n++] = *with;
      }
      // Steps over the letter; the loop itself steps over the ampersand.
      c++;
    }
    else {
      out[n++] = *c;
    }
  }
  out[n] = '\0';
}

// Copies a bone into the edited list under its expanded name, made unique there. rig_clone later
// finds the copy through the scratch field of the source bone.
EditBone *clone_bone(EditBone *src, ListBase *edbo, const char *side, const char *num)
{
  EditBone *dup = ED_armature_editbone_copy_named(edbo, src);
  if (!dup) {
    return nullptr;
  }
  char name[32];
  clone_name(name, src->name, side, num);
  ED_armature_editbone_unique_name(edbo, name, dup);
  QVI_str_copy_bounded(dup->name, name, sizeof(dup->name));
  // New bones start unselected, so they do not join the current selection.
  dup->flag &= ~BONE_SEL_ALL;
  return dup;
}

/* A field that need not end in a zero, as text. */
void field_text(char out[9], const char field[8])
{
  std::memcpy(out, field, 8);
  out[8] = '\0';
}

// Copies graph and bones, then repairs the pointers between them. The clone borrows edbo, so its
// bones outlive the graph. Its name maps stay empty; fitting finds controls by their link pointers
// instead.
RigGraph *rig_clone(RigGraph *src, ListBase *edbo, Object *ob, const char *side, const char *num)
{
  RigGraph *rg = rig_graph_new(ob);
  if (!rg) {
    return nullptr;
  }
  rg->editbones = edbo;
  // Scratch serves as the map from source bone to clone. A leftover value would pass for a clone
  // in the parent and link steps below.
  ED_armature_editbones_clear_scratch(src->editbones);
  ED_armature_editbones_clear_scratch(edbo);
  std::vector<std::pair<QVI_GraphNode *, RigNode *>> nodes;
  auto mapped = [&](QVI_GraphNode *n) -> RigNode * {
    for (auto &p : nodes) {
      if (p.first == n) {
        return p.second;
      }
    }
    return nullptr;
  };
  for (auto *node = static_cast<RigNode *>(src->g.nodes.first); node;
       node = reinterpret_cast<RigNode *>(node->g.next)) {
    // Degree starts at 0 and is counted again as the arcs are attached.
    RigNode *copy = rig_node_new(rg, node->g.p, 0);
    if (!copy) {
      ED_rig_free(rg);
      return nullptr;
    }
    nodes.emplace_back(&node->g, copy);
    if (node == src->head) {
      rg->head = copy;
    }
  }
  std::vector<EditBone *> cloned;
  for (auto *arc = static_cast<RigArc *>(src->g.arcs.first); arc;
       arc = reinterpret_cast<RigArc *>(arc->g.next)) {
    RigArc *copy = rig_arc_new(rg);
    if (!copy) {
      break;
    }
    copy->g.head = &mapped(arc->g.head)->g;
    copy->g.tail = &mapped(arc->g.tail)->g;
    copy->g.head->degree++;
    copy->g.tail->degree++;
    copy->g.length = arc->g.length;
    // Length and count are taken over whole, which is why edges are pushed directly below:
    // rig_append_edge would add them a second time.
    copy->count = arc->count;
    copy->g.symmetry_level = arc->g.symmetry_level;
    for (auto *e = static_cast<RigEdge *>(arc->edges.first); e; e = e->next) {
      auto *ce = MEM_calloc_struct<RigEdge>("rig edge");
      if (!ce) {
        break;
      }
      QVI_v3_copy(ce->head, e->head);
      QVI_v3_copy(ce->tail, e->tail);
      QVI_v3_copy(ce->up_axis, e->up_axis);
      ce->length = e->length;
      ce->angle = e->angle;
      ce->up_angle = e->up_angle;
      if (e->bone) {
        ce->bone = clone_bone(e->bone, edbo, side, num);
        if (ce->bone) {
          // Only bones that really got a copy are listed, so the loop below can use scratch
          // without a test.
          cloned.push_back(e->bone);
        }
      }
      QVI_list_push_back(&copy->edges, ce);
    }
  }
  for (auto *ctrl = static_cast<RigControl *>(src->controls.first); ctrl; ctrl = ctrl->next) {
    auto *cc = MEM_calloc_struct<RigControl>("rig control");
    if (!cc) {
      break;
    }
    QVI_v3_copy(cc->head, ctrl->head);
    QVI_v3_copy(cc->tail, ctrl->tail);
    QVI_v3_copy(cc->up_axis, ctrl->up_axis);
    QVI_v3_copy(cc->offset, ctrl->offset);
    QVI_quat_identity(cc->qrot);
    cc->flag = ctrl->flag;
    cc->tail_mode = ctrl->tail_mode;
    cc->bone = clone_bone(ctrl->bone, edbo, side, num);
    if (cc->bone) {
      cloned.push_back(ctrl->bone);
    }
    cc->link = ctrl->link;         /* mapped below */
    cc->link_tail = ctrl->link_tail;
    QVI_list_push_back(&rg->controls, cc);
  }
  // Runs after everything is cloned, because a parent may come later in the graph than its child.
  for (EditBone *orig : cloned) {
    auto *dup = static_cast<EditBone *>(orig->scratch);
    if (src->ob && src->ob->pose && ob && ob->pose) {
      const bPoseChannel *from = QKE_pose_channel_lookup(src->ob->pose, orig->name);
      bPoseChannel *chan = from ? QKE_pose_channel_verify(ob->pose, dup->name) : nullptr;
      if (chan) {
        QKE_pose_channel_copy_settings(chan, from);
        ED_armature_editbone_retarget_subtargets(src->ob, ob, src->editbones, chan);
      }
    }
    // If the parent was not cloned the copy becomes a root, and must lose its connected flag as
    // there is nothing to connect to. Cloning a selected forearm without its upper arm is such a
    // case.
    if (orig->parent && orig->parent->scratch) {
      dup->parent = static_cast<EditBone *>(orig->parent->scratch);
    }
    else {
      dup->parent = nullptr;
      dup->flag &= ~BONE_CONNECTED;
    }
  }
  for (auto *cc = static_cast<RigControl *>(rg->controls.first); cc; cc = cc->next) {
    // Links to bones outside the clone become null, so those controls are not moved by the fit.
    cc->link = cc->link ? static_cast<EditBone *>(cc->link->scratch) : nullptr;
    cc->link_tail = cc->link_tail ? static_cast<EditBone *>(cc->link_tail->scratch) : nullptr;
  }
  return rg;
}

/* ---- Fitting ---- */

void control_reposition(RigGraph *rg, RigControl *ctrl, const float h[3], const float t[3],
                        const float qrot[4], float resize);

void linked_controls_reposition(RigGraph *rg, EditBone *bone, const float h[3], const float t[3],
                                const float qrot[4], float resize);

void control_finalize(RigGraph *rg, RigControl *ctrl, float resize)
{
  // Head and tail can be placed by different bones at different times; whichever comes second
  // completes the control.
  if ((ctrl->flag & (CTRL_HEAD_DONE | CTRL_TAIL_DONE)) != (CTRL_HEAD_DONE | CTRL_TAIL_DONE)) {
    return;
  }
  EditBone *bone = ctrl->bone;
  if (ctrl->tail_mode != TL_NONE && ctrl->link_tail) {
    float old_dir[3], new_dir[3], q[4], qd[4];
    // Taken before the tail is overwritten, as the turn from the old to the new direction is
    // needed below.
    QVI_v3_sub(old_dir, bone->tail, bone->head);
    QVI_v3_copy(bone->tail, ctrl->tail_mode == TL_TAIL ? ctrl->link_tail->tail :
                                                         ctrl->link_tail->head);
    QVI_v3_sub(new_dir, bone->tail, bone->head);
    rotation_between(qd, old_dir, new_dir);
    // The extra turn is applied after the rotation inherited from the link.
    QVI_quat_mul(q, qd, ctrl->qrot);
    QVI_quat_copy(ctrl->qrot, q);
    // The control keeps its rest ends, so the scale is new length over rest length: 3 over 2 gives
    // 1.5. A control of zero length passes on 1.
    const float tlen = QVI_v3_dist(ctrl->head, ctrl->tail);
    resize = tlen > 0.0f ? QVI_v3_length(new_dir) / tlen : 1.0f;
  }
  float up[3];
  QVI_v3_copy(up, ctrl->up_axis);
  QVI_quat_rotate_v3(ctrl->qrot, up);
  bone->roll = ED_armature_editbone_roll_to_vector(bone, up);
  // Other controls may hang from this one, so the move travels on down the links.
  linked_controls_reposition(rg, bone, bone->head, bone->tail, ctrl->qrot, resize);
}

void linked_controls_reposition(RigGraph *rg, EditBone *bone, const float h[3], const float t[3],
                                const float qrot[4], float resize)
{
  for (auto *c = static_cast<RigControl *>(rg->controls.first); c; c = c->next) {
    // The link is handled before the tail link, so when one bone serves as both, the head is
    // placed before the tail completes the control.
    if (c->link == bone) {
      control_reposition(rg, c, h, t, qrot, resize);
    }
    if (c->link_tail == bone) {
      c->flag |= CTRL_TAIL_DONE;
      // The 1.0 has no effect with a tail link, as control_finalize works out the scale from the
      // new tail.
      control_finalize(rg, c, 1.0f);
    }
  }
}

void control_reposition(RigGraph *rg, RigControl *ctrl, const float h[3], const float /*t*/[3],
                        const float qrot[4], float resize)
{
  EditBone *bone = ctrl->bone;
  float off[3];
  // The rest offset takes the same scale and rotation as the linked bone. An offset of (0, 0, 1)
  // with scale 2 and no rotation puts the head 2 above h.
  QVI_v3_scale(off, ctrl->offset, resize);
  QVI_quat_rotate_v3(qrot, off);
  QVI_v3_add(bone->head, h, off);
  ctrl->flag |= CTRL_HEAD_DONE;
  QVI_quat_copy(ctrl->qrot, qrot);
  // Without a tail link the rest direction is transformed the same way, and the control is
  // complete at once. Otherwise it waits for the bone that holds its tail.
  if (ctrl->tail_mode == TL_NONE) {
    float d[3];
    QVI_v3_sub(d, ctrl->tail, ctrl->head);
    QVI_v3_scale(d, d, resize);
    QVI_quat_rotate_v3(qrot, d);
    QVI_v3_add(bone->tail, bone->head, d);
    ctrl->flag |= CTRL_TAIL_DONE;
  }
  control_finalize(rg, ctrl, resize);
}

/* Rolls bone's Z axis to the bone-normal axis of the aligned pair nearer the rotated up axis. */
void roll_aligned(EditBone *bone, const float up_axis[3], const float qrot[4],
                  const float aligned[3], float qroll[4])
{
  float up[3], n[3], x[3], z[3];
  QVI_v3_copy(up, up_axis);
  QVI_quat_rotate_v3(qrot, up);
  QVI_v3_normalize(up);
  QVI_v3_sub(n, bone->tail, bone->head);
  QVI_v3_normalize(n);
  // x is perpendicular to both bone and aligned; z is the part of aligned perpendicular to the
  // bone. For a bone along Y and aligned along Z they are the X and Z axes.
  QVI_v3_cross(x, n, aligned);
  QVI_v3_cross(z, x, n);
  QVI_v3_normalize(x);
  QVI_v3_normalize(z);
  // Both candidates are flipped to the side of the up axis, so that the roll is at most a small
  // turn rather than a half turn.
  if (QVI_v3_dot(x, up) < 0.0f) {
    QVI_v3_negate(x, x);
  }
  if (QVI_v3_dot(z, up) < 0.0f) {
    QVI_v3_negate(z, z);
  }
  const float *to = QVI_v3_angle(x, up) < QVI_v3_angle(z, up) ? x : z;
  // Handed back so the caller can add the same turn to the rotation given to linked controls.
  QVI_quat_between_v3(qroll, up, to);
  bone->roll = ED_armature_editbone_roll_to_vector(bone, to);
}

void roll_joint(RigEdge *edge, const float qrot[4], float qroll[4], const float u[3])
{
  EditBone *bone = edge->bone;
  RigEdge *prev = edge->prev;
  float d1[3];
  // The first edge has no bend to measure against, so it is aligned to the stroke normal instead.
  if (!prev) {
    roll_aligned(bone, edge->up_axis, qrot, u, qroll);
    return;
  }
  if (prev->bone) {
    // Reads the previous bone's new ends, so bones must be placed in chain order, as fit_memoized
    // does.
    QVI_v3_sub(d1, prev->bone->tail, prev->bone->head);
  }
  else if (prev->prev && prev->prev->bone) {
    // Across an offset the incoming direction is the gap from the bone before it to this bone's
    // head.
    QVI_v3_sub(d1, bone->head, prev->prev->bone->tail);
  }
  else {
    roll_aligned(bone, edge->up_axis, qrot, u, qroll);
    return;
  }
  float d2[3], normal[3], up[3];
  QVI_v3_sub(d2, bone->tail, bone->head);
  QVI_v3_normalize(d1);
  QVI_v3_normalize(d2);
  QVI_v3_cross(normal, d1, d2);
  QVI_v3_normalize(normal);
  float qa[4];
  // Turning the bend normal about the bone by the stored angle brings back the rest relation
  // between bend and up axis.
  QVI_axis_angle_to_quat(qa, d2, edge->up_angle);
  QVI_quat_rotate_v3(qa, normal);
  QVI_v3_copy(up, edge->up_axis);
  QVI_quat_rotate_v3(qrot, up);
  QVI_v3_normalize(up);
  QVI_quat_between_v3(qroll, up, normal);
  bone->roll = ED_armature_editbone_roll_to_vector(bone, normal);
}

// Puts the bone on its new ends, sets its roll and moves the controls tied to it. The edge still
// holds the rest ends, from which scale and rotation are derived.
void bone_reposition(RigGraph *rg, RigEdge *edge, const float h[3], const float t[3],
                     const float *u, int roll_mode)
{
  EditBone *bone = edge->bone;
  float a[3], b[3], qrot[4];
  QVI_v3_sub(a, edge->tail, edge->head);
  QVI_v3_sub(b, t, h);
  const float alen = QVI_v3_length(a);
  const float resize = alen > 0.0f ? QVI_v3_length(b) / alen : 1.0f;
  rotation_between(qrot, a, b);
  QVI_v3_copy(bone->head, h);
  QVI_v3_copy(bone->tail, t);
  // Without a usable normal the rest up axis is carried over by the plain rotation.
  if (u && QVI_v3_len_sq(u) > 0.0f) {
    float qroll[4], q[4];
    QVI_quat_identity(qroll);
    if (roll_mode == RETARGET_ROLL_VIEW) {
      roll_aligned(bone, edge->up_axis, qrot, u, qroll);
    }
    else if (roll_mode == RETARGET_ROLL_JOINT) {
      roll_joint(edge, qrot, qroll, u);
    }
    // Roll is added after the swing, so linked controls turn with the bone's roll as well.
    QVI_quat_mul(q, qroll, qrot);
    QVI_quat_copy(qrot, q);
  }
  else {
    float up[3];
    QVI_v3_copy(up, edge->up_axis);
    QVI_quat_rotate_v3(qrot, up);
    QVI_v3_normalize(up);
    bone->roll = ED_armature_editbone_roll_to_vector(bone, up);
  }
  linked_controls_reposition(rg, bone, h, t, qrot, resize);
}

// Positions are indexed with the stroke's head at 0, its points from 1 on and its tail last, npos
// in all. The table is owned by fit_memoized.
struct FitState {
  RigArc *arc;
  std::vector<const float *> positions;
  RetargetMemoEntry *table;
  uint64_t npos;
};

// Rates laying one edge from position ib to ic, with ia the joint before. The sum adds relative
// length error, difference in bend and distance of the stroke from the straight bone; lower is
// better, and FLT_MAX marks a placement that must not be used.
float fit_cost(const FitState &fs, int ia, int ib, int ic, RigEdge *edge, int i1, int i2)
{
  const float *pa = fs.positions[ia], *pb = fs.positions[ib], *pc = fs.positions[ic];
  float cost = 0.0f;
  const float l = QVI_v3_dist(pc, pb);
  if (l == 0.0f) {
    return FLT_MAX;
  }
  // Squared relative error: a rest length of 2 stretched to 3 costs 0.25.
  const float dl = (l - edge->length) / edge->length;
  cost += dl * dl;
  if (edge->prev) {
    float d1[3], d2[3];
    QVI_v3_sub(d1, pb, pa);
    QVI_v3_sub(d2, pc, pb);
    if (QVI_v3_len_sq(d1) == 0.0f || QVI_v3_len_sq(d2) == 0.0f) {
      cost += float(M_PI);
    }
    else {
      QVI_v3_normalize(d1);
      QVI_v3_normalize(d2);
      const float dot = QVI_v3_dot(d1, d2);
      // Rounding can push the dot product just past 1, where acos would give NaN.
      const float angle = dot <= -1.0f ? float(M_PI) : dot >= 1.0f ? 0.0f : std::acos(dot);
      cost += std::fabs(angle - edge->prev->angle);
    }
  }
  float v[3];
  QVI_v3_sub(v, pb, pc);
  const float vv = QVI_v3_len_sq(v);
  if (vv == 0.0f) {
    return FLT_MAX;
  }
  float worst = 0.0f;
  for (int j = i1 + 1; j < i2 - 1; j++) {
    float w[3], c[3];
    QVI_v3_sub(w, fs.positions[j], pc);
    QVI_v3_cross(c, v, w);
    // The cross product squared over the edge length squared is the squared distance of a stroke
    // point from the line. A point 1 away from an edge of length 4 gives 16 / 16 = 1.
    worst = std::max(worst, QVI_v3_len_sq(c) / vv);
  }
  return cost + worst;
}

// Returns the lowest cost of laying this edge and all after it, with the last two joints at
// previous and current and joints_left still to place. The chosen position is left in the entry
// for fit_memoized to read back.
float fit_solve(FitState &fs, int previous, int current, RigEdge *edge, int joints_left)
{
  const uint64_t n = fs.npos;
  // With 10 positions, previous 2, current 5 and 1 joint left, the index is 2 + 50 + 100 = 152.
  RetargetMemoEntry &entry =
      fs.table[uint64_t(previous) + n * uint64_t(current) + n * n * uint64_t(joints_left)];
  // Zero means not solved yet, which relies on the table starting zeroed. A true cost of zero is
  // merely computed again.
  if (entry.cost != 0.0f) {
    return entry.cost;
  }
  const int p = int(n) - 2;
  // With no joints left, the last edge has to end at the stroke's tail.
  if (joints_left == 0) {
    entry.cost = fit_cost(fs, previous, current, p + 1, edge, current, p);
    return entry.cost;
  }
  float best = FLT_MAX;
  // Joints move strictly forward, and enough points are kept for the rest. With 10 positions p is
  // 8, so 3 joints left allow next up to 6, leaving 7 and 8.
  for (int next = current + 1; next <= p - (joints_left - 1); next++) {
    const float c = fit_cost(fs, previous, current, next, edge, current, next);
    // An unusable edge is dropped before the costly recursion.
    if (c >= FLT_MAX) {
      continue;
    }
    const float total = c + fit_solve(fs, current, next, edge->next, joints_left - 1);
    if (total < best) {
      best = total;
      entry.next = next;
    }
  }
  entry.cost = best;
  return best;
}

void fit_memoized(RigGraph *rg, RigArc *arc, bContext *C)
{
  ToolSettings *ts = CTX_get_tool_settings(C);
  ReebArc *earc = arc->link_mesh;
  // Only inner joints are searched for; the two ends of the chain are fixed to the ends of the
  // stroke.
  const int joints = arc->count - 1;
  const int buckets = earc->bucket_count;
  // Each joint needs a stroke point of its own.
  if (joints > buckets) {
    std::printf("NOT ENOUGH BUCKETS!\n");
    return;
  }
  FitState fs;
  fs.arc = arc;
  fs.npos = uint64_t(buckets) + 2;
  // One layer for each value of joints_left from 0 to joints. With 4 joints and 98 points that is
  // 5 * 100 * 100 = 50000 entries.
  const uint64_t entries = (uint64_t(joints) + 1) * fs.npos * fs.npos;
  if (entries > MEMO_BYTES_LIMIT / sizeof(RetargetMemoEntry)) {
    std::fprintf(stderr,
                 "Retarget: %d joints over %d stroke points need %llu MiB, more than %llu MiB; "
                 "the chain is left in place\n",
                 joints, buckets,
                 (unsigned long long)(entries * sizeof(RetargetMemoEntry) >> 20),
                 (unsigned long long)(MEMO_BYTES_LIMIT >> 20));
    return;
  }
  std::vector<const float *> normals;
  // Positions and normals are filled in step, so one index serves both.
  fs.positions.push_back(earc->head->p);
  normals.push_back(earc->head->no);
  for (int i = 0; i < buckets; i++) {
    fs.positions.push_back(earc->buckets[i].p);
    normals.push_back(earc->buckets[i].no);
  }
  fs.positions.push_back(earc->tail->p);
  normals.push_back(earc->tail->no);
  fs.table = MEM_calloc_array<RetargetMemoEntry>(size_t(entries), "memoization table");
  int *best = MEM_calloc_array<int>(size_t(joints) + 1, "Best positions");
  if (!fs.table || !best) {
    std::fprintf(stderr, "Retarget: out of memory for the fit; the chain is left in place\n");
    armature_mem_free(fs.table);
    armature_mem_free(best);
    return;
  }
  auto *first = static_cast<RigEdge *>(arc->edges.first);
  // Both indexes start at the stroke's head. The first edge has no previous edge, so its cost
  // ignores the repeated position.
  fit_solve(fs, 0, 0, first, joints);
  {
    // Replays the choices from the full layer downwards. For 2 joints, layer 2 at (0, 0) might
    // give 4, then layer 1 at (0, 4) gives the second joint.
    uint64_t prev = 0, cur = 0;
    for (int i = 0; i < joints; i++) {
      const RetargetMemoEntry &e =
          fs.table[prev + fs.npos * cur + fs.npos * fs.npos * uint64_t(joints - i)];
      best[i] = e.next;
      prev = cur;
      cur = uint64_t(e.next);
    }
  }
  const int roll_mode = ts ? (ts->skgen_retarget_roll & 0x3) : 0;
  const float *prev_pos = earc->head->p;
  int i = 0;
  for (RigEdge *e = first; e; e = e->next, i++) {
    // The edge after the last joint ends at the stroke's tail.
    const float *pos = i < joints ? fs.positions[best[i]] : earc->tail->p;
    const float *no = i < joints ? normals[best[i]] : earc->tail->no;
    // An offset edge has no bone to move, but its end still becomes the start of the next edge.
    if (e->bone) {
      bone_reposition(rg, e, prev_pos, pos, no, roll_mode);
    }
    prev_pos = pos;
  }
  armature_mem_free(fs.table);
  armature_mem_free(best);
}

} // namespace

void rig_fit_job(RetargetParam *p)
{
  RigArc *arc = p->arc;
  ReebArc *earc = arc->link_mesh;
  ToolSettings *ts = CTX_get_tool_settings(p->context);
  // A single edge spans the whole stroke, so there is nothing to search.
  if (arc->count == 1) {
    auto *edge = static_cast<RigEdge *>(arc->edges.first);
    if (edge->bone) {
      bone_reposition(p->rig, edge, earc->head->p, earc->tail->p, earc->tail->no,
                      ts ? (ts->skgen_retarget_roll & 0x3) : 0);
    }
  }
  else if (arc->count > 1) {
    fit_memoized(p->rig, arc, p->context);
  }
  // The job owns its parameter block and frees it on each path, whether run by the pool or called
  // directly.
  MEM_free_block(p);
}

// Accepts null and graphs that are only partly built, which the failure paths above depend on.
void ED_rig_free(RigGraph *rg)
{
  if (!rg) {
    return;
  }
  // The workers go first, since a job could still be using the arcs freed below.
  QVI_worker_destroy(rg->pool);
  // Arcs are removed before nodes because they point at them.
  while (rg->g.arcs.first) {
    QVI_graph_remove_arc(&rg->g, static_cast<QVI_GraphArc *>(rg->g.arcs.first));
  }
  while (rg->g.nodes.first) {
    QVI_graph_remove_node(&rg->g, static_cast<QVI_GraphNode *>(rg->g.nodes.first));
  }
  while (void *c = list_pop_front(&rg->controls)) {
    MEM_free_block(c);
  }
  // The keys are names inside the bones and the values are bones or controls already freed, so the
  // maps free nothing but themselves.
  if (rg->bones_map) {
    QVI_ghash_delete(rg->bones_map, nullptr, nullptr);
  }
  if (rg->controls_map) {
    QVI_ghash_delete(rg->controls_map, nullptr, nullptr);
  }
  if ((rg->flag & RIG_OWNS_EDITBONES) && rg->editbones) {
    while (auto *eb = static_cast<EditBone *>(rg->editbones->first)) {
      armature_editbone_free(rg->editbones, eb);
    }
    MEM_free_block(rg->editbones);
  }
  MEM_free_block(rg);
}

// Takes every bone regardless of selection; the caller releases the result with ED_rig_free.
RigGraph *ED_rig_from_armature(bContext *C, Object *ob, bArmature *arm)
{
  return rig_from_armature(C, ob, arm, false);
}

RigGraph *ED_rig_from_selected(bContext *C, Object *obedit, bArmature *arm)
{
  return rig_from_armature(C, obedit, arm, true);
}

void ED_rig_retarget_arc(bContext *C, ReebArc *earc, RigGraph *template_rig)
{
  Object *obedit = CTX_get_edit_object(C);
  ToolSettings *ts = CTX_get_tool_settings(C);
  bArmature *arm = obedit ? armature_of(obedit) : nullptr;
  if (!arm || !arm->edbo || !earc) {
    return;
  }
  RigGraph *temporary = nullptr;
  // Without a template the selected bones serve as one. Only this temporary graph is freed at the
  // end; a template passed in stays with the caller.
  if (!template_rig) {
    template_rig = temporary = ED_rig_from_selected(C, obedit, arm);
  }
  if (template_rig && template_rig->g.arcs.first) {
    char side[9] = "", num[9] = "";
    if (ts) {
      field_text(side, ts->skgen_side_string);
      field_text(num, ts->skgen_num_string);
    }
    RigGraph *clone = rig_clone(template_rig, arm->edbo, obedit, side, num);
    // Only the first arc is fitted. The bones of other arcs are cloned too, but keep the
    // template's placement unless they are controls linked to it.
    auto *arc = clone ? static_cast<RigArc *>(clone->g.arcs.first) : nullptr;
    if (arc) {
      arc->link_mesh = earc;
      head_of(arc)->link_mesh = earc->head;
      tail_of(arc)->link_mesh = earc->tail;
      auto *param = MEM_calloc_struct<RetargetParam>("RetargetParam");
      if (param) {
        *param = {clone, arc, head_of(arc), C};
        // Waiting is required because the clone is freed straight after. If there is no pool or it
        // refuses the job, the fit runs on this thread.
        if (clone->pool && QVI_worker_insert(clone->pool, param)) {
          QVI_worker_wait_all(clone->pool);
        }
        else {
          rig_fit_job(param);
        }
      }
    }
    // Frees the graph but not the cloned bones, which belong to the armature's edit list.
    ED_rig_free(clone);
  }
  ED_rig_free(temporary);
  ED_armature_active_editbone_validate(arm);
}
