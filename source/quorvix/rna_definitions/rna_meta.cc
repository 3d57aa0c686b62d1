/* Metaball data blocks ("MetaBall") and their elements ("MetaElement"). The settings a metaball
 * shares with its family (objects whose names share a stem) spread to the family on update. */
#include "notifier_codes.h"
#include "rna_internal.h"

#include <cfloat>

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"

#include "QKE_depsgraph.h"
#include "QKE_main.h"
#include "QKE_mball.h"

#include <cstring>

// Runs after a metaball or element setting changes. The definition half of the file names it by
// string in def_float, def_flag and the enum properties, so a rename has to be made there too. It
// relies on ptr->owner_id being the MetaBall itself, also when ptr leads to one of its elements.
static void rna_metaball_recalc_family(Main *main, Scene *scene, PointerRNA *ptr)
{
  MetaBall *mb = reinterpret_cast<MetaBall *>(ptr->owner_id);
  if (!mb) {
    return;
  }
  // Without main or scene there is no object list to search or scene to copy in, so the family
  // step is skipped; the tag and the notifier below still run.
  if (main && scene) {
    for (Object *ob = static_cast<Object *>(main->objects.first); ob;
         ob = static_cast<Object *>(ob->id.next)) {
      // The family goes by object, not by data block, and several objects can use one metaball.
      // The loop therefore runs on after a match, so each user spreads the settings to its own
      // family.
      if (ob->data == mb) {
        QKE_mball_family_copy_properties(scene, ob);
      }
    }
  }
  // Tagging follows the copy, so that by the time the change is announced the family already holds
  // the new settings.
  DAG_tag_id_and_flush(&mb->id, 2);
  rna_notifier_add_global(NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, mb);
}

// The texture space can be edited by hand only while bit 0x1 of texflag, the auto_texspace
// property, is clear. With texflag 0x1 the result is 0 and the fields are locked; with 0x0 it is
// PF_EDITABLE.
static int rna_MetaBall_texspace_editable(PointerRNA *ptr)
{
  return (static_cast<MetaBall *>(ptr->data)->texflag & 0x1) ? 0 : PF_EDITABLE;
}

#else

// Defines a float whose change spreads to the family. The property is returned so that callers can
// add what differs, such as an array length or an editable callback.
static PropertyRNA *def_float(StructRNA *srna, const char *identifier, int subtype,
                              const char *field, float min, float max, const char *ui_name)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_FLOAT, subtype);
  RNA_def_property_float_sdna(prop, nullptr, field);
  RNA_def_property_range(prop, min, max);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  RNA_def_property_update(prop, 0, "rna_metaball_recalc_family");
  return prop;
}

// A null update leaves the property without a callback, so setting the flag then neither copies to
// the family nor tags the metaball.
static void def_flag(StructRNA *srna, const char *identifier, const char *field, int bit,
                     const char *ui_name, const char *update)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, field, bit);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  if (update) {
    RNA_def_property_update(prop, 0, update);
  }
}

static void rna_def_metaelement(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "MetaElement", nullptr);
  RNA_def_struct_sdna(srna, "MetaElem");
  RNA_def_struct_ui_text_set(srna, "Meta Element", "Blobby element in a MetaBall datablock");
  RNA_def_struct_ui_icon(srna, 264);

  // The values are not consecutive (0, then 4 to 7), so an item's position cannot stand in for its
  // value. The row with a null identifier ends the list.
  static const EnumPropertyItem type_items[] = {
      {0, "BALL", 0, "Ball", ""},         {4, "TUBE", 0, "Tube", ""},
      {5, "PLANE", 0, "Plane", ""},       {6, "ELLIPSOID", 0, "Ellipsoid", ""},
      {7, "CUBE", 0, "Cube", ""},         {0, nullptr, 0, nullptr, nullptr},
  };
  PropertyRNA *prop = RNA_def_property(srna, "type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, type_items);
  RNA_def_property_ui_text_set(prop, "Type", "Metaball types");
  RNA_def_property_update(prop, 0, "rna_metaball_recalc_family");

  // Only the first component, x, is named as the field; the array length of 3 set next makes the
  // property a vector starting there.
  prop = def_float(srna, "location", PROP_TRANSLATION, "x", -FLT_MAX, FLT_MAX, "Location");
  RNA_def_property_array(prop, 3);
  prop = def_float(srna, "rotation", PROP_QUATERNION, "quat", -FLT_MAX, FLT_MAX, "Rotation");
  // The subtype joins two values with a bitwise or, hence the int conversions.
  def_float(srna, "radius", int(PROP_UNSIGNED) | int(PROP_UNIT_LENGTH), "rad", 0, FLT_MAX, "Radius");
  def_float(srna, "size_x", PROP_DISTANCE, "expx", 0, 20, "Size X");
  def_float(srna, "size_y", PROP_DISTANCE, "expy", 0, 20, "Size Y");
  def_float(srna, "size_z", PROP_DISTANCE, "expz", 0, 20, "Size Z");
  def_float(srna, "stiffness", PROP_NONE, "s", 0, 10, "Stiffness");
  def_flag(srna, "negative", "flag", 0x2, "Negative", "rna_metaball_recalc_family");
  def_flag(srna, "hide", "flag", 0x8, "Hide", "rna_metaball_recalc_family");
}

static void rna_def_metaball(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "MetaBall", "ID");
  RNA_def_struct_ui_text_set(srna, "MetaBall", "Metaball datablock to defined blobby surfaces");
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);
  RNA_def_struct_ui_icon(srna, 162);

  rna_def_animation_data(srna);
  rna_def_data_materials(srna);
  PropertyRNA *prop = RNA_def_property(srna, "elements", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "elems", nullptr);
  RNA_def_property_struct_type(prop, "MetaElement");
  RNA_def_property_ui_text_set(prop, "Elements", "Meta elements");

  prop = RNA_def_property(srna, "active_element", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_sdna(prop, nullptr, "lastelem");
  RNA_def_property_struct_type(prop, "MetaElement");
  RNA_def_property_ui_text_set(prop, "Last selected element.", "Last selected element");

  static const EnumPropertyItem update_items[] = {
      {0, "UPDATE_ALWAYS", 0, "Always", "While editing, update metaball always"},
      {1, "HALFRES", 0, "Half", "While editing, update metaball in half resolution"},
      {2, "FAST", 0, "Fast", "While editing, update metaball without polygonization"},
      {3, "NEVER", 0, "Never", "While editing, don't update metaball at all"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = RNA_def_property(srna, "flag", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, update_items);
  RNA_def_property_ui_text_set(prop, "Update", "Metaball edit update behavior");
  RNA_def_property_update(prop, 0, "rna_metaball_recalc_family");

  def_float(srna, "wire_size", PROP_DISTANCE, "wiresize", 0.05f, 1.0f, "Wire Size");
  def_float(srna, "render_size", PROP_DISTANCE, "rendersize", 0.05f, 1.0f, "Render Size");
  def_float(srna, "threshold", PROP_NONE, "thresh", 0, 5, "Threshold");
  def_flag(srna, "auto_texspace", "texflag", 0x1, "Auto Texture Space", nullptr);

  // Rows here and entries in subtypes are matched by index, so both must keep the same order: row
  // 0 is the location, row 1 the size.
  const char *texspace[][4] = {{"texspace_loc", "loc", "Texture Space Location", ""},
                               {"texspace_size", "size", "Texture Space Size", ""}};
  const int subtypes[] = {PROP_TRANSLATION, PROP_XYZ};
  for (int i = 0; i < 2; i++) {
    prop = def_float(srna, texspace[i][0], subtypes[i], texspace[i][1], -FLT_MAX, FLT_MAX,
                     texspace[i][2]);
    RNA_def_property_array(prop, 3);
    RNA_def_property_remove_flag(prop, PF_RAW_ITEM);
    RNA_def_property_editable_func(prop, "rna_MetaBall_texspace_editable");
  }
}

void RNA_def_meta(QuorvixRNA *root)
{
  rna_def_metaelement(root);
  rna_def_metaball(root);
}

#endif
