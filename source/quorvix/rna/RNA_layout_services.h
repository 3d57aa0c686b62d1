/* What the layout methods of script draw callbacks need of the interface toolkit, which sits
 * above this layer: one slot per toolkit operation, filled by the toolkit at start-up. Unset
 * slots make the methods add nothing. Main thread only. */
#pragma once

struct ID;
struct IDProperty;
struct MTex;
struct PointerRNA;
struct PropertyRNA;
struct bContext;
struct uiLayout;
struct wmOperator;

/* The display state of one layout node, as addresses into the node (and its tree's root). */
struct RNA_LayoutState {
  char *active;
  char *enabled;
  char *alignment;
  float *scale; /* x, y */
  int *op_context;
};

struct RNA_LayoutHooks {
  void (*state)(uiLayout *layout, RNA_LayoutState *r_state);
  uiLayout *(*row)(uiLayout *layout, int align);
  uiLayout *(*column)(uiLayout *layout, int align);
  uiLayout *(*column_flow)(uiLayout *layout, int columns, int align);
  uiLayout *(*box)(uiLayout *layout);
  uiLayout *(*split)(uiLayout *layout, float percentage, int align);
  void (*context_pointer_set)(uiLayout *layout, const char *name, const PointerRNA *ptr);
  /* index -1 every array element, -2 the enum value given in value. name null: automatic. */
  void (*prop_full)(uiLayout *layout, PointerRNA *ptr, PropertyRNA *prop, int index, int value,
                    int flags, const char *name, int icon);
  void (*props_enum)(uiLayout *layout, PointerRNA *ptr, const char *propname);
  void (*prop_menu_enum)(uiLayout *layout, PointerRNA *ptr, const char *propname,
                         const char *name, int icon);
  /* The item's own name and icon unless name or icon are given. */
  void (*prop_enum)(uiLayout *layout, PointerRNA *ptr, const char *propname,
                    const char *value, const char *name, int icon);
  void (*prop_search)(uiLayout *layout, PointerRNA *ptr, const char *propname,
                      PointerRNA *searchptr, const char *searchpropname, const char *name,
                      int icon);
  /* An empty pointer for an unknown operator. */
  PointerRNA (*operator_item)(uiLayout *layout, const char *opname, const char *name, int icon,
                              IDProperty *properties, int context, int flags);
  void (*operator_enums)(uiLayout *layout, const char *opname, const char *propname);
  void (*operator_menu_enum)(uiLayout *layout, const char *opname, const char *propname,
                             const char *name, int icon);
  void (*label)(uiLayout *layout, const char *name, int icon);
  void (*menu)(uiLayout *layout, bContext *C, const char *menuname, const char *name, int icon);
  void (*separator)(uiLayout *layout);
  /* The text stays valid until the next call. */
  const char *(*introspect)(uiLayout *layout);
  /* The identifier of icon id (0..789), null past the list. */
  const char *(*icon_identifier)(int icon);

  /* Templates, in the order of the layout's template methods; each prints its own line and adds
   * nothing when it gets the wrong kind of data. Operator names may be null. */
  void (*template_header)(uiLayout *layout, bContext *C, int menus);
  void (*template_dopesheet_filter)(uiLayout *layout, bContext *C, PointerRNA *dopesheet);
  void (*template_id)(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                      const char *newop, const char *openop, const char *unlinkop);
  void (*template_id_preview)(uiLayout *layout, bContext *C, PointerRNA *ptr,
                              const char *propname, const char *newop, const char *openop,
                              const char *unlinkop, int rows, int cols);
  void (*template_any_id)(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                          const char *proptypename, const char *text);
  void (*template_path_builder)(uiLayout *layout, bContext *C, PointerRNA *ptr,
                                const char *propname, PointerRNA *root, const char *text);
  /* The sub-layout for the settings, or null. */
  uiLayout *(*template_modifier)(uiLayout *layout, bContext *C, PointerRNA *ptr, int compact);
  uiLayout *(*template_constraint)(uiLayout *layout, PointerRNA *ptr);
  void (*template_preview)(uiLayout *layout, ID *id, ID *parent, MTex *slot);
  /* labeltype 'v', 'c' or 0. */
  void (*template_curve_mapping)(uiLayout *layout, PointerRNA *ptr, const char *propname,
                                 int labeltype, int levels, int brush);
  void (*template_color_ramp)(uiLayout *layout, PointerRNA *ptr, const char *propname,
                              int expand);
  void (*template_histogram)(uiLayout *layout, PointerRNA *ptr, const char *propname, int expand);
  void (*template_waveform)(uiLayout *layout, PointerRNA *ptr, const char *propname, int expand);
  void (*template_vectorscope)(uiLayout *layout, PointerRNA *ptr, const char *propname,
                               int expand);
  void (*template_layers)(uiLayout *layout, PointerRNA *ptr, const char *propname,
                          PointerRNA *used_ptr, const char *used_propname, int active_layer);
  void (*template_color_wheel)(uiLayout *layout, PointerRNA *ptr, const char *propname,
                               int value_slider, int lock);
  void (*template_tri_color_set)(uiLayout *layout, PointerRNA *ptr, const char *propname);
  void (*template_image_layers)(uiLayout *layout, bContext *C, PointerRNA *image,
                                PointerRNA *image_user);
  void (*template_image)(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                         PointerRNA *image_user, int compact);
  /* listtype 0, 'c' or 'i'. */
  void (*template_list)(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                        PointerRNA *active_ptr, const char *active_propname, int rows,
                        int maxrows, int listtype);
  void (*template_running_jobs)(uiLayout *layout, bContext *C);
  void (*template_operator_search)(uiLayout *layout);
  void (*template_header_3d)(uiLayout *layout, bContext *C);
  void (*template_reports_banner)(uiLayout *layout, bContext *C, wmOperator *op);
};

extern RNA_LayoutHooks RNA_layout_hooks;
