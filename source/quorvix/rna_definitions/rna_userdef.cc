/* The user preferences ("UserPreferences") with its five sections, all views of the one UserDef
 * record, the solid-drawing lights, and the updates that carry a change into the running
 * program. */
#include "rna_internal.h"

#include "notifier_codes.h"
#include "userdef_types.h"

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"
#include "GPU_draw.h"
#include "WM_document_api.h"

#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_modifier_stack.h"
#include "QKE_sound.h"

#include "object_types.h"

/* UserDef.flag bits the updates read. */
#define USERDEF_FLAG_AUTOSAVE 0x1
// This is bit 22 of flag, the bit the auto_execute_scripts row writes as 1 << 22. That row is
// negated, so a set bit means scripts are switched off. The two numbers are written separately and
// must be changed together.
#define USERDEF_FLAG_SCRIPTS_DISABLED 0x400000
// Bit 17 of flag, written by the use_weight_color_range row as 1 << 17. The weight colour update
// reads it to choose between the user's ramp and no ramp.
#define USERDEF_FLAG_WEIGHT_COLORS 0x20000
/* UserDef.gameflags */
#define USERDEF_GAME_NO_MIPMAPS 0x4

// The cast holds for the root struct and for its five sections alike, because rna_userdef_section
// hands on the same data pointer. It must not be used on a solid light, whose data is a SolidLight
// record and not a UserDef.
static UserDef *rna_userdef(PointerRNA *ptr)
{
  return static_cast<UserDef *>(ptr->data);
}

// The plainest update: it reads nothing from its arguments and only sends the window notifier.
// Other updates call it as their last step, so whatever they changed is in place before the redraw
// is asked for.
static void rna_userdef_redraw(Main * /*main*/, Scene * /*scene*/, PointerRNA * /*ptr*/)
{
  rna_notifier_add_global(NOTIFY_WINDOW, nullptr);
}

// Copies the preference into the global runtime flags, with the sense reversed. Ticking
// auto_execute_scripts clears bit 22 of flag, so the else branch runs and sets
// QKE_GFLAG_SCRIPT_AUTOEXEC; unticking it sets the bit and clears the runtime flag.
static void rna_userdef_script_autoexec_update(Main * /*main*/, Scene * /*scene*/,
                                               PointerRNA *ptr)
{
  if (rna_userdef(ptr)->flag & USERDEF_FLAG_SCRIPTS_DISABLED) {
    QKE_globals.flags &= ~QKE_GFLAG_SCRIPT_AUTOEXEC;
  }
  else {
    QKE_globals.flags |= QKE_GFLAG_SCRIPT_AUTOEXEC;
  }
}

// Serves both use_mipmaps and gl_texture_limit, so the mipmap option is set again even when only
// the size limit was changed.
static void rna_userdef_texture_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  // The stored bit means "no mipmaps", hence the negation: gameflags of 0x4 passes false, and
  // gameflags of 0 passes true.
  GPU_mipmap_option_set(!(rna_userdef(ptr)->gameflags & USERDEF_GAME_NO_MIPMAPS));
  rna_userdef_redraw(main, scene, ptr);
}

// Shared by the device, channel, buffer, format and rate enums. No single setting is passed on: a
// change to one of them runs the whole sound initialisation again for this main.
static void rna_userdef_audio_update(Main *main, Scene * /*scene*/, PointerRNA * /*ptr*/)
{
  QKE_sound_init(main);
}

// Runs when the range is switched on or off and when the ramp property itself reports a change.
// The ramp has to be set before objects are tagged, so that what is rebuilt for them can use the
// new colours.
static void rna_userdef_weight_color_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  UserDef *userdef = rna_userdef(ptr);
  // The address points at the ramp held inside the preferences record, so no ramp is built here.
  // With bit 17 clear the call gets null, meaning that no user ramp is in force.
  QKE_weight_paint_colour_band_set((userdef->flag & USERDEF_FLAG_WEIGHT_COLORS) ?
                                       &userdef->coba_weight :
                                       nullptr);
  // Without a main there are no objects to tag, but the ramp has already been set and the redraw
  // below still goes out.
  if (main) {
    for (Object *ob = static_cast<Object *>(main->objects.first); ob;
         ob = static_cast<Object *>(ob->id.next)) {
      // Only objects in weight paint mode are tagged, which spares the other objects in the file a
      // needless recalculation. The test is on a bit of mode, so other mode bits may be set as
      // well.
      if (ob->mode & OB_MODE_WEIGHT_PAINT) {
        DAG_tag_id_and_flush(&ob->id, 2);
      }
    }
  }
  rna_userdef_redraw(main, scene, ptr);
}

// Used by the enabled switch, both colours and the direction of a light. It sends a notifier aimed
// at the region data of 3D views and then the general window one; it never reads which light was
// changed.
static void rna_userdef_solid_light_update(Main * /*main*/, Scene * /*scene*/,
                                           PointerRNA * /*ptr*/)
{
  rna_notifier_add_global(NOTIFY_SPACE | NDATA_SPACE_VIEW3D | NSUB_VIEW3D_REGION_DATA, nullptr);
  rna_notifier_add_global(NOTIFY_WINDOW, nullptr);
}

// Attached to both the auto save switch and its interval, so either change leads to the timer
// call.
static void rna_userdef_autosave_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  // The result is null in two cases, when there is no main and when main has no window manager in
  // its list. In both the timer is left alone and only the redraw is sent.
  wmWindowManager *wm = main ? static_cast<wmWindowManager *>(main->window_managers.first) :
                               nullptr;
  if (wm) {
    wm_autosave_timer_start(wm);
  }
  rna_userdef_redraw(main, scene, ptr);
}

// Applies a new temporary directory at once instead of leaving it for the next start. The path is
// not handed over, and no redraw is requested.
static void rna_userdef_tempdir_update(Main * /*main*/, Scene * /*scene*/, PointerRNA * /*ptr*/)
{
  QKE_userdef_tempdir_apply();
}

/* Time codes need room between grid lines; the spacing is only ever raised for them. */
static void rna_userdef_timecode_style_set(PointerRNA *ptr, int value)
{
  // The style is stored before the spacing is looked at, so it changes even when the grid is
  // already wide enough.
  rna_userdef(ptr)->timecode_style = static_cast<short>(value);
  int needed = 0;
  // The cases are the stored values of timecode_items, not positions in that list. Full SMPTE is
  // value 2 and needs the most room, 65, while its compact form is value 1 and needs 50. A new
  // style needs a case here, or it will not raise the spacing.
  switch (value) {
    case 0:
    case 4:
      needed = 35;
      break;
    case 1:
      needed = 50;
      break;
    case 2:
      needed = 65;
      break;
    case 3:
      needed = 45;
      break;
    // A value without a case leaves needed at 0, and since view2d_grid_minimum_spacing ranges from
    // 1 upwards, nothing is then raised.
    default:
      break;
  }
  // With a spacing of 45, choosing style 2 raises it to 65; going back to style 0 needs only 35,
  // so 65 stays. Nothing remembers the earlier spacing, and the user can lower it again through
  // view2d_grid_minimum_spacing.
  if (QKE_userdef.v2d_min_gridsize < needed) {
    QKE_userdef.v2d_min_gridsize = static_cast<short>(needed);
  }
}

/* The mode reads with its enable bit on, so it shows whether or not auto keying is on. */
static int rna_userdef_auto_keying_mode_get(PointerRNA *ptr)
{
  // The enum items are 3 and 5, which both contain bit 0. A stored 2, replace-or-add with auto
  // keying off, reads as 2 | 1 = 3 and so still matches ADD_REPLACE_KEYS; a stored 4 reads as 5.
  return rna_userdef(ptr)->autokey_mode | 0x1;
}

// Swaps the two mode bits and leaves bit 0 as it was, because that bit belongs to use_auto_keying.
// Choosing a mode therefore never turns auto keying on or off.
static void rna_userdef_auto_keying_mode_set(PointerRNA *ptr, int value)
{
  UserDef *userdef = rna_userdef(ptr);
  // From a stored 4, value 3 gives (4 | 2) & ~4 = 2: the mode has changed and auto keying is still
  // off. From a stored 5 it gives 3, still on.
  if (value == 3) {
    userdef->autokey_mode = static_cast<short>((userdef->autokey_mode | 0x2) & ~0x4);
  }
  else if (value == 5) {
    // The mirror case: a stored 3 becomes (3 | 4) & ~2 = 5. Setting one bit and clearing the other
    // in the same step keeps the two modes exclusive. Values other than 3 and 5 change nothing.
    userdef->autokey_mode = static_cast<short>((userdef->autokey_mode | 0x4) & ~0x2);
  }
}

// Returns the masked bit itself and not 0 or 1, since the items are 16384 (LEFT) and 0 (RIGHT),
// and 0x4000 is 16384.
static int rna_userdef_select_mouse_get(PointerRNA *ptr)
{
  return rna_userdef(ptr)->flag & 0x4000;
}

/* Alt+left-mouse emulation cannot work while the left button selects. */
static void rna_userdef_select_mouse_set(PointerRNA *ptr, int value)
{
  UserDef *userdef = rna_userdef(ptr);
  // Any non-zero value counts as left select; the enum only supplies 16384 or 0.
  if (value) {
    userdef->flag |= 0x4000;
    // 0x1000 is bit 12, the one emulate_3_button_mouse shows. Going back to right select does not
    // set it again, so the user has to re-enable the emulation by hand.
    userdef->flag &= ~0x1000;
  }
  else {
    userdef->flag &= ~0x4000;
  }
}

// Builds a pointer of another struct type over the same data. Sections are thus only groupings: a
// bit written through one is seen at once through the others, and no section has storage of its
// own to create or free. The type name must match one given to def_section.
static PointerRNA rna_userdef_section(PointerRNA *ptr, const char *type)
{
  return rna_pointer_derive_child(ptr, RNA_struct_find(type), ptr->data);
}
// The root definition refers to this getter and the four below it by name, as text. Renaming one
// means changing its entry in the getters table too.
static PointerRNA rna_UserPreferences_view_get(PointerRNA *ptr)
{
  return rna_userdef_section(ptr, "UserPreferencesView");
}
static PointerRNA rna_UserPreferences_edit_get(PointerRNA *ptr)
{
  return rna_userdef_section(ptr, "UserPreferencesEdit");
}
static PointerRNA rna_UserPreferences_inputs_get(PointerRNA *ptr)
{
  return rna_userdef_section(ptr, "UserPreferencesInput");
}
static PointerRNA rna_UserPreferences_filepaths_get(PointerRNA *ptr)
{
  return rna_userdef_section(ptr, "UserPreferencesFilePaths");
}
static PointerRNA rna_UserPreferences_system_get(PointerRNA *ptr)
{
  return rna_userdef_section(ptr, "UserPreferencesSystem");
}

#else

#include "rna_define_fields.h"

#include <cstring>

// Updates are given to the definitions by name, because the functions themselves are compiled only
// in the RNA_RUNTIME branch and do not exist in this one. The text must match the function name
// exactly, as must the other update names below.
static const char *const redraw = "rna_userdef_redraw";

/* One preference on a field: 'b' a bit, 'n' a negated bit, 'w' the whole field as a boolean,
 * 'i' an integer and 'f' a float in min..max, 's' a string of subtype min. */
struct PreferenceRow {
  // The letter decides how the other members are read, so it has to be chosen together with them.
  char kind;
  const char *identifier, *field;
  // The first number has three uses: a bit mask for 'b' and 'n', the lower limit for 'i' and 'f',
  // and a path subtype such as PROP_DIRPATH for 's'. max counts only for 'i' and 'f', and other
  // rows put 0 there.
  long long bit_or_min, max;
  const char *ui_name;
  // Null means that changing the preference triggers no update, so the new value takes effect only
  // when something next reads the field.
  const char *update;
  // The default lets a row stop after its update; only rows with a longer explanation fill this
  // in.
  const char *description = "";
};

// Turns each row into one property on srna, in table order. Callers pass ROWS(rows), which
// supplies both the table and its length, so a row can be added without touching a count.
static void def_preference_rows(StructRNA *srna, const PreferenceRow *rows, int count)
{
  for (int i = 0; i < count; i++) {
    const PreferenceRow &r = rows[i];
    PropertyRNA *prop = nullptr;
    // Each branch makes the property, ties it to its field and sets a range where the kind has
    // one. The label and update are common to all kinds and follow after the switch.
    switch (r.kind) {
      case 'b':
      case 'n':
      case 'w':
        prop = RNA_def_property(srna, r.identifier, PROP_BOOLEAN, PROP_NONE);
        if (r.kind == 'n') {
          // A negated row shows true while the bit is clear. For show_splash, uiflag bit 27 set
          // reads as false, and a zeroed field reads as true, so such options are on unless
          // someone turned them off.
          RNA_def_property_boolean_negative_sdna(prop, nullptr, r.field, int(r.bit_or_min));
        }
        else {
          // Also takes the 'w' rows, which give 0 instead of a bit: use_large_cursors has no mask
          // because it stands for all of curssize.
          RNA_def_property_boolean_sdna(prop, nullptr, r.field, int(r.bit_or_min));
        }
        break;
      case 'i':
        prop = RNA_def_property(srna, r.identifier, PROP_INT, PROP_NONE);
        RNA_def_property_int_sdna(prop, nullptr, r.field);
        // A hard range, from the same two numbers that mean something else in boolean and string
        // rows. For auto_save_time it is 1 to 60, so the interval cannot be set to 0.
        RNA_def_property_range(prop, double(r.bit_or_min), double(r.max));
        break;
      case 'f':
        prop = RNA_def_property(srna, r.identifier, PROP_FLOAT, PROP_NONE);
        RNA_def_property_float_sdna(prop, nullptr, r.field);
        RNA_def_property_range(prop, double(r.bit_or_min), double(r.max));
        break;
      // Takes 's' and also any letter without a case of its own, so a mistyped kind would quietly
      // define a string on the field.
      default:
        // For strings the number is passed as the property's subtype, which marks directories and
        // single files apart.
        prop = RNA_def_property(srna, r.identifier, PROP_STRING, int(r.bit_or_min));
        RNA_def_property_string_sdna(prop, nullptr, r.field);
        break;
    }
    RNA_def_property_ui_text_set(prop, r.ui_name, r.description);
    // No update is registered for a null name, so the property is left without one.
    if (r.update) {
      RNA_def_property_update(prop, 0, r.update);
    }
  }
}

/* An enum on a field; masked enums keep the other bits of the field. */
static PropertyRNA *def_preference_enum(StructRNA *srna, const char *identifier,
                                        const char *field, const EnumPropertyItem *items,
                                        bool masked, const char *ui_name, const char *update)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_ENUM, PROP_NONE);
  // A masked enum needs items whose values are the bits themselves. material_link, for example,
  // uses 0 and 256, so choosing OBJECT sets only bit 8 of flag; an unmasked enum there would
  // overwrite the whole field and every other preference kept in it.
  if (masked) {
    RNA_def_property_enum_bitflag_sdna(prop, nullptr, field);
  }
  else {
    RNA_def_property_enum_sdna(prop, nullptr, field);
  }
  RNA_def_property_enum_items(prop, items);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  if (update) {
    RNA_def_property_update(prop, 0, update);
  }
  // Returned so that callers can add accessors or a default; many of them ignore it.
  return prop;
}

// Every section is declared over UserDef, which is what makes it valid for rna_userdef_section to
// reuse the parent's data pointer.
static StructRNA *def_section(QuorvixRNA *root, const char *identifier, const char *ui_name,
                              const char *description)
{
  StructRNA *srna = RNA_def_struct(root, identifier, nullptr);
  RNA_def_struct_sdna(srna, "UserDef");
  // Nests the section under the root struct by name, so that struct has to be defined first.
  // RNA_def_userdef keeps that order.
  RNA_def_struct_nested(root, srna, "UserPreferences");
  RNA_def_struct_ui_text_set(srna, ui_name, description);
  return srna;
}

// Most rows pick one bit out of flag or uiflag. Those words are shared with the other sections, so
// before adding a row check the bit against all the tables in this file and the masked enums, not
// just this one.
static void rna_def_userdef_view(QuorvixRNA *root)
{
  StructRNA *srna = def_section(root, "UserPreferencesView", "View & Controls",
                                "Preferences related to viewing data");
  // Rows with redraw change something visible on screen; those with nullptr mostly affect how
  // later input is handled. view2d_grid_minimum_spacing sits on the field the time code setter may
  // raise.
  static const PreferenceRow rows[] = {
      {'b', "tooltips", "flag", 1 << 11, 0, "Tooltips", nullptr},
      {'b', "global_scene", "flag", 1 << 4, 0, "Global Scene", redraw,
       "Forces the current Scene to be displayed in all Screens"},
      {'b', "wheel_invert_zoom", "uiflag", 1 << 2, 0, "Wheel Invert Zoom", nullptr},
      {'b', "display_object_info", "uiflag", 1 << 4, 0, "Display Object Info", redraw},
      {'b', "use_column_layout", "uiflag", 1 << 5, 0, "Toolbox Column Layout", nullptr},
      {'b', "open_mouse_over", "uiflag", 1 << 9, 0, "Open On Mouse Over", nullptr},
      {'b', "pin_floating_panels", "uiflag", 1 << 10, 0, "Pin Floating Panels", nullptr},
      {'b', "auto_perspective", "uiflag", 1 << 11, 0, "Auto Perspective", nullptr},
      {'b', "global_pivot", "uiflag", 1 << 12, 0, "Global Pivot", nullptr},
      {'b', "rotate_around_selection", "uiflag", 1 << 14, 0, "Rotate Around Selection", nullptr},
      {'b', "auto_depth", "uiflag", 1 << 15, 0, "Auto Depth", nullptr},
      {'b', "show_mini_axis", "uiflag", 1 << 17, 0, "Show Mini Axis", redraw},
      {'b', "show_view_name", "uiflag", 1 << 18, 0, "Show View Name", redraw},
      {'b', "zoom_to_mouse", "uiflag", 1 << 20, 0, "Zoom To Mouse Position", nullptr},
      {'b', "show_playback_fps", "uiflag", 1 << 21, 0, "Show Playback FPS", redraw},
      {'b', "use_middle_mouse_paste", "uiflag", 1 << 22, 0, "Middle Mouse Paste", nullptr},
      {'n', "directional_menus", "uiflag", 1 << 23, 0, "Contents Follow Opening Direction",
       nullptr},
      {'n', "show_splash", "uiflag", 1 << 27, 0, "Show Splash", nullptr},
      {'b', "use_manipulator", "tw_flag", 1 << 0, 0, "Manipulator", redraw},
      {'w', "use_large_cursors", "curssize", 0, 0, "Large Cursors", redraw},
      {'i', "view2d_grid_minimum_spacing", "v2d_min_gridsize", 1, 500,
       "2D View Minimum Grid Spacing", redraw},
      {'i', "open_toplevel_delay", "menuthreshold1", 1, 40, "Top Level Menu Open Delay", nullptr},
      {'i', "open_sublevel_delay", "menuthreshold2", 1, 40, "Sub Level Menu Open Delay", nullptr},
      {'i', "open_left_mouse_delay", "tb_leftmouse", 1, 40, "Hold LMB Open Toolbox Delay",
       nullptr},
      {'i', "open_right_mouse_delay", "tb_rightmouse", 1, 40, "Hold RMB Open Toolbox Delay",
       nullptr},
      {'i', "wheel_scroll_lines", "wheellinescroll", 0, 32, "Wheel Scroll Lines", nullptr},
      {'i', "manipulator_hotspot", "tw_hotspot", 4, 40, "Manipulator Hotspot", nullptr},
      {'i', "manipulator_handle_size", "tw_handlesize", 2, 40, "Manipulator Handle Size", redraw},
      {'i', "manipulator_size", "tw_size", 2, 40, "Manipulator Size", redraw},
      {'i', "rotation_angle", "pad_rot_angle", 0, 90, "Rotation Angle", nullptr},
      {'i', "object_origin_size", "obcenter_dia", 4, 10, "Object Origin Size", redraw},
      {'i', "mini_axis_size", "rvisize", 10, 64, "Mini Axis Size", redraw},
      {'i', "mini_axis_brightness", "rvibright", 0, 10, "Mini Axis Brightness", redraw},
      {'i', "smooth_view", "smooth_viewtx", 0, 1000, "Smooth View", nullptr},
      {'i', "properties_width_check", "propwidth", 150, 400, "Width Check", redraw},
  };
  def_preference_rows(srna, ROWS(rows));

  // Listed in display order, which differs from the stored values: 0, 2, 1, 3, 4. The list ends at
  // the null identifier and not at the value 0, since MINIMAL is itself 0.
  static const EnumPropertyItem timecode_items[] = {
      {0, "MINIMAL", 0, "Minimal Info",
       "Most compact representation. Uses '+' as separator for sub-second frame numbers, with "
       "left and right truncation of the timecode as necessary"},
      {2, "SMPTE", 0, "SMPTE (Full)", "Full SMPTE timecode. Format is HH:MM:SS:FF"},
      {1, "SMPTE_COMPACT", 0, "SMPTE (Compact)",
       "SMPTE timecode showing minutes, seconds, and frames only. Hours are also shown if "
       "necessary, but not by default"},
      {3, "MILLISECONDS", 0, "Compact with Milliseconds",
       "Similar to SMPTE (Compact), except that instead of frames, milliseconds are shown "
       "instead"},
      {4, "SECONDS_ONLY", 0, "Only Seconds", "Direct conversion of frame numbers to seconds"},
      {0, nullptr, 0, nullptr, nullptr}};
  PropertyRNA *prop = def_preference_enum(srna, "timecode_style", "timecode_style",
                                          timecode_items, false, "TimeCode Style", redraw);
  // Only the setter is replaced, because storing a style may also widen the grid. Reading needs
  // nothing special and goes through the field.
  RNA_def_property_enum_funcs(prop, nullptr, "rna_userdef_timecode_style_set", nullptr);
}

static void rna_def_userdef_edit(QuorvixRNA *root)
{
  StructRNA *srna = def_section(root, "UserPreferencesEdit", "Edit Methods",
                                "Settings for interacting with Quorvix data");
  // dupflag holds one bit per kind of data, 0 to 11. use_auto_keying is bit 0 of autokey_mode, the
  // field auto_keying_mode below also uses. use_negative_frames is negated, so its stored bit
  // forbids such frames.
  static const PreferenceRow rows[] = {
      {'b', "snap_translate", "flag", 1 << 1, 0, "Enable Translation Snap", nullptr},
      {'b', "snap_rotate", "flag", 1 << 2, 0, "Enable Rotation Snap", nullptr},
      {'b', "snap_scale", "flag", 1 << 3, 0, "Enable Scaling Snap", nullptr},
      {'b', "enter_edit_mode", "flag", 1 << 18, 0, "Enter Edit Mode", nullptr},
      {'b', "drag_immediately", "flag", 1 << 21, 0, "Release confirm", nullptr},
      {'n', "use_negative_frames", "flag", 1 << 24, 0, "Allow Negative Frames", nullptr},
      {'b', "duplicate_mesh", "dupflag", 1 << 0, 0, "Duplicate Mesh", nullptr},
      {'b', "duplicate_curve", "dupflag", 1 << 1, 0, "Duplicate Curve", nullptr},
      {'b', "duplicate_surface", "dupflag", 1 << 2, 0, "Duplicate Surface", nullptr},
      {'b', "duplicate_text", "dupflag", 1 << 3, 0, "Duplicate Text", nullptr},
      {'b', "duplicate_metaball", "dupflag", 1 << 4, 0, "Duplicate Metaball", nullptr},
      {'b', "duplicate_lamp", "dupflag", 1 << 5, 0, "Duplicate Lamp", nullptr},
      {'b', "duplicate_fcurve", "dupflag", 1 << 6, 0, "Duplicate F-Curve", nullptr},
      {'b', "duplicate_material", "dupflag", 1 << 7, 0, "Duplicate Material", nullptr},
      {'b', "duplicate_texture", "dupflag", 1 << 8, 0, "Duplicate Texture", nullptr},
      {'b', "duplicate_armature", "dupflag", 1 << 9, 0, "Duplicate Armature", nullptr},
      {'b', "duplicate_action", "dupflag", 1 << 10, 0, "Duplicate Action", nullptr},
      {'b', "duplicate_particle", "dupflag", 1 << 11, 0, "Duplicate Particle", nullptr},
      {'b', "global_undo", "uiflag", 1 << 13, 0, "Global Undo", nullptr},
      {'b', "use_auto_keying", "autokey_mode", 1 << 0, 0, "Auto Keying Enable", nullptr},
      {'b', "auto_keyframe_insert_available", "autokey_flag", 1 << 0, 0,
       "Auto Keyframe Insert Available", nullptr},
      {'b', "keyframe_insert_needed", "autokey_flag", 1 << 1, 0, "Keyframe Insert Needed",
       nullptr},
      {'b', "use_visual_keying", "autokey_flag", 1 << 2, 0, "Visual Keying", nullptr},
      {'b', "insertkey_xyz_to_rgb", "autokey_flag", 1 << 3, 0,
       "New F-Curve Colors - XYZ to RGB", nullptr},
      {'b', "auto_keyframe_insert_keyingset", "autokey_flag", 1 << 6, 0,
       "Auto Keyframe Insert Keying Set", nullptr},
      {'i', "grease_pencil_manhattan_distance", "gp_manhattendist", 0, 100,
       "Grease Pencil Manhattan Distance", nullptr},
      {'i', "grease_pencil_euclidean_distance", "gp_euclideandist", 0, 100,
       "Grease Pencil Euclidean Distance", nullptr},
      {'i', "grease_pencil_eraser_radius", "gp_eraser", 0, 100, "Grease Pencil Eraser Radius",
       nullptr},
      {'b', "grease_pencil_smooth_stroke", "gp_settings", 1 << 0, 0,
       "Grease Pencil Smooth Stroke", nullptr},
      {'b', "grease_pencil_simplify_stroke", "gp_settings", 1 << 1, 0,
       "Grease Pencil Simplify Stroke", nullptr},
      {'i', "undo_steps", "undosteps", 0, 64, "Undo Steps", nullptr},
      {'i', "undo_memory_limit", "undomemory", 0, 32767, "Undo Memory Size", nullptr},
  };
  def_preference_rows(srna, ROWS(rows));

  // 256 is bit 8 of flag, and OBDATA is simply that bit being clear.
  static const EnumPropertyItem material_link_items[] = {
      {0, "OBDATA", 0, "ObData", ""},
      {256, "OBJECT", 0, "Object", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  def_preference_enum(srna, "material_link", "flag", material_link_items, true,
                      "Material Link To", nullptr);
  // 524288 is 1 << 19, again a single bit of flag, so this needs the masked form as well.
  static const EnumPropertyItem object_align_items[] = {
      {0, "WORLD", 0, "World", ""},
      {524288, "VIEW", 0, "View", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  def_preference_enum(srna, "object_align", "flag", object_align_items, true, "Align Object To",
                      nullptr);
  // Both values carry bit 0, the enable bit, plus one mode bit: 3 is 1 + 2 and 5 is 1 + 4. The
  // getter and setter are written for exactly these two numbers.
  static const EnumPropertyItem auto_keying_items[] = {
      {3, "ADD_REPLACE_KEYS", 0, "Add/Replace", ""},
      {5, "REPLACE_KEYS", 0, "Replace", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  PropertyRNA *prop = def_preference_enum(srna, "auto_keying_mode", "autokey_mode",
                                          auto_keying_items, false, "Auto Keying Mode", nullptr);
  // Both accessors are needed. Without the getter, a field of 2 would match no item while auto
  // keying is off; without the setter, storing 3 or 5 whole would switch auto keying on.
  RNA_def_property_enum_funcs(prop, "rna_userdef_auto_keying_mode_get",
                              "rna_userdef_auto_keying_mode_set", nullptr);
  // The default has to be one of the items, so it is 3 with the enable bit and not the bare mode
  // bit 2.
  RNA_def_property_enum_default(prop, 3);
  static const EnumPropertyItem interpolation_items[] = {
      {0, "CONSTANT", 0, "Constant", ""},
      {1, "LINEAR", 0, "Linear", ""},
      {2, "BEZIER", 0, "Bezier", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  def_preference_enum(srna, "keyframe_new_interpolation_type", "ipo_new", interpolation_items,
                      false, "New Interpolation Type", nullptr);
  static const EnumPropertyItem handle_items[] = {
      {0, "FREE", 0, "Free", ""},
      {1, "AUTO", 0, "Auto", ""},
      {2, "VECTOR", 0, "Vector", ""},
      {3, "ALIGNED", 0, "Aligned", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  def_preference_enum(srna, "keyframe_new_handle_type", "keyhandles_new", handle_items, false,
                      "New Handles Type", nullptr);
}

static void rna_def_userdef_input(QuorvixRNA *root)
{
  StructRNA *srna =
      def_section(root, "UserPreferencesInput", "Input", "Settings for input devices");
  // emulate_3_button_mouse is flag bit 12, which the select_mouse setter clears when left select
  // is chosen. The two preferences must therefore go on naming the same field and bit.
  static const PreferenceRow rows[] = {
      {'b', "emulate_3_button_mouse", "flag", 1 << 12, 0, "Emulate 3 Button Mouse", nullptr,
       "Emulates Middle Mouse with Alt+LeftMouse (doesn't work with Left Mouse Select option)"},
      {'b', "emulate_numpad", "flag", 1 << 13, 0, "Emulate Numpad", nullptr},
      {'b', "continuous_mouse", "uiflag", 1 << 24, 0, "Continuous Grab", nullptr},
      {'b', "invert_zoom_direction", "uiflag", 1 << 25, 0, "Invert Zoom Direction", nullptr},
      {'i', "double_click_time", "dbl_click_time", 1, 1000, "Double Click Timeout", nullptr},
      {'i', "ndof_pan_speed", "ndof_pan", 0, 200, "NDof Pan Speed", nullptr},
      {'i', "ndof_rotate_speed", "ndof_rotate", 0, 200, "NDof Rotation Speed", nullptr},
  };
  def_preference_rows(srna, ROWS(rows));

  // LEFT is the set bit, 16384 or 0x4000, and RIGHT is that bit clear, matching what the getter
  // returns.
  static const EnumPropertyItem select_mouse_items[] = {
      {16384, "LEFT", 0, "Left", ""},
      {0, "RIGHT", 0, "Right", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  PropertyRNA *prop = def_preference_enum(srna, "select_mouse", "flag", select_mouse_items, true,
                                          "Select Mouse", nullptr);
  // The setter is there for its side effect on the mouse emulation bit; a plain masked write would
  // change bit 14 alone.
  RNA_def_property_enum_funcs(prop, "rna_userdef_select_mouse_get",
                              "rna_userdef_select_mouse_set", nullptr);
  static const EnumPropertyItem view_rotation_items[] = {
      {0, "TURNTABLE", 0, "Turntable", ""},
      {32, "TRACKBALL", 0, "Trackball", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  def_preference_enum(srna, "view_rotation", "flag", view_rotation_items, true, "View Rotation",
                      nullptr);
  // 67108864 is 1 << 26 in uiflag, next to bit 25 for invert_zoom_direction. The masked form keeps
  // the two independent.
  static const EnumPropertyItem zoom_axis_items[] = {
      {0, "VERTICAL", 0, "Vertical", ""},
      {67108864, "HORIZONTAL", 0, "Horizontal", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  def_preference_enum(srna, "zoom_axis", "uiflag", zoom_axis_items, true, "Zoom Axis", nullptr);
  // DOLLY is stored as 2 and SCALE as 1 although DOLLY is listed first; the order here is for
  // display only. viewzoom holds nothing else, so the enum is not masked.
  static const EnumPropertyItem zoom_style_items[] = {
      {0, "CONTINUE", 0, "Continue", "Old style zoom, continues while moving mouse up or down"},
      {2, "DOLLY", 0, "Dolly", "Zooms in and out based on vertical mouse movement"},
      {1, "SCALE", 0, "Scale",
       "Zooms in and out like scaling the view, mouse movements relative to center"},
      {0, nullptr, 0, nullptr, nullptr}};
  def_preference_enum(srna, "zoom_style", "viewzoom", zoom_style_items, false, "Zoom Style",
                      nullptr);

  // A collection of KeyMap items over the keymaps member. With PF_EDITABLE removed the collection
  // is offered for reading, not for assignment.
  prop = RNA_def_property(srna, "edited_keymaps", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "KeyMap");
  RNA_def_property_collection_sdna(prop, nullptr, "keymaps", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Edited Keymaps", "");
}

static void rna_def_userdef_filepaths(QuorvixRNA *root)
{
  StructRNA *srna = def_section(root, "UserPreferencesFilePaths", "File Paths",
                                "Default paths for external files");
  // Named once because two rows share it: the on/off switch and the interval both have to reach
  // the timer.
  static const char *const autosave = "rna_userdef_autosave_update";
  // String rows carry their path subtype where other rows have a bit or a minimum. load_ui is
  // negated, so the stored bit 23 means that the saved interface is not loaded. Only
  // temporary_directory among the paths has an update.
  static const PreferenceRow rows[] = {
      {'s', "fonts_directory", "fontdir", PROP_DIRPATH, 0, "Fonts Directory", nullptr},
      {'s', "textures_directory", "textudir", PROP_DIRPATH, 0, "Textures Directory", nullptr},
      {'s', "texture_plugin_directory", "plugtexdir", PROP_DIRPATH, 0,
       "Texture Plugin Directory", nullptr},
      {'s', "sequence_plugin_directory", "plugseqdir", PROP_DIRPATH, 0,
       "Sequence Plugin Directory", nullptr},
      {'s', "render_output_directory", "renderdir", PROP_DIRPATH, 0, "Render Output Directory",
       nullptr},
      {'s', "python_scripts_directory", "pythondir", PROP_DIRPATH, 0,
       "Python Scripts Directory", nullptr},
      {'s', "sounds_directory", "sounddir", PROP_DIRPATH, 0, "Sounds Directory", nullptr},
      {'s', "temporary_directory", "tempdir", PROP_DIRPATH, 0, "Temporary Directory",
       "rna_userdef_tempdir_update"},
      {'s', "image_editor", "image_editor", PROP_FILEPATH, 0, "Image Editor", nullptr},
      {'s', "animation_player", "anim_player", PROP_FILEPATH, 0, "Animation Player", nullptr},
      {'b', "auto_save_temporary_files", "flag", 1 << 0, 0, "Auto Save Temporary Files",
       autosave},
      {'i', "auto_save_time", "savetime", 1, 60, "Auto Save Time", autosave},
      {'b', "compress_file", "flag", 1 << 15, 0, "Compress File", nullptr,
       "Enable file compression when saving .quorv files"},
      {'b', "save_preview_images", "flag", 1 << 16, 0, "Save Preview Images", nullptr},
      {'b', "use_relative_paths", "flag", 1 << 20, 0, "Relative Paths", nullptr},
      {'n', "load_ui", "flag", 1 << 23, 0, "Load UI", nullptr,
       "Load user interface setup when loading .quorv files"},
      {'b', "filter_file_extensions", "uiflag", 1 << 3, 0, "Filter File Extensions", nullptr},
      {'b', "hide_dot_files_datablocks", "uiflag", 1 << 16, 0, "Hide Dot Files/Datablocks",
       nullptr},
      {'i', "recent_files", "recent_files", 0, 30, "Recent Files", nullptr},
      {'i', "save_version", "versions", 0, 32, "Save Versions", nullptr},
  };
  def_preference_rows(srna, ROWS(rows));

  // The numbers are stored in anim_player_preset, so existing ones should keep their meaning.
  // CUSTOM is 50, away from the others, which leaves room for further presets after 5.
  static const EnumPropertyItem player_items[] = {
      {1, "QUORVIX24", 0, "Quorvix 2.4",
       "Quorvix command line animation playback - path to Quorvix 2.4"},
      {2, "DJV", 0, "Djv", "Open source frame player"},
      {3, "FRAMECYCLER", 0, "FrameCycler", "Frame player from IRIDAS"},
      {4, "RV", 0, "rv", "Frame player from Tweak Software"},
      {5, "MPLAYER", 0, "MPlayer", "Media player for video & png/jpeg/sgi image sequences"},
      {50, "CUSTOM", 0, "Custom", "Custom animation player executable path"},
      {0, nullptr, 0, nullptr, nullptr}};
  PropertyRNA *prop = def_preference_enum(srna, "animation_player_preset", "anim_player_preset",
                                          player_items, false, "Animation Player Preset",
                                          nullptr);
  // No item has the value 0, so the default is named explicitly.
  RNA_def_property_enum_default(prop, 1);
}

static void rna_def_userdef_system(QuorvixRNA *root)
{
  StructRNA *srna = def_section(root, "UserPreferencesSystem", "System & OpenGL",
                                "Graphics driver and operating system settings");
  static const char *const texture = "rna_userdef_texture_update";
  static const char *const weight = "rna_userdef_weight_color_update";
  static const char *const audio = "rna_userdef_audio_update";
  // auto_execute_scripts and use_mipmaps are negated over the bits that the updates above test
  // directly. In image_pixel_limit, 0 is a request for the default, not a limit of nothing; 16384
  // x 8192 is 134,217,728 pixels, hence the 134 in its text.
  static const PreferenceRow rows[] = {
      {'i', "dpi", "dpi", 48, 128, "DPI", redraw},
      {'n', "auto_execute_scripts", "flag", 1 << 22, 0, "Auto Run Python Scripts",
       "rna_userdef_script_autoexec_update"},
      {'n', "tabs_as_spaces", "flag", 1 << 25, 0, "Tabs as Spaces", nullptr},
      {'b', "use_weight_color_range", "flag", 1 << 17, 0, "Use Weight Color Range", weight},
      {'b', "enable_all_codecs", "uiflag", 1 << 8, 0, "Enable All Codecs", nullptr},
      {'n', "use_mipmaps", "gameflags", 1 << 2, 0, "Mipmaps", texture},
      {'n', "use_vbos", "gameflags", 1 << 3, 0, "VBOs", nullptr},
      {'n', "use_antialiasing", "gameflags", 1 << 4, 0, "Anti-aliasing", nullptr},
      {'f', "clip_alpha", "glalphaclip", 0, 1, "Clip Alpha", redraw},
      {'i', "texture_time_out", "textimeout", 0, 3600, "Texture Time Out", nullptr},
      {'i', "texture_collection_rate", "texcollectrate", 1, 3600, "Texture Collection Rate",
       nullptr},
      {'i', "memory_cache_limit", "memcachelimit", 0, 1024, "Memory Cache Limit", nullptr},
      {'i', "image_pixel_limit", "image_pixel_limit", 0, 1074, "Image Pixel Limit", nullptr,
       "Megapixels one loaded image or movie frame may hold, larger ones are refused (0 for "
       "the default of 134, 16384 x 8192)"},
      {'i', "prefetch_frames", "prefetchframes", 0, 500, "Prefetch Frames", nullptr},
      {'i', "frame_server_port", "frameserverport", 0, 32727, "Frame Server Port", nullptr},
      {'i', "screencast_fps", "scrcastfps", 10, 50, "FPS", nullptr},
      {'i', "screencast_wait_time", "scrcastwait", 50, 1000, "Wait Timer (ms)", nullptr},
      {'b', "translate_tooltips", "transopts", 1 << 0, 0, "Translate Tooltips", redraw},
      {'b', "translate_buttons", "transopts", 1 << 1, 0, "Translate Buttons", redraw},
      {'b', "translate_toolbox", "transopts", 1 << 2, 0, "Translate Toolbox", redraw},
      {'b', "international_fonts", "transopts", 1 << 5, 0, "International Fonts", redraw},
      {'b', "use_textured_fonts", "transopts", 1 << 6, 0, "Textured Fonts", redraw},
  };
  def_preference_rows(srna, ROWS(rows));

  // Defined by hand because it needs the PROP_UNSIGNED subtype, whereas integer rows are always
  // made with PROP_NONE.
  PropertyRNA *prop = RNA_def_property(srna, "scrollback", PROP_INT, PROP_UNSIGNED);
  RNA_def_property_int_sdna(prop, nullptr, "scrollback");
  RNA_def_property_range(prop, 32, 32768);
  RNA_def_property_ui_text_set(prop, "Scrollback", "");

  prop = rna_def_field_pointer(srna, "weight_color_range", "coba_weight", "ColorRamp",
                               "Weight Color Range");
  // The ramp is a part of the UserDef record and not a separate block, so it is always there. For
  // the same reason PF_EDITABLE is removed next: there is no pointer that could be made to refer
  // to another ramp.
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  // The same update as the on/off row, so a change reported here is passed on to weight painting,
  // provided the range is switched on.
  RNA_def_property_update(prop, 0, weight);

  // Apart from 0 for no limit, each value is the size in its label, so the field holds the number
  // itself and not an index.
  static const EnumPropertyItem texture_limit_items[] = {
      {0, "CLAMP_OFF", 0, "Off", ""},       {8192, "CLAMP_8192", 0, "8192", ""},
      {4096, "CLAMP_4096", 0, "4096", ""},  {2048, "CLAMP_2048", 0, "2048", ""},
      {1024, "CLAMP_1024", 0, "1024", ""},  {512, "CLAMP_512", 0, "512", ""},
      {256, "CLAMP_256", 0, "256", ""},     {128, "CLAMP_128", 0, "128", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  def_preference_enum(srna, "gl_texture_limit", "glreslimit", texture_limit_items, false,
                      "GL Texture Limit", texture);
  // Shown with the recommended choice first, while the stored values run 3, 0, 1, 4, 2. Reordering
  // the list is harmless; renumbering it would change the meaning of values already stored.
  static const EnumPropertyItem draw_method_items[] = {
      {3, "AUTOMATIC", 0, "Automatic", "Automatically set based on graphics card and driver"},
      {0, "TRIPLE_BUFFER", 0, "Triple Buffer",
       "Use a third buffer for minimal redraws at the cost of more memory"},
      {1, "OVERLAP", 0, "Overlap",
       "Redraw all overlapping regions, minimal memory usage but more redraws"},
      {4, "OVERLAP_FLIP", 0, "Overlap Flip",
       "Redraw all overlapping regions, minimal memory usage but more redraws (for graphics "
       "drivers that do flipping)"},
      {2, "FULL", 0, "Full",
       "Do a full redraw each time, slow, only use for reference or when all else fails"},
      {0, nullptr, 0, nullptr, nullptr}};
  def_preference_enum(srna, "window_draw_method", "wmdrawmethod", draw_method_items, false,
                      "Window Draw Method", redraw);
  static const EnumPropertyItem color_picker_items[] = {
      {0, "CIRCLE", 0, "Circle", "A circular Hue/Saturation color wheel, with Value slider"},
      {1, "SQUARE_SV", 0, "Square (SV + H)", "A square showing Saturation/Value, with Hue slider"},
      {2, "SQUARE_HS", 0, "Square (HS + V)", "A square showing Hue/Saturation, with Value slider"},
      {3, "SQUARE_HV", 0, "Square (HV + S)", "A square showing Hue/Value, with Saturation slider"},
      {0, nullptr, 0, nullptr, nullptr}};
  def_preference_enum(srna, "color_picker_type", "color_picker_type", color_picker_items, false,
                      "Color Picker Type", nullptr);
  static const EnumPropertyItem language_items[] = {
      {0, "ENGLISH", 0, "English", ""},
      {1, "JAPANESE", 0, "Japanese", ""},
      {2, "DUTCH", 0, "Dutch", ""},
      {3, "ITALIAN", 0, "Italian", ""},
      {4, "GERMAN", 0, "German", ""},
      {5, "FINNISH", 0, "Finnish", ""},
      {6, "SWEDISH", 0, "Swedish", ""},
      {7, "FRENCH", 0, "French", ""},
      {8, "SPANISH", 0, "Spanish", ""},
      {9, "CATALAN", 0, "Catalan", ""},
      {10, "CZECH", 0, "Czech", ""},
      {11, "BRAZILIAN_PORTUGUESE", 0, "Brazilian Portuguese", ""},
      {12, "SIMPLIFIED_CHINESE", 0, "Simplified Chinese", ""},
      {13, "RUSSIAN", 0, "Russian", ""},
      {14, "CROATIAN", 0, "Croatian", ""},
      {15, "SERBIAN", 0, "Serbian", ""},
      {16, "UKRAINIAN", 0, "Ukrainian", ""},
      {17, "POLISH", 0, "Polish", ""},
      {18, "ROMANIAN", 0, "Romanian", ""},
      {19, "ARABIC", 0, "Arabic", ""},
      {20, "BULGARIAN", 0, "Bulgarian", ""},
      {21, "GREEK", 0, "Greek", ""},
      {22, "KOREAN", 0, "Korean", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  def_preference_enum(srna, "language", "language", language_items, false, "Language", redraw);

  // NONE is a real choice with the value 0, so unlike the other audio enums this one needs no
  // explicit default.
  static const EnumPropertyItem device_items[] = {
      {0, "NONE", 0, "None", "Null device - there will be no audio output"},
      {1, "SDL", 0, "SDL", "SDL device - simple direct media layer, recommended for sequencer usage"},
      {2, "OPENAL", 0, "OpenAL",
       "OpenAL device - supports 3D audio, recommended for game engine usage"},
      {0, nullptr, 0, nullptr, nullptr}};
  def_preference_enum(srna, "audio_device", "audiodevice", device_items, false, "Audio Device",
                      audio);
  // The value is the number of output channels: 5.1 is five plus one, stored as 6, and 7.1 is
  // stored as 8.
  static const EnumPropertyItem channel_items[] = {
      {1, "MONO", 0, "Mono", ""},
      {2, "STEREO", 0, "Stereo", ""},
      {4, "SURROUND4", 0, "4 Channels", ""},
      {6, "SURROUND51", 0, "5.1 Surround", ""},
      {8, "SURROUND71", 0, "7.1 Surround", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  prop = def_preference_enum(srna, "audio_channels", "audiochannels", channel_items, false,
                             "Audio Channels", audio);
  // Here and in the three enums below, 0 is not an item, so each names its first entry as the
  // default: mono, 256 samples, 8-bit and 44.1 kHz.
  RNA_def_property_enum_default(prop, 1);
  static const EnumPropertyItem buffer_items[] = {
      {256, "SAMPLES_256", 0, "256", ""},       {512, "SAMPLES_512", 0, "512", ""},
      {1024, "SAMPLES_1024", 0, "1024", ""},    {2048, "SAMPLES_2048", 0, "2048", ""},
      {4096, "SAMPLES_4096", 0, "4096", ""},    {8192, "SAMPLES_8192", 0, "8192", ""},
      {16384, "SAMPLES_16384", 0, "16384", ""}, {32768, "SAMPLES_32768", 0, "32768", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  prop = def_preference_enum(srna, "audio_mixing_buffer", "mixbufsize", buffer_items, false,
                             "Audio Mixing Buffer", audio);
  RNA_def_property_enum_default(prop, 256);
  static const EnumPropertyItem format_items[] = {
      {1, "U8", 0, "8-bit Unsigned", ""},    {18, "S16", 0, "16-bit Signed", ""},
      {19, "S24", 0, "24-bit Signed", ""},   {20, "S32", 0, "32-bit Signed", ""},
      {36, "FLOAT", 0, "32-bit Float", ""},  {40, "DOUBLE", 0, "64-bit Float", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  prop = def_preference_enum(srna, "audio_sample_format", "audioformat", format_items, false,
                             "Audio Sample Format", audio);
  RNA_def_property_enum_default(prop, 1);
  // Stored in hertz and labelled in kilohertz, so 44100 appears as 44.1 kHz.
  static const EnumPropertyItem rate_items[] = {
      {44100, "RATE_44100", 0, "44.1 kHz", ""},
      {48000, "RATE_48000", 0, "48 kHz", ""},
      {96000, "RATE_96000", 0, "96 kHz", ""},
      {192000, "RATE_192000", 0, "192 kHz", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  prop = def_preference_enum(srna, "audio_sample_rate", "audiorate", rate_items, false,
                             "Audio Sample Rate", audio);
  RNA_def_property_enum_default(prop, 44100);

  // The lights are reached through the system section, but each entry is a UserSolidLight with its
  // own struct definition and its own update. The collection is not editable as a whole.
  prop = RNA_def_property(srna, "solid_lights", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "UserSolidLight");
  RNA_def_property_collection_sdna(prop, nullptr, "light", "");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Solid Lights", "");
}

// Unlike the sections, this struct lies over SolidLight, so its update must not treat the data
// pointer as a UserDef.
static void rna_def_userdef_solid_light(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "UserSolidLight", nullptr);
  RNA_def_struct_sdna(srna, "SolidLight");
  RNA_def_struct_ui_text_set(srna, "Solid Light",
                             "Light used for OpenGL lighting in solid draw mode");
  static const char *const update = "rna_userdef_solid_light_update";
  rna_def_field_flag(srna, "enabled", "flag", 0x1, "Enabled", update);
  // The three vectors differ only in field, subtype, limit and label, so one loop defines them
  // all.
  static const struct {
    const char *identifier, *field;
    int subtype;
    double soft;
    const char *ui_name;
  } vectors[] = {{"diffuse_color", "col", PROP_COLOR, 1.0, "Diffuse Color"},
                 {"specular_color", "spec", PROP_COLOR, 1.0, "Specular Color"},
                 {"direction", "vec", PROP_DIRECTION, 10000.0, "Direction"}};
  for (const auto &v : vectors) {
    PropertyRNA *prop = RNA_def_property(srna, v.identifier, PROP_FLOAT, v.subtype);
    RNA_def_property_float_sdna(prop, nullptr, v.field);
    RNA_def_property_array(prop, 3);
    // Colours get 0 to 1, while the direction needs negative components and gets -10000 to 10000.
    // This is only the range for the interface; no hard range is set on these properties here.
    RNA_def_property_ui_range(prop, v.subtype == PROP_COLOR ? 0.0 : -v.soft, v.soft, 1.0, 3);
    RNA_def_property_ui_text_set(prop, v.ui_name, "");
    RNA_def_property_update(prop, 0, update);
  }
}

static void rna_def_userdef_root(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "UserPreferences", nullptr);
  RNA_def_struct_sdna(srna, "UserDef");
  RNA_def_struct_ui_text_set(srna, "User Preferences", "Global user preferences");

  // Listed in the order shown to the user, with the stored values running 0, 1, 5, 6, 4, 2, 3.
  // Compare userpref with the values, never with positions in the list.
  static const EnumPropertyItem section_items[] = {
      {0, "INTERFACE", 0, "Interface", ""}, {1, "EDITING", 0, "Editing", ""},
      {5, "INPUT", 0, "Input", ""},         {6, "ADDONS", 0, "Add-Ons", ""},
      {4, "THEMES", 0, "Themes", ""},       {2, "FILES", 0, "File", ""},
      {3, "SYSTEM", 0, "System", ""},       {0, nullptr, 0, nullptr, nullptr}};
  def_preference_enum(srna, "active_section", "userpref", section_items, false,
                      "Active Section", redraw);

  // Each entry gives the property name, the struct made by def_section and the label. The property
  // is "inputs" while its struct is UserPreferencesInput, without the s.
  static const char *const sections[][3] = {
      {"view", "UserPreferencesView", "View & Controls"},
      {"edit", "UserPreferencesEdit", "Edit Methods"},
      {"inputs", "UserPreferencesInput", "Inputs"},
      {"filepaths", "UserPreferencesFilePaths", "File Paths"},
      {"system", "UserPreferencesSystem", "System & OpenGL"}};
  // Parallel to sections: entry i here must serve entry i there. For i = 2 that pairs "inputs"
  // with rna_UserPreferences_inputs_get; moving an entry in only one table would return a section
  // of the wrong type.
  static const char *const getters[] = {
      "rna_UserPreferences_view_get", "rna_UserPreferences_edit_get",
      "rna_UserPreferences_inputs_get", "rna_UserPreferences_filepaths_get",
      "rna_UserPreferences_system_get"};
  // The count is written out, so a sixth section needs this bound raised as well as an entry in
  // both tables.
  for (int i = 0; i < 5; i++) {
    // The field is null because UserDef has no member for a section; the getter set next builds
    // the pointer on each access.
    PropertyRNA *prop = rna_def_field_pointer(srna, sections[i][0], nullptr, sections[i][1],
                                              sections[i][2]);
    RNA_def_property_pointer_funcs(prop, getters[i], nullptr, nullptr);
    // The getters derive the child from the parent's own data, so a section is always available
    // and callers need not test for none. It cannot be replaced either, hence the removed edit
    // flag.
    RNA_def_property_add_flag(prop, PF_NEVER_NONE);
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
  }

  // Each entry gives the property name, item type, list member of UserDef and label. These
  // collections keep their default flags, unlike edited_keymaps and solid_lights.
  static const char *const lists[][4] = {{"themes", "Theme", "themes", "Themes"},
                                         {"uistyles", "ThemeStyle", "uistyles", "Styles"},
                                         {"addons", "Addon", "addons", "Addon"}};
  for (const auto &l : lists) {
    PropertyRNA *prop = RNA_def_property(srna, l[0], PROP_COLLECTION, PROP_NONE);
    RNA_def_property_struct_type(prop, l[1]);
    RNA_def_property_collection_sdna(prop, nullptr, l[2], nullptr);
    RNA_def_property_ui_text_set(prop, l[3], "");
    // Compares the text, since two equal string literals need not have the same address. Only the
    // add-on list gets a struct of its own for the collection, "Addons"; the other two remain
    // plain lists.
    if (strcmp(l[0], "addons") == 0) {
      RNA_def_property_srna(prop, "Addons");
    }
  }
}

// The root goes first because def_section nests each section under "UserPreferences" by name. The
// root itself can mention the section types earlier than they are defined, as it refers to them
// only by their names.
void RNA_def_userdef(QuorvixRNA *root)
{
  rna_def_userdef_root(root);
  rna_def_userdef_view(root);
  rna_def_userdef_edit(root);
  rna_def_userdef_input(root);
  rna_def_userdef_filepaths(root);
  rna_def_userdef_system(root);
  rna_def_userdef_solid_light(root);
}

#endif
