/* What the node editor's files share: the tree resolution, the updates after edits, the
 * compositing job and the operator and keymap tables. */
#pragma once

#include "ED_node.h"
#include "node_type_codes.h"

struct ARegion;
struct Panel;
struct bNodeLink;
struct bNodeSocket;
struct wmKeyMap;
struct wmOperator;
struct wmEvent;
struct ContextDataResult;
struct ARegionType;
struct ScrArea;
struct SpaceNode;
struct bContext;
struct wmKeyConfig;
struct wmNoticeEntry;
struct wmOperatorType;

/* SpaceNode.flag */
#define SNODE_BACKDRAW 0x2

/* SpaceNode.treetype */
#define SNODE_TREE_SHADER 0
#define SNODE_TREE_COMPOSITING 1
#define SNODE_TREE_TEXTURE 2

/* SpaceNode.texfrom */
#define SNODE_TEX_OBJECT 0
#define SNODE_TEX_WORLD 1
#define SNODE_TEX_BRUSH 2

/* Image.type of the compositor's viewer image. */
#define NODE_VIEWER_IMAGE_TYPE 5

/* Recomputes id, from, nodetree and edittree of snode for scene (null: nothing is shown). */
void node_space_resolve_trees(SpaceNode *snode, Scene *scene);
/* The tree of the first node of tree with the group-edit flag, when it has one and it does not
 * hold tree again (a document can make a group contain itself); else tree. A second
 * group-edit flag is cleared. */
bNodeTree *node_tree_edited(bNodeTree *tree);
/* Sends the edit notifier of snode's tree kind with its id. */
void node_space_notify_changed(bContext *C, SpaceNode *snode);

/* owner's tree by id code: "MA" kind 0, "SC" 1, "TE" 2; the edited tree follows an open
 * group. False when owner has no tree slot. */
bool node_trees_of_owner(ID *owner, bNodeTree **r_tree, bNodeTree **r_edittree, int *r_kind);
/* True when tree is wanted or one of its group nodes' trees holds wanted, at any depth; a
 * group tree met again on the walk is not walked twice. */
bool node_tree_contains_tree(bNodeTree *tree, bNodeTree *wanted);
void node_make_active(SpaceNode *snode, bNode *node);
void node_group_edit_verify(bNodeTree *tree);

/* Starts or restarts the compositing job of the node editor area. */
void node_compositor_job_start(bContext *C, ScrArea *area);

/* Space type parts. */
void node_operatortypes_register(void);
void node_keymaps_define(wmKeyConfig *keyconf);
void node_properties_panels_register(ARegionType *art);
ARegion *node_properties_region_find_or_add(ScrArea *area);
int node_space_context(const bContext *C, const char *member, struct ContextDataResult *result);
void NODE_OT_properties(wmOperatorType *ot);

/* bNode.flag bits of the editor beside the node library's. */
#define NODE_HIDDEN 0x8
#define NODE_TEST 0x100
#define NODE_GROUP_NAME_OWN 0x400

/* Button event code of a changed node value. */
#define NODE_BUTTON_EVENT_CHANGED 12

/* Layout (before each draw). */
void node_layout_full(bNode *node, const bContext *C, bNodeTree *tree);
void node_layout_hidden(bNode *node);
void node_layout_group_edit(bNodeTree *tree, const bContext *C, bNode *gnode);
void node_blocks_begin(const bContext *C, bNodeTree *tree);
/* Every node of tree laid out as it is drawn. */
void node_tree_layout(const bContext *C, bNodeTree *tree);
/* Front to back: selected nodes from the last in the list, then the others likewise. */
bNode *node_visible_order_first(bNodeTree *tree);
bNode *node_visible_order_next(bNodeTree *tree, bNode *node);
bNode *node_topmost_overlapping(SpaceNode *snode, const struct rctf *rect);
bNode *node_under_point(bNodeTree *tree, float x, float y);

/* Drawing. */
void node_editor_draw(const bContext *C, ARegion *region);

/* Button layouts. */
void node_group_button_layout(void *layout, void *C, void *ptr);

/* Links. */
enum {
  NODE_LINK_HIDDEN = 0, /* not drawn */
  NODE_LINK_PLAIN,      /* being dragged: the wire colour */
  NODE_LINK_GROUP,      /* an open group's own links */
  NODE_LINK_ALERT,      /* against the tree's order, as in a cycle */
  NODE_LINK_SHADED,     /* from color1 to color2 */
};
struct NodeLinkStyle {
  int kind;
  int color1, color2; /* theme colour ids */
};
struct View2D;
/* resol + 1 points of the link's curve, x and y interleaved; false when it can't be made or
 * (with a view) lies wholly left or right of it. */
bool node_link_curve_points(const View2D *v2d, const SpaceNode *snode, const bNodeLink *link,
                            float *coords, int resol);
NodeLinkStyle node_link_style(const bNodeLink *link);
/* The (input, output) pairs a muted node draws lines between: the first linked input of each
 * socket type, each used by the first linked output of its type. */
int node_mute_line_pairs(bNodeTree *tree, bNode *node, bNodeSocket *r_pairs[][2], int max);
void node_link_curve_draw(const View2D *v2d, const SpaceNode *snode, const bNodeLink *link,
                          int color1, int color2, bool shaded);
void node_link_draw(const View2D *v2d, const SpaceNode *snode, const bNodeLink *link);
void node_mute_lines_draw(const View2D *v2d, const SpaceNode *snode, bNode *node);
void node_group_edit_links_draw(const View2D *v2d, bNode *gnode, const SpaceNode *snode);
/* Whether the backdrop shows; a zoom of 0 becomes 1. */
bool node_backdrop_shown(SpaceNode *snode);
void node_backdrop_draw(ARegion *region, SpaceNode *snode, bool color_managed);


/* Node drawing. */
struct NodeHeaderIcon {
  int icon;
  float x; /* left edge */
};
/* The header icons from the right edge leftward: preview, group, buttons, then PLUS. */
int node_header_icons(const bNode *node, NodeHeaderIcon r_icons[4]);
int node_class_color(const bNode *node);
enum {
  NODE_SOCKET_BUT_NONE = 0,
  NODE_SOCKET_BUT_LABEL,
  NODE_SOCKET_BUT_NUMBER,
  NODE_SOCKET_BUT_VECTOR,
  NODE_SOCKET_BUT_COLOR,
};
struct NodeSocketButton {
  int kind;
  int swatch_width, label_width; /* colour sockets; no label when 0 */
};
/* What an input socket shows beside its circle. */
NodeSocketButton node_socket_button(const bNode *node, const bNodeSocket *sock);
/* Unselected nodes, then selected ones, each in list order; open groups left out. */
int node_tree_draw_order(bNodeTree *tree, bNode **r_nodes, int max);
const char *node_group_title(const bNode *gnode);

/* Operators. */
bool node_poll_active(bContext *C);
/* The context's space, a node editor for every operator that polls with node_poll_active. */
SpaceNode *node_space_of(bContext *C);
/* Names, poll and flags of an operator type of the editor. */
void node_op_define(wmOperatorType *ot, const char *name, const char *idname, const char *tip,
                    short flag);
void ED_node_operator_macros_define(void);
void node_group_edit_toggle(SpaceNode *snode, bNode *gnode);
void node_sockets_hide_toggle(SpaceNode *snode, bNode *node);
/* The view fitted around the edited tree's nodes, keeping its proportions. */
void node_view_all_fit(ARegion *region, SpaceNode *snode);
/* The active node, of the open group's tree when one is open. */
bNode *node_active_edited(SpaceNode *snode);
/* Header button slots of a node at the point; true on a hit. */
bool node_header_button_hit(SpaceNode *snode, bNode *node, float x, float y);
void NODE_OT_select(wmOperatorType *ot);
void NODE_OT_select_all(wmOperatorType *ot);
void NODE_OT_select_linked_to(wmOperatorType *ot);
void NODE_OT_select_linked_from(wmOperatorType *ot);
void NODE_OT_select_border(wmOperatorType *ot);
void NODE_OT_select_same_type(wmOperatorType *ot);
void NODE_OT_select_same_type_next(wmOperatorType *ot);
void NODE_OT_select_same_type_prev(wmOperatorType *ot);
void NODE_OT_view_all(wmOperatorType *ot);
void NODE_OT_visibility_toggle(wmOperatorType *ot);
void NODE_OT_resize(wmOperatorType *ot);
void NODE_OT_backimage_move(wmOperatorType *ot);
void NODE_OT_backimage_zoom(wmOperatorType *ot);
void NODE_OT_mute(wmOperatorType *ot);
void NODE_OT_hide(wmOperatorType *ot);
void NODE_OT_show_cyclic_dependencies(wmOperatorType *ot);
void NODE_OT_duplicate(wmOperatorType *ot);
void NODE_OT_delete(wmOperatorType *ot);
void NODE_OT_group_make(wmOperatorType *ot);
void NODE_OT_group_ungroup(wmOperatorType *ot);
void NODE_OT_group_edit(wmOperatorType *ot);
void NODE_OT_link(wmOperatorType *ot);
void NODE_OT_link_make(wmOperatorType *ot);
void NODE_OT_links_cut(wmOperatorType *ot);
void NODE_OT_link_viewer(wmOperatorType *ot);
void node_resize_apply(bNode *node, float width);

/* Links. SOCK_IN and SOCK_OUT are the directions of a socket search, 3 both. */
#define SOCK_IN 1
#define SOCK_OUT 2
#define SOCK_SEL 0x1
#define NODE_CUT_MAX_POINTS 256
#define NODE_CUT_RESOL 12
bool node_socket_under_pointer(SpaceNode *snode, bNode **r_node, bNodeSocket **r_sock,
                               int directions);
void node_socket_highlight(SpaceNode *snode, int direction);
/* The socket a press at the editor's pointer holds (a full socket gives up its first link):
 * SOCK_IN, SOCK_OUT or 0. */
int node_link_drag_begin(SpaceNode *snode, bNode **r_node, bNodeSocket **r_sock);
void node_link_drag_move(SpaceNode *snode, bNode *held_node, bNodeSocket *held, int direction,
                         bNodeLink *link);
void node_link_drag_end(SpaceNode *snode, int direction, bNodeLink *link);
void node_link_drop_extra_links(SpaceNode *snode, bNodeLink *link, bNodeSocket *input);
void node_autoconnect(SpaceNode *snode, bool allow_multiple, bool replace);
bool node_link_cut_test(const bNodeLink *link, const float (*path)[2], int count);
void node_links_cut(SpaceNode *snode, const float (*path)[2], int count);
void node_link_to_viewer(SpaceNode *snode, bNode *node);

/* Button layouts: the layout of a type code in a tree kind, or null. */
struct PointerRNA;
struct uiLayout;
using NodeButtonLayout = void (*)(uiLayout *layout, bContext *C, PointerRNA *ptr);
NodeButtonLayout node_button_layout_find(int tree_kind, int code);

/* Adding nodes. */
#define NODE_ADD_GROUP_CODE 1000
struct NodeAddItem {
  const char *name;
  int code;
};
/* The entries of an add submenu of class nclass for tree's kind. */
int node_add_menu_items(bNodeTree *tree, int nclass, NodeAddItem *r_items, int max);
/* A node of code at (x, y + 60), the only one selected and active; null when none is made. */
bNode *node_add_at(SpaceNode *snode, Scene *scene, int code, float x, float y);
/* The add menu's choice: a new node at the pointer, linked into the selection left to right. */
void node_add_menu_apply(SpaceNode *snode, Scene *scene, int code);
void node_add_menu_register(void);
void NODE_OT_add_file(wmOperatorType *ot);
void NODE_OT_read_renderlayers(wmOperatorType *ot);
void NODE_OT_read_fullsamplelayers(wmOperatorType *ot);
