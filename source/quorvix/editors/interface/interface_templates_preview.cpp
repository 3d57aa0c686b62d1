/* The preview template: a preview-render button for a material, texture, lamp or world, the
 * material's render-type choice and, for a texture shown in a lamp or world, the choice of
 * previewing the texture, its owner or both. The render itself is the preview renderer's. */
#include "UI_templates.h"
#include "HOOK_registry.h"

#include "QKE_id.h"
#include "RNA_access.h"
#include "WM_notifier_api.h"
#include "id_types.h"
#include "lamp_types.h"
#include "world_types.h"

#include <cstdio>
#include <utility>

// The preview_extra_draw slot may be empty, so ui_template_preview_draw tests it before the call;
// with no hook set, nothing is drawn from here.
UI_TemplateHooks UI_template_hooks;
HOOK_TABLE_BEGIN(UI_TemplateHooks, UI_template_hooks)
  HOOK_SLOT(preview_extra_draw)
HOOK_TABLE_END(UI_template_hooks)

namespace {

constexpr int PREVIEW_EVENT_CHANGED = 1;
// The radio buttons write these numbers into the owner's pr_texture and uiTemplatePreview reads
// them back to pick what is shown, so both sides must use the same values.
enum { TEX_PR_TEXTURE = 0, TEX_PR_OTHER = 1, TEX_PR_BOTH = 2 };

// The type is read from the first two characters of the ID's name. id must not be null, which is
// why uiTemplatePreview tests it before calling.
short id_code(const ID *id)
{
  return ID_CODE(id->name[0], id->name[1]);
}

/* The owner's texture-preview choice. A material stores none: its textures preview alone. */
short *texture_preview_choice(ID *parent)
{
  if (!parent) {
    return nullptr;
  }
  switch (id_code(parent)) {
    case ID_LA:
      return &reinterpret_cast<Lamp *>(parent)->pr_texture;
    case ID_WO:
      return &reinterpret_cast<World *>(parent)->pr_texture;
    default:
      return nullptr;
  }
}

// Reached when there is a choice to edit, so parent is a lamp or a world and the default can stand
// for the world.
const char *owner_kind_name(const ID *parent)
{
  switch (id_code(parent)) {
    case ID_MA:
      return "Material";
    case ID_LA:
      return "Lamp";
    default:
      return "World";
  }
}

void texture_choice_rows(uiLayout *layout, uiBlock *block, ID *tex, ID *parent, short *choice)
{
  uiLayout *row = uiLayoutRow(layout, 1);
  uiBlockLayoutSet(block, row);
  const std::pair<const char *, int> choices[] = {
      {"Texture", TEX_PR_TEXTURE}, {owner_kind_name(parent), TEX_PR_OTHER}, {"Both", TEX_PR_BOTH}};
  for (const auto &[label, value] : choices) {
    uiButDefineShort(block, BTYPE_RADIO, PREVIEW_EVENT_CHANGED, label, 0, 0, 200, 20, choice, 10,
                     float(value), 0, 0, "");
  }
  // The alpha setting belongs to the texture, so it is left out when the owner alone is previewed
  // (value 1).
  if (*choice != TEX_PR_OTHER) {
    PointerRNA texptr;
    RNA_pointer_make_for_id(tex, &texptr);
    uiItemR(uiLayoutRow(layout, 0), &texptr, "use_preview_alpha", 0, nullptr, 0);
  }
}

} // namespace

void ui_template_preview_draw(const bContext *C, void *id, void *parent, void *slot,
                              const rcti *rect)
{
  if (UI_template_hooks.preview_extra_draw && id) {
    UI_template_hooks.preview_extra_draw(C, static_cast<ID *>(id), static_cast<ID *>(parent),
                                         static_cast<MTex *>(slot), rect);
  }
}

void ui_template_preview_event(bContext *C, void * /*arg*/, int event)
{
  if (event == PREVIEW_EVENT_CHANGED) {
    WM_notifier_add(C, NOTIFY_MATERIAL | NDATA_SHADING, nullptr);
  }
}

void uiTemplatePreview(uiLayout *layout, ID *id, ID *parent, MTex *slot)
{
  // A null id gets code 0, so the type test below turns it away too.
  const short code = id ? id_code(id) : 0;
  if (code != ID_MA && code != ID_TE && code != ID_LA && code != ID_WO) {
    printf("uiTemplatePreview: expected ID of type material, texture, lamp or world.\n");
    return;
  }
  ID *shown = id, *second = nullptr;
  short *choice = code == ID_TE ? texture_preview_choice(parent) : nullptr;
  // With a lamp as parent, a stored 1 makes the lamp the shown ID, 2 keeps the texture shown and
  // passes the lamp as second, and 0 shows the texture alone. For other IDs choice is null, so
  // they are shown alone as well.
  if (choice && *choice == TEX_PR_OTHER) {
    shown = parent;
  }
  else if (choice && *choice == TEX_PR_BOTH) {
    second = parent;
  }

  uiBlock *block = uiLayoutBlock(layout);
  uiLayout *row = uiLayoutRow(layout, 0);
  uiLayout *column = uiLayoutColumn(row, 0);
  uiLayoutKeepAspectSet(column, 1);
  uiBlockLayoutSet(block, column);
  uiButDefine(block, BTYPE_EXTRA, 0, "", 0, 0, 120, 120, shown, 0, 0, 0, 0, "");
  uiBlockDrawExtraSet(block, ui_template_preview_draw, second, slot);
  uiBlockHandleFuncSet(block, ui_template_preview_event, nullptr);

  ID *material = id_code(shown) == ID_MA ? shown
                 : (second && id_code(second) == ID_MA) ? second
                                                        : nullptr;
  if (material) {
    PointerRNA maptr;
    RNA_pointer_make_for_id(material, &maptr);
    uiLayout *choices = uiLayoutColumn(row, 1);
    uiLayoutScaleXSet(choices, 1.5f);
    uiItemR(choices, &maptr, "preview_render_type", PROP_ITEM_EXPAND, "", 0);
  }
  if (choice) {
    // id is passed rather than shown: after a choice of 1 shown is the owner, while the rows need
    // the texture itself.
    texture_choice_rows(layout, block, id, parent, choice);
  }
}
