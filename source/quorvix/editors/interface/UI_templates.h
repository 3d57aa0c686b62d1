/* Templates: ready-made rows of buttons that editors and scripts place in a layout for a
 * property of an owner pointer (the data block of a pointer property with browse, name, new,
 * open and unlink buttons; the "any ID" kind menu; the data-path field). Errors are console
 * lines and leave the layout without the template. Main thread only. */
#pragma once
#include "UI_layout.h"

struct ListBase;

/* One per button of an ID template (tag "TemplateID", zeroed), owned by that button. */
struct TemplateID {
  PointerRNA ptr;
  PropertyRNA *prop;
  ListBase *id_list;
  int preview_rows, preview_columns;
};

/* uiTemplateID flags. */
enum {
  UI_ID_RENAME = 0x1,
  UI_ID_BROWSE = 0x2,
  UI_ID_ADD_NEW = 0x4,
  UI_ID_OPEN = 0x8,
  UI_ID_DELETE = 0x20,
  UI_ID_PREVIEWS = 0x800,
};

/* Events of the template callback. */
enum {
  UI_ID_EVENT_RENAME = 1,
  UI_ID_EVENT_NEW = 4,
  UI_ID_EVENT_OPEN = 8,
  UI_ID_EVENT_SINGLE_USER = 16,
  UI_ID_EVENT_UNLINK = 32,
  UI_ID_EVENT_LOCAL = 64,
  UI_ID_EVENT_FAKE_USER = 256,
};

void uiTemplateID(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                  const char *newop, const char *openop, const char *unlinkop, int flag,
                  int prv_rows, int prv_cols);
void uiTemplateIDStandard(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                          const char *newop, const char *openop, const char *unlinkop);
void uiTemplateIDNoUnlink(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                          const char *newop, const char *openop, const char *unlinkop);
void uiTemplateIDPreview(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                         const char *newop, const char *openop, const char *unlinkop, int rows,
                         int cols);
/* The owner pointer and property of the template whose button is being handled or was handled
 * last in the context's region; both empty when there is none. */
void uiIDTemplateContextLookup(const bContext *C, PointerRNA *r_ptr, PropertyRNA **r_prop);
void uiTemplateAnyID(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                     const char *proptypename, const char *text);
/* root_ptr is accepted for the scripts' signature and not used. */
void uiTemplatePathBuilder(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                           PointerRNA *root_ptr, const char *text);

/* The template callback, the browse popup and its search, for callers that drive them. */
void ui_template_id_event(bContext *C, void *template_arg, void *event);
uiBlock *ui_template_id_browse_block(bContext *C, ARegion *region, void *template_arg);
void ui_template_id_search(const bContext *C, void *template_arg, const char *text, void *items);
void ui_template_id_choose(bContext *C, void *template_arg, void *id);

/* Colour ramps, curve mappings, image scopes, the colour wheel and theme colour sets. Each adds
 * nothing when the property is missing, of another type or points to nothing. */

/* The owner and property whose update a template's buttons run (tag "RNAUpdateCb"); each such
 * button owns a duplicate. */
struct RNAUpdateCb {
  PointerRNA ptr;
  PropertyRNA *prop;
};

struct CurveMapping;

void uiTemplateColorRamp(uiLayout *layout, PointerRNA *ptr, const char *propname, int expand);
/* expand is accepted for the scripts' signature and not used. */
void uiTemplateHistogram(uiLayout *layout, PointerRNA *ptr, const char *propname, int expand);
void uiTemplateWaveform(uiLayout *layout, PointerRNA *ptr, const char *propname, int expand);
void uiTemplateVectorscope(uiLayout *layout, PointerRNA *ptr, const char *propname, int expand);
/* labeltype 'v' X/Y/Z, 'c' C/R/G/B, 'h' H/S/V curve choosers; levels: black and white levels
 * with their reset; brush: the tools menu without the extend entries. */
void uiTemplateCurveMap(uiLayout *layout, PointerRNA *ptr, const char *propname, int labeltype,
                        int levels, int brush);
void uiTemplateColorWheel(uiLayout *layout, PointerRNA *ptr, const char *propname,
                          int value_slider, int lock);
void uiTemplateTriColorSet(uiLayout *layout, PointerRNA *ptr, const char *propname);

/* The buttons' actions, for callers that drive them: update_cb an RNAUpdateCb or null. */
void ui_template_rna_update(bContext *C, void *update_cb, void *unused);
/* At most 31 stops; the new stop lies halfway between the active stop and its neighbour, with
 * the band's colour there, and becomes active. */
void ui_template_colorband_add(bContext *C, void *update_cb, void *colorband);
void ui_template_colorband_delete(bContext *C, void *update_cb, void *colorband);
/* Tools menu choices: 0 reset curve, 1 reset view, 2 vector and 3 auto handles, 4 horizontal and
 * 5 extrapolated ends. */
void ui_template_curvemap_tool(bContext *C, void *curvemapping, int event);
uiBlock *ui_template_curvemap_tools_block(bContext *C, ARegion *region, void *curvemapping);
uiBlock *ui_template_curvemap_brush_tools_block(bContext *C, ARegion *region,
                                                void *curvemapping);
uiBlock *ui_template_curvemap_clipping_block(bContext *C, ARegion *region, void *curvemapping);
void ui_template_curvemap_zoom(bContext *C, CurveMapping *cumap, int zoom_in);
void ui_template_curvemap_reset_levels(bContext *C, void *update_cb, void *curvemapping);

/* Layers, lists, operator search, running jobs and report banners. */

struct wmOperator;

/* The toggles of a boolean array in groups of two rows of at most five; a click without Shift
 * leaves only the clicked layer on. used_ptr and used_propname may be null. */
void uiTemplateLayer(uiLayout *layout, PointerRNA *ptr, const char *propname,
                     PointerRNA *used_ptr, const char *used_propname, int active_layer);
/* The rows of a collection with the active one chosen by an integer property; listtype 'i' an
 * icon grid, 'c' one compact row, anything else a list of rows (0: 5) that scrolls past maxrows
 * (0: 5). Only inside a panel, which keeps the scroll position. */
void uiTemplateList(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                    PointerRNA *activeptr, const char *activepropname, int rows, int maxrows,
                    int listtype);
void uiTemplateOperatorSearch(uiLayout *layout);
void uiTemplateRunningJobs(uiLayout *layout, bContext *C);
void uiTemplateReportsBanner(uiLayout *layout, bContext *C, wmOperator *op);

/* The operator search's item function and the job buttons' handler (events 1 render, 2
 * screencast, 3 animation playback, 4 composite), for callers that drive them. */
void ui_template_operator_search(const bContext *C, void *arg, const char *text, void *items);
void ui_template_running_jobs_event(bContext *C, void *arg, int event);

/* Modifier and constraint stacks: the header of one modifier or constraint of an object with
 * its expand, name, visibility, order and removal controls. Each returns the layout into which
 * the caller draws the type's own settings, or null (collapsed, virtual, or a wrong pointer). */
uiLayout *uiTemplateModifier(uiLayout *layout, bContext *C, PointerRNA *ptr, int compact);
uiLayout *uiTemplateConstraint(uiLayout *layout, PointerRNA *ptr);
/* Event numbers of the constraint header's buttons, handed to its block's handle callback. */
enum { UI_CONSTRAINT_EVENT_TEST = 5, UI_CONSTRAINT_EVENT_TARGET_CHANGED = 6 };
/* The constraint header's block handle callback (arg unused). */
void ui_template_constraint_event(bContext *C, void *arg, int event);

/* The preview of a material, texture, lamp or world with its render-type and texture-preview
 * choices; slot is the texture slot shown (may be null). */
struct MTex;
void uiTemplatePreview(uiLayout *layout, ID *id, ID *parent, MTex *slot);
/* The block's extra drawing of the preview button: the preview renderer's hook, when set. */
void ui_template_preview_draw(const bContext *C, void *id, void *parent, void *slot,
                              const rcti *rect);
/* The preview block's handle callback: event 1 (a choice changed) redraws the shading. */
void ui_template_preview_event(bContext *C, void *arg, int event);

/* The area's standard header buttons (with menus: the editor-type menu and the pulldown-menu
 * toggle; otherwise the editor-type menu only) at x 0 of the layout's absolute block. */
void uiTemplateHeader(uiLayout *layout, bContext *C, int menus);
/* The filter rows of the dopesheet-like editors; kinds of data blocks the main database does
 * not hold are not offered. */
void uiTemplateDopesheetFilter(uiLayout *layout, bContext *C, PointerRNA *ptr);

/* The screen's standard header buttons (editor type menu; pull-down toggle after it), filled by
 * the screen module. Each returns the x after its buttons; a null slot adds nothing. */
struct UI_HeaderHooks {
  int (*editor_type_button)(bContext *C, uiBlock *block, int y);
  int (*pulldown_toggle_button)(bContext *C, uiBlock *block, int y);
};
extern UI_HeaderHooks UI_header_hooks;

/* Calls into the preview renderer, filled by it. A null slot draws nothing. */
struct UI_TemplateHooks {
  /* Draws id's preview render into rect (with parent as the second data block, and slot),
   * starting a preview job when needed. */
  void (*preview_extra_draw)(const bContext *C, ID *id, ID *parent, MTex *slot,
                             const rcti *rect);
};
extern UI_TemplateHooks UI_template_hooks;
