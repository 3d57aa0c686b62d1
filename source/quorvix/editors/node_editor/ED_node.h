/* The node editor: its space type, what other modules call after a node changed, the default
 * trees of a material, scene or texture that starts using nodes, and the button layouts of the
 * node types. */
#pragma once

struct ARegion;
struct ID;
struct Main;
struct Panel;
struct bContext;
struct Material;
struct Scene;
struct Tex;
struct bNode;
struct bNodeTree;

/* Registers space type 16 ("Node") with its regions, operators, keymaps and drop box. */
void ED_spacetype_node(void);
/* Hands the space type and the node callbacks to the slots that wait for them. */
void ED_node_hooks_install(void);

/* What the editor calls of modules above it. */
struct ED_NodeEditorHooks {
  /* Grease pencil: the area's strokes, in view space (0) or screen space (1). Unset: none. */
  void (*gpencil_draw)(const bContext *C, ARegion *region, int screen_space);
  /* Grease pencil: the standard panel of the properties region. Unset: an empty panel. */
  void (*gpencil_panel_draw)(const bContext *C, Panel *panel);
};
extern ED_NodeEditorHooks ED_node_editor_hooks;

/* After node of owner's tree changed (owner: a material, scene or texture): tags the owner or
 * the compositing nodes for re-execution and queues the owner's nodes notifier. */
void ED_node_tree_owner_changed(ID *owner, bNode *node);
/* After node of tree changed: every material, texture and scene using nodes whose tree is or
 * holds tree (through groups, at any depth) is told. scene is not used. */
void ED_node_tree_changed_everywhere(Main *main, Scene *scene, bNodeTree *tree, bNode *node);

/* Give the owner its first tree; an owner that has one keeps it (with the debug flag a line on
 * standard output says so). */
void ED_node_tree_create_default_shader(Material *ma);
void ED_node_tree_create_default_compositing(Scene *scene);
void ED_node_tree_create_default_texture(Tex *tex);

/* Gives every registered shader, compositing and texture node type its button layout. */
void ED_node_button_funcs_init(void);

struct MTex;
struct bContext;

/* What the editor calls of the render editors beside it, filled at start-up. */
struct ED_NodeRenderHooks {
  /* Render editors: a node preview (method 2) of owner's id rendered in a job. Unset: the
   * editor shows no material or texture previews. */
  void (*preview_render_job_start)(bContext *C, void *owner, ID *id, ID *parent, MTex *slot,
                                   int size_x, int size_y, int method);
};
extern ED_NodeRenderHooks ED_node_render_hooks;
