/* What the transform system offers the other editors: the numeric input that modal tools feed
 * with key presses (the animation editors' marker move uses it too), the operator types and
 * their properties, and the centre of the selection for the 3D view. Main thread only. */
#pragma once

struct bContext;
struct wmEvent;
struct wmKeyConfig;
struct wmKeyMap;
struct wmOperatorType;

/* NumericInput.flags */
#define NF_NULL_ONE 2      /* components left empty count as 1 */
#define NF_NO_NEGATIVE 4   /* the minus keys are ignored */
#define NF_NO_ZERO 8       /* a typed 0 becomes 0.0001 */
#define NF_NO_FRACTION 0x10 /* no decimal point and no reciprocal */
#define NF_AFFECT_ALL 0x20 /* components left empty follow component 0 */

/* Modal values of the increment keys, as the transform modal keymap sends them. */
#define NUM_MODAL_INCREMENT_UP 18
#define NUM_MODAL_INCREMENT_DOWN 19

/* Values typed during a modal tool: up to three components, edited one at a time. */
struct NumericInput {
  short index;     /* the component being edited */
  short index_max; /* highest component index, 0 to 2 */
  unsigned short flags;
  unsigned char inverse[3]; /* the component is used as its reciprocal */
  float value[3];
  /* 0 nothing typed; ±1 integer part; ±10, ±100, ... after the point (10 × decimals typed
   * + 1 in magnitude); the sign is the number's. */
  int state[3];
  float step; /* step of the increment keys */
};

/* Empties every component; step is kept. */
void numeric_input_clear(NumericInput *n);
/* 1 when any component up to index_max has something typed. */
int numeric_input_active(const NumericInput *n);
/* When active, overwrites values[0 .. index_max] with the typed values; else leaves them. */
void numeric_input_apply(const NumericInput *n, float *values);
/* One text per component at 20-character steps (str + 20 × i, at most 19 characters each);
 * str holds at least 20 × (index_max + 1) bytes. */
void numeric_input_text(const NumericInput *n, char *str);
/* 1 when the event was used (the caller redraws), 0 otherwise. */
int numeric_input_event(NumericInput *n, const wmEvent *event);

/* ---- Operator types (filled in as the operator types land) ---- */

/* Registers the "TRANSFORM_OT_" operator types. */
void ED_transform_operatortypes(void);
/* The transform keys of a space, appended to keymap; the first call in a key configuration
 * also builds the transform modal keymap. */
void ED_transform_keymap_items_for_space(wmKeyConfig *keyconf, wmKeyMap *keymap, int spaceid);

/* Property sets of transform_properties_define ("release_confirm" is always added). */
#define TFM_PROP_MIRROR 0x01
#define TFM_PROP_PROPORTIONAL 0x02
#define TFM_PROP_AXIS 0x04
#define TFM_PROP_SNAP 0x08
#define TFM_PROP_SNAP_TARGET 0x10 /* only with TFM_PROP_SNAP */
#define TFM_PROP_SNAP_ALIGN 0x20  /* only with TFM_PROP_SNAP */
#define TFM_PROP_CONSTRAINT 0x40
/* Adds the shared transform properties selected by bits to ot. */
void transform_properties_define(wmOperatorType *ot, int bits);
/* The centre of the selection for pivot around in r_centre (global); 0 when nothing is selected
 * (r_centre untouched). */
int trans_center_calculate_for_view(bContext *C, int around, float r_centre[3]);
/* The transform manipulator of a 3D view's main region: drawn at the selection when it is on;
 * a click on one of its handles starts the matching transform (1 when it started one). */
struct ARegion;
void ED_manipulator_draw(const bContext *C, ARegion *region);
int ED_manipulator_click_transform(bContext *C, const wmEvent *event, void *op);
/* Fills the 3D view's transform slots; call once at start-up. */
void ED_transform_hooks_install(void);

/* ---- Snapping geometry search (the armature sketch tool uses these too) ---- */

struct ListBase;
/* The nearest vertex, edge or face (the scene's snap element mode) under mval within *r_dist
 * Manhattan pixels in the context's 3D view, objects chosen by scope (0 all, 1 not selected,
 * 2 not the edit object); 1 when found. */
int ED_transform_snap_objects_context(bContext *C, const float mval[2], int *r_dist,
                                      float r_loc[3], float r_no[3], int scope);
/* Every surface crossing of the ray through mval (DepthPeel records, nearest first). */
void ED_transform_peel_objects_context(bContext *C, ListBase *depth_peels, const float mval[2]);
