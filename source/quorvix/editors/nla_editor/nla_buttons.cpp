/* The NLA editor's side panels about the active channel: its animation data with the action,
 * the active track, the active strip with its action clip and evaluation settings, and the
 * strip's F-modifiers. Every change made in them refreshes the NLA. */
#include "ED_nla.h"
#include "nla_intern.h"

#include "ED_fmodifier_ui.h"

#include "MEM_guardedalloc.h"
#include "QKE_nla_strips.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_templates.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"

#include "anim_types.h"
#include "fcurve_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "notifier_codes.h"

namespace
{
bool is_block_row(int type)
{
  return type == ANIMCHAN_SCENE || type == ANIMCHAN_OBJECT || type == ANIMCHAN_FILLACTION ||
         (type >= ANIMCHAN_MATERIAL && type <= ANIMCHAN_ARMATURE);
}

void make_ptr(ID *owner, const char *type, void *data, PointerRNA *r_ptr)
{
  RNA_pointer_make(owner, RNA_struct_find(type), data, r_ptr);
}

void nla_panels_button_handle(bContext *C, void *, int)
{
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_TRANSFORM, nullptr);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_TRANSFORM_DONE, nullptr);
}

/* The panel's layout with the NLA handle on its block. */
uiLayout *panel_begin(Panel *panel)
{
  auto *layout = static_cast<uiLayout *>(panel->layout);
  uiBlockHandleFuncSet(uiLayoutBlock(layout), nla_panels_button_handle, nullptr);
  return layout;
}

bool has_data(const PointerRNA &ptr)
{
  return ptr.data != nullptr;
}

int nla_panels_poll_animdata(const bContext *C, PanelType *)
{
  PointerRNA adt = {};
  return nla_panels_find_data(C, &adt, nullptr, nullptr) && has_data(adt);
}

int nla_panels_poll_track(const bContext *C, PanelType *)
{
  PointerRNA track = {};
  return nla_panels_find_data(C, nullptr, &track, nullptr) && has_data(track);
}

int nla_panels_poll_strip(const bContext *C, PanelType *)
{
  PointerRNA strip = {};
  return nla_panels_find_data(C, nullptr, nullptr, &strip) && has_data(strip);
}

int nla_panels_poll_actionclip(const bContext *C, PanelType *)
{
  PointerRNA strip = {};
  return nla_panels_find_data(C, nullptr, nullptr, &strip) && has_data(strip) &&
         static_cast<NlaStrip *>(strip.data)->type == NLASTRIP_TYPE_CLIP;
}

void nla_panels_draw_animdata(const bContext *C, Panel *panel)
{
  PointerRNA adt = {};
  if (!nla_panels_find_data(C, &adt, nullptr, nullptr) || !has_data(adt)) {
    return;
  }
  uiLayout *layout = panel_begin(panel);
  uiTemplateID(uiLayoutRow(layout, 1), const_cast<bContext *>(C), &adt, "action", "ACTION_OT_new",
               nullptr, nullptr, UI_ID_BROWSE | UI_ID_RENAME, 0, 0);
  for (const char *prop : {"action_extrapolation", "action_blending", "action_influence"}) {
    uiItemR(uiLayoutRow(layout, 1), &adt, prop, 0, nullptr, 0);
  }
}

void nla_panels_draw_track(const bContext *C, Panel *panel)
{
  PointerRNA track = {};
  if (!nla_panels_find_data(C, nullptr, &track, nullptr) || !has_data(track)) {
    return;
  }
  uiItemR(uiLayoutRow(panel_begin(panel), 1), &track, "name", 0, nullptr, ICON_NLA);
}

void nla_panels_draw_strip(const bContext *C, Panel *panel)
{
  PointerRNA strip = {};
  if (!nla_panels_find_data(C, nullptr, nullptr, &strip) || !has_data(strip)) {
    return;
  }
  uiLayout *layout = panel_begin(panel);
  uiLayout *col = uiLayoutColumn(layout, 1);
  uiItemR(col, &strip, "name", 0, nullptr, ICON_NLA);
  uiItemR(col, &strip, "type", 0, nullptr, 0);

  col = uiLayoutColumn(layout, 1);
  uiItemLabel(col, "Strip Extents:", 0);
  uiItemR(col, &strip, "frame_start", 0, nullptr, 0);
  uiItemR(col, &strip, "frame_end", 0, nullptr, 0);

  uiItemR(uiLayoutRow(layout, 1), &strip, "extrapolation", 0, nullptr, 0);
  uiItemR(uiLayoutRow(layout, 1), &strip, "blending", 0, nullptr, 0);

  const bool animated_influence = RNA_boolean_get(&strip, "animated_influence");
  col = uiLayoutColumn(layout, 1);
  uiLayoutActiveSet(col, !animated_influence);
  uiItemR(col, &strip, "auto_blending", 0, nullptr, 0);
  uiLayout *sub = uiLayoutColumn(col, 1);
  uiLayoutActiveSet(sub, !RNA_boolean_get(&strip, "auto_blending"));
  uiItemR(sub, &strip, "blend_in", 0, nullptr, 0);
  uiItemR(sub, &strip, "blend_out", 0, nullptr, 0);

  col = uiLayoutColumn(layout, 1);
  uiLayoutActiveSet(col, !animated_influence && !RNA_boolean_get(&strip, "animated_time"));
  uiItemLabel(col, "Playback Settings:", 0);
  uiItemR(col, &strip, "muted", 0, nullptr, 0);
  uiItemR(col, &strip, "reversed", 0, nullptr, 0);
}

void nla_panels_draw_actionclip(const bContext *C, Panel *panel)
{
  PointerRNA strip = {};
  if (!nla_panels_find_data(C, nullptr, nullptr, &strip) || !has_data(strip)) {
    return;
  }
  uiLayout *layout = panel_begin(panel);
  uiItemR(uiLayoutRow(layout, 1), &strip, "action", 0, nullptr, ICON_ACTION);

  uiLayout *col = uiLayoutColumn(layout, 1);
  uiItemLabel(col, "Action Extents:", 0);
  uiItemR(col, &strip, "action_frame_start", 0, "Start Frame", 0);
  uiItemR(col, &strip, "action_frame_end", 0, "End Frame", 0);
  uiItemOp(col, nullptr, 0, "NLA_OT_action_sync_length");

  col = uiLayoutColumn(layout, 1);
  uiLayoutActiveSet(col, !RNA_boolean_get(&strip, "animated_time"));
  uiItemLabel(col, "Playback Settings:", 0);
  uiItemR(col, &strip, "scale", 0, nullptr, 0);
  uiItemR(col, &strip, "repeat", 0, nullptr, 0);
}

void nla_panels_draw_evaluation(const bContext *C, Panel *panel)
{
  PointerRNA strip = {};
  if (!nla_panels_find_data(C, nullptr, nullptr, &strip) || !has_data(strip)) {
    return;
  }
  uiLayout *layout = panel_begin(panel);
  uiLayout *col = uiLayoutColumn(layout, 1);
  uiItemR(col, &strip, "animated_influence", 0, nullptr, 0);
  uiLayout *sub = uiLayoutColumn(col, 1);
  uiLayoutEnabledSet(sub, RNA_boolean_get(&strip, "animated_influence"));
  uiItemR(sub, &strip, "influence", 0, nullptr, 0);

  uiLayout *row = uiLayoutRow(uiLayoutColumn(layout, 1), 0);
  uiItemR(row, &strip, "animated_time", 0, nullptr, 0);
  uiItemR(row, &strip, "animated_time_cyclic", 0, nullptr, 0);

  row = uiLayoutRow(uiLayoutColumn(layout, 1), 0);
  uiLayoutEnabledSet(row, RNA_boolean_get(&strip, "animated_time"));
  uiItemR(row, &strip, "strip_time", 0, nullptr, 0);
}

void nla_panels_draw_modifiers(const bContext *C, Panel *panel)
{
  PointerRNA strip_ptr = {};
  if (!nla_panels_find_data(C, nullptr, nullptr, &strip_ptr) || !has_data(strip_ptr)) {
    return;
  }
  auto *strip = static_cast<NlaStrip *>(strip_ptr.data);
  uiLayout *layout = panel_begin(panel);
  uiBlock *block = uiLayoutBlock(layout);
  uiLayout *col = uiLayoutColumn(layout, 0);
  uiBlockLayoutSet(block, col);
  uiButDefineOperator(block, BTYPE_PUSH, "NLA_OT_fmodifier_add", WM_OP_INVOKE_REGION_WIN,
                      "Add Modifier", 10, 0, 150, 20,
                      "Adds a new F-Modifier for the active NLA Strip");
  uiLayout *row = uiLayoutRow(col, 1);
  uiItemOpFull(row, "NLA_OT_fmodifier_copy", "", ICON_COPYDOWN, nullptr, WM_OP_INVOKE_REGION_WIN,
               0);
  uiItemOpFull(row, "NLA_OT_fmodifier_paste", "", ICON_PASTEDOWN, nullptr,
               WM_OP_INVOKE_REGION_WIN, 0);
  for (auto *fcm = static_cast<FModifier *>(strip->modifiers.first); fcm; fcm = fcm->next) {
    ANIM_fmodifier_panel_draw(uiLayoutColumn(layout, 1), strip_ptr.owner_id, &strip->modifiers,
                              fcm);
  }
}

void panel_type_add(ARegionType *art, const char *idname, const char *tag, const char *label,
                    int (*poll)(const bContext *, PanelType *),
                    void (*draw)(const bContext *, Panel *), int flag = 0)
{
  auto *pt = MEM_calloc_struct<PanelType>(tag);
  QVI_str_copy_bounded(pt->idname, idname, sizeof(pt->idname));
  QVI_str_copy_bounded(pt->label, label, sizeof(pt->label));
  pt->space_type = SPACE_NLA;
  pt->region_type = RGN_TYPE_UI;
  pt->poll = poll;
  pt->draw = draw;
  pt->flag = flag;
  QVI_list_push_back(&art->paneltypes, pt);
}

} // namespace

int nla_panels_find_data(const bContext *C, PointerRNA *adt_ptr, PointerRNA *track_ptr,
                         PointerRNA *strip_ptr)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(const_cast<bContext *>(C), &ac)) {
    return 0;
  }
  bool found = false;
  NlaChannels rows(&ac, NLA_FILTER_DRAWN_ROWS | ANIMFILTER_ACTIVE);
  for (bAnimListElem *ale = rows.first(); ale; ale = ale->next) {
    if (NlaTrack *nlt = nla_track_of(ale)) {
      if (adt_ptr) {
        make_ptr(ale->id, "AnimData", ale->adt, adt_ptr);
      }
      if (track_ptr) {
        make_ptr(ale->id, "NlaTrack", nlt, track_ptr);
      }
      if (strip_ptr) {
        make_ptr(ale->id, "NlaStrip", QKE_nlatrack_active_strip(nlt), strip_ptr);
      }
      return 1;
    }
    if (is_block_row(ale->type) && ale->id && ale->adt && adt_ptr) {
      make_ptr(ale->id, "AnimData", ale->adt, adt_ptr);
      found = true;
    }
  }
  return found;
}

void nla_panels_register(ARegionType *art)
{
  panel_type_add(art, "NLA_PT_animdata", "spacetype nla panel animdata", "Animation Data",
                 nla_panels_poll_animdata, nla_panels_draw_animdata, 1);
  panel_type_add(art, "NLA_PT_track", "spacetype nla panel track", "Active Track",
                 nla_panels_poll_track, nla_panels_draw_track);
  panel_type_add(art, "NLA_PT_properties", "spacetype nla panel properties", "Active Strip",
                 nla_panels_poll_strip, nla_panels_draw_strip);
  panel_type_add(art, "NLA_PT_actionclip", "spacetype nla panel properties", "Action Clip",
                 nla_panels_poll_actionclip, nla_panels_draw_actionclip);
  panel_type_add(art, "NLA_PT_evaluation", "spacetype nla panel evaluation", "Evaluation",
                 nla_panels_poll_strip, nla_panels_draw_evaluation);
  panel_type_add(art, "NLA_PT_modifiers", "spacetype nla panel modifiers", "Modifiers",
                 nla_panels_poll_strip, nla_panels_draw_modifiers);
}
