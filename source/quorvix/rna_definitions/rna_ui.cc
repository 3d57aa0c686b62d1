/* Panels ("Panel"), menus ("Menu") and headers ("Header") that scripts define: their settings,
 * the methods a script class implements, and the registration that turns a class into a panel,
 * menu or header type of the editors. The settings live in the type record an instance points
 * to. Also the context ("Context") that the methods receive. */
#include "notifier_codes.h"
#include "rna_internal.h"
#include "QKE_id.h"

#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"
#include "userdef_types.h"

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"
#include "WM_api.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_screen.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include <cstdio>
#include <cstring>

/* The screen is told that the editors' set of panels, menus or headers changed. */
static const unsigned int rna_ui_types_changed = NOTIFY_SCREEN | NOTIFY_ACTION_EDITED;

// The type record is shared by the instances that point to it, so a setting written through one
// panel changes it for the others of that type. A panel's type can be null after
// rna_panel_type_forget; callers that read fields from the result need a panel that still has its
// type.
static PanelType *rna_panel_type(PointerRNA *ptr)
{
  return static_cast<Panel *>(ptr->data)->type;
}
static MenuType *rna_menu_type(PointerRNA *ptr)
{
  return static_cast<Menu *>(ptr->data)->type;
}
static HeaderType *rna_header_type(PointerRNA *ptr)
{
  return static_cast<Header *>(ptr->data)->type;
}

/* The 64-character texts of the type records, read and written through the instance. */
#define RNA_UI_TYPE_TEXT(name, record_of, field)                                                 \
  static void name##_get(PointerRNA *ptr, char *value)                                           \
  {                                                                                              \
    std::strcpy(value, record_of(ptr)->field);                                                   \
  }                                                                                              \
  static int name##_length(PointerRNA *ptr)                                                      \
  {                                                                                              \
    return int(std::strlen(record_of(ptr)->field));                                              \
  }                                                                                              \
  static void name##_set(PointerRNA *ptr, const char *value)                                     \
  {                                                                                              \
    QVI_str_copy_bounded(record_of(ptr)->field, value, sizeof(record_of(ptr)->field));           \
  }

// Each line below makes three functions, for example rna_Panel_idname_get, rna_Panel_idname_length
// and rna_Panel_idname_set, whose names rna_def_ui_text receives as strings. The getter copies
// with strcpy and knows no buffer size, so the caller must supply at least length + 1 bytes. The
// setter takes its bound from sizeof the field, which works only while the field is an array and
// not a pointer.
RNA_UI_TYPE_TEXT(rna_Panel_idname, rna_panel_type, idname)
RNA_UI_TYPE_TEXT(rna_Panel_label, rna_panel_type, label)
RNA_UI_TYPE_TEXT(rna_Panel_context, rna_panel_type, context)
RNA_UI_TYPE_TEXT(rna_Menu_idname, rna_menu_type, idname)
RNA_UI_TYPE_TEXT(rna_Menu_label, rna_menu_type, label)
RNA_UI_TYPE_TEXT(rna_Header_idname, rna_header_type, idname)

static int rna_Panel_space_type_get(PointerRNA *ptr)
{
  return rna_panel_type(ptr)->space_type;
}
static void rna_Panel_space_type_set(PointerRNA *ptr, int value)
{
  // During registration the instance points to a temporary record, so this is also how a class's
  // space type reaches dummy_type in rna_Panel_register. On a registered type the value, together
  // with region_type, is what rna_Panel_unregister uses to find the list holding the record.
  rna_panel_type(ptr)->space_type = value;
}
static int rna_Panel_region_type_get(PointerRNA *ptr)
{
  return rna_panel_type(ptr)->region_type;
}
static void rna_Panel_region_type_set(PointerRNA *ptr, int value)
{
  rna_panel_type(ptr)->region_type = value;
}
static int rna_Header_space_type_get(PointerRNA *ptr)
{
  return rna_header_type(ptr)->space_type;
}
static void rna_Header_space_type_set(PointerRNA *ptr, int value)
{
  rna_header_type(ptr)->space_type = value;
}

static int rna_Panel_default_closed_get(PointerRNA *ptr)
{
  // The comparison turns the masked bit into 0 or 1, whatever the numeric value of the flag is.
  return (rna_panel_type(ptr)->flag & PANEL_TYPE_CLOSED) != 0;
}
static void rna_Panel_default_closed_set(PointerRNA *ptr, int value)
{
  // A reference, so the assignment below lands in the type record; bits other than
  // PANEL_TYPE_CLOSED keep their value.
  int &flag = rna_panel_type(ptr)->flag;
  flag = value ? flag | PANEL_TYPE_CLOSED : flag & ~PANEL_TYPE_CLOSED;
}
static int rna_Panel_show_header_get(PointerRNA *ptr)
{
  // The stored bit has the opposite sense of the setting: it is set when the header is hidden. A
  // zeroed record with flag 0 therefore reads as show_header 1 and default_closed 0, an open panel
  // with a header.
  return (rna_panel_type(ptr)->flag & PANEL_TYPE_NO_HEADER) == 0;
}
static void rna_Panel_show_header_set(PointerRNA *ptr, int value)
{
  int &flag = rna_panel_type(ptr)->flag;
  // Inverted like the getter: value 1 clears PANEL_TYPE_NO_HEADER and value 0 sets it. Both
  // functions must keep the same sense, or a value written would read back negated.
  flag = value ? flag & ~PANEL_TYPE_NO_HEADER : flag | PANEL_TYPE_NO_HEADER;
}

/* A drawn instance is seen as its script class's own type. */
static StructRNA *rna_ui_refine(StructRNA *base, const QKE_TypeExtension *ext)
{
  // A type without an srna was not made by a script class, so its instances are seen as the plain
  // base type. The ext pointer may be null, which gives the base too.
  return ext && ext->srna ? ext->srna : base;
}
static StructRNA *rna_Panel_refine(PointerRNA *ptr)
{
  // Two nulls are handled here: a pointer without data, and a panel whose type was cleared by
  // rna_panel_type_forget. Both end up as plain RNA_Panel.
  PanelType *pt = ptr->data ? rna_panel_type(ptr) : nullptr;
  return rna_ui_refine(&RNA_Panel, pt ? &pt->ext : nullptr);
}
static StructRNA *rna_Menu_refine(PointerRNA *ptr)
{
  MenuType *mt = ptr->data ? rna_menu_type(ptr) : nullptr;
  return rna_ui_refine(&RNA_Menu, mt ? &mt->ext : nullptr);
}
static StructRNA *rna_Header_refine(PointerRNA *ptr)
{
  HeaderType *ht = ptr->data ? rna_header_type(ptr) : nullptr;
  return rna_ui_refine(&RNA_Header, ht ? &ht->ext : nullptr);
}

/* The layout being filled while the instance draws; none outside drawing. */
static PointerRNA rna_ui_layout_pointer(PointerRNA *ptr, void *layout)
{
  // The layout gets the same owner ID as the instance it was reached from. When layout is null the
  // result is a pointer of type UILayout with null data.
  PointerRNA result;
  RNA_pointer_make(ptr->owner_id, &RNA_UILayout, layout, &result);
  return result;
}
static PointerRNA rna_Panel_layout_get(PointerRNA *ptr)
{
  return rna_ui_layout_pointer(ptr, static_cast<Panel *>(ptr->data)->layout);
}
static PointerRNA rna_Menu_layout_get(PointerRNA *ptr)
{
  return rna_ui_layout_pointer(ptr, static_cast<Menu *>(ptr->data)->layout);
}
static PointerRNA rna_Header_layout_get(PointerRNA *ptr)
{
  return rna_ui_layout_pointer(ptr, static_cast<Header *>(ptr->data)->layout);
}

/* ---- calls into the script class ---- */

/* Runs method of the type's class: a class-level call without data for poll, on the instance
 * being drawn otherwise. Returns the "visible" result for poll (true when the call fails). */
static int rna_ui_script_call(const bContext *C, const QKE_TypeExtension *ext, void *data,
                              const char *method_name)
{
  // The draw and poll callbacks receive a const context, while the value stored for the "context"
  // parameter is a plain bContext pointer. The local variable is needed because the parameter is
  // stored by address.
  bContext *context = const_cast<bContext *>(C);
  PointerRNA ptr;
  // With an instance and a context, the screen becomes the owner ID; a poll call passes null data
  // and so gets no owner. Using ext->srna as the type makes the method lookup start at the
  // script's own class.
  RNA_pointer_make(data && C ? reinterpret_cast<ID *>(CTX_get_screen(C)) : nullptr, ext->srna,
                   data, &ptr);
  MethodRNA *method = RNA_struct_find_method(&ptr, method_name);
  // A class without this method, or a type without a call function, counts as visible: poll then
  // does not hide anything, and for the draw methods the result is ignored.
  if (!method || !ext->call) {
    return 1;
  }
  MethodParameterList parms;
  RNA_parameter_list_create(&parms, &ptr, method);
  RNA_parameter_store_by_name(&parms, "context", &context);
  ext->call(&ptr, method, &parms);
  int visible = 1;
  // Only poll declares a "visible" result in rna_def_ui_method, so the other methods skip the
  // lookup and leave visible at 1.
  if (std::strcmp(method_name, "poll") == 0) {
    void *value = nullptr;
    RNA_parameter_locate_by_name(&parms, "visible", &value);
    // The located value points into the parameter list, so it has to be copied out before the list
    // is released below.
    visible = value ? *static_cast<int *>(value) : 1;
  }
  RNA_parameter_list_release(&parms);
  return visible;
}

// Poll is asked about the type and not about one panel, hence the null data. This wrapper is
// installed in pt->poll just when the class defines poll.
static int panel_poll_script(const bContext *C, PanelType *pt)
{
  return rna_ui_script_call(C, &pt->ext, nullptr, "poll");
}
static void panel_draw_script(const bContext *C, Panel *panel)
{
  // The type is reached through the panel, so panel->type must be set when this runs; the same
  // holds for the header and menu wrappers below with their own instances.
  rna_ui_script_call(C, &panel->type->ext, panel, "draw");
}
static void panel_draw_header_script(const bContext *C, Panel *panel)
{
  // Runs on the same panel instance as draw; just the method name differs, so a script reaches the
  // layout through the same "layout" property in both.
  rna_ui_script_call(C, &panel->type->ext, panel, "draw_header");
}
static int menu_poll_script(const bContext *C, MenuType *mt)
{
  return rna_ui_script_call(C, &mt->ext, nullptr, "poll");
}
static void menu_draw_script(const bContext *C, Menu *menu)
{
  rna_ui_script_call(C, &menu->type->ext, menu, "draw");
}
static void header_draw_script(const bContext *C, Header *header)
{
  rna_ui_script_call(C, &header->type->ext, header, "draw");
}

/* ---- registration ---- */

static ARegionType *rna_region_type_lookup(int space_type, int region_type, ReportList *reports)
{
  // An unknown space type and a known one without that region type end in the same report below,
  // and the null result makes the registration stop before anything has changed.
  SpaceType *st = QKE_spacetype_find_by_id(space_type);
  if (st) {
    for (ARegionType *art = static_cast<ARegionType *>(st->regiontypes.first); art;
         art = art->next) {
      if (art->regionid == region_type) {
        return art;
      }
    }
  }
  QKE_report_list_add(reports, RPT_ERROR, "Region not found in spacetype.");
  return nullptr;
}

static bool rna_ui_identifier_fits(ReportList *reports, const char *kind, const char *identifier)
{
  // The limit counts the terminating zero: an identifier of 63 characters passes and one of 64 is
  // refused, although the message names 64 as the maximum.
  const int maxlen = 64;
  if (std::strlen(identifier) >= size_t(maxlen)) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "registering %s class: '%s' is too long, maximum length is %d.",
                                  kind, identifier, maxlen);
    return false;
  }
  return true;
}

/* The panels of every region still pointing at pt lose it: a region finds its panels' types
 * anew by name when it next draws them. */
static void rna_panel_type_forget(Main *main, const PanelType *pt)
{
  // Only the address of pt is compared, its contents are not read. The panels themselves stay in
  // their region, so their own state is kept while the type is missing.
  auto forget = [pt](ListBase &regions) {
    for (ARegion *region = static_cast<ARegion *>(regions.first); region; region = region->next) {
      for (Panel *panel = static_cast<Panel *>(region->panels.first); panel;
           panel = panel->next) {
        if (panel->type == pt) {
          panel->type = nullptr;
        }
      }
    }
  };
  // A null main means there are no screens to visit, and the loop ends at once.
  for (bScreen *screen = main ? static_cast<bScreen *>(main->screens.first) : nullptr; screen;
       screen = static_cast<bScreen *>(screen->id.next)) {
    for (ScrArea *area = static_cast<ScrArea *>(screen->areabase.first); area;
         area = area->next) {
      // Regions hang in two places: on the area itself and on each entry of its spacedata list.
      // Both must be swept, or a region kept by a space that is not showing would hold on to a
      // freed type.
      forget(area->regionbase);
      for (SpaceLink *sl = static_cast<SpaceLink *>(area->spacedata.first); sl; sl = sl->next) {
        forget(sl->regionbase);
      }
    }
  }
}

static void rna_Panel_unregister(Main *main, StructRNA *type)
{
  // The class carries its record in extension. Null means no panel type is attached, and there is
  // nothing to undo.
  PanelType *pt = static_cast<PanelType *>(type->extension);
  if (!pt) {
    return;
  }
  // The record does not know which list it is in, so the list is found again from its space and
  // region type. These must still name the region that the panel was registered in.
  SpaceType *st = QKE_spacetype_find_by_id(pt->space_type);
  ARegionType *art = st ? QKE_regiontype_find_by_id(st, pt->region_type) : nullptr;
  if (!art) {
    // Unregistering has no report list to write to, unlike rna_region_type_lookup, so the message
    // goes to stderr. The record is left as it was, still attached to its class.
    std::fprintf(stderr, "Error: Region not found in spacetype.\n");
    return;
  }
  // The ext data lies inside pt, so it is released while the record still exists. The record then
  // leaves the region's list and the panels drop their pointers before its memory is freed;
  // freeing earlier would leave both pointing at dead memory.
  rna_script_type_free(&pt->ext);
  QVI_list_unlink(&art->paneltypes, pt);
  rna_panel_type_forget(main, pt);
  MEM_free_block(pt);
  rna_notifier_add_global(rna_ui_types_changed, nullptr);
}

// Registers in two stages. The class is first checked against a temporary type on the stack, which
// collects its settings; only when the checks have passed is an old panel of that name removed and
// a lasting record made. A failing class therefore returns null and leaves the existing panels as
// they were.
static StructRNA *rna_Panel_register(Main *main, ReportList *reports, void *data,
                                     const char *identifier, StructValidateFunc validate,
                                     StructCallbackFunc call, StructFreeFunc free_fn)
{
  PanelType dummy_type = {};
  Panel dummy_panel = {};
  // The property setters write through the instance to its type, so the dummy panel must point to
  // dummy_type before validate sees it.
  dummy_panel.type = &dummy_type;
  PointerRNA dummy;
  RNA_pointer_make(nullptr, &RNA_Panel, &dummy_panel, &dummy);
  // One slot for each method that rna_def_panel declares, in the same order: 0 is poll, 1 is draw,
  // 2 is draw_header. Adding or reordering methods there means changing this array and its uses
  // below.
  int have_function[3] = {};
  if (validate(&dummy, data, have_function) != 0) {
    return nullptr;
  }
  if (!rna_ui_identifier_fits(reports, "panel", identifier)) {
    return nullptr;
  }
  // This has to wait for validate, since space_type and region_type are still zero in the dummy
  // before the class's values are read.
  ARegionType *art = rna_region_type_lookup(dummy_type.space_type, dummy_type.region_type,
                                            reports);
  if (!art) {
    return nullptr;
  }
  // Names are compared within this one region type's list, so a panel of the same idname in
  // another region is not touched.
  for (PanelType *pt = static_cast<PanelType *>(art->paneltypes.first); pt; pt = pt->next) {
    if (std::strcmp(pt->idname, dummy_type.idname) == 0) {
      if (pt->ext.srna) {
        // This frees pt, so the loop must not go on to pt->next; the break below ends it in either
        // case.
        rna_Panel_unregister(main, pt->ext.srna);
      } else {
        QVI_list_unlink(&art->paneltypes, pt);
        MEM_free_block(pt);
      }
      break;
    }
  }
  // The lasting copy of the settings, owned by the region's list until the panel is unregistered
  // or replaced.
  PanelType *pt = static_cast<PanelType *>(
      MEM_alloc_block_zeroed(sizeof(PanelType), "python buttons panel"));
  *pt = dummy_type;
  pt->next = pt->prev = nullptr;
  // The name is passed from the new record and not from dummy_type, which goes away when this
  // function returns.
  StructRNA *type =
      rna_script_type_make(&pt->ext, pt, pt->idname, "Panel", data, call, free_fn);
  // A method that the class does not define leaves a null callback and not a wrapper, so the type
  // itself shows which methods exist.
  pt->poll = have_function[0] ? panel_poll_script : nullptr;
  pt->draw = have_function[1] ? panel_draw_script : nullptr;
  pt->draw_header = have_function[2] ? panel_draw_header_script : nullptr;
  QVI_list_push_back(&art->paneltypes, pt);
  rna_notifier_add_global(rna_ui_types_changed, nullptr);
  return type;
}

static void rna_Header_unregister(Main * /*main*/, StructRNA *type)
{
  HeaderType *ht = static_cast<HeaderType *>(type->extension);
  if (!ht) {
    return;
  }
  SpaceType *st = QKE_spacetype_find_by_id(ht->space_type);
  // A header type stores no region type, since headers live in the RGN_TYPE_HEADER region of their
  // space; the space type alone is enough to find the list.
  ARegionType *art = st ? QKE_regiontype_find_by_id(st, RGN_TYPE_HEADER) : nullptr;
  if (!art) {
    std::fprintf(stderr, "Error: Region not found in spacetype.\n");
    return;
  }
  // Same order as for panels: ext is released first because it is part of ht, then the list lets
  // go of the record, then its memory is freed.
  rna_script_type_free(&ht->ext);
  QVI_list_unlink(&art->headertypes, ht);
  MEM_free_block(ht);
  rna_notifier_add_global(rna_ui_types_changed, nullptr);
}

// Follows the two stages of rna_Header's panel counterpart: validation into a stack record, then
// replacement of a header with the same idname in that space. Failure at a check returns null
// before the list is touched.
static StructRNA *rna_Header_register(Main *main, ReportList *reports, void *data,
                                      const char *identifier, StructValidateFunc validate,
                                      StructCallbackFunc call, StructFreeFunc free_fn)
{
  HeaderType dummy_type = {};
  Header dummy_header = {};
  dummy_header.type = &dummy_type;
  PointerRNA dummy;
  RNA_pointer_make(nullptr, &RNA_Header, &dummy_header, &dummy);
  // A header has a single method, draw, so slot 0 means draw here, while for panels and menus slot
  // 0 means poll.
  int have_function[1] = {};
  if (validate(&dummy, data, have_function) != 0) {
    return nullptr;
  }
  if (!rna_ui_identifier_fits(reports, "header", identifier)) {
    return nullptr;
  }
  ARegionType *art = rna_region_type_lookup(dummy_type.space_type, RGN_TYPE_HEADER, reports);
  if (!art) {
    return nullptr;
  }
  for (HeaderType *ht = static_cast<HeaderType *>(art->headertypes.first); ht; ht = ht->next) {
    if (std::strcmp(ht->idname, dummy_type.idname) == 0) {
      /* A script header replaces the program's own of that name, not drawn beside it. */
      if (ht->ext.srna) {
        rna_Header_unregister(main, ht->ext.srna);
      } else {
        QVI_list_unlink(&art->headertypes, ht);
        MEM_free_block(ht);
      }
      break;
    }
  }
  HeaderType *ht = static_cast<HeaderType *>(
      MEM_alloc_block_zeroed(sizeof(HeaderType), "python buttons header"));
  *ht = dummy_type;
  ht->next = ht->prev = nullptr;
  StructRNA *type =
      rna_script_type_make(&ht->ext, ht, ht->idname, "Header", data, call, free_fn);
  ht->draw = have_function[0] ? header_draw_script : nullptr;
  QVI_list_push_back(&art->headertypes, ht);
  rna_notifier_add_global(rna_ui_types_changed, nullptr);
  return type;
}

// Menus belong to no space or region, so no list has to be found and this cannot fail for want of
// one. The record is handed to WM_menu_type_remove and is not freed here, unlike panels and
// headers.
static void rna_Menu_unregister(Main * /*main*/, StructRNA *type)
{
  MenuType *mt = static_cast<MenuType *>(type->extension);
  if (!mt) {
    return;
  }
  // Must come before the removal, as ext is stored inside mt.
  rna_script_type_free(&mt->ext);
  WM_menu_type_remove(mt);
  rna_notifier_add_global(rna_ui_types_changed, nullptr);
}

static StructRNA *rna_Menu_register(Main *main, ReportList *reports, void *data,
                                    const char *identifier, StructValidateFunc validate,
                                    StructCallbackFunc call, StructFreeFunc free_fn)
{
  MenuType dummy_type = {};
  Menu dummy_menu = {};
  dummy_menu.type = &dummy_type;
  PointerRNA dummy;
  RNA_pointer_make(nullptr, &RNA_Menu, &dummy_menu, &dummy);
  // Slot 0 is poll and slot 1 is draw, the order in which rna_def_menu declares them.
  int have_function[2] = {};
  if (validate(&dummy, data, have_function) != 0) {
    return nullptr;
  }
  if (!rna_ui_identifier_fits(reports, "menu", identifier)) {
    return nullptr;
  }
  // The lookup is by the idname that validate stored in the dummy, and it comes after the checks
  // so that a rejected class does not cost the script menu already registered under that name.
  MenuType *old = WM_menu_type_lookup(dummy_type.idname, 1);
  if (old && old->ext.srna) {
    rna_Menu_unregister(main, old->ext.srna);
  }
  MenuType *mt = static_cast<MenuType *>(
      MEM_alloc_block_zeroed(sizeof(MenuType), "python buttons menu"));
  *mt = dummy_type;
  mt->next = mt->prev = nullptr;
  StructRNA *type =
      rna_script_type_make(&mt->ext, mt, mt->idname, "Menu", data, call, free_fn);
  mt->poll = have_function[0] ? menu_poll_script : nullptr;
  mt->draw = have_function[1] ? menu_draw_script : nullptr;
  WM_menu_type_add(mt);
  rna_notifier_add_global(rna_ui_types_changed, nullptr);
  return type;
}

/* ---- the context ---- */

static PointerRNA rna_Context_main_get(PointerRNA *ptr)
{
  PointerRNA result;
  // Main is given no owner ID; it is reached from the context alone.
  RNA_pointer_make(nullptr, &RNA_Main, CTX_get_main(static_cast<bContext *>(ptr->data)), &result);
  return result;
}

/* A context member as a pointer of type, owned by owner. */
static PointerRNA rna_context_member(ID *owner, StructRNA *type, void *data)
{
  PointerRNA result;
  RNA_pointer_make(owner, type, data, &result);
  return result;
}

static bContext *rna_context(PointerRNA *ptr)
{
  return static_cast<bContext *>(ptr->data);
}

static PointerRNA rna_Context_manager_get(PointerRNA *ptr)
{
  wmWindowManager *wm = CTX_get_window_manager(rna_context(ptr));
  // The window manager is its own owner. The cast requires that the ID is the first member of the
  // struct, as it does for the screen and the scene below.
  return rna_context_member(reinterpret_cast<ID *>(wm), &RNA_WindowManager, wm);
}
static PointerRNA rna_Context_window_get(PointerRNA *ptr)
{
  // A window is not an owner of its own, so it takes over the owner of the context pointer.
  return rna_context_member(ptr->owner_id, &RNA_Window, CTX_get_window(rna_context(ptr)));
}
static PointerRNA rna_Context_screen_get(PointerRNA *ptr)
{
  bScreen *screen = CTX_get_screen(rna_context(ptr));
  return rna_context_member(reinterpret_cast<ID *>(screen), &RNA_Screen, screen);
}
static PointerRNA rna_Context_area_get(PointerRNA *ptr)
{
  bContext *C = rna_context(ptr);
  // Areas, spaces and regions are data of the current screen, so the screen is their owner ID. If
  // the context has no area, the result has null data, but the owner is still the screen.
  return rna_context_member(reinterpret_cast<ID *>(CTX_get_screen(C)), &RNA_Area,
                            CTX_get_area(C));
}
static PointerRNA rna_Context_space_data_get(PointerRNA *ptr)
{
  bContext *C = rna_context(ptr);
  return rna_context_member(reinterpret_cast<ID *>(CTX_get_screen(C)), &RNA_Space,
                            CTX_get_space_data(C));
}
static PointerRNA rna_Context_region_get(PointerRNA *ptr)
{
  bContext *C = rna_context(ptr);
  return rna_context_member(reinterpret_cast<ID *>(CTX_get_screen(C)), &RNA_Region,
                            CTX_get_region(C));
}
static PointerRNA rna_Context_scene_get(PointerRNA *ptr)
{
  Scene *scene = CTX_get_scene(rna_context(ptr));
  return rna_context_member(reinterpret_cast<ID *>(scene), &RNA_Scene, scene);
}
/* Reached as data of the context scene, which owns it. */
static PointerRNA rna_Context_tool_settings_get(PointerRNA *ptr)
{
  bContext *C = rna_context(ptr);
  Scene *scene = CTX_get_scene(C);
  // Without a scene the settings are not asked for, and the result has neither owner nor data.
  return rna_context_member(reinterpret_cast<ID *>(scene), &RNA_ToolSettings,
                            scene ? CTX_get_tool_settings(C) : nullptr);
}
static PointerRNA rna_Context_user_preferences_get(PointerRNA * /*ptr*/)
{
  // The preferences are one global record, so the context pointer is unused and there is no owner
  // ID.
  return rna_context_member(nullptr, &RNA_UserPreferences, &QKE_userdef);
}

static int rna_Context_mode_get(PointerRNA *ptr)
{
  return CTX_get_mode(static_cast<bContext *>(ptr->data));
}

/* ---- add-ons: the preferences' list ---- */

static bAddon *rna_Addons_new(void)
{
  // Zeroed, so the new add-on starts with nothing filled in; the script sets its module
  // afterwards. The preferences' list owns the record, and the returned pointer stays usable until
  // rna_Addons_remove frees it.
  bAddon *addon = static_cast<bAddon *>(MEM_alloc_block_zeroed(sizeof(bAddon), "bAddon"));
  QVI_list_push_back(&QKE_userdef.addons, addon);
  return addon;
}

/* A record that is not in the list is left alone. */
static void rna_Addons_remove(bAddon *addon)
{
  // The search compares by address in the list, so a null or a record already removed ends here
  // without being read or freed again.
  if (addon && QVI_list_index_of(&QKE_userdef.addons, addon) != -1) {
    QVI_list_unlink(&QKE_userdef.addons, addon);
    // Called between unlink and free, while the address still belongs to this add-on and cannot
    // have been given to a new allocation.
    QKE_id_data_block_freed(nullptr, addon);
    MEM_free_block(addon);
  }
}

#else

// rna_Context_mode_get passes on the number from CTX_get_mode unchanged, so each value here has to
// equal the number returned for that mode. The entry with a null identifier ends the list.
static const EnumPropertyItem context_mode_items[] = {
    {0, "EDIT_MESH", 0, "Mesh Edit", ""},
    {1, "EDIT_CURVE", 0, "Curve Edit", ""},
    {2, "EDIT_SURFACE", 0, "Surface Edit", ""},
    {3, "EDIT_TEXT", 0, "Edit Edit", ""},
    {4, "EDIT_ARMATURE", 0, "Armature Edit", ""},
    {5, "EDIT_METABALL", 0, "Metaball Edit", ""},
    {6, "EDIT_LATTICE", 0, "Lattice Edit", ""},
    {7, "POSE", 0, "Pose ", ""},
    {8, "SCULPT", 0, "Sculpt", ""},
    {9, "PAINT_WEIGHT", 0, "Weight Paint", ""},
    {10, "PAINT_VERTEX", 0, "Vertex Paint", ""},
    {11, "PAINT_TEXTURE", 0, "Texture Paint", ""},
    {12, "PARTICLE", 0, "Particle", ""},
    {13, "OBJECT", 0, "Object", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

/* A registered text setting: the 64-character text of the type record. */
#define RNA_UI_TEXT_FUNCS(name) name "_get", name "_length", name "_set"
static PropertyRNA *rna_def_ui_text(StructRNA *srna, const char *identifier, const char *get,
                                    const char *length, const char *set, int registration)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, get, length, set);
  RNA_def_property_string_maxlength(prop, 64);
  // The registration flags tell settings that a class must give (PF_REGISTERED) from those it may
  // leave out (PF_REGISTERED_OPTIONAL added).
  RNA_def_property_add_flag(prop, registration);
  return prop;
}

/* The methods a script class implements, each taking the context. */
static MethodRNA *rna_def_ui_method(StructRNA *srna, const char *identifier, int flag,
                                    const char *description, bool visible_result)
{
  // No C function is named, because the work is done by the script class: rna_ui_script_call finds
  // the method by its identifier and runs it through ext->call.
  MethodRNA *func = RNA_def_function(srna, identifier, nullptr, flag);
  func->description = description;
  // The parameter name is a contract with rna_ui_script_call, which stores the context under
  // "context" and reads the poll result under "visible". Renaming either here alone would break
  // the calls.
  PropertyRNA *parm = RNA_def_property(func, "context", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "Context");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  if (visible_result) {
    RNA_def_function_return(func, RNA_def_boolean_prop(func, "visible", 1, "", ""));
  }
  return func;
}

static void rna_def_ui_layout_property(StructRNA *srna, const char *getter)
{
  PropertyRNA *prop = RNA_def_property(srna, "layout", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "UILayout");
  RNA_def_property_pointer_funcs(prop, getter, nullptr, nullptr);
  // The layout can be read but not replaced by a script; there is no setter to go with the getter
  // either.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Layout", "");
}

static void rna_def_panel(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Panel", nullptr);
  RNA_def_struct_ui_text_set(srna, "Panel", "Panel containing buttons");
  RNA_def_struct_sdna(srna, "Panel");
  RNA_def_struct_refine_func(srna, "rna_Panel_refine");
  // These two names connect the class to the registration code: the first makes the PanelType, the
  // second takes it apart again.
  RNA_def_struct_register_funcs(srna, "rna_Panel_register", "rna_Panel_unregister");

  rna_def_ui_method(srna, "poll", MF_REGISTERED | MF_REGISTERED_OPTIONAL,
                    "Test if the panel is visible or not.", true);
  rna_def_ui_method(srna, "draw", MF_REGISTERED, "Draw buttons into the panel UI layout.", false);
  rna_def_ui_method(srna, "draw_header", MF_REGISTERED,
                    "Draw buttons into the panel header UI layout.", false);

  // The macro joins string literals, so this passes "rna_Panel_idname_get",
  // "rna_Panel_idname_length" and "rna_Panel_idname_set". They must match the functions made by
  // RNA_UI_TYPE_TEXT for the same name.
  rna_def_ui_text(srna, "qv_idname", RNA_UI_TEXT_FUNCS("rna_Panel_idname"), PF_REGISTERED);
  rna_def_ui_text(srna, "qv_label", RNA_UI_TEXT_FUNCS("rna_Panel_label"), PF_REGISTERED);
  rna_def_ui_layout_property(srna, "rna_Panel_layout_get");
  PropertyRNA *prop = RNA_def_property(srna, "qv_space_type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, rna_space_type_items);
  RNA_def_property_enum_funcs(prop, "rna_Panel_space_type_get", "rna_Panel_space_type_set",
                              nullptr);
  RNA_def_property_add_flag(prop, PF_REGISTERED);
  prop = RNA_def_property(srna, "qv_region_type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, rna_region_type_items);
  RNA_def_property_enum_funcs(prop, "rna_Panel_region_type_get", "rna_Panel_region_type_set",
                              nullptr);
  RNA_def_property_add_flag(prop, PF_REGISTERED);
  // Optional, as are the two settings after it. The type record starts zeroed, so if nothing sets
  // them the context text is empty, the panel is open and its header is shown.
  rna_def_ui_text(srna, "qv_context", RNA_UI_TEXT_FUNCS("rna_Panel_context"),
                  PF_REGISTERED | PF_REGISTERED_OPTIONAL);
  prop = RNA_def_property(srna, "qv_default_closed", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_Panel_default_closed_get",
                                 "rna_Panel_default_closed_set");
  RNA_def_property_add_flag(prop, PF_REGISTERED | PF_REGISTERED_OPTIONAL);
  prop = RNA_def_property(srna, "qv_show_header", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_Panel_show_header_get", "rna_Panel_show_header_set");
  RNA_def_property_add_flag(prop, PF_REGISTERED | PF_REGISTERED_OPTIONAL);

  prop = RNA_def_property(srna, "text", PROP_STRING, PROP_NONE);
  // Unlike the qv_ settings, which go through functions to the type record, this text is read
  // straight from the drawname field of the panel instance itself.
  RNA_def_property_string_sdna(prop, nullptr, "drawname");
  RNA_def_property_ui_text_set(prop, "Text", "");
}

static void rna_def_menu(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Menu", nullptr);
  RNA_def_struct_ui_text_set(srna, "Menu", "Editor menu containing buttons");
  RNA_def_struct_refine_func(srna, "rna_Menu_refine");
  RNA_def_struct_register_funcs(srna, "rna_Menu_register", "rna_Menu_unregister");
  // Declared before draw to match have_function in rna_Menu_register, where slot 0 is taken as
  // poll.
  rna_def_ui_method(srna, "poll", MF_REGISTERED | MF_REGISTERED_OPTIONAL,
                    "Test if the menu is visible or not.", true);
  rna_def_ui_method(srna, "draw", MF_REGISTERED, "Draw buttons into the menu UI layout.", false);
  rna_def_ui_text(srna, "qv_idname", RNA_UI_TEXT_FUNCS("rna_Menu_idname"), PF_REGISTERED);
  rna_def_ui_text(srna, "qv_label", RNA_UI_TEXT_FUNCS("rna_Menu_label"), PF_REGISTERED);
  rna_def_ui_layout_property(srna, "rna_Menu_layout_get");
}

static void rna_def_header(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Header", nullptr);
  RNA_def_struct_ui_text_set(srna, "Header", "Editor header containing buttons");
  RNA_def_struct_refine_func(srna, "rna_Header_refine");
  RNA_def_struct_register_funcs(srna, "rna_Header_register", "rna_Header_unregister");
  // Headers have no poll method, so a script cannot hide one through a visibility test here, and
  // rna_Header_register sets just a draw callback.
  rna_def_ui_method(srna, "draw", MF_REGISTERED, "Draw buttons into the header UI layout.",
                    false);
  rna_def_ui_text(srna, "qv_idname", RNA_UI_TEXT_FUNCS("rna_Header_idname"), PF_REGISTERED);
  rna_def_ui_layout_property(srna, "rna_Header_layout_get");
  PropertyRNA *prop = RNA_def_property(srna, "qv_space_type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, rna_space_type_items);
  RNA_def_property_enum_funcs(prop, "rna_Header_space_type_get", "rna_Header_space_type_set",
                              nullptr);
  RNA_def_property_add_flag(prop, PF_REGISTERED);
}

static void rna_def_context(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Context", nullptr);
  RNA_def_struct_ui_text_set(srna, "Context", "Current windowmanager and data context");
  PropertyRNA *prop = RNA_def_property(srna, "main", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Main");
  RNA_def_property_pointer_funcs(prop, "rna_Context_main_get", nullptr, nullptr);
  RNA_def_property_ui_text_set(prop, "main", "");
  // Each row holds the property name, the struct type it points to and the name of its getter. A
  // new context member needs a row here and a getter of exactly that name in the runtime half.
  static const char *const members[][3] = {
      {"manager", "WindowManager", "rna_Context_manager_get"},
      {"window", "Window", "rna_Context_window_get"},
      {"screen", "Screen", "rna_Context_screen_get"},
      {"area", "Area", "rna_Context_area_get"},
      {"space_data", "Space", "rna_Context_space_data_get"},
      {"region", "Region", "rna_Context_region_get"},
      {"scene", "Scene", "rna_Context_scene_get"},
      {"tool_settings", "ToolSettings", "rna_Context_tool_settings_get"},
      {"user_preferences", "UserPreferences", "rna_Context_user_preferences_get"},
  };
  for (const auto &m : members) {
    prop = RNA_def_property(srna, m[0], PROP_POINTER, PROP_NONE);
    RNA_def_property_struct_type(prop, m[1]);
    RNA_def_property_pointer_funcs(prop, m[2], nullptr, nullptr);
    RNA_def_property_ui_text_set(prop, m[0], "");
  }
  prop = RNA_def_property(srna, "mode", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, context_mode_items);
  RNA_def_property_enum_funcs(prop, "rna_Context_mode_get", nullptr, nullptr);
  // The mode follows from the state of the context, so it is read-only and has no setter.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "mode", "");
}

static void rna_def_addon(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Addon", nullptr);
  RNA_def_struct_sdna(srna, "bAddon");
  RNA_def_struct_ui_text_set(srna, "Addon", "Python addons to be loaded automatically");
  PropertyRNA *prop = RNA_def_property(srna, "module", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "module");
  RNA_def_property_ui_text_set(prop, "Module", "Module name");
  // Makes the module text the name of an add-on, so entries in the collection can be told apart by
  // module.
  RNA_def_struct_name_property(srna, prop);

  srna = RNA_def_struct(root, "Addons", nullptr);
  RNA_def_struct_ui_text_set(srna, "User Add-Ons", "Collection of add-ons");
  // Static, so the C function takes no instance: rna_Addons_new and rna_Addons_remove work
  // directly on the list in the global preferences.
  MethodRNA *func = RNA_def_function(srna, "new", "rna_Addons_new", MF_STATIC);
  func->description = "Add a new addon";
  PropertyRNA *parm = RNA_def_property(func, "addon", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "Addon");
  RNA_def_property_ui_text_set(parm, "", "Addon datablock.");
  RNA_def_function_return(func, parm);
  func = RNA_def_function(srna, "remove", "rna_Addons_remove", MF_STATIC);
  func->description = "Remove addon.";
  parm = RNA_def_property(func, "addon", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "Addon");
  RNA_def_property_ui_text_set(parm, "", "Addon to remove.");
  // Required, so a call to remove has to pass an add-on.
  RNA_def_property_add_flag(parm, PF_REQUIRED);
}

// Entry point of the half built without RNA_RUNTIME, which describes the types; the getters,
// setters and registration functions are in the other half. The two never call each other directly
// and meet only through function names given as strings, so renaming a function on one side means
// changing its string on the other.
void RNA_def_ui(QuorvixRNA *root)
{
  rna_def_context(root);
  rna_def_addon(root);
  rna_def_panel(root);
  rna_def_menu(root);
  rna_def_header(root);
}

#endif
