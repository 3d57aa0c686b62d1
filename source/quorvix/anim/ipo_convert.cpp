/* Conversion of legacy IPO curves: the (block type, channel code) tables to data paths, and the
 * walk of an old main database that moves every curve, driver, action channel and action strip
 * into the current animation records. */

#include "QKE_action.h"
#include "QKE_animsys.h"
#include "QKE_fcurve.h"
#include "QKE_ipo.h"
#include "QKE_nla_strips.h"

#include "anim_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QKE_seq_iter.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "action_types.h"
#include "camera_types.h"
#include "constraint_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "ipo_types.h"
#include "key_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "object_legacy_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "sequence_types.h"
#include "texture_types.h"
#include "world_types.h"

#include "QKE_main.h"

#include <cstdio>
#include <cstring>

// Turns old animation curves, identified by a block type and a numeric channel code, into F-curves
// addressed by a property path. do_versions_ipos_to_vevorud visits the owners first; an owner's
// block goes through ipo_to_animdata and ipo_to_vevorud to ipo_curve_convert, which copies the
// keys, asks ipo_path_for_code for the path and rescales where units differ. Plain curves end up
// in an action, driven ones in a driver list. Old channels and curves are freed as they are used
// up, so the closing passes over actions and IPO blocks handle what still holds data. The order of
// the passes therefore matters.
#define ID_CO ID_CODE('C', 'O')

// Curves with this code or MA_MODE hold bit fields. ob_path and material_path have no entry for
// them, because ipo_curve_convert splits such a curve into one curve per bit before the path
// lookup.
constexpr int OB_LAY = 19;
constexpr int MA_MODE = 18;

/* ---------------------------------------------------------------------- */
/* Tables                                                                  */

static const char *ob_path(int adrcode, int *index)
{
  static const char *const triples[] = {"location", "delta_location", "rotation_euler",
                                        "delta_rotation_euler", "scale", "delta_scale"};
  // Codes 1 to 18 are six properties of three components, in the order of triples: 8 gives (8 - 1)
  // / 3 = 2, which is rotation_euler, and component 7 % 3 = 1.
  if (adrcode >= 1 && adrcode <= 18) {
    *index = (adrcode - 1) % 3;
    return triples[(adrcode - 1) / 3];
  }
  if (adrcode >= 21 && adrcode <= 24) {
    *index = adrcode - 21;
    return "color";
  }
  return nullptr;
}

// Each range counts its components from its first code: 27 gives rotation_quaternion, component 2.
// Unlike the other tables, this one prints a message of its own for an unknown code before it
// returns null.
static const char *pchan_path(int adrcode, int *index)
{
  if (adrcode >= 1 && adrcode <= 3) {
    *index = adrcode - 1;
    return "location";
  }
  if (adrcode >= 13 && adrcode <= 15) {
    *index = adrcode - 13;
    return "scale";
  }
  if (adrcode >= 16 && adrcode <= 18) {
    *index = adrcode - 16;
    return "rotation_euler";
  }
  if (adrcode >= 25 && adrcode <= 28) {
    *index = adrcode - 25;
    return "rotation_quaternion";
  }
  std::printf("ERROR: unmatched PoseChannel setting (code %d) \n", adrcode);
  return nullptr;
}

static const char *constraint_path(int adrcode)
{
  switch (adrcode) {
    case 1:
      return "influence";
    case 2:
      return "data.head_tail";
    default:
      return nullptr;
  }
}

/* A new path for a shape-key channel. */
static char *shapekey_path(int adrcode)
{
  // Code 0 is the speed; any other code is used as the key's index, so 3 gives keys[3].value.
  // Either string is newly allocated and has to be freed by the caller.
  if (adrcode == 0) {
    return QVI_str_dup("speed");
  }
  return QVI_str_format_alloc("keys[%d].value", adrcode);
}

/* The texture-slot channel of lamps, worlds and materials: only the warp factor has a path. */
static char *mtex_path(int adrcode)
{
  int slot = -1;
  // A code is a slot bit above a five-bit property number. 0x4E contains 0x40, which is 0x20 << 1
  // and so slot 1, and 0x4E & 31 is 14: the path is textures[1].warp_factor. With several slot
  // bits set, the lowest wins.
  for (int bit = 0; bit < 18; bit++) {
    if (adrcode & (0x20 << bit)) {
      slot = bit;
      break;
    }
  }
  if (slot < 0 || (adrcode & 31) != 14) {
    return nullptr;
  }
  char prefix[32];
  std::snprintf(prefix, sizeof(prefix), "textures[%d]", slot);
  return QVI_str_format_alloc("%s.%s", prefix, "warp_factor");
}

// Codes 5 to 8 are the four components of feature_weights and 22 to 24 the three of rgb_factor,
// while 20 and 21 share noise_basis. Single-valued properties leave index at the 0 the caller put
// there.
static const char *texture_path(int adrcode, int *index)
{
  switch (adrcode) {
    case 1:
      return "noise_size";
    case 4:
      return "turbulence";
    case 5:
    case 6:
    case 7:
    case 8:
      *index = adrcode - 5;
      return "feature_weights";
    case 9:
      return "minkovsky_exponent";
    case 10:
      return "distance_metric";
    case 11:
      return "color_type";
    case 12:
      return "noise_intensity";
    case 13:
      return "distortion_amount";
    case 15:
      return "highest_dimension";
    case 16:
      return "lacunarity";
    case 17:
      return "octaves";
    case 18:
      return "offset";
    case 19:
      return "gain";
    case 20:
    case 21:
      return "noise_basis";
    case 22:
    case 23:
    case 24:
      *index = adrcode - 22;
      return "rgb_factor";
    case 25:
      return "brightness";
    case 26:
      return "constrast";
    default:
      return nullptr;
  }
}

// An unlisted code is not yet a failure: ipo_path_for_code then tries mtex_path, as it does for
// lamps and worlds.
static const char *material_path(int adrcode, int *index)
{
  switch (adrcode) {
    case 1:
    case 2:
    case 3:
      *index = adrcode - 1;
      return "diffuse_color";
    case 4:
    case 5:
    case 6:
      *index = adrcode - 4;
      return "specular_color";
    case 7:
    case 8:
    case 9:
      *index = adrcode - 7;
      return "mirror_color";
    case 10:
      return "diffuse_reflection";
    case 11:
      return "alpha";
    case 12:
      return "emit";
    case 13:
      return "ambient";
    case 14:
      return "specular_reflection";
    case 15:
      return "specular_hardness";
    case 16:
      return "specular_opacity";
    case 17:
      return "ior";
    case 19:
      return "halo.size";
    case 20:
      return "translucency";
    case 21:
      return "raytrace_mirror.reflect";
    case 22:
      return "raytrace_mirror.fresnel";
    case 23:
      return "raytrace_mirror.fresnel_fac";
    case 24:
      return "raytrace_transparency.fresnel";
    case 25:
      return "raytrace_transparency.fresnel_fac";
    case 26:
      return "halo.add";
    default:
      return nullptr;
  }
}

static const char *camera_path(int adrcode)
{
  switch (adrcode) {
    case 1:
      return "lens";
    case 2:
      return "clip_start";
    case 3:
      return "clip_end";
    case 6:
      return "shift_x";
    case 7:
      return "shift_y";
    default:
      return nullptr;
  }
}

static const char *lamp_path(int adrcode, int *index)
{
  switch (adrcode) {
    case 1:
      return "energy";
    case 2:
    case 3:
    case 4:
      *index = adrcode - 2;
      return "color";
    case 5:
      return "distance";
    case 6:
      return "spot_size";
    case 7:
      return "spot_blend";
    case 8:
      return "linear_attenuation";
    case 9:
      return "quadratic_attenuation";
    case 10:
      return "halo_intensity";
    default:
      return nullptr;
  }
}

static const char *world_path(int adrcode, int *index)
{
  switch (adrcode) {
    case 1:
    case 2:
    case 3:
      *index = adrcode - 1;
      return "horizon_color";
    case 4:
    case 5:
    case 6:
      *index = adrcode - 4;
      return "zenith_color";
    case 7:
      return "exposure";
    case 8:
      return "mist.intensity";
    case 9:
      return "mist.depth";
    case 10:
      return "mist.start";
    case 11:
      return "mist.height";
    case 15:
      return "stars.min_distance";
    case 16:
      return "stars.size";
    default:
      return nullptr;
  }
}

static const char *particle_path(int adrcode, int *index)
{
  switch (adrcode) {
    case 6:
      return "settings.angular_velocity_factor";
    case 7:
      return "settings.particle_size";
    case 8:
      return "settings.drag_factor";
    case 9:
      return "settings.brownian_factor";
    case 10:
      return "settings.damp_factor";
    case 11:
      return "settings.length";
    case 12:
      return "settings.clump_factor";
    case 13:
    case 14:
    case 15:
      *index = adrcode - 13;
      return "settings.acceleration";
    case 16:
      return "settings.kink_amplitude";
    case 17:
      return "settings.kink_frequency";
    case 18:
      return "settings.kink_shape";
    case 19:
      return "settings.billboard_tilt";
    default:
      return nullptr;
  }
}

static const char *sound_path(int adrcode)
{
  switch (adrcode) {
    case 1:
      return "volume";
    case 2:
      return "pitch";
    case 4:
      return "attenuation";
    default:
      return nullptr;
  }
}

// For strips the code does not come from the stored curve: convert_scene_strips writes 1, 2 or 3
// into it by strip type before this lookup.
static const char *sequence_path(int adrcode)
{
  switch (adrcode) {
    case 1:
      return "effect_fader";
    case 2:
      return "speed_fader";
    case 3:
      return "blend_opacity";
    default:
      return nullptr;
  }
}

// Returns a new string that the caller frees, or null when the code has no path. The result is a
// prefix for the owner plus the property: ID_AC, code 27 and a bone named Arm give
// pose.bones["Arm"].rotation_quaternion with index 2.
char *ipo_path_for_code(Sequence *seq, int *r_array_index, int blocktype, int adrcode,
                        const char *actname, const char *constname)
{
  // A constraint name outranks the block type, so the code is read as a constraint code whatever
  // block the curve came from.
  if (constname) {
    blocktype = ID_CO;
  }
  int dummy_index = 0;
  // The tables write through index without a null test, hence the dummy for callers that do not
  // want the component.
  int *index = r_array_index ? r_array_index : &dummy_index;
  *index = 0;
  const char *propname = nullptr;
  char *owned_propname = nullptr;
  bool has_table = true;
  if (blocktype > 0) {
    switch (blocktype) {
      case ID_OB:
        propname = ob_path(adrcode, index);
        break;
      case ID_AC:
        propname = pchan_path(adrcode, index);
        break;
      case ID_CO:
        propname = constraint_path(adrcode);
        break;
      case ID_KE:
        owned_propname = shapekey_path(adrcode);
        break;
      case ID_CA:
        propname = camera_path(adrcode);
        break;
      case ID_LA:
        propname = lamp_path(adrcode, index);
        if (!propname) {
          owned_propname = mtex_path(adrcode);
        }
        break;
      case ID_WO:
        propname = world_path(adrcode, index);
        if (!propname) {
          owned_propname = mtex_path(adrcode);
        }
        break;
      case ID_MA:
        propname = material_path(adrcode, index);
        if (!propname) {
          owned_propname = mtex_path(adrcode);
        }
        break;
      case ID_TE:
        propname = texture_path(adrcode, index);
        break;
      case ID_PA:
        propname = particle_path(adrcode, index);
        break;
      case ID_SO:
        propname = sound_path(adrcode);
        break;
      case ID_SQ:
        propname = sequence_path(adrcode);
        break;
      // Curve blocks have one property whatever the code is, so this case cannot fail.
      case ID_CU:
        propname = "eval_time";
        break;
      default:
        has_table = false;
        break;
    }
    // Tells two failures apart: a block type without a case is reported here, while a known type
    // with an unlisted code goes on to return null without this warning.
    if (!has_table) {
      std::printf("IPO2VEVORUD WARNING: No path for blocktype %d, adrcode %d yet \n", blocktype,
                  adrcode);
    }
    if (!propname && !owned_propname) {
      *index = 0;
      return nullptr;
    }
  }
  else if (blocktype != -1) {
    // Type 0 and negative types other than -1 are reported but do not fail. With no property name
    // the result is the prefix alone, as it is for -1, which gives no warning.
    std::printf("IPO2VEVORUD WARNING: No path for blocktype %d, adrcode %d yet \n", blocktype,
                adrcode);
  }
  if (owned_propname) {
    propname = owned_propname;
  }

  char *prefix;
  // An empty bone name counts as none. A bone with a constraint gives the constraint inside that
  // bone, a constraint alone belongs to the object, and the strip is considered when neither name
  // is given.
  if (actname && actname[0]) {
    prefix = constname ? QVI_str_format_alloc("pose.bones[\"%s\"].constraints[\"%s\"]", actname,
                                              constname)
                       : QVI_str_format_alloc("pose.bones[\"%s\"]", actname);
  }
  else if (constname) {
    prefix = QVI_str_format_alloc("constraints[\"%s\"]", constname);
  }
  else if (seq) {
    prefix = QVI_str_format_alloc("sequence_editor.sequences_all[\"%s\"]", seq->name + 2);
  }
  else {
    prefix = QVI_str_dup("");
  }
  char *path;
  // Without a property the prefix itself is the result and passes to the caller; otherwise the
  // joined string is new and the prefix is freed. The dot is added just for a non-empty prefix, so
  // an object's own property comes out as plain location.
  if (!propname) {
    path = prefix;
  }
  else {
    path = QVI_str_format_alloc("%s%s%s", prefix, prefix[0] ? "." : "", propname);
    MEM_free_block(prefix);
  }
  if (owned_propname) {
    MEM_free_block(owned_propname);
  }
  return path;
}

// Maps object codes to channels 0 to 8: location 0 to 2, rotation 3 to 5, scale 6 to 8. Code 8
// gives 3 + 8 - 7 = 4. Any other code gives 0, the same as code 1. ipo_curve_convert tests for 3
// to 5 to recognise a rotation.
int ipo_code_to_transform_channel(int adrcode)
{
  switch (adrcode) {
    case 1:
    case 2:
    case 3:
      return adrcode - 1;
    case 7:
    case 8:
    case 9:
      return 3 + adrcode - 7;
    case 13:
    case 14:
    case 15:
      return 6 + adrcode - 13;
    default:
      return 0;
  }
}

/* ---------------------------------------------------------------------- */
/* Drivers and curves                                                      */

ChannelDriver *ipo_driver_convert(IpoDriver *idriver)
{
  ChannelDriver *cdriver = MEM_calloc_struct<ChannelDriver>("ChannelDriver");
  // A type 1 driver keeps its expression in name and gets no variable. The last byte is zeroed
  // first, since a name that fills the field would have no terminator for the copy to stop at.
  if (idriver->type == 1) {
    cdriver->type = DRIVER_TYPE_PYTHON;
    idriver->name[sizeof(idriver->name) - 1] = '\0';
    QVI_str_copy_bounded(cdriver->expression, idriver->name, sizeof(cdriver->expression));
    return cdriver;
  }
  cdriver->type = DRIVER_TYPE_AVERAGE;
  DriverVar *dvar = QKE_driver_append_variable(cdriver);
  if (idriver->blocktype == ID_AR) {
    // With code 100 the name field holds two bone names, the first in bytes 0 to 31 and the second
    // from byte 32 on. They become two targets on the same object.
    if (idriver->adrcode == 100) {
      QKE_driver_variable_set_type(dvar, 1);
      DriverTarget *dtar = &dvar->targets[0];
      dtar->id = reinterpret_cast<ID *>(idriver->ob);
      QVI_str_copy_bounded(dtar->pchan_name, idriver->name, 32);
      dtar = &dvar->targets[1];
      dtar->id = reinterpret_cast<ID *>(idriver->ob);
      QVI_str_copy_bounded(dtar->pchan_name, idriver->name + 32, 32);
    }
    else {
      QKE_driver_variable_set_type(dvar, 3);
      DriverTarget *dtar = &dvar->targets[0];
      dtar->id = reinterpret_cast<ID *>(idriver->ob);
      QVI_str_copy_bounded(dtar->pchan_name, idriver->name, 32);
      dtar->transChan = short(ipo_code_to_transform_channel(idriver->adrcode));
      dtar->flag |= 0x4;
    }
  }
  else {
    QKE_driver_variable_set_type(dvar, 3);
    DriverTarget *dtar = &dvar->targets[0];
    dtar->id = reinterpret_cast<ID *>(idriver->ob);
    dtar->transChan = short(ipo_code_to_transform_channel(idriver->adrcode));
  }
  return cdriver;
}

void ipo_curve_add_grouped(ListBase *groups, ListBase *list, FCurve *fcu, const char *grpname,
                           int muteipo)
{
  // Drivers arrive here without groups, and curves of the object itself without a group name; both
  // are simply appended.
  if (!groups || !grpname) {
    QVI_list_push_back(list, fcu);
    return;
  }
  /* The group maintenance works on an action: a stand-in holding the two lists. */
  bAction tmp_act = {};
  tmp_act.curves = *list;
  tmp_act.groups = *groups;
  bActionGroup *agrp = QKE_action_group_lookup(&tmp_act, grpname);
  if (!agrp) {
    agrp = MEM_calloc_struct<bActionGroup>("bActionGroup");
    // muteipo matters when the group is created: 0x11 contains the 0x10 tested below, which mutes
    // curves as they join. A group found by name keeps its own setting.
    agrp->flag = muteipo ? 0x11 : 0x1;
    QVI_str_copy_bounded(agrp->name, grpname, sizeof(agrp->name));
    QVI_list_push_back(&tmp_act.groups, agrp);
    QVI_list_make_unique_name(&tmp_act.groups, agrp, "Group", '.', offsetof(bActionGroup, name),
                              sizeof(agrp->name));
  }
  QKE_action_group_insert_fcurve(&tmp_act, agrp, fcu);
  if (agrp->flag & 0x10) {
    fcu->flag |= FCURVE_MUTED;
  }
  *list = tmp_act.curves;
  *groups = tmp_act.groups;
}

// Ties one bit of an integer curve to the property it becomes. ipo_curve_convert walks
// material_mode_bits with a fixed count of 2, so a new row there needs that count raised as well.
struct IpoBitEntry {
  int bit;
  const char *path;
  int index;
};

static const IpoBitEntry material_mode_bits[] = {
    {0x20000, "transparency", 0},
    {0x40000, "raytrace_mirror.enabled", 0},
};

static BezTriple *ipo_keys_duplicate(const IpoCurve *icu)
{
  // The keys are copied because the old curve stays with its block, which may be converted again
  // for another user. Null means there are no keys, and callers then set totvert to 0.
  if (!icu->bezt || icu->totvert <= 0) {
    return nullptr;
  }
  BezTriple *keys = MEM_calloc_array<BezTriple>(size_t(icu->totvert), "BezTriples");
  std::memcpy(keys, icu->bezt, sizeof(BezTriple) * size_t(icu->totvert));
  return keys;
}

void ipo_curve_convert(ID *id, ListBase *groups, ListBase *list, IpoCurve *icu,
                       const char *actname, const char *constname, Sequence *seq, int muteipo)
{
  FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
  // Driver, flags and extrapolation are set up before the bit split, so that the curves duplicated
  // there start out with them.
  if (icu->driver) {
    fcu->driver = ipo_driver_convert(icu->driver);
  }
  if (icu->flag & 0x1) {
    fcu->flag |= FCURVE_VISIBLE;
  }
  if (icu->flag & 0x2) {
    fcu->flag |= FCURVE_SELECTED;
  }
  if (icu->flag & 0x20) {
    fcu->flag |= FCURVE_ACTIVE;
  }
  if (icu->flag & 0x80) {
    fcu->flag |= FCURVE_MUTED;
  }
  if (icu->flag & 0x40) {
    fcu->flag |= FCURVE_PROTECTED;
  }
  if (icu->flag & 0x10) {
    fcu->flag |= FCURVE_AUTO_HANDLES;
  }
  // Modes 0 and 1 carry over as extend values. Modes 2 and 3 become a cycles modifier, with mode 1
  // or 2 on both ends. Other values leave extend at zero.
  switch (icu->extrap) {
    case 0:
    case 1:
      fcu->extend = icu->extrap;
      break;
    case 2:
    case 3: {
      FModifier *fcm = QKE_fmodifier_append(&fcu->modifiers, FMODIFIER_TYPE_CYCLES);
      FMod_Cycles *data = static_cast<FMod_Cycles *>(fcm->data);
      data->before_mode = data->after_mode = icu->extrap == 2 ? 1 : 2;
      break;
    }
    default:
      break;
  }

  const bool layer_bits = icu->blocktype == ID_OB && icu->adrcode == OB_LAY;
  const bool mode_bits = icu->blocktype == ID_MA && icu->adrcode == MA_MODE;
  if (layer_bits || mode_bits) {
    // Layer curves cover bits 0 to 20, material curves the two rows of material_mode_bits.
    const int totbits = layer_bits ? 21 : 2;
    if (anim_debug()) {
      std::printf("\tconvert bitflag ipocurve, totbits = %d \n", totbits);
    }
    fcu->flag |= FCURVE_INT_VALUES | FCURVE_DISCRETE_VALUES;
    for (int b = 0; b < totbits; b++) {
      const int bit = layer_bits ? (1 << b) : material_mode_bits[b].bit;
      const char *path = layer_bits ? "layer" : material_mode_bits[b].path;
      // fcu itself serves the last bit. It therefore still has no path or keys while the earlier
      // bits duplicate it, and no spare curve is left to free.
      FCurve *fcurve = b + 1 < totbits ? QKE_fcurve_duplicate(fcu) : fcu;
      fcurve->rna_path = QVI_str_dup(path);
      fcurve->array_index = layer_bits ? b : material_mode_bits[b].index;
      fcurve->totvert = icu->totvert;
      fcurve->bezt = ipo_keys_duplicate(icu);
      if (!fcurve->bezt) {
        fcurve->totvert = 0;
      }
      for (int i = 0; i < fcurve->totvert; i++) {
        BezTriple *dst = &fcurve->bezt[i];
        dst->ipo = 0;
        dst->hide = 0;
        // A key value of 5 has bits 1 and 4 set, so the curves for layers 0 and 2 get 1.0 at this
        // key and the other layers 0.0. Both handles take the key's height.
        const float value = (int(dst->vec[1][1]) & bit) ? 1.0f : 0.0f;
        dst->vec[0][1] = dst->vec[1][1] = dst->vec[2][1] = value;
      }
      ipo_curve_add_grouped(groups, list, fcurve, actname, muteipo);
    }
    // Bit curves leave before the path lookup and the unit scaling: their paths are set, and their
    // values are already 0 or 1.
    return;
  }

  fcu->rna_path = ipo_path_for_code(seq, &fcu->array_index, icu->blocktype, icu->adrcode, actname,
                                    constname);
  // A curve without a path is still converted and added to its list, but disabled.
  if (!fcu->rna_path) {
    fcu->flag |= FCURVE_DISABLED;
  }
  fcu->bezt = ipo_keys_duplicate(icu);
  fcu->totvert = fcu->bezt ? icu->totvert : 0;
  const bool rotation = (icu->blocktype == ID_OB && icu->adrcode >= 7 && icu->adrcode <= 9) ||
                        (icu->blocktype == ID_AC && icu->adrcode >= 16 && icu->adrcode <= 18);
  // The cast to Curve in the loop rests on this test of the id's type. The closing passes give a
  // null id, so their eval_time keys keep their old scale.
  const bool eval_time = id && QKE_id_code(id) == ID_CU && icu->blocktype == ID_CU &&
                         fcu->rna_path && std::strcmp(fcu->rna_path, "eval_time") == 0;
  bool driven_by_rotation = false;
  // Reads the driver built above, where channels 3 to 5 are rotations. Expression drivers have no
  // variable, so this stays false for them.
  if (fcu->driver && fcu->driver->variables.first) {
    const DriverVar *dvar = static_cast<const DriverVar *>(fcu->driver->variables.first);
    driven_by_rotation = dvar->type == 3 && dvar->targets[0].transChan >= 3 &&
                         dvar->targets[0].transChan <= 5;
  }
  for (int i = 0; i < fcu->totvert; i++) {
    BezTriple *dst = &fcu->bezt[i];
    // The curve's interpolation replaces the one stored in the key; with 3 the keys keep their
    // own.
    if (icu->ipo != 3) {
      dst->ipo = icu->ipo;
    }
    dst->hide = 0;
    // The key and both handles go through the same scaling, so the handles keep their place
    // relative to the key.
    for (int k = 0; k < 3; k++) {
      if (rotation) {
        // The factor is ten degrees in radians: a stored 9 becomes about 1.5708, a right angle.
        dst->vec[k][1] *= 0.17453294f;
      }
      if (eval_time) {
        // The old value is a fraction of the path length: with pathlen 100, 0.5 becomes 50.
        dst->vec[k][1] *= float(reinterpret_cast<Curve *>(id)->pathlen);
      }
      if (driven_by_rotation) {
        // On a driven curve x is the driver's input, here an angle in degrees: 90 becomes about
        // 1.5708, matching a rotation channel in radians.
        dst->vec[k][0] *= 0.017453292f;
      }
      // Without flag 0x100, x runs from 0 to 100 over the strip and is turned into frames: for a
      // strip from 100 to 300, 25 becomes 100 + 25 * 200 / 100 = 150.
      if (seq && !(seq->flag & 0x100)) {
        dst->vec[k][0] = float(seq->startdisp) +
                         dst->vec[k][0] * float(seq->enddisp - seq->startdisp) / 100.0f;
      }
    }
  }
  ipo_curve_add_grouped(groups, list, fcu, actname, muteipo);
}

/* ---------------------------------------------------------------------- */
/* IPO blocks                                                              */

static void ipo_curve_free(IpoCurve *icu)
{
  // Does not unlink the curve, so callers read its next pointer beforehand and clear the list
  // heads afterwards.
  if (icu->bezt) {
    MEM_free_block(icu->bezt);
  }
  if (icu->bp) {
    MEM_free_block(icu->bp);
  }
  if (icu->driver) {
    MEM_free_block(icu->driver);
  }
  MEM_free_block(icu);
}

// Drops the curves without converting them. The block itself stays and its user count is not
// touched.
void ipo_curves_release(Ipo *ipo)
{
  if (!ipo) {
    return;
  }
  int n = 0;
  IpoCurve *icu = static_cast<IpoCurve *>(ipo->curve.first);
  while (icu) {
    IpoCurve *next = icu->next;
    ipo_curve_free(icu);
    n++;
    icu = next;
  }
  ipo->curve.first = ipo->curve.last = nullptr;
  if (anim_debug()) {
    std::printf("Freed %d (Unconverted) Ipo-Curves from IPO '%s' \n", n, ipo->id.name + 2);
  }
}

// Sends driven curves to drivers and the others to anim, with their groups. What it adds are new
// curves; the old ones stay in the block until its last user has come through.
void ipo_to_vevorud(Ipo *ipo, ID *id, const char *actname, const char *constname, Sequence *seq,
                    ListBase *groups, ListBase *anim, ListBase *drivers)
{
  if (anim_debug()) {
    std::printf("ipo_to_vevorud \n");
  }
  if (!ipo || !anim || !drivers) {
    return;
  }
  // In object blocks these two channel names stand for the object itself, not for a bone, so the
  // curves get neither a pose.bones prefix nor a group.
  if (actname && ipo->blocktype == ID_OB &&
      (std::strcmp(actname, "Object") == 0 || std::strcmp(actname, "Shape") == 0)) {
    actname = nullptr;
  }
  IpoCurve *icu = static_cast<IpoCurve *>(ipo->curve.first);
  while (icu) {
    IpoCurve *next = icu->next;
    if (icu->driver) {
      // A driver that is not an expression needs an object to read from. Without one the driver is
      // freed and the curve produces no F-curve in this call.
      if (!icu->driver->ob && icu->driver->type != 1) {
        MEM_free_block(icu->driver);
        icu->driver = nullptr;
        icu = next;
        continue;
      }
      ipo_curve_convert(id, nullptr, drivers, icu, actname, constname, seq, ipo->muteipo);
    }
    else {
      ipo_curve_convert(id, groups, anim, icu, actname, constname, seq, ipo->muteipo);
    }
    icu = next;
  }
  // Worked out before the count drops: one user left, or two of which one is the fake user.
  const bool last_user = ipo->id.us == 1 || (ipo->id.us == 2 && (ipo->id.flag & ID_FLAG_FAKEUSER));
  ipo->id.us--;
  if (last_user) {
    IpoCurve *c = static_cast<IpoCurve *>(ipo->curve.first);
    while (c) {
      IpoCurve *next = c->next;
      ipo_curve_free(c);
      c = next;
    }
    ipo->curve.first = ipo->curve.last = nullptr;
  }
}

void ipo_action_channels_convert(bAction *act, ID *id, ListBase *groups, ListBase *curves,
                                 ListBase *drivers)
{
  // The channels are freed below, so an action is converted once. A later owner or strip with the
  // same action stops here.
  if (!act || !act->chanbase.first) {
    return;
  }
  // The old groups are discarded because ipo_curve_add_grouped builds them again from the channel
  // names.
  QVI_list_free_links(&act->groups);
  if (groups == &act->groups) {
    groups->first = groups->last = nullptr;
  }
  bActionChannel *achan = static_cast<bActionChannel *>(act->chanbase.first);
  while (achan) {
    bActionChannel *next = achan->next;
    // The name goes into paths and group names as a C string, so a field filled to its end needs a
    // terminator first.
    achan->name[sizeof(achan->name) - 1] = '\0';
    if (achan->ipo) {
      ipo_to_vevorud(achan->ipo, id, achan->name, nullptr, nullptr, groups, curves, drivers);
      achan->ipo->id.us--;
      achan->ipo = nullptr;
    }
    bConstraintChannel *conchan =
        static_cast<bConstraintChannel *>(achan->constraintChannels.first);
    while (conchan) {
      bConstraintChannel *cnext = conchan->next;
      conchan->name[sizeof(conchan->name) - 1] = '\0';
      if (conchan->ipo) {
        // The channel's name is also the group name, so constraint curves land in the group of
        // their bone, while the constraint's name appears in the path alone.
        ipo_to_vevorud(conchan->ipo, id, achan->name, conchan->name, nullptr, groups, curves,
                       drivers);
        conchan->ipo->id.us--;
        conchan->ipo = nullptr;
      }
      MEM_free_block(conchan);
      conchan = cnext;
    }
    MEM_free_block(achan);
    achan = next;
  }
  act->chanbase.first = act->chanbase.last = nullptr;
}

void ipo_to_animdata(ID *id, Ipo *ipo, const char *actname, const char *constname,
                     Sequence *seq)
{
  if (!id || !ipo) {
    return;
  }
  // Looks the animation data up without creating it, so callers run QKE_animdata_ensure first. If
  // there is none, the block is left unconverted.
  AnimData *adt = QKE_animdata_of_id(id);
  if (!adt) {
    std::printf("ERROR ipo_to_animdata(): adt invalid \n");
    return;
  }
  if (anim_debug()) {
    std::printf("ipo to animdata - ID:%s, IPO:%s, actname:%s constname:%s seqname:%s  curves:%d \n",
                id->name + 2, ipo->id.name + 2, actname ? actname : "<None>",
                constname ? constname : "<None>", seq ? seq->name + 2 : "<None>",
                QVI_list_count(&ipo->curve));
  }
  // Curves are gathered in local lists first, so that an action is created just when there is a
  // plain curve to hold. A block with drivers alone gets none.
  ListBase anim = {nullptr, nullptr};
  ListBase drivers = {nullptr, nullptr};
  ipo_to_vevorud(ipo, id, actname, constname, seq, nullptr, &anim, &drivers);
  if (anim.first) {
    if (anim_debug()) {
      std::printf("\thas anim \n");
    }
    if (!adt->action) {
      adt->action = QKE_action_create("ConvData_Action");
      if (anim_debug()) {
        std::printf("\t\tadded new action \n");
      }
    }
    if (adt->action) {
      // Curves already in the action, such as those from act_to_adt, stay ahead of the new ones.
      QVI_list_move_all_to_tail(&adt->action->curves, &anim);
    }
    else {
      QKE_fcurve_list_destroy(&anim);
    }
  }
  if (drivers.first) {
    if (anim_debug()) {
      std::printf("\thas drivers \n");
    }
    QVI_list_move_all_to_tail(&adt->drivers, &drivers);
  }
}

void act_to_adt(ID *id, bAction *act)
{
  AnimData *adt = QKE_animdata_of_id(id);
  if (!adt || !act || !act->chanbase.first) {
    return;
  }
  // With no action set yet, the old action becomes the current one and is converted in place.
  // Otherwise its curves join the action already there, and convert_object then lets go of the old
  // one.
  if (!adt->action) {
    adt->action = act;
    if (anim_debug()) {
      std::printf("act_to_adt - set adt action to act \n");
    }
  }
  ipo_action_channels_convert(act, id, &adt->action->groups, &adt->action->curves, &adt->drivers);
}

void ipo_strips_to_nla(ID *id, ListBase *strips)
{
  AnimData *adt = QKE_animdata_of_id(id);
  if (!adt || !strips) {
    return;
  }
  // One track is filled for as long as it accepts strips; a refused strip starts the next. The
  // first strip relies on the insert refusing a null track.
  NlaTrack *nlt = nullptr;
  bActionStrip *as = static_cast<bActionStrip *>(strips->first);
  while (as) {
    bActionStrip *next = as->next;
    if (as->act) {
      bAction *act = as->act;
      // The strip refers to the action, so the channels are converted into the action's own lists,
      // while drivers go to the owner. A second strip of the same action finds no channels left
      // and just gets its NLA strip.
      ipo_action_channels_convert(act, id, &act->groups, &act->curves, &adt->drivers);
      NlaStrip *strip = QKE_nlastrip_create(act);
      strip->start = as->start;
      strip->end = as->end;
      strip->actstart = as->actstart;
      strip->actend = as->actend;
      strip->repeat = as->repeat;
      strip->scale = as->scale;
      strip->blendin = as->blendin;
      strip->blendout = as->blendout;
      strip->blendmode = as->mode == 1 ? NLASTRIP_MODE_ADD : NLASTRIP_MODE_REPLACE;
      // The flags sit on different bits in the two records: 0x21 becomes 0x200 | 0x2 = 0x202. Old
      // bit 0x8 is not part of this, as it selects extendmode below.
      int flag = 0;
      if (as->flag & 0x20) {
        flag |= 0x200;
      }
      if (as->flag & 0x800) {
        flag |= 0x400;
      }
      if (as->flag & 0x1) {
        flag |= 0x2;
      }
      if (as->flag & 0x10) {
        flag |= 0x1;
      }
      if (as->flag & 0x40) {
        flag |= 0x1000;
      }
      if (as->flag & 0x80) {
        flag |= 0x800;
      }
      strip->flag = flag;
      strip->extendmode = (as->flag & 0x8) ? NLASTRIP_EXTEND_HOLD : NLASTRIP_EXTEND_NOTHING;
      if (!QKE_nlatrack_insert_strip(nlt, strip)) {
        nlt = QKE_nlatrack_create(adt, nullptr);
        QKE_nlatrack_insert_strip(nlt, strip);
      }
    }
    // Runs for strips without an action too: these are removed and leave nothing in the NLA.
    QVI_list_free_links(&as->modifiers);
    QVI_list_unlink(strips, as);
    MEM_free_block(as);
    as = next;
  }
}

/* ---------------------------------------------------------------------- */
/* The whole database                                                      */

/* Converts the IPO of a block that has one (ensuring its animation data), then drops it. */
static void convert_block_ipo(ID *id, Ipo **ipo_field, const char *what)
{
  // Returning before QKE_animdata_ensure keeps blocks without an IPO from getting empty animation
  // data.
  if (!*ipo_field) {
    return;
  }
  if (anim_debug()) {
    std::printf("\tconverting %s %s \n", what, id->name + 2);
  }
  QKE_animdata_ensure(id);
  ipo_to_animdata(id, *ipo_field, nullptr, nullptr, nullptr);
  (*ipo_field)->id.us--;
  *ipo_field = nullptr;
}

static void convert_object(Object *ob)
{
  ID *id = &ob->id;
  if (anim_debug()) {
    std::printf("\tconverting ob %s \n", id->name + 2);
  }
  // With strips present the object lets go of its action without converting it. If no strip uses
  // that action, its channels wait for the pass over main->actions at the end.
  if (ob->nlastrips.first) {
    AnimData *adt = QKE_animdata_ensure(id);
    if (ob->ipo) {
      ipo_to_animdata(id, ob->ipo, nullptr, nullptr, nullptr);
      ob->ipo->id.us--;
      ob->ipo = nullptr;
    }
    if (ob->action) {
      ob->action->id.us--;
      ob->action = nullptr;
    }
    ipo_strips_to_nla(id, &ob->nlastrips);
    (void)adt;
  }
  else if (ob->action || ob->ipo) {
    AnimData *adt = QKE_animdata_ensure(id);
    // The action goes before the IPO, so that it becomes the current action and the IPO's curves
    // are added to it. In the other order ipo_to_animdata would create an action of its own first.
    if (ob->action) {
      act_to_adt(id, ob->action);
      // When the action was taken over, the object's user is kept for it; the count drops just
      // when the animation data uses another action.
      if (adt->action != ob->action) {
        ob->action->id.us--;
        ob->action = nullptr;
      }
    }
    if (ob->ipo) {
      ipo_to_animdata(id, ob->ipo, nullptr, nullptr, nullptr);
      ob->ipo->id.us--;
      ob->ipo = nullptr;
    }
  }
  if (ob->pose) {
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
         pchan = pchan->next) {
      for (bConstraint *con = static_cast<bConstraint *>(pchan->constraints.first); con;
           con = con->next) {
        if (con->ipo) {
          QKE_animdata_ensure(id);
          // With the bone's name the path becomes pose.bones["..."].constraints["..."]; the
          // object's own constraints below pass no bone and get the constraints part alone.
          ipo_to_animdata(id, con->ipo, pchan->name, con->name, nullptr);
          con->ipo->id.us--;
          con->ipo = nullptr;
        }
      }
    }
  }
  for (bConstraint *con = static_cast<bConstraint *>(ob->constraints.first); con;
       con = con->next) {
    if (con->ipo) {
      QKE_animdata_ensure(id);
      ipo_to_animdata(id, con->ipo, nullptr, con->name, nullptr);
      con->ipo->id.us--;
      con->ipo = nullptr;
    }
  }
  // Unlike the constraints above, these channel records are freed themselves, whether or not they
  // had an IPO.
  bConstraintChannel *conchan = static_cast<bConstraintChannel *>(ob->constraintChannels.first);
  while (conchan) {
    bConstraintChannel *next = conchan->next;
    conchan->name[sizeof(conchan->name) - 1] = '\0';
    if (conchan->ipo) {
      QKE_animdata_ensure(id);
      ipo_to_animdata(id, conchan->ipo, nullptr, conchan->name, nullptr);
      conchan->ipo->id.us--;
      conchan->ipo = nullptr;
    }
    MEM_free_block(conchan);
    conchan = next;
  }
  ob->constraintChannels.first = ob->constraintChannels.last = nullptr;
}

static void convert_scene_strips(Scene *scene)
{
  if (!scene->ed || !scene->ed->seqbase.first) {
    return;
  }
  // Strip curves are stored with the scene, so this one record serves the whole sequence editor.
  QKE_animdata_ensure(&scene->id);
  SeqArrayIter iter;
  for (seq_iter_begin(scene->ed, &iter, 0); iter.valid; seq_iter_next(&iter)) {
    Sequence *seq = iter.current;
    IpoCurve *icu = seq->ipo ? static_cast<IpoCurve *>(seq->ipo->curve.first) : nullptr;
    // A strip without curves gets flag 0x400000 and is otherwise left as it is.
    if (!icu) {
      seq->flag |= 0x400000;
      continue;
    }
    if (anim_debug()) {
      std::printf("\tconverting sequence strip %s \n", seq->name + 2);
    }
    // The code must be in place before ipo_to_animdata, as sequence_path reads it: 3 gives
    // blend_opacity, 2 speed_fader and 1 effect_fader. It is written into the block's first curve.
    switch (seq->type) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 28:
        icu->adrcode = 3;
        break;
      case 29:
        icu->adrcode = 2;
        break;
      default:
        icu->adrcode = 1;
        break;
    }
    ipo_to_animdata(&scene->id, seq->ipo, nullptr, nullptr, seq);
    seq->ipo->id.us--;
    seq->ipo = nullptr;
  }
  seq_iter_end(&iter);
}

void do_versions_ipos_to_vevorud(Main *main)
{
  if (!main) {
    std::printf("Argh! Main is NULL in do_versions_ipos_to_vevorud() \n");
    return;
  }
  // Version 249 is the last one converted; from 250 on the database is left unchanged.
  if (main->versionfile >= 250) {
    std::printf("WARNING: Animation data too new to convert (Version %d) \n", main->versionfile);
    return;
  }
  if (anim_debug()) {
    std::printf("INFO: Converting to Vevorud... \n");
  }
  // Actions and IPO blocks converted without an owner have no animation data to take their
  // drivers. Those are gathered here and destroyed at the end.
  ListBase drivers = {nullptr, nullptr};

  // Objects come ahead of the pass over actions, so that their channels are converted while the
  // owner is known and its drivers have a place to go.
  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    convert_object(ob);
  }
  for (Key *key = static_cast<Key *>(main->keys.first); key;
       key = static_cast<Key *>(key->id.next)) {
    convert_block_ipo(&key->id, &key->ipo, "key");
  }
  for (Material *ma = static_cast<Material *>(main->materials.first); ma;
       ma = static_cast<Material *>(ma->id.next)) {
    convert_block_ipo(&ma->id, &ma->ipo, "material");
  }
  for (World *wo = static_cast<World *>(main->worlds.first); wo;
       wo = static_cast<World *>(wo->id.next)) {
    convert_block_ipo(&wo->id, &wo->ipo, "world");
  }
  for (Scene *scene = static_cast<Scene *>(main->scenes.first); scene;
       scene = static_cast<Scene *>(scene->id.next)) {
    convert_scene_strips(scene);
  }
  for (Tex *tex = static_cast<Tex *>(main->textures.first); tex;
       tex = static_cast<Tex *>(tex->id.next)) {
    convert_block_ipo(&tex->id, &tex->ipo, "texture");
  }
  for (Camera *ca = static_cast<Camera *>(main->cameras.first); ca;
       ca = static_cast<Camera *>(ca->id.next)) {
    convert_block_ipo(&ca->id, &ca->ipo, "camera");
  }
  for (Lamp *la = static_cast<Lamp *>(main->lamps.first); la;
       la = static_cast<Lamp *>(la->id.next)) {
    convert_block_ipo(&la->id, &la->ipo, "lamp");
  }
  for (Curve *cu = static_cast<Curve *>(main->curves.first); cu;
       cu = static_cast<Curve *>(cu->id.next)) {
    convert_block_ipo(&cu->id, &cu->ipo, "curve");
  }
  for (bAction *act = static_cast<bAction *>(main->actions.first); act;
       act = static_cast<bAction *>(act->id.next)) {
    if (anim_debug()) {
      std::printf("\tconverting action %s \n", act->id.name + 2);
    }
    // An action already converted for an object or strip has no channels left, and the call
    // returns at once. The others are converted in place.
    ipo_action_channels_convert(act, nullptr, &act->groups, &act->curves, &drivers);
  }
  for (Ipo *ipo = static_cast<Ipo *>(main->ipos.first); ipo;
       ipo = static_cast<Ipo *>(ipo->id.next)) {
    // This pass has to come last, because the passes above free the curves of a block at its last
    // user. Curves still present go into a new action, with no bone or constraint prefix as no
    // owner is given.
    if (ipo->curve.first) {
      if (anim_debug()) {
        std::printf("\tconverting ipo %s \n", ipo->id.name + 2);
      }
      bAction *new_act = QKE_action_create("ConvIPO_Action");
      if (new_act) {
        ipo_to_vevorud(ipo, nullptr, nullptr, nullptr, nullptr, &new_act->groups,
                       &new_act->curves, &drivers);
      }
    }
    // Converted or not, the block ends up without users, the fake one included.
    ipo->id.flag &= ~ID_FLAG_FAKEUSER;
    ipo->id.us = 0;
  }
  QKE_fcurve_list_destroy(&drivers);
  if (anim_debug()) {
    std::printf("INFO: Vevorud convert done \n");
  }
}
