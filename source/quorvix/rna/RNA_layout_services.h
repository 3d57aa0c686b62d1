/* What the layout methods of script draw callbacks need of the interface toolkit, which sits
 * above this layer: one slot per toolkit operation, filled by the toolkit at start-up. Unset
 * slots make the methods add nothing. Main thread only. */
#pragma once

struct IDProperty;
struct PointerRNA;
struct PropertyRNA;
struct bContext;
struct uiLayout;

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
};

extern RNA_LayoutHooks RNA_layout_hooks;
