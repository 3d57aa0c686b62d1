/* The toolkit operations behind the script layout methods, handed to the data-access layer
 * (which sits below the toolkit) as its layout hooks. */
#include "RNA_layout_services.h"

#include "HOOK_registry.h"
#include "UI_icons.h"
#include "UI_layout.h"

void UI_layout_rna_hooks_install(void)
{
  HOOK_SET(RNA_layout_hooks, state, [](uiLayout *layout, RNA_LayoutState *r_state) {
    r_state->active = &layout->active;
    r_state->enabled = &layout->enabled;
    r_state->alignment = &layout->alignment;
    r_state->scale = layout->scale;
    r_state->op_context = layout->root ? &layout->root->op_context : nullptr;
  });
  HOOK_SET(RNA_layout_hooks, row, uiLayoutRow);
  HOOK_SET(RNA_layout_hooks, column, uiLayoutColumn);
  HOOK_SET(RNA_layout_hooks, column_flow, uiLayoutFlow);
  HOOK_SET(RNA_layout_hooks, box, uiLayoutBoxItem);
  HOOK_SET(RNA_layout_hooks, split, uiLayoutSplitItem);
  HOOK_SET(RNA_layout_hooks, context_pointer_set, uiLayoutContextPointerSet);
  HOOK_SET(RNA_layout_hooks, prop_full, uiItemRFull);
  HOOK_SET(RNA_layout_hooks, props_enum, uiItemEnumAllR);
  HOOK_SET(RNA_layout_hooks, prop_menu_enum, uiItemEnumMenuR);
  HOOK_SET(RNA_layout_hooks, prop_enum, uiItemEnumRByIdentifierFull);
  HOOK_SET(RNA_layout_hooks, prop_search, uiItemPointerR);
  HOOK_SET(RNA_layout_hooks, operator_item, uiItemOpFull);
  HOOK_SET(RNA_layout_hooks, operator_enums, uiItemsOpEnum);
  HOOK_SET(RNA_layout_hooks, operator_menu_enum, uiItemMenuEnumOp);
  HOOK_SET(RNA_layout_hooks, label, uiItemLabel);
  HOOK_SET(RNA_layout_hooks, menu, uiItemM);
  HOOK_SET(RNA_layout_hooks, separator, uiItemSeparator);
  HOOK_SET(RNA_layout_hooks, introspect, uiLayoutDescribe);
  HOOK_SET(RNA_layout_hooks, icon_identifier, UI_icon_identifier);
}
