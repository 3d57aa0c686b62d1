/* The define files of the program's data-access types; the first two are the runtime's own, defined
 * again here for the names the others use. */
#include "makesrna.h"

#include "rna_internal.h"

// Gives the generator its input: one table of define functions, each with the source file it comes
// from, and one list of struct types that are named before their definition is reached. The order
// of the first table matters, because a definition can refer to another type by its string name:
// rna_ID.cc stands ahead of rna_action.cc, whose "Action" takes "ID" as its base. References that
// run the other way are the business of the second list. Both tables are constant and are built on
// the first call.
const std::vector<makesrna::DefineFile> &makesrna::define_files()
{
  // A row pairs a file name with a function, and the two need not match: rna_property.cc goes with
  // RNA_def_game_property and rna_object_api.cc with RNA_def_object_companions, so neither can be
  // worked out from the other. Only the first two rows give the third member; in the rest it keeps
  // its default.
  static const std::vector<DefineFile> files = {
      {"rna_idprop.cc", RNA_def_idprop, true},
      {"rna_rna.cc", RNA_def_rna, true},
      {"rna_nla.cc", RNA_def_nla},
      {"rna_ID.cc", RNA_def_ID},
      {"rna_mesh.cc", RNA_def_mesh},
      {"rna_meshdata.cc", RNA_def_meshdata},
      {"rna_key.cc", RNA_def_key},
      {"rna_curve.cc", RNA_def_curve},
      {"rna_meta.cc", RNA_def_meta},
      {"rna_lattice.cc", RNA_def_lattice},
      {"rna_object.cc", RNA_def_object},
      {"rna_object_game.cc", RNA_def_object_game},
      {"rna_sensor.cc", RNA_def_sensor},
      {"rna_controller.cc", RNA_def_controller},
      {"rna_actuator.cc", RNA_def_actuator},
      {"rna_property.cc", RNA_def_game_property},
      {"rna_object_api.cc", RNA_def_object_companions},
      {"rna_material.cc", RNA_def_material},
      {"rna_material_settings.cc", RNA_def_material_settings},
      {"rna_texture_slot.cc", RNA_def_texture_slot},
      {"rna_texture.cc", RNA_def_texture},
      {"rna_texture_data.cc", RNA_def_texture_data},
      {"rna_world.cc", RNA_def_world},
      {"rna_lamp.cc", RNA_def_lamp},
      {"rna_brush_camera.cc", RNA_def_brush_camera},
      {"rna_main.cc", RNA_def_main},
      {"rna_group_text.cc", RNA_def_group_text},
      {"rna_image.cc", RNA_def_image},
      {"rna_keymap.cc", RNA_def_keymap},
      {"rna_fcurve.cc", RNA_def_fcurve},
      {"rna_action.cc", RNA_def_action},
      {"rna_fmodifier.cc", RNA_def_fmodifier},
      {"rna_animdata.cc", RNA_def_animdata},
      {"rna_keyingset.cc", RNA_def_keyingset},
      {"rna_armature.cc", RNA_def_armature},
      {"rna_motionpath.cc", RNA_def_motionpath},
      {"rna_constraint.cc", RNA_def_constraint},
      {"rna_pose.cc", RNA_def_pose},
      {"rna_ui_api.cc", RNA_def_ui_api},
      {"rna_ui.cc", RNA_def_ui},
      {"rna_theme.cc", RNA_def_theme},
      {"rna_userdef.cc", RNA_def_userdef},
      {"rna_wm.cc", RNA_def_wm},
      {"rna_scene.cc", RNA_def_scene},
      {"rna_render_settings.cc", RNA_def_render_settings},
      {"rna_scene_settings.cc", RNA_def_scene_settings},
      {"rna_screen.cc", RNA_def_screen},
      {"rna_space.cc", RNA_def_space},
      {"rna_space_view3d.cc", RNA_def_space_view3d},
      {"rna_space_text.cc", RNA_def_space_text},
      {"rna_render.cc", RNA_def_render},
      {"rna_sequencer.cc", RNA_def_sequencer},
      {"rna_sequencer_strips.cc", RNA_def_sequencer_strips},
      {"rna_gpencil.cc", RNA_def_gpencil},
      {"rna_modifier.cc", RNA_def_modifier},
      {"rna_nodetree.cc", RNA_def_nodetree},
      {"rna_nodetree_types.cc", RNA_def_nodetree_types},
      {"rna_color.cc", RNA_def_color},
      {"rna_pointcache.cc", RNA_def_pointcache},
      {"rna_softbody.cc", RNA_def_softbody},
      {"rna_cloth.cc", RNA_def_cloth},
      {"rna_smoke.cc", RNA_def_smoke},
      {"rna_boid.cc", RNA_def_boid},
      {"rna_fluidsim.cc", RNA_def_fluidsim},
      {"rna_particle.cc", RNA_def_particle},
      {"rna_particle_system.cc", RNA_def_particle_system},
      {"rna_object_force.cc", RNA_def_object_force},
      {"rna_sculpt_paint.cc", RNA_def_sculpt_paint},
      {"rna_space_image.cc", RNA_def_space_image},
  };
  // The reference stays good until the program ends, because the vector is a function-local
  // static.
  return files;
}

/* Types that the data-block definitions name and later define files define. */
const std::vector<const char *> &makesrna::forward_types()
{
  // A name here is the identifier given to RNA_def_struct, not the name of the C struct behind it:
  // rna_action.cc defines "Action" over bAction, and "Action" is what stands in the list. That
  // file also defines "PackedFile", while "UnknownType" comes from rna_ID.cc.
  static const std::vector<const char *> names = {
      "Action", "Actuator", "ImageUser", "AnimViz", "Armature", "Camera", "CollisionSettings",
      "Constraint", "Controller", "Curve", "DupliObject", "FieldSettings", "GameProperty",
      "GameSoftBodySettings", "GreasePencil", "Group", "Image", "Lamp", "Lattice", "Material",
      "MaterialSlot", "Mesh", "MetaBall", "MotionPath", "ObjectConstraints",
      "ObjectModifiers", "ParticleSystem", "Pose", "Scene", "Sensor", "ShapeKey",
      "SoftBodySettings", "UnknownType", "VectorFont", "VertexGroup", "ParticleSettings", "Screen",
      "Sound", "Text", "WindowManager", "PackedFile", "TimelineMarker",
      "SequenceEditor", "ImagePaint", "ParticleEdit", "Sculpt", "VertexPaint",
      "ClothModifier",
  };
  return names;
}
