/* The toolkit operations behind the script layout methods, handed to the data-access layer
 * (which sits below the toolkit) as its layout hooks. */
#include "RNA_layout_services.h"

#include "HOOK_registry.h"
#include "UI_icons.h"
#include "UI_layout.h"
#include "UI_templates.h"

// Each HOOK_SET puts one toolkit function into a slot of RNA_layout_hooks, so the layer below
// reaches the toolkit through that table. Apart from the state hook, the functions go in directly
// with no adapter between, which ties their parameter lists to the slots: a signature changed on
// one side has to be changed on the other.
void UI_layout_rna_hooks_install(void)
{
  // Active, enabled and alignment are handed out as addresses of the layout's own fields, so a
  // write through them changes the layout itself. The pointers are good for as long as the layout
  // lives and must not be kept beyond it.
  HOOK_SET(RNA_layout_hooks, state, [](uiLayout *layout, RNA_LayoutState *r_state) {
    r_state->active = &layout->active;
    r_state->enabled = &layout->enabled;
    r_state->alignment = &layout->alignment;
    r_state->scale = layout->scale;
    // The operator context sits on the root, so layouts with the same root share it and a write
    // reaches them all. Without a root the pointer is null, which the reader has to test.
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

  // Slot and function names do not always match: template_id is served by uiTemplateIDStandard and
  // template_layers by uiTemplateLayer. Trace a script call by its slot.
  HOOK_SET(RNA_layout_hooks, template_header, uiTemplateHeader);
  HOOK_SET(RNA_layout_hooks, template_dopesheet_filter, uiTemplateDopesheetFilter);
  HOOK_SET(RNA_layout_hooks, template_id, uiTemplateIDStandard);
  HOOK_SET(RNA_layout_hooks, template_id_preview, uiTemplateIDPreview);
  HOOK_SET(RNA_layout_hooks, template_any_id, uiTemplateAnyID);
  HOOK_SET(RNA_layout_hooks, template_path_builder, uiTemplatePathBuilder);
  HOOK_SET(RNA_layout_hooks, template_modifier, uiTemplateModifier);
  HOOK_SET(RNA_layout_hooks, template_constraint, uiTemplateConstraint);
  HOOK_SET(RNA_layout_hooks, template_preview, uiTemplatePreview);
  HOOK_SET(RNA_layout_hooks, template_curve_mapping, uiTemplateCurveMap);
  HOOK_SET(RNA_layout_hooks, template_color_ramp, uiTemplateColorRamp);
  HOOK_SET(RNA_layout_hooks, template_histogram, uiTemplateHistogram);
  HOOK_SET(RNA_layout_hooks, template_waveform, uiTemplateWaveform);
  HOOK_SET(RNA_layout_hooks, template_vectorscope, uiTemplateVectorscope);
  HOOK_SET(RNA_layout_hooks, template_layers, uiTemplateLayer);
  HOOK_SET(RNA_layout_hooks, template_color_wheel, uiTemplateColorWheel);
  HOOK_SET(RNA_layout_hooks, template_tri_color_set, uiTemplateTriColorSet);
  HOOK_SET(RNA_layout_hooks, template_list, uiTemplateList);
  HOOK_SET(RNA_layout_hooks, template_running_jobs, uiTemplateRunningJobs);
  HOOK_SET(RNA_layout_hooks, template_operator_search, uiTemplateOperatorSearch);
  HOOK_SET(RNA_layout_hooks, template_reports_banner, uiTemplateReportsBanner);
}
