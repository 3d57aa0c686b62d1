/* Which icon a row shows, by element type, data-block code, object, lamp, strip and modifier
 * type. */
#include "outliner_intern.h"

#include "UI_icons.h"

#include "QVI_listbase.h"

#include "id_types.h"
#include "lamp_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "sequence_types.h"

namespace
{

// The cases are the raw values of Object.type. A type with no case, such as 6, gives 0, which
// callers read as no icon, not the dot that other lookups fall back on.
int object_icon(const Object *ob)
{
  switch (ob->type) {
    case 0:
      return ICON_OUTLINER_OB_EMPTY;
    case 1:
      return ICON_OUTLINER_OB_MESH;
    case 2:
      return ICON_OUTLINER_OB_CURVE;
    case 3:
      return ICON_OUTLINER_OB_SURFACE;
    case 4:
      return ICON_OUTLINER_OB_FONT;
    case 5:
      return ICON_OUTLINER_OB_META;
    case 10:
      return ICON_OUTLINER_OB_LAMP;
    case 11:
      return ICON_OUTLINER_OB_CAMERA;
    case 22:
      return ICON_OUTLINER_OB_LATTICE;
    case 25:
      return ICON_OUTLINER_OB_ARMATURE;
    default:
      return 0;
  }
}

// The lamp's type is the index into the table, so the entries must stay in type order: type 2
// gives ICON_LAMP_SPOT. A value outside 0 to 4, negative ones included, gets the general lamp icon
// instead of reading past the table.
int lamp_icon(const Lamp *la)
{
  static const int icons[] = {ICON_LAMP_POINT, ICON_LAMP_SUN, ICON_LAMP_SPOT, ICON_LAMP_HEMI,
                              ICON_LAMP_AREA};
  return la->type >= 0 && la->type < 5 ? icons[la->type] : ICON_OUTLINER_DATA_LAMP;
}

// Objects and lamps are settled before the table because their icon depends on a type stored
// inside the block. Those two paths read through id, so it must point to a block that really
// matches idcode; the other codes are looked up without touching id. A code found nowhere gives 0.
int id_icon(const ID *id, short idcode)
{
  struct Code {
    short code;
    int icon;
  };
  static const Code codes[] = {
      {ID_ME, ICON_OUTLINER_DATA_MESH},    {ID_CU, ICON_OUTLINER_DATA_CURVE},
      {ID_MB, ICON_OUTLINER_DATA_META},    {ID_LT, ICON_OUTLINER_DATA_LATTICE},
      {ID_MA, ICON_MATERIAL_DATA},         {ID_TE, ICON_TEXTURE_DATA},
      {ID_IM, ICON_IMAGE_DATA},            {ID_SO, ICON_SPEAKER},
      {ID_AR, ICON_OUTLINER_DATA_ARMATURE}, {ID_CA, ICON_OUTLINER_DATA_CAMERA},
      {ID_KE, ICON_SHAPEKEY_DATA},         {ID_WO, ICON_WORLD_DATA},
      {ID_AC, ICON_ACTION},                {ID_CODE('N', 'L'), ICON_NLA},
      {ID_TX, ICON_SCRIPT},                {ID_GR, ICON_GROUP},
      {ID_LI, ICON_LIBRARY_DATA_DIRECT},   {ID_SC, ICON_SCENE_DATA},
  };
  if (idcode == ID_OB) {
    return object_icon(reinterpret_cast<const Object *>(id));
  }
  if (idcode == ID_LA) {
    return lamp_icon(reinterpret_cast<const Lamp *>(id));
  }
  for (const Code &c : codes) {
    if (c.code == idcode) {
      return c.icon;
    }
  }
  return 0;
}

// nr is the modifier's position in the object's list, not its type. When the list has no link at
// that position the row gets a dot.
int modifier_icon(const Object *ob, int nr)
{
  const auto *md = static_cast<const ModifierData *>(QVI_list_link_at(&ob->modifiers, nr));
  if (!md) {
    return ICON_DOT;
  }
  // Indexed by ModifierData.type, so position matters: type 5 gives ICON_MOD_MIRROR, and 19 and 20
  // share the particle icon. The dots at 0, 30 and 32 hold places; removing one would shift every
  // later icon by one.
  static const int icons[] = {
      ICON_DOT,          ICON_MOD_SUBSURF,   ICON_MOD_LATTICE,      ICON_MOD_CURVE,
      ICON_MOD_BUILD,    ICON_MOD_MIRROR,    ICON_MOD_DECIM,        ICON_MOD_WAVE,
      ICON_MOD_ARMATURE, ICON_HOOK,          ICON_MOD_SOFT,         ICON_MOD_BOOLEAN,
      ICON_MOD_ARRAY,    ICON_MOD_EDGESPLIT, ICON_MOD_DISPLACE,     ICON_MOD_UVPROJECT,
      ICON_MOD_SMOOTH,   ICON_MOD_CAST,      ICON_MOD_MESHDEFORM,   ICON_MOD_PARTICLES,
      ICON_MOD_PARTICLES, ICON_MOD_EXPLODE,  ICON_MOD_CLOTH,        ICON_MOD_PHYSICS,
      ICON_MOD_BEVEL,    ICON_MOD_SHRINKWRAP, ICON_MOD_FLUIDSIM,    ICON_MOD_MASK,
      ICON_MOD_SIMPLEDEFORM, ICON_MOD_MULTIRES, ICON_DOT,           ICON_MOD_SMOKE,
      ICON_DOT,          ICON_MOD_SOLIDIFY,  ICON_MOD_SCREW,
  };
  // Taken from the table itself, 35 entries now, so an appended icon widens the accepted range by
  // itself. Type 40 would give a dot.
  const int n = int(sizeof(icons) / sizeof(icons[0]));
  return md->type >= 0 && md->type < n ? icons[md->type] : ICON_DOT;
}

} // namespace

// The store element's type chooses the icon, and te supplies the finer code where one is needed.
// Data-block rows can return 0 through id_icon.
int outliner_element_icon(const SpaceOops *soops, const TreeElem *te)
{
  const TreeStoreElem *tselem = outliner_store_elem(soops, te);
  if (!tselem) {
    return ICON_DOT;
  }
  switch (tselem->type) {
    case OE_ID:
      return id_icon(tselem->id, te->idcode);
    case OE_NLA_BASE:
    case OE_NLA_TRACK:
      return ICON_NLA;
    case OE_NLA_ACTION:
      return ICON_ACTION;
    case OE_DEFGROUP_BASE:
      return ICON_GROUP_VERTEX;
    case OE_BONE:
    case OE_EBONE:
    case OE_POSE_CHANNEL:
      return ICON_BONE_DATA;
    case OE_CONSTRAINT_BASE:
      return ICON_CONSTRAINT;
    case OE_MODIFIER_BASE:
      return ICON_MODIFIER;
    case OE_MODIFIER:
      // For a modifier row the store element's id is the object that owns the modifier, and nr is
      // its place in that object's list.
      return modifier_icon(reinterpret_cast<const Object *>(tselem->id), tselem->nr);
    case OE_LINKED_OB:
    case OE_SEQUENCE_DUP:
      return ICON_OBJECT_DATA;
    case OE_POSE_BASE:
      return ICON_ARMATURE_DATA;
    case OE_ANIM_DATA:
      return ICON_ANIM_DATA;
    case OE_PROXY:
      return ICON_GHOST;
    case OE_R_LAYER_BASE:
    case OE_R_LAYER:
      return ICON_RENDERLAYERS;
    case OE_LINKED_MAT:
      return ICON_MATERIAL_DATA;
    case OE_LINKED_LAMP:
      return ICON_LAMP_DATA;
    case OE_POSEGRP_BASE:
      return ICON_VERTEXSEL;
    case OE_SEQUENCE:
      // In strip rows idcode holds a strip type, not a data-block code. Each branch returns, so
      // control cannot run on into OE_SEQ_STRIP.
      switch (te->idcode) {
        case SEQ_TYPE_IMAGE:
          return ICON_IMAGE_COL;
        case SEQ_TYPE_META:
          return ICON_DOT;
        case SEQ_TYPE_SCENE:
          return ICON_SCENE;
        case SEQ_TYPE_MOVIE:
          return ICON_SEQUENCE;
        case SEQ_TYPE_SOUND:
          return ICON_SOUND;
        default:
          return ICON_PARTICLES;
      }
    case OE_SEQ_STRIP:
      return ICON_LIBRARY_DATA_DIRECT;
    case OE_LINKED_PSYS:
      return ICON_PARTICLES;
    // Rows such as single vertex groups, constraints, render passes and key-map items end here.
    default:
      return ICON_DOT;
  }
}
