/* The window layout as scripts see it: screens ("Screen"), their areas ("Area") and the areas'
 * regions ("Region"). The records belong to the window manager. */
#include "notifier_codes.h"
#include "rna_internal.h"

#include "screen_types.h"
#include "space_types.h"

#ifdef RNA_RUNTIME

#include "ED_screen.h"
#include "QKE_context.h"
#include "RNA_notifier.h"

// Exposes screens, areas and regions to scripts in two halves that are never compiled together.
// With RNA_RUNTIME defined, the accessors are built; without it, the rna_def_ functions describe
// the structs and name those accessors as strings, so a rename has to be made in both halves.
// Changing a screen's scene or an area's type takes two steps: the setter parks the request in
// newscene or butspacetype, then the update callback, which has the context the setter lacks, acts
// on it.
static void rna_Screen_areas_item(CollectionIterator *iter)
{
  // With an empty or used-up list the iterator is not valid; ptr is then left as it was and must
  // not be read.
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(&iter->parent, &RNA_Area,
                                         rna_iterator_listbase_get(iter));
  }
}

static void rna_Screen_areas_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  // The parent is stored first, because rna_Screen_areas_item derives the area's pointer from it.
  iter->parent = *ptr;
  rna_iterator_listbase_start(iter, &static_cast<bScreen *>(ptr->data)->areabase, nullptr);
  rna_Screen_areas_item(iter);
}

static void rna_Screen_areas_next(CollectionIterator *iter)
{
  rna_iterator_listbase_next(iter);
  rna_Screen_areas_item(iter);
}

// Repeats the derivation of rna_Screen_areas_item without its test of valid, so the caller has to
// check the iterator first.
static PointerRNA rna_Screen_areas_get(CollectionIterator *iter)
{
  return rna_pointer_derive_child(&iter->parent, &RNA_Area, rna_iterator_listbase_get(iter));
}

/* Asks the window manager to show another scene in the screen. */
static const unsigned int rna_screen_scene_changed = NOTIFY_SCENE | NDATA_SCENE_SET;

static int rna_Screen_fullscreen_get(PointerRNA *ptr)
{
  // The value is compared with 1, not tested for non-zero: a full of 2 reads as false.
  return static_cast<bScreen *>(ptr->data)->full == 1;
}

static int rna_Screen_animation_playing_get(PointerRNA *ptr)
{
  // There is no separate playing flag: the screen counts as playing for as long as it holds a
  // timer.
  return static_cast<bScreen *>(ptr->data)->animtimer != nullptr;
}

static PointerRNA rna_Screen_scene_get(PointerRNA *ptr)
{
  Scene *scene = static_cast<bScreen *>(ptr->data)->scene;
  PointerRNA result;
  // A scene is a datablock of its own, so the pointer names the scene both as owner and as data,
  // where an area's pointer is derived from its screen's.
  RNA_pointer_make(reinterpret_cast<ID *>(scene), &RNA_Scene, scene, &result);
  return result;
}

/* The switch is a request: the scene changes when the window manager handles it. */
static void rna_Screen_scene_set(PointerRNA *ptr, PointerRNA value)
{
  // A null value is dropped without an error, in line with PF_NEVER_NONE in the definition; the
  // present scene and any earlier request stay as they were.
  if (value.data) {
    static_cast<bScreen *>(ptr->data)->newscene = static_cast<Scene *>(value.data);
  }
}

static void rna_Screen_scene_update(bContext *C, PointerRNA *ptr)
{
  bScreen *screen = static_cast<bScreen *>(ptr->data);
  if (screen->newscene) {
    // The notifier carries the requested scene, so it is queued before newscene is cleared.
    // Clearing it keeps a later update from sending the same request again.
    rna_notifier_add(C, rna_screen_scene_changed, screen->newscene);
    screen->newscene = nullptr;
  }
}

// Reports the editor in place, not the one asked for: between rna_Area_type_set and the switch
// this is still the old type.
static int rna_Area_type_get(PointerRNA *ptr)
{
  return static_cast<ScrArea *>(ptr->data)->spacetype;
}

/* The editor shown changes when the update switches to the requested type. */
static void rna_Area_type_set(PointerRNA *ptr, int value)
{
  static_cast<ScrArea *>(ptr->data)->butspacetype = char(value);
}

static void rna_Area_type_update(bContext *C, PointerRNA *ptr)
{
  ScrArea *area = static_cast<ScrArea *>(ptr->data);
  /* Areas are laid out only in a window: without one the request stays in butspacetype. */
  if (CTX_get_window(C)) {
    ED_area_space_set(C, area, area->butspacetype);
  }
  ED_area_mark_redraw(area);
}

// The active space is the head of spacedata, so its place in the list is the only record of it. An
// empty list gives a null data pointer.
static PointerRNA rna_Area_active_space_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, &RNA_Space,
                                  static_cast<ScrArea *>(ptr->data)->spacedata.first);
}

static void rna_Area_tag_redraw(ScrArea *area)
{
  ED_area_mark_redraw(area);
}

#else

static void rna_def_screen(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Screen", "ID");
  /* The schema reader knows the record under its file name, so it is reached by accessors. */
  RNA_def_struct_flag(srna, SF_ID);
  RNA_def_struct_ui_text_set(srna, "Screen",
                             "Screen datablock, defining the layout of areas in a window");

  PropertyRNA *prop = RNA_def_property(srna, "scene", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Scene");
  RNA_def_property_pointer_funcs(prop, "rna_Screen_scene_get", "rna_Screen_scene_set", nullptr);
  // The update callback takes a bContext as its first argument, and PF_UPDATE_WITH_CONTEXT goes
  // with that form.
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_NEVER_NONE | PF_UPDATE_WITH_CONTEXT);
  RNA_def_property_update(prop, 0, "rna_Screen_scene_update");
  RNA_def_property_ui_text_set(prop, "Scene", "Active scene to be edited in the screen");

  prop = RNA_def_property(srna, "areas", PROP_COLLECTION, PROP_NONE);
  // Area is given by name, since rna_def_area runs only after this function.
  RNA_def_property_struct_type(prop, "Area");
  RNA_def_property_collection_funcs(prop, "rna_Screen_areas_begin", "rna_Screen_areas_next",
                                    "rna_iterator_listbase_end", "rna_Screen_areas_get", nullptr,
                                    nullptr, nullptr);
  RNA_def_property_ui_text_set(prop, "Areas", "Areas the screen is subdivided into");

  prop = RNA_def_property(srna, "fullscreen", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_Screen_fullscreen_get", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Fullscreen", "An area is maximised, filling this screen");

  prop = RNA_def_property(srna, "animation_playing", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_Screen_animation_playing_get", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Animation Playing", "Animation playback is active");
}

static void rna_def_area(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Area", nullptr);
  RNA_def_struct_sdna(srna, "ScrArea");
  RNA_def_struct_ui_text_set(srna, "Area", "Area in a subdivided screen, containing an editor");

  PropertyRNA *prop = RNA_def_property(srna, "regions", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "Region");
  RNA_def_property_collection_sdna(prop, nullptr, "regionbase", nullptr);
  RNA_def_property_ui_text_set(prop, "Regions",
                               "Regions this area is subdivided in");

  prop = RNA_def_property(srna, "show_menus", PROP_BOOLEAN, PROP_NONE);
  // The bit has the opposite sense: with bit 1 of flag set the menus are hidden, so a flag of 0
  // reads as true.
  RNA_def_property_boolean_negative_sdna(prop, nullptr, "flag", 1);
  RNA_def_property_ui_text_set(prop, "Show Menus", "Show menus in the header");

  prop = RNA_def_property(srna, "type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, rna_space_type_items);
  // Reads come from spacetype and writes go to butspacetype, which binding the property to one
  // field could not do.
  RNA_def_property_enum_funcs(prop, "rna_Area_type_get", "rna_Area_type_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_UPDATE_WITH_CONTEXT);
  RNA_def_property_update(prop, 0, "rna_Area_type_update");
  RNA_def_property_ui_text_set(prop, "Type", "Space type");

  prop = RNA_def_property(srna, "spaces", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "Space");
  RNA_def_property_collection_sdna(prop, nullptr, "spacedata", nullptr);
  RNA_def_property_ui_text_set(prop, "Spaces",
                               "Spaces contained in this area, the first space is active");

  prop = RNA_def_property(srna, "active_space", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Space");
  RNA_def_property_pointer_funcs(prop, "rna_Area_active_space_get", nullptr, nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Active Space", "Space currently being displayed in this area");

  MethodRNA *func = RNA_def_function(srna, "tag_redraw", "rna_Area_tag_redraw", 0);
  func->description = "tag_redraw";
}

static void rna_def_region(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Region", nullptr);
  RNA_def_struct_sdna(srna, "ARegion");
  RNA_def_struct_ui_text_set(srna, "Region", "Region in a subdivided screen area");

  // The columns are the property name, the ARegion field, the label and the description. The loop
  // makes each row a read-only integer, so a value that scripts may write does not belong in this
  // table.
  static const char *const fields[][4] = {
      {"id", "swinid", "Region ID", "Unique ID for this region"},
      {"width", "winx", "Width", "Region width"},
      {"height", "winy", "Height", "Region height"},
  };
  for (const auto &f : fields) {
    PropertyRNA *prop = RNA_def_property(srna, f[0], PROP_INT, PROP_NONE);
    RNA_def_property_int_sdna(prop, nullptr, f[1]);
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
    RNA_def_property_ui_text_set(prop, f[2], f[3]);
  }
  PropertyRNA *prop = RNA_def_property(srna, "type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_sdna(prop, nullptr, "regiontype");
  RNA_def_property_enum_items(prop, rna_region_type_items);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Region Type", "Type of this region");
}

void RNA_def_screen(QuorvixRNA *root)
{
  rna_def_screen(root);
  rna_def_area(root);
  rna_def_region(root);
}

#endif
