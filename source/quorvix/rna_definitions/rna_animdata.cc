/* A data block's animation data ("AnimData"): its active action with the action's blending,
 * the NLA track stack and the drivers. */
#include "rna_define_fields.h"
#include "rna_fcurve_intern.h"
#include "rna_internal.h"

#ifdef RNA_RUNTIME

#include "anim_types.h"

/* The active action stays while the NLA is being tweaked or a strip is in use. */
static int rna_AnimData_action_editable(PointerRNA *ptr)
{
  // The action is editable only while all three conditions hold: bit 0x4 of flag is clear,
  // actstrip is null and tmpact is null. A flag of 0x6 contains 0x4, so the result is 0 whatever
  // the two pointers are.
  const AnimData *adt = static_cast<AnimData *>(ptr->data);
  return !((adt->flag & 0x4) || adt->actstrip || adt->tmpact);
}

static void rna_AnimData_action_set(PointerRNA *ptr, PointerRNA value)
{
  // The refusal rule sits in the editable callback, so the setter just stores the pointer. A null
  // value.data clears the active action.
  static_cast<AnimData *>(ptr->data)->action = static_cast<bAction *>(value.data);
}

#else

void RNA_def_animdata(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "AnimData", nullptr);
  RNA_def_struct_sdna(srna, "AnimData");
  RNA_def_struct_ui_text_set(srna, "Animation Data", "Animation data for datablock");

  PropertyRNA *prop = rna_def_field_pointer(srna, "action", "action", "Action", "Action");
  // Callbacks are given as strings because they are compiled only with RNA_RUNTIME defined, and
  // this half only without it. Renaming a function means changing its string too.
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_AnimData_action_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_editable_func(prop, "rna_AnimData_action_editable");

  rna_def_field_enum(srna, "action_blending", "act_blendmode", rna_nla_blend_items,
                     "Action Blending", nullptr);
  rna_def_field_enum(srna, "action_extrapolation", "act_extendmode", rna_nla_extend_items,
                     "Action Extrapolation", nullptr);

  prop = rna_def_field_float(srna, "action_influence", PROP_NONE, "act_influence", 0.0f, 1.0f,
                             "Action Influence", nullptr);
  RNA_def_property_float_default(prop, 1.0f);
  RNA_def_property_ui_range(prop, 0, 1, 10, 3);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);

  // Both collections differ only in the names in this table, so one loop defines them.
  const struct {
    const char *identifier, *field, *type, *ui_name;
  } lists[] = {{"drivers", "drivers", "FCurve", "Drivers"},
               {"nla_tracks", "nla_tracks", "NlaTrack", "NLA Tracks"}};
  for (const auto &l : lists) {
    prop = RNA_def_property(srna, l.identifier, PROP_COLLECTION, PROP_NONE);
    RNA_def_property_collection_sdna(prop, nullptr, l.field, nullptr);
    RNA_def_property_struct_type(prop, l.type);
    RNA_def_property_ui_text_set(prop, l.ui_name, "");
  }

  prop = RNA_def_property(srna, "nla_enabled", PROP_BOOLEAN, PROP_NONE);
  // The bit is stored inverted: nla_enabled reads true while 0x2 is clear. A flag of 0 therefore
  // means enabled, and setting the property to false sets the bit.
  RNA_def_property_boolean_negative_sdna(prop, nullptr, "flag", 0x2);
  RNA_def_property_ui_text_set(prop, "NLA Evaluation Enabled", "NLA stack is evaluated when evaluating this block");
}

#endif
