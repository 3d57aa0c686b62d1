/* Scenes ("Scene") as scripts see them: the current frame so far. */
#include "rna_internal.h"

#include "scene_types.h"

#ifdef RNA_RUNTIME

/* The preferences offer no negative frames: a negative frame becomes 0. */
static void rna_Scene_frame_current_set(PointerRNA *ptr, int value)
{
  // Stores -5 as 0 and 250 as 250; no upper limit is applied here.
  static_cast<Scene *>(ptr->data)->r.cfra = value < 0 ? 0 : value;
}

static int rna_Scene_frame_current_get(PointerRNA *ptr)
{
  return static_cast<Scene *>(ptr->data)->r.cfra;
}

#else

void RNA_def_scene(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Scene", "ID");
  RNA_def_struct_sdna(srna, "Scene");
  RNA_def_struct_flag(srna, SF_ID);
  RNA_def_struct_ui_text_set(srna, "Scene",
                             "Scene consisting objects and defining time and render related "
                             "settings");
  PropertyRNA *prop = RNA_def_property(srna, "frame_current", PROP_INT, PROP_TIME);
  // The accessors are passed as strings and sit in the RNA_RUNTIME branch, which is not compiled
  // together with this one. Renaming either function therefore means changing its string too, as
  // the compiler cannot match them here.
  RNA_def_property_int_funcs(prop, "rna_Scene_frame_current_get", "rna_Scene_frame_current_set",
                             nullptr);
  RNA_def_property_range(prop, -300000, 300000);
  // The current frame is itself the time at which animation is evaluated, so it is not left open
  // to being animated.
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_update(prop, 0x04030000, nullptr);
  RNA_def_property_ui_text_set(prop, "Current Frame", "");
}

#endif
