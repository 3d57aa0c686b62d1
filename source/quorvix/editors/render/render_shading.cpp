/* The shading operators of the properties editor: material slots, new materials, textures and
 * worlds, the material and texture-slot copy buffers, render layers, texture-slot order and
 * environment maps. */

#include "ED_render.h"
#include "render_intern.h"

#include "EM_editmesh.h"
#include "WM_cursors.h"
#include "WM_file_commands_api.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_types.h"

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_animsys.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_image_format.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QKE_texture.h"
#include "QKE_world.h"
#include "QKE_text_layout.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "UI_templates.h"
#include "RNA_define.h"

#include "curve_types.h"
#include "id_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "node_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "report_types.h"
#include "scene_types.h"
#include "texture_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"
#include "world_types.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace
{

// Implements the shading operators and the functions that describe them to the window manager. A
// run takes its target from the context, cancels when that is missing, edits the data and sends a
// notifier so that editors redraw. Texture slot operators treat materials, lamps and worlds alike
// by reaching their slot arrays through the common ID. Copy and paste of a slot share one static
// buffer, which has to be cleared before the textures it refers to go away.
constexpr int SHADING_OP_FLAGS = OPTYPE_REGISTER | OPTYPE_UNDO;
constexpr int TEXTURE_SLOTS = 18;
constexpr short NODE_RENDER_LAYERS = 221;
constexpr int ENVMAP_CUBE = 0;
constexpr int ENVMAP_PLANE = 1;
constexpr int USER_RELATIVE_PATHS = 0x100000;

// A plain copy of a slot, including its texture pointer, for which no user is counted. The pointer
// is therefore good only as long as the texture exists, and the flag tells whether there is
// anything to paste.
MTex texture_copybuf;
bool texture_copybuf_valid = false;

void *context_data(bContext *C, const char *member)
{
  return CTX_get_pointer(C, member).data;
}

short id_code(const ID *id)
{
  return ID_CODE(id->name[0], id->name[1]);
}

/* The owner's 18 slots and its active index, for lamps, materials and worlds. */
bool texture_slots_of(ID *id, MTex ***r_slots, int *r_active)
{
  // On success r_slots points at the owner's own array, so writing through it changes the owner.
  // The active index is passed on unchecked and callers test its range; on failure neither output
  // is set.
  if (!id) {
    return false;
  }
  switch (id_code(id)) {
    case ID_MA: {
      auto *ma = reinterpret_cast<Material *>(id);
      *r_slots = ma->mtex;
      *r_active = ma->texact;
      return true;
    }
    case ID_LA: {
      auto *la = reinterpret_cast<Lamp *>(id);
      *r_slots = la->mtex;
      *r_active = la->texact;
      return true;
    }
    case ID_WO: {
      auto *wo = reinterpret_cast<World *>(id);
      *r_slots = wo->mtex;
      *r_active = wo->texact;
      return true;
    }
    default:
      return false;
  }
}

// The field is a char in materials and a short in lamps and worlds; slot indices below 18 fit
// both.
void texture_active_set(ID *id, int index)
{
  switch (id_code(id)) {
    case ID_MA: reinterpret_cast<Material *>(id)->texact = char(index); break;
    case ID_LA: reinterpret_cast<Lamp *>(id)->texact = short(index); break;
    case ID_WO: reinterpret_cast<World *>(id)->texact = short(index); break;
    default: break;
  }
}

// Returns the block that owns the slot, not the slot, so that paste and move can also work where
// the active slot is empty.
ID *texture_slot_owner(bContext *C)
{
  return CTX_get_pointer(C, "texture_slot").owner_id;
}

/* ---- Material slots ---- */

int material_slot_add_exec(bContext *C, wmOperator *)
{
  auto *ob = static_cast<Object *>(context_data(C, "object"));
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  QKE_object_material_slot_add(ob);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, ob);
  return OPERATOR_FINISHED;
}

int material_slot_remove_exec(bContext *C, wmOperator *)
{
  auto *ob = static_cast<Object *>(context_data(C, "object"));
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  QKE_object_material_slot_remove(ob);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, ob);
  return OPERATOR_FINISHED;
}

// Tells whether this very object is being edited; the edit data used by assign and select is
// touched only then.
bool object_in_edit(bContext *C, Object *ob)
{
  return ob && CTX_get_edit_object(C) == ob;
}

int material_slot_assign_exec(bContext *C, wmOperator *)
{
  auto *ob = static_cast<Object *>(context_data(C, "object"));
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  // actcol counts from 1, with 0 for no slot, while mat_nr counts from 0: active slot 3 is stored
  // as 2. Outside edit mode nothing is assigned, yet the object data is still tagged and the run
  // counts as finished.
  if (ob->actcol > 0 && object_in_edit(C, ob)) {
    const short index = short(ob->actcol - 1);
    if (ob->type == OB_MESH) {
      auto *me = static_cast<Mesh *>(ob->data);
      if (EditMesh *em = me ? me->edit_mesh : nullptr) {
        for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
          if (efa->select & EM_SELECT) {
            efa->mat_nr = index;
          }
        }
      }
    } else if (ob->type == OB_CURVE || ob->type == OB_SURFACE) {
      auto *cu = static_cast<Curve *>(ob->data);
      // A spline carries one material for all its points, so a single selected point is enough to
      // change the whole spline.
      for (auto *nu = cu && cu->editnurb ? static_cast<Nurb *>(cu->editnurb->first) : nullptr; nu;
           nu = nu->next) {
        bool selected = false;
        if (nu->bezt) {
          for (int i = 0; i < nu->pntsu; i++) {
            const BezTriple &b = nu->bezt[i];
            // Bit 0 is the selection. A Bezier point counts when its centre or either handle is
            // selected.
            selected |= ((b.f1 | b.f2 | b.f3) & 1) != 0;
          }
        } else if (nu->bp) {
          // Control points form a grid of pntsu by pntsv, so surfaces need the product, whereas
          // Bezier splines have just pntsu points.
          for (int i = 0; i < nu->pntsu * nu->pntsv; i++) {
            selected |= (nu->bp[i].f1 & 1) != 0;
          }
        }
        if (selected) {
          nu->mat_nr = index;
          nu->charidx = index;
        }
      }
    } else if (ob->type == OB_TEXT) {
      auto *cu = static_cast<Curve *>(ob->data);
      EditFont *ef = cu ? cu->editfont : nullptr;
      /* The selection is 1-based and inclusive; nothing is selected while selstart is 0. */
      if (ef && ef->textbufinfo && cu->selstart > 0) {
        // Shifts to indices from 0: a selection of 2 to 4 covers entries 1, 2 and 3. The test
        // against len keeps a selection end beyond the text from writing past it.
        for (int i = cu->selstart - 1; i < cu->selend && i < cu->len; i++) {
          ef->textbufinfo[i].mat_nr = index;
        }
      }
    }
  }
  if (ob->data) {
    DAG_tag_id_and_flush(static_cast<ID *>(ob->data), 2);
  }
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, ob->data);
  return OPERATOR_FINISHED;
}

// Shared by select and deselect, which differ only in the flag. Like assign, it changes something
// only for the object in edit mode, but finishes and notifies in other cases too.
int material_slot_select_common(bContext *C, bool select)
{
  auto *ob = static_cast<Object *>(context_data(C, "object"));
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  if (object_in_edit(C, ob)) {
    if (ob->type == OB_MESH) {
      auto *me = static_cast<Mesh *>(ob->data);
      if (EditMesh *em = me ? me->edit_mesh : nullptr) {
        if (select) {
          EM_select_by_material(em, ob->actcol - 1);
        } else {
          EM_deselect_by_material(em, ob->actcol - 1);
        }
      }
    } else if (ob->type == OB_CURVE || ob->type == OB_SURFACE) {
      auto *cu = static_cast<Curve *>(ob->data);
      for (auto *nu = cu && cu->editnurb ? static_cast<Nurb *>(cu->editnurb->first) : nullptr; nu;
           nu = nu->next) {
        // Compares in the 1-based count of actcol, so with no active slot (0) no spline numbered
        // from 0 upwards matches.
        if (nu->mat_nr + 1 != ob->actcol) {
          continue;
        }
        if (nu->bezt) {
          for (int i = 0; i < nu->pntsu; i++) {
            BezTriple &b = nu->bezt[i];
            // Hidden points keep their state, so the operator does not select what the user cannot
            // see.
            if (b.hide) {
              continue;
            }
            // Sets or clears bit 0 alone and leaves the other bits of the flags as they are, for
            // the centre and both handles.
            for (unsigned char *f : {&b.f1, &b.f2, &b.f3}) {
              *f = select ? (*f | 1) : (*f & ~1);
            }
          }
        } else if (nu->bp) {
          for (int i = 0; i < nu->pntsu * nu->pntsv; i++) {
            BPoint &bp = nu->bp[i];
            if (!bp.hide) {
              bp.f1 = short(select ? (bp.f1 | 1) : (bp.f1 & ~1));
            }
          }
        }
      }
    }
  }
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, ob->data);
  return OPERATOR_FINISHED;
}

int material_slot_select_exec(bContext *C, wmOperator *)
{
  return material_slot_select_common(C, true);
}

int material_slot_deselect_exec(bContext *C, wmOperator *)
{
  return material_slot_select_common(C, false);
}

int material_slot_copy_exec(bContext *C, wmOperator *)
{
  auto *ob = static_cast<Object *>(context_data(C, "object"));
  Material ***matar = ob ? QKE_object_data_material_array(ob) : nullptr;
  if (!ob || !matar) {
    return OPERATOR_CANCELLED;
  }
  ListBase others = {};
  CTX_get_selected_editable_objects(C, &others);
  for (auto *item = static_cast<ContextCollectionItem *>(others.first); item; item = item->next) {
    auto *other = static_cast<Object *>(item->ptr.data);
    if (!other || other == ob || !QKE_object_data_material_array(other)) {
      continue;
    }
    // Objects sharing the same data already show its materials, so assigning the array again is
    // left out for them.
    if (other->data != ob->data) {
      QKE_object_material_assign_array(other, *matar, ob->totcol);
    }
    // The active slot is taken over only when the slot counts agree, which keeps the index valid
    // for the other object.
    if (other->totcol == ob->totcol) {
      other->actcol = ob->actcol;
      WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, other);
    }
  }
  // The context fills the list with links for the caller, which has to free them; the objects they
  // point to are untouched.
  QVI_list_free_links(&others);
  return OPERATOR_FINISHED;
}

/* ---- New data blocks ---- */

/* When an ID template asked for the new block, it takes it: the template's pointer holds the
 * block's user, so the creation's own user is given back first. */
static void new_block_to_template(bContext *C, ID *id)
{
  PointerRNA ptr;
  PropertyRNA *prop = nullptr;
  uiIDTemplateContextLookup(C, &ptr, &prop);
  // Without a template, for instance when run from a script, the block keeps the user it was
  // created with.
  if (!prop) {
    return;
  }
  // A new block with one user drops to 0 here and returns to 1 when the pointer is written.
  // Without this step it would stand at 2 with a single holder and would not be seen as unused
  // after that holder lets go.
  id->us--;
  PointerRNA value{};
  value.owner_id = id;
  value.data = id;
  RNA_property_pointer_write(&ptr, prop, value);
  RNA_property_update_in_context(C, &ptr, prop);
}

int material_new_exec(bContext *C, wmOperator *)
{
  auto *ma = static_cast<Material *>(context_data(C, "material"));
  // A material in the context is duplicated, so the new one starts with its settings; only without
  // one is a default material made. Textures and worlds below follow the same pattern.
  ma = ma ? QKE_material_copy(ma) : QKE_material_add("Material");
  if (!ma) {
    return OPERATOR_CANCELLED;
  }
  new_block_to_template(C, &ma->id);
  WM_notifier_add(C, NOTIFY_MATERIAL | NOTIFY_ACTION_ADDED, ma);
  return OPERATOR_FINISHED;
}

int texture_new_exec(bContext *C, wmOperator *)
{
  auto *tex = static_cast<Tex *>(context_data(C, "texture"));
  tex = tex ? QKE_texture_duplicate(tex) : QKE_texture_add("Texture");
  if (!tex) {
    return OPERATOR_CANCELLED;
  }
  new_block_to_template(C, &tex->id);
  WM_notifier_add(C, NOTIFY_TEXTURE | NOTIFY_ACTION_ADDED, tex);
  return OPERATOR_FINISHED;
}

int world_new_exec(bContext *C, wmOperator *)
{
  auto *wo = static_cast<World *>(context_data(C, "world"));
  wo = wo ? QKE_world_duplicate(wo) : QKE_world_create("World");
  if (!wo) {
    return OPERATOR_CANCELLED;
  }
  new_block_to_template(C, &wo->id);
  WM_notifier_add(C, NOTIFY_WORLD | NOTIFY_ACTION_ADDED, wo);
  return OPERATOR_FINISHED;
}

/* ---- Copy buffers ---- */

int material_copy_exec(bContext *C, wmOperator *)
{
  auto *ma = static_cast<Material *>(context_data(C, "material"));
  if (!ma) {
    return OPERATOR_CANCELLED;
  }
  QKE_material_copybuf_copy(ma);
  WM_notifier_add(C, NOTIFY_MATERIAL, ma);
  return OPERATOR_FINISHED;
}

int material_paste_exec(bContext *C, wmOperator *)
{
  auto *ma = static_cast<Material *>(context_data(C, "material"));
  if (!ma) {
    return OPERATOR_CANCELLED;
  }
  QKE_material_copybuf_paste(ma);
  WM_notifier_add(C, NOTIFY_MATERIAL | NDATA_SHADING_DRAW, ma);
  return OPERATOR_FINISHED;
}

bool texture_slot_copy_poll(bContext *C)
{
  return texture_slot_owner(C) != nullptr;
}

int texture_slot_copy_exec(bContext *C, wmOperator *)
{
  ID *owner = texture_slot_owner(C);
  // Made invalid before anything else, so copying an empty slot empties the buffer and a later
  // paste does not bring back an older copy.
  texture_copybuf_valid = false;
  if (!owner) {
    return OPERATOR_CANCELLED;
  }
  MTex **slots;
  int active;
  if (texture_slots_of(owner, &slots, &active) && active >= 0 && active < TEXTURE_SLOTS &&
      slots[active]) {
    // Copies the struct by value. Later edits to the slot do not reach the buffer, but both refer
    // to the same texture.
    texture_copybuf = *slots[active];
    texture_copybuf_valid = true;
  }
  WM_notifier_add(C, NOTIFY_TEXTURE, nullptr);
  return OPERATOR_FINISHED;
}

int texture_slot_paste_exec(bContext *C, wmOperator *)
{
  ID *target = texture_slot_owner(C);
  // The slot's owner comes first; failing that, the first of material, lamp and world found in the
  // context is used. The cast to ID relies on these blocks starting with their ID.
  for (const char *member : {"material", "lamp", "world"}) {
    if (!target) {
      target = static_cast<ID *>(context_data(C, member));
    }
  }
  if (!target) {
    return OPERATOR_CANCELLED;
  }
  MTex **slots;
  int active;
  // The order of the tests matters: active has no value until texture_slots_of succeeds. The
  // texture must be present because its user count is raised below without another check.
  if (texture_copybuf_valid && texture_copybuf.tex && texture_slots_of(target, &slots, &active) &&
      active >= 0 && active < TEXTURE_SLOTS) {
    // A reference into the owner's array, so a slot allocated below is stored in the owner and not
    // just in a local variable.
    MTex *&slot = slots[active];
    if (slot) {
      if (slot->tex) {
        // The old texture loses this slot as a user before its pointer is overwritten. Pasting the
        // same texture again lowers and then raises the count, leaving it unchanged.
        QKE_id_user_decrement(&slot->tex->id);
      }
    } else {
      // Needs no initial values, as the next assignment overwrites the whole struct.
      slot = static_cast<MTex *>(MEM_alloc_block(sizeof(MTex), "mtex copy"));
    }
    *slot = texture_copybuf;
    // The buffer holds no user of its own, so the slot's new use is counted here, once for each
    // paste.
    QKE_id_user_increment(&slot->tex->id);
  }
  WM_notifier_add(C, NOTIFY_TEXTURE | NDATA_SHADING_DRAW, nullptr);
  return OPERATOR_FINISHED;
}

int texture_slot_move_exec(bContext *C, wmOperator *op)
{
  ID *owner = texture_slot_owner(C);
  MTex **slots;
  int active;
  if (!owner || !texture_slots_of(owner, &slots, &active)) {
    return OPERATOR_FINISHED;
  }
  const int type = RNA_enum_get(op->ptr, "type");
  // Stays -1 when there is no neighbour, as for slot 0 moved up or slot 17 moved down; the run
  // then ends without a change.
  int other = -1;
  if (type == -1) {
    if (active > 0) {
      other = active - 1;
    }
  } else if (active < TEXTURE_SLOTS - 1) {
    other = active + 1;
  }
  if (other < 0 || active < 0 || active >= TEXTURE_SLOTS) {
    return OPERATOR_FINISHED;
  }
  // Only the pointers trade places, so user counts stay right, and an empty slot can be swapped
  // like any other.
  MTex *swap = slots[active];
  slots[active] = slots[other];
  slots[other] = swap;
  if (AnimData *adt = QKE_animdata_of_id(owner)) {
    // Swaps the indices in animation paths by way of -1. With active 2 and other 1, paths for 1 go
    // to -1, those for 2 go to 1, and those at -1 go to 2. Renaming directly would merge both sets
    // on one index, and they could not be told apart again.
    QKE_animdata_rename_paths(owner, adt, "texture_slots", nullptr, nullptr, other, -1, 0);
    QKE_animdata_rename_paths(owner, adt, "texture_slots", nullptr, nullptr, active, other, 0);
    QKE_animdata_rename_paths(owner, adt, "texture_slots", nullptr, nullptr, -1, active, 0);
  }
  if (id_code(owner) == ID_MA) {
    auto *ma = reinterpret_cast<Material *>(owner);
    // Materials keep one bit per slot in septex, and it has to move with its slot. With active 2,
    // other 1 and septex 4, both bits are read, both cleared, and bit 1 set, giving 2. Reading
    // before clearing is essential.
    const int bit_active = (ma->septex >> active) & 1;
    const int bit_other = (ma->septex >> other) & 1;
    ma->septex &= ~((1 << active) | (1 << other));
    ma->septex |= (bit_active << other) | (bit_other << active);
  }
  // The active index follows the moved slot, so repeated moves carry the same texture along.
  texture_active_set(owner, other);
  WM_notifier_add(C, NOTIFY_TEXTURE, CTX_get_scene(C));
  return OPERATOR_FINISHED;
}

/* ---- Render layers ---- */

int render_layer_add_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  QKE_scene_add_render_layer(scene);
  // Makes the last layer in the list active; with three layers the index is 2.
  scene->r.actlay = short(QVI_list_count(&scene->r.layers) - 1);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_RENDER_OPTIONS, scene);
  return OPERATOR_FINISHED;
}

int render_layer_remove_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  // A scene keeps at least one render layer, so the last one cannot be removed.
  if (!scene || QVI_list_count(&scene->r.layers) <= 1) {
    return OPERATOR_CANCELLED;
  }
  // Remembered before actlay is reset, because the compositor nodes below are renumbered against
  // the old index.
  const int removed = scene->r.actlay;
  auto *srl = static_cast<SceneRenderLayer *>(QVI_list_link_at(&scene->r.layers, removed));
  if (!srl) {
    return OPERATOR_CANCELLED;
  }
  QVI_list_unlink(&scene->r.layers, srl);
  // Announced before the memory is released, so that whatever refers to the layer can let go of it
  // while the address still belongs to it.
  QKE_id_data_block_freed(&scene->id, srl);
  MEM_free_block(srl);
  scene->r.actlay = 0;
  if (bNodeTree *ntree = scene->nodetree) {
    for (auto *node = static_cast<bNode *>(ntree->nodes.first); node; node = node->next) {
      if (node->type != NODE_RENDER_LAYERS || node->id) {
        continue;
      }
      // Nodes name a layer by its index, so they must follow the shorter list. After removing
      // layer 1, a node on 1 falls back to 0, one on 2 moves to 1, and one on 0 stays. Without
      // this, nodes would show the wrong layer. Nodes with an id are left alone.
      if (node->custom1 == removed) {
        node->custom1 = 0;
      } else if (node->custom1 > removed) {
        node->custom1--;
      }
    }
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_RENDER_OPTIONS, scene);
  return OPERATOR_FINISHED;
}

/* ---- Environment maps ---- */

bool envmap_poll(bContext *C)
{
  auto *tex = static_cast<Tex *>(context_data(C, "texture"));
  // Tests face 1 because it is present for both kinds of map: a plane keeps its single picture
  // there, and a cube takes its size from it.
  return tex && tex->env && tex->env->ok && tex->env->cube[1];
}

} // namespace

// Builds one float picture from the map, writes it to path and returns 1 on success. On failure it
// adds an error to the reports and returns 0. The scene may be null, in which case fixed format
// settings apply.
int render_envmap_save(Scene *scene, Tex *tex, const char *path, ReportList *reports)
{
  EnvMap *env = tex ? tex->env : nullptr;
  if (!env || !env->cube[1]) {
    QKE_report_list_add(reports, RPT_ERROR,
                        "There is no generated environment map available to save");
    return 0;
  }
  const int size = env->cube[1]->width;
  ImBuf *ibuf = nullptr;
  if (env->type == ENVMAP_CUBE) {
    ibuf = IMB_imbuf_create(3 * size, 2 * size, 24, IMBUF_FLOAT_PIXELS);
    for (int face = 0; face < 6 && ibuf; face++) {
      ImBuf *src = env->cube[face];
      // A face that is missing or of another size would not fit the row copies below, so its cell
      // is skipped and the other faces are still saved.
      if (!src || !src->float_pixels || src->width != size || src->height != size) {
        continue;
      }
      // Faces fill three columns and two rows: face 4 has column 4 % 3 = 1 and row 4 / 3 = 1, so
      // with a size of 256 it starts at (256, 256).
      const int ox = (face % 3) * size, oy = (face / 3) * size;
      for (int y = 0; y < size; y++) {
        // Offsets are counted in floats, four to a pixel. The target row is three faces long and
        // the source row one, hence the different strides.
        std::memcpy(ibuf->float_pixels + 4 * (size_t(oy + y) * size_t(3 * size) + size_t(ox)),
                    src->float_pixels + 4 * size_t(y) * size_t(size),
                    sizeof(float) * 4 * size_t(size));
      }
    }
  } else if (env->type == ENVMAP_PLANE) {
    ImBuf *src = env->cube[1];
    ibuf = IMB_imbuf_create(src->width, src->height, 24, IMBUF_FLOAT_PIXELS);
    if (ibuf && src->float_pixels) {
      // The new buffer has the same dimensions as the source, so one copy covers the whole
      // picture.
      std::memcpy(ibuf->float_pixels, src->float_pixels,
                  sizeof(float) * 4 * size_t(src->width) * size_t(src->height));
    }
  }
  bool saved = false;
  if (ibuf) {
    if (scene && (scene->r.color_mgt_flag & R_COLOR_MANAGEMENT)) {
      ibuf->colour_profile = 1;
    }
    saved = QKE_image_buffer_write(scene, ibuf, path, scene ? scene->r.imtype : 0,
                                   scene ? scene->r.subimtype : 0, scene ? scene->r.quality : 90) !=
            0;
    IMB_imbuf_release(ibuf);
  }
  /* Kinds other than cube and plane have no picture to save. */
  if (!saved) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Error saving environment map to %s.", path);
    return 0;
  }
  return 1;
}

namespace
{

int envmap_save_exec(bContext *C, wmOperator *op)
{
  auto *tex = static_cast<Tex *>(context_data(C, "texture"));
  Scene *scene = CTX_get_scene(C);
  char path[QVI_PATH_MAX];
  RNA_string_get(op->ptr, "path", path);
  if (scene && (scene->r.scemode & R_EXTENSION)) {
    QKE_image_path_add_extension(path, scene->r.imtype);
  }
  wmWindow *win = CTX_get_window(C);
  if (win) {
    // The wait cursor lasts for the build and the write, and is reset before the result is tested,
    // so a failed save does not leave it on.
    WM_window_cursor_set(win, WM_CURSOR_WAIT);
  }
  const int ok = render_envmap_save(scene, tex, path, op->reports);
  if (win) {
    WM_window_cursor_set(win, WM_CURSOR_DEFAULT);
  }
  if (!ok) {
    return OPERATOR_CANCELLED;
  }
  WM_notifier_add(C, NOTIFY_TEXTURE, tex);
  return OPERATOR_FINISHED;
}

int envmap_save_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  // A value given by the caller wins; only an unset option is filled from the user's preference.
  if (!RNA_property_was_set(op->ptr, "relative_path")) {
    RNA_boolean_set(op->ptr, "relative_path", (QKE_userdef.flag & USER_RELATIVE_PATHS) != 0);
  }
  // With a path already given, the map is saved at once. Otherwise the file browser opens at the
  // current document's path and the operator stays modal until a choice is made there.
  if (RNA_property_was_set(op->ptr, "path")) {
    return envmap_save_exec(C, op);
  }
  RNA_string_set(op->ptr, "path", QKE_globals.document_path);
  if (!WM_event_add_fileselect(C, op)) {
    return OPERATOR_CANCELLED;
  }
  return OPERATOR_RUNNING_MODAL;
}

int envmap_clear_exec(bContext *C, wmOperator *)
{
  auto *tex = static_cast<Tex *>(context_data(C, "texture"));
  if (!tex || !tex->env) {
    return OPERATOR_CANCELLED;
  }
  QKE_envmap_free_images(tex->env);
  WM_notifier_add(C, NOTIFY_TEXTURE | NOTIFY_ACTION_EDITED, tex);
  return OPERATOR_FINISHED;
}

int envmap_clear_all_exec(bContext *C, wmOperator *)
{
  Main *main = CTX_get_main(C);
  if (!main) {
    return OPERATOR_CANCELLED;
  }
  // Goes through the textures of the whole document, not just the one in the context, and skips
  // those without a map.
  for (auto *tex = static_cast<Tex *>(main->textures.first); tex; tex = static_cast<Tex *>(tex->id.next)) {
    if (tex->env) {
      QKE_envmap_free_images(tex->env);
    }
  }
  WM_notifier_add(C, NOTIFY_TEXTURE | NOTIFY_ACTION_EDITED, nullptr);
  return OPERATOR_FINISHED;
}

// Fills in what the shading operators have in common, including register and undo. Poll, invoke
// and properties are not set here, so the functions that need them add them after this call.
void shading_type(wmOperatorType *ot, const char *idname, const char *ui_name, const char *tip,
                  int (*exec)(bContext *, wmOperator *))
{
  ot->idname = idname;
  ot->ui_name = ui_name;
  ot->tip = tip;
  ot->on_exec = exec;
  ot->flag = SHADING_OP_FLAGS;
}

} // namespace

// Gives up no user count, because copying took none. Once the buffer is cleared, paste changes no
// slot until another copy is made.
void render_texture_copybuffer_clear(void)
{
  std::memset(&texture_copybuf, 0, sizeof(texture_copybuf));
  texture_copybuf_valid = false;
}

void OBJECT_OT_material_slot_add(wmOperatorType *ot)
{
  shading_type(ot, "OBJECT_OT_material_slot_add", "Add Material Slot",
               "Add a new material slot or duplicate the selected one", material_slot_add_exec);
}

void OBJECT_OT_material_slot_remove(wmOperatorType *ot)
{
  shading_type(ot, "OBJECT_OT_material_slot_remove", "Remove Material Slot",
               "Remove the selected material slot", material_slot_remove_exec);
}

void OBJECT_OT_material_slot_assign(wmOperatorType *ot)
{
  shading_type(ot, "OBJECT_OT_material_slot_assign", "Assign Material Slot",
               "Assign the material in the selected material slot to the selected vertices",
               material_slot_assign_exec);
}

void OBJECT_OT_material_slot_select(wmOperatorType *ot)
{
  shading_type(ot, "OBJECT_OT_material_slot_select", "Select Material Slot",
               "Select vertices assigned to the selected material slot",
               material_slot_select_exec);
}

void OBJECT_OT_material_slot_deselect(wmOperatorType *ot)
{
  shading_type(ot, "OBJECT_OT_material_slot_deselect", "Deselect Material Slot",
               "Deselect vertices assigned to the selected material slot",
               material_slot_deselect_exec);
}

void OBJECT_OT_material_slot_copy(wmOperatorType *ot)
{
  shading_type(ot, "OBJECT_OT_material_slot_copy", "Copy Material to Others",
               "Copies materials to other selected objects", material_slot_copy_exec);
}

void MATERIAL_OT_new(wmOperatorType *ot)
{
  shading_type(ot, "MATERIAL_OT_new", "New Material", "Add a new material", material_new_exec);
}

void TEXTURE_OT_new(wmOperatorType *ot)
{
  shading_type(ot, "TEXTURE_OT_new", "New Texture", "Add a new texture", texture_new_exec);
}

void WORLD_OT_new(wmOperatorType *ot)
{
  shading_type(ot, "WORLD_OT_new", "New World", "Add a new world", world_new_exec);
}

void MATERIAL_OT_copy(wmOperatorType *ot)
{
  shading_type(ot, "MATERIAL_OT_copy", "Copy Material", "Copy the material settings and nodes",
               material_copy_exec);
}

void MATERIAL_OT_paste(wmOperatorType *ot)
{
  shading_type(ot, "MATERIAL_OT_paste", "Paste Material", "Paste the material settings and nodes",
               material_paste_exec);
}

void SCENE_OT_render_layer_add(wmOperatorType *ot)
{
  shading_type(ot, "SCENE_OT_render_layer_add", "Add Render Layer", "Add a render layer",
               render_layer_add_exec);
}

void SCENE_OT_render_layer_remove(wmOperatorType *ot)
{
  shading_type(ot, "SCENE_OT_render_layer_remove", "Remove Render Layer",
               "Remove the selected render layer", render_layer_remove_exec);
}

void TEXTURE_OT_slot_copy(wmOperatorType *ot)
{
  shading_type(ot, "TEXTURE_OT_slot_copy", "Copy Texture Slot Settings",
               "Copy the material texture settings and nodes", texture_slot_copy_exec);
  // Copying requires a slot owner. Paste has no such test, since it can fall back on the material,
  // lamp or world in the context.
  ot->on_poll = texture_slot_copy_poll;
}

void TEXTURE_OT_slot_paste(wmOperatorType *ot)
{
  shading_type(ot, "TEXTURE_OT_slot_paste", "Paste Texture Slot Settings",
               "Copy the texture settings and nodes", texture_slot_paste_exec);
}

void TEXTURE_OT_slot_move(wmOperatorType *ot)
{
  // The run reads -1 as up and any other value as down. The row of nulls ends the table.
  static const EnumPropertyItem items[] = {
      {-1, "UP", 0, "Up", ""},
      {1, "DOWN", 0, "Down", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  shading_type(ot, "TEXTURE_OT_slot_move", "Move Texture Slot", "Move texture slots up and down",
               texture_slot_move_exec);
  RNA_def_enum(ot->props_struct, "type", items, 0, "Type", "");
}

void TEXTURE_OT_envmap_save(wmOperatorType *ot)
{
  shading_type(ot, "TEXTURE_OT_envmap_save", "Save Environment Map",
               "Save the current generated Environment map to an image file", envmap_save_exec);
  // Interactive use goes through invoke, which finds a path first; running the operator directly
  // goes to the save and takes the path from the properties.
  ot->on_invoke = envmap_save_invoke;
  ot->on_poll = envmap_poll;
  WM_op_props_define_filebrowser(ot, WM_FILTER_FOLDER | WM_FILTER_IMAGE | WM_FILTER_MOVIE, 9, true);
  // The default given here counts as unset, so invoke still replaces it with the user's
  // preference.
  RNA_def_boolean_prop(ot->props_struct, "relative_path", 0, "Relative Path",
                       "Save image with relative path to current .quorv file");
}

void TEXTURE_OT_envmap_clear(wmOperatorType *ot)
{
  shading_type(ot, "TEXTURE_OT_envmap_clear", "Clear Environment Map",
               "Discard the environment map and free it from memory", envmap_clear_exec);
  // Offered only while the texture in the context has a generated map, so there is something to
  // free.
  ot->on_poll = envmap_poll;
}

void TEXTURE_OT_envmap_clear_all(wmOperatorType *ot)
{
  shading_type(ot, "TEXTURE_OT_envmap_clear_all", "Clear All Environment Maps",
               "Discard all environment maps in the .quorv file and free them from memory",
               envmap_clear_all_exec);
  ot->on_poll = envmap_poll;
}
