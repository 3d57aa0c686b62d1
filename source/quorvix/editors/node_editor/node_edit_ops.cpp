/* Operators that change which nodes a tree holds and how they behave: duplicate, delete,
 * collapse, mute, re-sort, and making, opening and dissolving groups. */
#include "node_intern.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_node.h"
#include "QKE_report.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "node_types.h"
#include "notifier_codes.h"
#include "space_editors_types.h"

#include <initializer_list>

namespace
{

// The following node is read before f runs, so f may free the node it is given, as delete_exec
// does. It must not free the one after it, because the loop already holds that pointer.
template<typename F> void each_node(bNodeTree *tree, F &&f)
{
  for (auto *node = static_cast<bNode *>(tree->nodes.first), *next = node; node; node = next) {
    next = node->next;
    f(node);
  }
}

int duplicate_exec(bContext *C, wmOperator *)
{
  SpaceNode *snode = node_space_of(C);
  QKE_node_tree_copy(snode->edittree, 1);
  QKE_node_tree_solve_order(snode->edittree);
  // The check starts at the root nodetree rather than edittree, because the edited tree may be the
  // one of an open group.
  node_group_edit_verify(snode->nodetree);
  node_space_notify_changed(C, snode);
  return OPERATOR_FINISHED;
}

// Works on the tree being edited, so with a group open only nodes inside it are deleted.
int delete_exec(bContext *C, wmOperator *)
{
  SpaceNode *snode = node_space_of(C);
  each_node(snode->edittree, [&](bNode *node) {
    if (node->flag & NODE_SELECT) {
      // The node's use of its data block has to be given up before the free, since the id pointer
      // is read from the node itself.
      if (node->id) {
        QKE_id_user_decrement(node->id);
      }
      QKE_node_free(snode->edittree, node);
    }
  });
  node_group_edit_verify(snode->nodetree);
  node_space_notify_changed(C, snode);
  return OPERATOR_FINISHED;
}

// Collapses or expands the whole selection as one: the first pass counts both states, the second
// sets a single state on every selected node. With nothing selected the flags stay as they are.
int hide_exec(bContext *C, wmOperator *)
{
  SpaceNode *snode = node_space_of(C);
  if (!snode || !snode->edittree) {
    return OPERATOR_CANCELLED;
  }
  int hidden = 0, shown = 0;
  each_node(snode->edittree, [&](bNode *node) {
    if (node->flag & NODE_SELECT) {
      (node->flag & NODE_HIDDEN) ? hidden++ : shown++;
    }
  });
  // Expands only when all selected nodes are collapsed. With two collapsed and one open, hidden is
  // 2 and shown is 1, so expand is false and all three end up collapsed; running it again then
  // expands them all.
  const bool expand = hidden && !shown;
  each_node(snode->edittree, [&](bNode *node) {
    if (node->flag & NODE_SELECT) {
      node->flag = short(expand ? (node->flag & ~NODE_HIDDEN) : (node->flag | NODE_HIDDEN));
    }
  });
  node_space_notify_changed(C, snode);
  return OPERATOR_FINISHED;
}

int mute_exec(bContext *C, wmOperator *)
{
  SpaceNode *snode = node_space_of(C);
  // Muting works on the root tree only; while a group is open the operator cancels before touching
  // a node.
  if (snode->edittree != snode->nodetree) {
    return OPERATOR_CANCELLED;
  }
  each_node(snode->edittree, [&](bNode *node) {
    // A muted node passes its inputs to its outputs, so nodes lacking either side are skipped.
    // Each node flips its own flag, which means a mixed selection stays mixed.
    if ((node->flag & NODE_SELECT) && node->inputs.first && node->outputs.first) {
      node->flag ^= NODE_MUTED;
      QKE_node_tag_changed(snode->edittree, node);
    }
  });
  node_space_notify_changed(C, snode);
  return OPERATOR_FINISHED;
}

// Only the order is solved again here; links that run against it are then drawn in the alert
// style.
int cyclic_exec(bContext *C, wmOperator *)
{
  SpaceNode *snode = node_space_of(C);
  QKE_node_tree_solve_order(snode->edittree);
  node_space_notify_changed(C, snode);
  return OPERATOR_FINISHED;
}

int group_edit_exec(bContext *C, wmOperator *)
{
  SpaceNode *snode = node_space_of(C);
  // With a group open, the active node is looked up inside that group. If it is missing or is not
  // a group node, the toggle returns the editor to the root tree.
  node_group_edit_toggle(snode, QKE_node_get_active(snode->edittree));
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_NODES, nullptr);
  return OPERATOR_FINISHED;
}

int group_edit_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  SpaceNode *snode = node_space_of(C);
  bNode *gnode = QKE_node_get_active(snode->edittree);
  // Opening a group that comes from a library makes it local, which changes the document, so the
  // user is asked first. This call ends with the question and opens nothing itself.
  if (gnode && gnode->type == NODE_GROUP && gnode->id && gnode->id->lib) {
    WM_operator_confirm_message(C, op, "Make group local?");
    return OPERATOR_CANCELLED;
  }
  return group_edit_exec(C, op);
}

int group_ungroup_exec(bContext *C, wmOperator *op)
{
  SpaceNode *snode = node_space_of(C);
  if (snode->edittree != snode->nodetree) {
    // Closing the open group first makes edittree the root again, so the active node read next is
    // the root's and not one inside the group.
    node_group_edit_toggle(snode, nullptr);
  }
  bNode *gnode = QKE_node_get_active(snode->edittree);
  if (!gnode) {
    return OPERATOR_CANCELLED;
  }
  if (gnode->type != NODE_GROUP) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Not a group");
    return OPERATOR_CANCELLED;
  }
  if (!QKE_node_group_ungroup(QKE_globals.main, snode->edittree, gnode)) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Can't ungroup");
    return OPERATOR_CANCELLED;
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_NODES, nullptr);
  return OPERATOR_FINISHED;
}

int group_make_exec(bContext *C, wmOperator *op)
{
  SpaceNode *snode = node_space_of(C);
  // Past this test edittree and nodetree are the same tree, which is why the code below can use
  // either.
  if (snode->edittree != snode->nodetree) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Can not add a new Group in a Group");
    return OPERATOR_CANCELLED;
  }
  // The selection is checked before anything is made, so a refusal leaves the tree as it was.
  if (snode->treetype == SNODE_TREE_COMPOSITING) {
    for (auto *node = static_cast<bNode *>(snode->edittree->nodes.first); node;
         node = node->next) {
      if ((node->flag & NODE_SELECT) && node->type == CMP_NODE_R_LAYERS) {
        QKE_report_list_add(op->reports, RPT_ERROR, "Can not add RenderLayer in a Group");
        return OPERATOR_CANCELLED;
      }
    }
  }
  bNode *gnode = QKE_node_group_make(QKE_globals.main, snode->nodetree);
  if (!gnode) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Can not make Group");
    return OPERATOR_CANCELLED;
  }
  // Ungrouping and group editing act on the active node, so the new group is ready for both at
  // once.
  QKE_node_set_active(snode->nodetree, gnode);
  QKE_node_tree_solve_order(snode->nodetree);
  node_space_notify_changed(C, snode);
  return OPERATOR_FINISHED;
}

} // namespace

// Opens gnode's tree for editing, or goes back to the root tree. A null gnode means "close" while
// a group is open and "use the root's active node" while none is. Does nothing without a root
// tree.
void node_group_edit_toggle(SpaceNode *snode, bNode *gnode)
{
  bNodeTree *tree = snode->nodetree;
  if (!tree) {
    return;
  }
  const bool was_open = snode->edittree != tree;
  // Every flag in the root is cleared before one is set again, so a previously open group does not
  // stay marked beside the new one.
  for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    node->flag &= ~NODE_GROUP_EDIT;
  }
  // The fallback depends on was_open: without that test, a call meant to close a group would open
  // the active one again.
  if (!gnode && !was_open) {
    gnode = QKE_node_get_active(tree);
  }
  auto *group = gnode ? reinterpret_cast<bNodeTree *>(gnode->id) : nullptr;
  // A group that is the root tree or holds it at some depth would contain itself when opened, so
  // it is refused. Any failed condition here ends in the else branch, which shows the root.
  if (gnode && gnode->type == NODE_GROUP && group && !node_tree_contains_tree(group, tree)) {
    if (group->id.lib) {
      // Library data is made local before the editor points at the tree, as edits would otherwise
      // go to linked data.
      QKE_node_tree_make_local(group);
    }
    gnode->flag |= NODE_GROUP_EDIT;
    snode->edittree = group;
    // The root's selection is dropped and gnode selected again, so what was selected beside the
    // group no longer counts.
    for (auto *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
      node->flag &= ~NODE_SELECT;
    }
    gnode->flag |= NODE_SELECT;
  }
  else {
    snode->edittree = tree;
  }
  QKE_node_tree_solve_order(tree);
}

// Shows all sockets of the node if at least one is hidden, otherwise hides the unused ones. A node
// with one hidden socket out of five first shows all five; the next call hides those without
// links.
void node_sockets_hide_toggle(SpaceNode *snode, bNode *node)
{
  bool any_hidden = false;
  for (ListBase *list : {&node->inputs, &node->outputs}) {
    for (auto *sock = static_cast<bNodeSocket *>(list->first); sock; sock = sock->next) {
      any_hidden |= bool(sock->flag & SOCK_HIDDEN);
    }
  }
  if (any_hidden) {
    for (ListBase *list : {&node->inputs, &node->outputs}) {
      for (auto *sock = static_cast<bNodeSocket *>(list->first); sock; sock = sock->next) {
        sock->flag &= ~SOCK_HIDDEN;
      }
    }
  }
  else {
    const bool in_group = snode->edittree != snode->nodetree;
    // Inside a group, a socket without a link there can still be in use through the group node.
    // The use flags are refreshed first because the loops below rely on them.
    if (in_group) {
      QKE_node_group_socket_use_flags(QKE_globals.main, snode->edittree);
    }
    // Outside a group the mask is 0, so the flag test always passes and only links decide.
    const short keep = in_group ? SOCK_IN_USE : 0;
    for (auto *sock = static_cast<bNodeSocket *>(node->inputs.first); sock; sock = sock->next) {
      if (!(sock->flag & keep) && !sock->link) {
        sock->flag |= SOCK_HIDDEN;
      }
    }
    // An output can feed several links and is therefore counted over the tree, whereas an input is
    // judged by its own link pointer.
    for (auto *sock = static_cast<bNodeSocket *>(node->outputs.first); sock; sock = sock->next) {
      if (!(sock->flag & keep) && QKE_node_socket_link_count(snode->edittree, sock) == 0) {
        sock->flag |= SOCK_HIDDEN;
      }
    }
  }
  node_group_edit_verify(snode->nodetree);
}

void NODE_OT_duplicate(wmOperatorType *ot)
{
  node_op_define(ot, "Duplicate Nodes", "NODE_OT_duplicate", "Duplicate the nodes",
                 OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = duplicate_exec;
}

void NODE_OT_delete(wmOperatorType *ot)
{
  node_op_define(ot, "Delete", "NODE_OT_delete", "Delete selected nodes",
                 OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = delete_exec;
}

void NODE_OT_hide(wmOperatorType *ot)
{
  node_op_define(ot, "Hide", "NODE_OT_hide", "Toggle hiding of the nodes",
                 OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = hide_exec;
}

void NODE_OT_mute(wmOperatorType *ot)
{
  node_op_define(ot, "Mute", "NODE_OT_mute", "Toggle muting of the nodes",
                 OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = mute_exec;
}

void NODE_OT_show_cyclic_dependencies(wmOperatorType *ot)
{
  node_op_define(ot, "Show Cyclic Dependencies", "NODE_OT_show_cyclic_dependencies",
            "Sort the nodes and show the cyclic dependencies between the nodes",
    OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = cyclic_exec;
}

void NODE_OT_group_make(wmOperatorType *ot)
{
  node_op_define(ot, "Group", "NODE_OT_group_make", "Make group from selected nodes",
                 OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = group_make_exec;
}

void NODE_OT_group_ungroup(wmOperatorType *ot)
{
  node_op_define(ot, "Ungroup", "NODE_OT_group_ungroup", "Ungroup selected nodes",
                 OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = group_ungroup_exec;
}

void NODE_OT_group_edit(wmOperatorType *ot)
{
  node_op_define(ot, "Edit Group", "NODE_OT_group_edit", "Edit node group",
                 OPTYPE_REGISTER | OPTYPE_UNDO);
  ot->on_exec = group_edit_exec;
  // Both callbacks are set: invoke adds the question for library groups and otherwise goes on to
  // exec, while a direct exec opens the group without asking.
  ot->on_invoke = group_edit_invoke;
}
