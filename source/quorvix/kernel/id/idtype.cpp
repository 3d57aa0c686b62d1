/*
 * Answers questions about a block type from its short code, out of fixed tables. One table maps a
 * code to its names and whether it can be linked; another holds the type's flags, the offset of
 * its list in Main, its allocation name and its record size. Lookups in the second go through one
 * linear search whose index also picks the type's callback slot, so rows and slots share one
 * numbering. The constant tables need no set-up, while the slots and the hook table start zeroed,
 * so a caller tests a callback before calling it.
 */
#include "QKE_idtype.h"
#include "HOOK_registry.h"

#include "QKE_main.h"
#include "id_intern.h"

#include "action_types.h"
#include "armature_types.h"
#include "brush_types.h"
#include "camera_types.h"
#include "curve_types.h"
#include "gpencil_types.h"
#include "group_types.h"
#include "id_types.h"
#include "image_types.h"
#include "ipo_types.h"
#include "key_types.h"
#include "lamp_types.h"
#include "lattice_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "metaball_types.h"
#include "node_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "sound_types.h"
#include "text_types.h"
#include "texture_types.h"
#include "vfont_types.h"
#include "windowmanager_types.h"
#include "world_types.h"

#include <cstddef>

// This table and qke_idtype_rows do not cover the same codes. ID_ID and ID_SQ have names here but
// no list in Main, and ID_PY has a list but no names: 30 rows here, less 2, plus 1, gives the 29
// rows below. A code found in one table may therefore be missing from the other.
const QKE_IDCodeInfo QKE_idcode_table[] = {
    {ID_AC, QKE_IDCODE_LINKABLE, "Action", "actions"},
    {ID_AR, QKE_IDCODE_LINKABLE, "Armature", "armatures"},
    {ID_BR, QKE_IDCODE_LINKABLE, "Brush", "brushes"},
    {ID_CA, QKE_IDCODE_LINKABLE, "Camera", "cameras"},
    {ID_CU, QKE_IDCODE_LINKABLE, "Curve", "curves"},
    {ID_GD, QKE_IDCODE_LINKABLE, "GPencil", "gpencil"},
    {ID_GR, QKE_IDCODE_LINKABLE, "Group", "groups"},
    {ID_ID, 0, "ID", "ids"},
    {ID_IM, QKE_IDCODE_LINKABLE, "Image", "images"},
    {ID_IP, QKE_IDCODE_LINKABLE, "Ipo", "ipos"},
    {ID_KE, 0, "Key", "keys"},
    {ID_LA, QKE_IDCODE_LINKABLE, "Lamp", "lamps"},
    {ID_LI, 0, "Library", "libraries"},
    {ID_LT, QKE_IDCODE_LINKABLE, "Lattice", "lattices"},
    {ID_MA, QKE_IDCODE_LINKABLE, "Material", "materials"},
    {ID_MB, QKE_IDCODE_LINKABLE, "Metaball", "metaballs"},
    {ID_ME, QKE_IDCODE_LINKABLE, "Mesh", "meshes"},
    {ID_NT, QKE_IDCODE_LINKABLE, "NodeTree", "node_groups"},
    {ID_OB, QKE_IDCODE_LINKABLE, "Object", "objects"},
    {ID_PA, 0, "ParticleSettings", "particles"},
    {ID_SC, QKE_IDCODE_LINKABLE, "Scene", "scenes"},
    {ID_SR, 0, "Screen", "screens"},
    {ID_SQ, 0, "Sequence", "sequences"},
    {ID_SO, QKE_IDCODE_LINKABLE, "Sound", "sounds"},
    {ID_TE, QKE_IDCODE_LINKABLE, "Texture", "textures"},
    {ID_TX, QKE_IDCODE_LINKABLE, "Text", "texts"},
    {ID_VF, QKE_IDCODE_LINKABLE, "VFont", "fonts"},
    {ID_WO, QKE_IDCODE_LINKABLE, "World", "worlds"},
    {ID_WM, 0, "WindowManager", "window_managers"},
    {ID_WV, 0, "Wave", "waves"},
};
const int QKE_idcode_table_len = int(sizeof(QKE_idcode_table) / sizeof(QKE_idcode_table[0]));

// The array takes its length from its initialisers, so a row added or dropped by accident would
// compile unnoticed without this check. A new ID code changes the number here too.
static_assert(sizeof(QKE_idcode_table) / sizeof(QKE_idcode_table[0]) == 30, "one row per ID code");

// The result points into the constant table, so the caller does not free it. A code without a row
// gives null.
const QKE_IDCodeInfo *QKE_idcode_find(short code)
{
  for (const QKE_IDCodeInfo &row : QKE_idcode_table) {
    if (row.code == code) {
      return &row;
    }
  }
  return nullptr;
}

// The arguments are not in the order of the struct: the list's name comes second here, but its
// offset is stored third, after the flags. QKE_main_list_of_idcode adds that offset to a Main
// pointer to reach the list.
#define ROW(code, list, flags, alloc_name, size)                                                   \
  {                                                                                                \
    code, flags, offsetof(Main, list), alloc_name, size                                            \
  }
// These short names exist to keep the rows narrow and are undefined right after the table, so they
// cannot clash with later code.
#define CP QKE_IDTYPE_COPY
#define ML QKE_IDTYPE_MAKE_LOCAL
#define AD QKE_IDTYPE_ANIMDATA

/* In the field order of Main, which the slots below follow. A record size is 0 until the
 * type's schema struct is laid out. */
static const qke_IDTypeRow qke_idtype_rows[QKE_MAIN_LIST_COUNT] = {
    ROW(ID_SC, scenes, AD, "scene", sizeof(Scene)),
    ROW(ID_LI, libraries, 0, "library", sizeof(Library)),
    ROW(ID_OB, objects, CP | ML | AD, "object", sizeof(Object)),
    ROW(ID_ME, meshes, CP | ML | AD, "mesh", sizeof(Mesh)),
    ROW(ID_CU, curves, CP | ML | AD, "curve", sizeof(Curve)),
    ROW(ID_MB, metaballs, CP | ML | AD, "mball", sizeof(MetaBall)),
    ROW(ID_MA, materials, CP | ML | AD, "mat", sizeof(Material)),
    ROW(ID_TE, textures, CP | ML | AD, "tex", sizeof(Tex)),
    ROW(ID_IM, images, 0, "image", sizeof(Image)),
    ROW(ID_WV, waves, 0, "wave", 0),
    ROW(ID_LT, lattices, CP | ML, "latt", sizeof(Lattice)),
    ROW(ID_LA, lamps, CP | ML | AD, "lamp", sizeof(Lamp)),
    ROW(ID_CA, cameras, CP | ML | AD, "camera", sizeof(Camera)),
    ROW(ID_IP, ipos, 0, "ipo", sizeof(Ipo)),
    ROW(ID_KE, keys, CP | ML | AD, "key", sizeof(Key)),
    ROW(ID_WO, worlds, CP | ML | AD, "world", sizeof(World)),
    ROW(ID_SR, screens, 0, "screen", sizeof(bScreen)),
    ROW(ID_PY, scripts, 0, nullptr, 0),
    ROW(ID_VF, fonts, 0, "vfont", sizeof(VFont)),
    ROW(ID_TX, texts, CP, "text", sizeof(Text)),
    ROW(ID_SO, sounds, 0, "sound", sizeof(bSound)),
    ROW(ID_GR, groups, CP, "group", sizeof(Group)),
    ROW(ID_AR, armatures, CP | ML | AD, "armature", sizeof(bArmature)),
    ROW(ID_AC, actions, CP | ML, "action", sizeof(bAction)),
    ROW(ID_NT, node_groups, CP | AD, "nodetree", sizeof(bNodeTree)),
    ROW(ID_BR, brushes, CP | ML, "brush", sizeof(Brush)),
    ROW(ID_PA, particles, CP | ML | AD, "ParticleSettings", sizeof(ParticleSettings)),
    ROW(ID_WM, window_managers, 0, "Window manager", sizeof(wmWindowManager)),
    ROW(ID_GD, gpencil, 0, "Grease Pencil", sizeof(bGPdata)),
};

#undef ROW
#undef CP
#undef ML
#undef AD

/* Each type's module fills its entry at start-up. */
static QKE_IDTypeOps qke_idtype_slots[QKE_MAIN_LIST_COUNT] = {};

// Zeroed, so a hook nobody has set is null; QKE_main_destroy, for one, tests
// driver_targets_clear_main before it calls it.
QKE_IDHooks QKE_id_hooks = {};
HOOK_TABLE_BEGIN(QKE_IDHooks, QKE_id_hooks)
  HOOK_SLOT(driver_targets_clear_id)
  HOOK_SLOT(driver_targets_clear_main)
  HOOK_SLOT(animdata_copy)
  HOOK_SLOT(id_freed)
  HOOK_SLOT(id_data_freed)
HOOK_TABLE_END(QKE_id_hooks)

static int qke_idtype_index(short code)
{
  for (int i = 0; i < QKE_MAIN_LIST_COUNT; i++) {
    if (qke_idtype_rows[i].code == code) {
      return i;
    }
  }
  // Index 0 is a real row, the scenes, so a miss needs a negative value.
  return -1;
}

const qke_IDTypeRow *qke_idtype_row(short code)
{
  const int index = qke_idtype_index(code);
  return index < 0 ? nullptr : &qke_idtype_rows[index];
}

// A known code gives a writable entry even when no module has filled it. Callers check the entry
// and then the callback they want, as qke_image_path_rebase does with file_path.
QKE_IDTypeOps *QKE_idtype_ops(short code)
{
  const int index = qke_idtype_index(code);
  return index < 0 ? nullptr : &qke_idtype_slots[index];
}

int QKE_idtype_has_animdata(short code)
{
  // An unknown code counts as having no animation data. ID_MA carries the flag and gives 1; ID_IM
  // has flags 0 and gives 0.
  const qke_IDTypeRow *row = qke_idtype_row(code);
  return (row && (row->flags & QKE_IDTYPE_ANIMDATA)) ? 1 : 0;
}
