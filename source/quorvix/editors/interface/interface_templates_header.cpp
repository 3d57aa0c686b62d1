/* The header template (an editor's standard header buttons inside a layout) and the filter rows
 * of the dopesheet-like editors. */
#include "UI_templates.h"

#include "HOOK_registry.h"
#include "QKE_context.h"
#include "QKE_main.h"
#include "RNA_access.h"
#include "id_types.h"
#include "screen_types.h"
#include "space_types.h"

#include <utility>

// Both slots start out null and may stay so. uiTemplateHeader therefore tests a slot before
// calling it, and an unfilled slot simply means that no button is drawn.
UI_HeaderHooks UI_header_hooks = {};

HOOK_TABLE_BEGIN(UI_HeaderHooks, UI_header_hooks)
HOOK_SLOT(editor_type_button)
HOOK_SLOT(pulldown_toggle_button)
HOOK_TABLE_END(UI_header_hooks)

void uiTemplateHeader(uiLayout *layout, bContext *C, int menus)
{
  uiBlock *block = uiLayoutAbsoluteArea(layout);
  // A nonzero menus asks for the pulldown toggle alone. When that slot is empty, the editor type
  // button is not drawn in its place.
  if (menus) {
    if (UI_header_hooks.pulldown_toggle_button) {
      UI_header_hooks.pulldown_toggle_button(C, block, 0);
    }
  }
  else if (UI_header_hooks.editor_type_button) {
    UI_header_hooks.editor_type_button(C, block, 0);
  }
}

void uiTemplateDopesheetFilter(uiLayout *layout, bContext *C, PointerRNA *ptr)
{
  Main *main = CTX_get_main(C);
  ScrArea *area = CTX_get_area(C);
  // True when main has at least one data block of this type. A null main or a missing list counts
  // as holding nothing, so the toggle is left out.
  auto holds = [main](short code) {
    ListBase *list = main ? QKE_main_list_of_idcode(main, code) : nullptr;
    return list && list->first;
  };

  uiLayout *row = uiLayoutRow(layout, 1);
  uiItemR(row, ptr, "only_selected", 0, nullptr, 0);
  uiItemR(row, ptr, "display_transforms", 0, nullptr, 0);
  if (area && area->spacetype == SPACE_NLA) {
    uiItemR(row, ptr, "include_missing_nla", 0, nullptr, 0);
  }

  row = uiLayoutRow(layout, 1);
  uiItemR(row, ptr, "display_scene", 0, nullptr, 0);
  uiItemR(row, ptr, "display_world", 0, nullptr, 0);
  uiItemR(row, ptr, "display_node", 0, nullptr, 0);
  // The order of the table is the order of the toggles in the row, and each string has to name a
  // property of ptr.
  const std::pair<short, const char *> kinds[] = {
      {ID_ME, "display_mesh"},     {ID_KE, "display_shapekeys"}, {ID_MA, "display_material"},
      {ID_LA, "display_lamp"},     {ID_TE, "display_texture"},   {ID_CA, "display_camera"},
      {ID_CU, "display_curve"},    {ID_MB, "display_metaball"},  {ID_AR, "display_armature"},
      {ID_PA, "display_particle"},
  };
  for (const auto &[code, name] : kinds) {
    if (holds(code)) {
      uiItemR(row, ptr, name, 0, nullptr, 0);
    }
  }

  if (holds(ID_GR)) {
    row = uiLayoutRow(layout, 1);
    uiItemR(row, ptr, "only_group_objects", 0, nullptr, 0);
    // The group field appears only while the toggle above it is on, because the value is read anew
    // on each drawing pass.
    if (RNA_boolean_get(ptr, "only_group_objects")) {
      uiItemR(row, ptr, "filtering_group", 0, nullptr, 0);
    }
  }
}
