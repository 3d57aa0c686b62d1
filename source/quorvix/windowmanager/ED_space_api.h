/* The editors' registry front: start-up registration of every editor, the keymaps of the
 * editor modules, region draw callbacks, and the editors' work after a document load and at
 * exit. The editors themselves live in other modules and fill the slots of ED_editor_hooks. */
#pragma once

struct ARegion;
struct ARegionType;
struct bContext;
struct Mesh;
struct Object;
struct bArmature;
struct wmKeyConfig;

/* The editors that are space types, in registration order. */
enum ED_SpaceRegistration {
  ED_REG_OUTLINER,
  ED_REG_TIMELINE,
  ED_REG_VIEW3D,
  ED_REG_GRAPH,
  ED_REG_IMAGE,
  ED_REG_NODE,
  ED_REG_BUTTONS,
  ED_REG_INFO,
  ED_REG_FILE,
  ED_REG_SOUND,
  ED_REG_ACTION,
  ED_REG_NLA,
  ED_REG_SCRIPT,
  ED_REG_TEXT,
  ED_REG_SEQUENCER,
  ED_REG_LOGIC,
  ED_REG_CONSOLE,
  ED_REG_USERPREF,
  ED_REG_SPACE_COUNT
};

/* The editor modules that are not space types, in operator registration order. */
enum ED_ModuleOperators {
  ED_OPS_SCREEN,
  ED_OPS_ANIM,
  ED_OPS_ANIM_CHANNELS,
  ED_OPS_GPENCIL,
  ED_OPS_OBJECT,
  ED_OPS_MESH,
  ED_OPS_SCULPT,
  ED_OPS_UV,
  ED_OPS_PAINT,
  ED_OPS_PHYSICS,
  ED_OPS_CURVE,
  ED_OPS_ARMATURE,
  ED_OPS_MARKERS,
  ED_OPS_METABALL,
  ED_OPS_SOUND,
  ED_OPS_RENDER,
  ED_OPS_LOGIC,
  ED_OPS_VIEW2D,
  ED_OPS_INTERFACE,
  ED_OPS_MODULE_COUNT
};

/* Macro operators, in registration order. */
enum ED_Macros { ED_MACRO_ARMATURE, ED_MACRO_MESH, ED_MACRO_NODE, ED_MACRO_OBJECT, ED_MACRO_FILE, ED_MACRO_COUNT };

/* The editor modules' keymaps, in definition order. */
enum ED_ModuleKeymaps {
  ED_KM_SCREEN,
  ED_KM_ANIM,
  ED_KM_ANIM_CHANNELS,
  ED_KM_GPENCIL,
  ED_KM_OBJECT,
  ED_KM_MESH,
  ED_KM_UV,
  ED_KM_CURVE,
  ED_KM_ARMATURE,
  ED_KM_PHYSICS,
  ED_KM_METABALL,
  ED_KM_SCULPT_PAINT,
  ED_KM_MARKERS,
  ED_KM_VIEW2D,
  ED_KM_MODULE_COUNT
};

/* Slots the editor modules fill at start-up (null: that editor is not built). */
struct ED_EditorHooks {
  /* Each allocates its SpaceType and hands it to QKE_spacetype_register. */
  void (*spacetype_register[ED_REG_SPACE_COUNT])(void);
  void (*operatortypes[ED_OPS_MODULE_COUNT])(void);
  void (*macros[ED_MACRO_COUNT])(void);
  void (*keymaps[ED_KM_MODULE_COUNT])(wmKeyConfig *keyconf);

  /* Object editing: enters the mode bits on ob through the object mode toggles. */
  void (*object_mode_enter)(bContext *C, Object *ob, int mode);
  /* Edit-mode undo steps and both paint undo stacks: cleared, each step freed. */
  void (*editmode_undo_clear)(void);
  void (*paint_undo_clear)(void);
  /* Mesh editing: ends the mirror lookups. */
  void (*mesh_mirror_end)(void);
  /* Frees the mesh's edit mesh (the caller clears the pointer). */
  void (*editmesh_free)(Mesh *me);
  void (*editbones_free)(bArmature *arm);
};

extern ED_EditorHooks ED_editor_hooks;

/* Start-up: the editors, then the modules' operator types, the editors' operator types, the
 * macros and the drop boxes. Space ids no editor registered get a placeholder type. */
void ED_spacetypes_register_all(void);
/* The editor modules' keymaps, then each space type's and its region types'. */
void ED_spacetypes_keymaps_define(wmKeyConfig *keyconf);

typedef void (*ED_RegionDrawFn)(const bContext *C, ARegion *region, void *caller_data);
/* Appends a callback of that phase to art's list; the handle is the record. */
void *ED_region_draw_callback_add(ARegionType *art, ED_RegionDrawFn draw_fn, void *caller_data,
                                  int phase);
/* Unlinks and frees handle when it is in art's list; otherwise nothing. */
void ED_region_draw_callback_remove(ARegionType *art, void *handle);
/* Calls the callbacks of region's type with that phase, in the order added. */
void ED_region_draw_callbacks_run(const bContext *C, ARegion *region, int phase);

/* After a document load: the active object re-enters its stored modes, other objects (except
 * those in pose mode) come back in object mode. */
void ED_editors_modes_restore(bContext *C);
/* At exit and before a document read: edit undo steps, paint undo stacks and edit data. */
void ED_editors_edit_data_free(void);
