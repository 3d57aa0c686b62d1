/* The oldest multiresolution record (a mesh's mr, every level's topology and the top level's
 * vertices) converted into a multires modifier with displacements.
 *
 * The base level becomes the mesh, the modifier is subdivided to the record's level count, and
 * the legacy top-level vertices are mapped onto the subdivided result's vertex order; releasing
 * the modified result writes the displacements. Records from documents can be inconsistent:
 * indices outside a level, and faces or edges missing from a level's maps, leave the points
 * they would have mapped at their subdivided positions. Short of memory the record is dropped
 * and the mesh kept as the document stored it: nothing is changed until every step has been
 * made, or everything is put back. */
#include "QKE_multires.h"

#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"
#include "QKE_mesh.h"
#include "QKE_modifier.h"
#include "subsurf_intern.h"

#include "QVI_listbase.h"

#include "MEM_guardedalloc.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

/* Levels the modifier can hold (13) above the base level. */
static const int legacy_max_level_count = 14;

static void free_if(void *p)
{
  if (p) {
    MEM_free_block(p);
  }
}

void QKE_multires_legacy_release(Multires *mr)
{
  if (!mr) {
    return;
  }
  MultiresLevel *base = (MultiresLevel *)mr->levels.first;
  CustomData_release_set(&mr->vdata, base ? base->totvert : 0);
  CustomData_release_set(&mr->fdata, base ? base->totface : 0);
  free_if(mr->edge_flags);
  free_if(mr->edge_creases);
  for (MultiresLevel *lvl = base, *next; lvl; lvl = next) {
    next = lvl->next;
    free_if(lvl->faces);
    free_if(lvl->colfaces);
    free_if(lvl->edges);
    free_if(lvl->verts);
    MEM_free_block(lvl);
  }
  free_if(mr->verts);
  MEM_free_block(mr);
}

namespace
{

/* Per-vertex lists of a level's faces and edges, in compressed rows. */
struct LevelMaps {
  int *face_start = nullptr, *faces = nullptr;
  int *edge_start = nullptr, *edges = nullptr;
};

/* False with nothing allocated when memory ran short. */
bool build_rows(int totvert, int totitem, int corners, const int *(*vertex_of)(const void *, int),
                const void *items, int **r_start, int **r_items, const char *start_tag,
                const char *item_tag)
{
  int *start = (int *)MEM_alloc_block_zeroed(sizeof(int) * (size_t(totvert) + 1), start_tag);
  int *rows = (int *)MEM_alloc_block(sizeof(int) * (size_t(totitem) * corners + 1), item_tag);
  int *fill = (int *)MEM_alloc_block_zeroed(sizeof(int) * (size_t(totvert) + 1), "rows fill");
  if (!start || !rows || !fill) {
    free_if(start);
    free_if(rows);
    free_if(fill);
    return false;
  }
  for (int pass = 0; pass < 2; pass++) {
    for (int i = 0; i < totitem; i++) {
      const int *v = vertex_of(items, i);
      for (int k = 0; k < corners; k++) {
        if (k == 3 && v[3] == 0) {
          break; /* a triangle */
        }
        if (v[k] < 0 || v[k] >= totvert) {
          continue;
        }
        if (pass == 0) {
          start[v[k] + 1]++;
        }
        else {
          rows[start[v[k]] + fill[v[k]]++] = i;
        }
      }
    }
    if (pass == 0) {
      for (int v = 0; v < totvert; v++) {
        start[v + 1] += start[v];
      }
    }
  }
  MEM_free_block(fill);
  *r_start = start;
  *r_items = rows;
  return true;
}

const int *face_vertices(const void *items, int i)
{
  return ((const MultiresFace *)items)[i].v;
}

const int *edge_vertices(const void *items, int i)
{
  return ((const MultiresEdge *)items)[i].v;
}

struct LegacyLoad {
  MultiresLevel **levels; /* level_count entries, base first */
  int level_count;
  LevelMaps *maps; /* level_count - 1 entries: every level but the last */
  int *map;        /* per result vertex: legacy vertex index or -1 */
  int numVerts;

  void set(int dst, int src)
  {
    if (dst >= 0 && dst < numVerts) {
      map[dst] = src;
    }
  }

  const MultiresFace *find_face(int k, int v1, int v2, int v3, int v4) const
  {
    const MultiresLevel *lvl = levels[k];
    if (v1 < 0 || v1 >= lvl->totvert) {
      return nullptr;
    }
    const LevelMaps &m = maps[k];
    for (int r = m.face_start[v1]; r < m.face_start[v1 + 1]; r++) {
      const MultiresFace &f = lvl->faces[m.faces[r]];
      bool all = true;
      for (int want : {v1, v2, v3, v4}) {
        all = all && (f.v[0] == want || f.v[1] == want || f.v[2] == want || f.v[3] == want);
      }
      if (all) {
        return &f;
      }
    }
    return nullptr;
  }

  const MultiresEdge *find_edge(int k, int v1, int v2) const
  {
    const MultiresLevel *lvl = levels[k];
    if (v1 < 0 || v1 >= lvl->totvert || v2 < 0 || v2 >= lvl->totvert) {
      return nullptr;
    }
    const LevelMaps &m = maps[k];
    for (int a = m.edge_start[v1]; a < m.edge_start[v1 + 1]; a++) {
      for (int b = m.edge_start[v2]; b < m.edge_start[v2 + 1]; b++) {
        if (m.edges[a] == m.edges[b]) {
          return &lvl->edges[m.edges[a]];
        }
      }
    }
    return nullptr;
  }

  bool has_maps(int k) const { return k >= 0 && k < level_count - 1; }

  /* The midpoints of the edge (v1 at dst + 2m, v2 at dst) down the levels. */
  void edges(int k, int dst, int v1, int v2, int m)
  {
    if (!has_maps(k + 2)) {
      return;
    }
    const MultiresEdge *e = find_edge(k + 2, v1, v2);
    if (!e) {
      return;
    }
    set(dst + m, e->mid);
    edges(k + 1, dst + m, v1, e->mid, m / 2);
    edges(k + 1, dst + m, v2, e->mid, -m / 2);
  }

  /* The quad (v1..v4) of level k + 1, v1 and v2 diagonal, centred at dst with quarters step
   * apart along rows of st2 points. */
  void faces(int k, int dst, int v1, int v2, int v3, int v4, int st2, int step)
  {
    if (!has_maps(k + 1)) {
      return;
    }
    const MultiresFace *f = find_face(k + 1, v1, v2, v3, v4);
    const MultiresEdge *e13 = find_edge(k + 1, v1, v3), *e14 = find_edge(k + 1, v1, v4);
    const MultiresEdge *e23 = find_edge(k + 1, v2, v3), *e24 = find_edge(k + 1, v2, v4);
    if (!f || !e13 || !e14 || !e23 || !e24) {
      return;
    }
    const int c = f->mid, m13 = e13->mid, m14 = e14->mid, m23 = e23->mid, m24 = e24->mid;
    set(dst, c);
    const int half = step / 2;
    faces(k + 1, dst + st2 * step + step, c, v2, m23, m24, st2, half);
    faces(k + 1, dst - st2 * step + step, m14, m24, c, v4, st2, half);
    faces(k + 1, dst + st2 * step - step, m13, m23, v3, c, st2, half);
    faces(k + 1, dst - st2 * step - step, v1, c, m13, m14, st2, half);
    edges(k, dst, m24, c, step);
    edges(k, dst, m13, c, -step);
    edges(k, dst, m14, c, -st2 * step);
    edges(k, dst, m23, c, st2 * step);
  }

  void build(int T)
  {
    const MultiresLevel *lvl1 = levels[0];
    const int V = numVerts;
    for (int i = 0; i < lvl1->totvert; i++) {
      set(V - lvl1->totvert + i, i);
    }

    const int ext = QKE_multires_side(T) - 2;
    const int start = V - lvl1->totvert - ext * lvl1->totedge;
    int src = lvl1->totvert;
    for (int j = 2; j <= level_count; j++) {
      const int base = QKE_multires_side(T - j + 1) - 2;
      const int skip = QKE_multires_side(T - j + 2) - 1;
      const int st = QKE_multires_side(j - 1) - 1;
      for (int i = 0; i < lvl1->totedge; i++) {
        for (int x = 0; x < st; x++) {
          set(start + ext * i + base + x * skip, src + st * i + x);
        }
      }
      src += levels[j - 1]->totvert - levels[j - 2]->totvert;
    }

    const int st = QKE_multires_side(T - 1) - 1;
    const int cross = QKE_multires_side(T - 1) - 2;
    int dst = 0, tris = 0, quads = 0;
    for (int i = 0; i < lvl1->totface; i++) {
      const MultiresFace &face = lvl1->faces[i];
      const int c = face.v[3] ? 4 : 3;
      set(dst, lvl1->totvert + lvl1->totedge + i);
      if (level_count >= 3) {
        for (int j = 3; j <= level_count; j++) {
          const int base = QKE_multires_side(T - j + 1) - 2;
          const int skip = QKE_multires_side(T - j + 2) - 1;
          const int st2 = 1 << (j - 3);
          int lsrc = levels[j - 2]->totvert + lvl1->totedge * (1 << (j - 2)) +
                     st2 * (3 * tris + 4 * quads);
          for (int s = 0; s < c; s++) {
            for (int x = 0; x < st2; x++) {
              set(dst + 1 + cross * (s + 1) - base - x * skip - 1, lsrc++);
            }
          }
        }
        const int st2 = QKE_multires_side(T - 1) - 2;
        const int st3 = QKE_multires_side(T - 2) - 2;
        const int st4 = st3 == 0 ? 1 : (st3 + 1) / 2;
        const int centre = map[dst];
        int ldst = dst + 1 + c * (st - 1);
        for (int s = 0; s < c; s++, ldst += (st - 1) * (st - 1)) {
          const int prev = face.v[(s + c - 1) % c], corner = face.v[s], next = face.v[(s + 1) % c];
          const MultiresEdge *ep = find_edge(0, prev, corner), *en = find_edge(0, corner, next);
          if (ep && en) {
            faces(0, ldst + st2 * st3 + st3, centre, corner, ep->mid, en->mid, st2, st4);
          }
        }
      }
      dst += 1 + c * (st - 1) * st;
      (c == 3 ? tris : quads)++;
    }
  }
};

/* Level list of the record when it has level_count consistent levels, else null; null with
 * r_out_of_memory set when the list could not be allocated. */
MultiresLevel **legacy_levels(const Multires *mr, bool *r_out_of_memory)
{
  *r_out_of_memory = false;
  const int n = mr->level_count;
  if (n < 2 || n > legacy_max_level_count || !mr->verts) {
    return nullptr;
  }
  MultiresLevel **levels = (MultiresLevel **)MEM_alloc_block_zeroed(sizeof(MultiresLevel *) * n,
                                                                  "multires legacy levels");
  if (!levels) {
    *r_out_of_memory = true;
    return nullptr;
  }
  MultiresLevel *lvl = (MultiresLevel *)mr->levels.first;
  for (int k = 0; k < n; k++, lvl = lvl->next) {
    const bool ok = lvl && lvl->totvert >= 0 && lvl->totface >= 0 && lvl->totedge >= 0 &&
                    (lvl->faces || !lvl->totface) && (lvl->edges || !lvl->totedge);
    if (!ok) {
      MEM_free_block(levels);
      return nullptr;
    }
    levels[k] = lvl;
  }
  return levels;
}

}  // namespace

static void free_level_maps(LevelMaps *maps, int nmaps)
{
  for (int k = 0; k < nmaps; k++) {
    free_if(maps[k].face_start);
    free_if(maps[k].faces);
    free_if(maps[k].edge_start);
    free_if(maps[k].edges);
  }
  MEM_free_block(maps);
}

/* Legacy top-level vertices written into the result's kernel through the vertex map; false when
 * memory ran short. */
static bool load_legacy_positions(const Multires *mr, MultiresLevel **levels, DerivedMesh *dm,
                                  int T)
{
  LegacyLoad L;
  L.levels = levels;
  L.level_count = mr->level_count;
  L.numVerts = dm->vertCount(dm);
  const int nmaps = L.level_count - 1;
  L.map = (int *)MEM_alloc_block(sizeof(int) * (size_t(L.numVerts) + 1), "multires vvmap");
  L.maps = (LevelMaps *)MEM_alloc_block_zeroed(sizeof(LevelMaps) * nmaps, "multires fmap");
  bool ok = L.map && L.maps;
  for (int k = 0; ok && k < nmaps; k++) {
    const MultiresLevel *lvl = levels[k];
    LevelMaps &m = L.maps[k];
    ok = build_rows(lvl->totvert, lvl->totface, 4, face_vertices, lvl->faces, &m.face_start,
                    &m.faces, "vert face map", "vert face map mem") &&
         build_rows(lvl->totvert, lvl->totedge, 2, edge_vertices, lvl->edges, &m.edge_start,
                    &m.edges, "vert edge map", "vert edge map mem");
  }
  MVert *verts = ok ? (MVert *)MEM_alloc_block_zeroed(sizeof(MVert) * (size_t(L.numVerts) + 1),
                                                      "multires legacy positions")
                    : nullptr;
  if (verts) {
    for (int i = 0; i < L.numVerts; i++) {
      L.map[i] = -1;
    }
    L.build(T);
    dm->copyVertArray(dm, verts);
    const int topverts = levels[L.level_count - 1]->totvert;
    for (int i = 0; i < L.numVerts; i++) {
      if (L.map[i] >= 0 && L.map[i] < topverts) {
        verts[i] = mr->verts[L.map[i]];
      }
    }
    ok = QKE_multires_positions_to_kernel(dm, verts);
    MEM_free_block(verts);
  }
  else {
    ok = false;
  }
  if (L.maps) {
    free_level_maps(L.maps, nmaps);
  }
  free_if(L.map);
  return ok;
}

/* One of the mesh's vertex, edge and face layers given the base level's array; the document's
 * array is kept aside until the conversion is made, and put back when it fails. */
struct SwappedLayer {
  CustomData *set = nullptr;
  int type = 0;
  int *count = nullptr;
  void *kept = nullptr; /* the document's array; null when the mesh had no such layer */
  int kept_count = 0, kept_flag = 0;
  bool swapped = false;

  /* False with the mesh unchanged (and data still the caller's) when memory ran short. */
  bool swap_in(CustomData *s, int t, int *c, void *data, int n)
  {
    set = s, type = t, count = c, kept_count = *c;
    const int index = CustomData_index_of_active_layer(set, type);
    if (index >= 0) {
      kept = set->layers[index].data;
      kept_flag = set->layers[index].flag;
      set->layers[index].data = data;
      set->layers[index].flag &= ~CD_FLAG_NOFREE;
    }
    else if (!CustomData_add_layer_of_type(set, type, CD_ASSIGN, data, n)) {
      return false;
    }
    *count = n;
    swapped = true;
    return true;
  }
  void put_back()
  {
    if (!swapped) {
      return;
    }
    const int index = CustomData_index_of_active_layer(set, type);
    if (kept) {
      MEM_free_block(set->layers[index].data);
      set->layers[index].data = kept;
      set->layers[index].flag = kept_flag;
    }
    else {
      CustomData_remove_all_of_type(set, type, *count);
    }
    *count = kept_count;
    swapped = false;
  }
  void drop_kept()
  {
    if (kept && !(kept_flag & CD_FLAG_NOFREE)) {
      MEM_free_block(kept);
    }
    kept = nullptr;
  }
};

/* The mesh made the base level: false, with it as it was, when memory ran short. */
static bool mesh_from_base_level(Mesh *me, const Multires *mr, const MultiresLevel *lvl1,
                                 SwappedLayer layers[3])
{
  MVert *mvert = MEM_calloc_array<MVert>(size_t(lvl1->totvert) + 1, "MVert");
  MEdge *medge = MEM_calloc_array<MEdge>(size_t(lvl1->totedge) + 1, "MEdge");
  MFace *mface = MEM_calloc_array<MFace>(size_t(lvl1->totface) + 1, "MFace");
  if (!mvert || !medge || !mface) {
    free_if(mvert);
    free_if(medge);
    free_if(mface);
    return false;
  }
  memcpy(mvert, mr->verts, sizeof(MVert) * size_t(lvl1->totvert));
  for (int i = 0; i < lvl1->totedge; i++) {
    medge[i].v1 = unsigned(lvl1->edges[i].v[0]);
    medge[i].v2 = unsigned(lvl1->edges[i].v[1]);
  }
  for (int i = 0; i < lvl1->totface; i++) {
    const int *v = lvl1->faces[i].v;
    mface[i].v1 = unsigned(v[0]), mface[i].v2 = unsigned(v[1]);
    mface[i].v3 = unsigned(v[2]), mface[i].v4 = unsigned(v[3]);
  }
  void *data[3] = {mvert, medge, mface};
  const int type[3] = {CDMVert, CDMEdge, CDMFace};
  CustomData *set[3] = {&me->vdata, &me->edata, &me->fdata};
  int *count[3] = {&me->totvert, &me->totedge, &me->totface};
  const int n[3] = {lvl1->totvert, lvl1->totedge, lvl1->totface};
  for (int k = 0; k < 3; k++) {
    if (!layers[k].swap_in(set[k], type[k], count[k], data[k], n[k])) {
      while (k-- > 0) {
        layers[k].put_back();
      }
      for (void *d : data) {
        free_if(d);
      }
      QKE_mesh_refresh_layer_pointers(me);
      return false;
    }
    data[k] = nullptr;
  }
  QKE_mesh_refresh_layer_pointers(me);
  return true;
}

/* Base-level indices outside the level would send the subdivision out of bounds. */
static bool base_level_valid(const MultiresLevel *lvl1, const MultiresLevel *top)
{
  if (lvl1->totvert > top->totvert) {
    return false; /* mr->verts holds the top level's vertices */
  }
  for (int i = 0; i < lvl1->totedge; i++) {
    for (int v : lvl1->edges[i].v) {
      if (v < 0 || v >= lvl1->totvert) {
        return false;
      }
    }
  }
  for (int i = 0; i < lvl1->totface; i++) {
    const int *v = lvl1->faces[i].v;
    for (int k = 0; k < 4; k++) {
      if (v[k] < 0 || v[k] >= lvl1->totvert) {
        return false;
      }
    }
  }
  return true;
}

/* The record dropped, the mesh as the document stored it. */
static void refuse_record(Mesh *me, const char *filepath, const char *reason)
{
  fprintf(stderr, "%s: mesh \"%s\": old multiresolution levels dropped, %s\n",
          filepath && *filepath ? filepath : "(unnamed document)", me->id.name + 2, reason);
  QKE_multires_legacy_release(me->mr);
  me->mr = nullptr;
}

void QKE_multires_legacy_load(Object *ob, Mesh *me, const char *filepath)
{
  Multires *mr = me ? me->mr : nullptr;
  if (!ob || !mr) {
    return;
  }
  const char *out_of_memory = "out of memory for converting them";
  bool no_memory = false;
  MultiresLevel **levels = legacy_levels(mr, &no_memory);
  if (!levels || !base_level_valid(levels[0], levels[mr->level_count - 1])) {
    free_if(levels);
    refuse_record(me, filepath, no_memory ? out_of_memory : "they are inconsistent");
    return;
  }
  if (!QKE_modifier_typeinfo_get(MODIFIER_TYPE_MULTIRES)) {
    fprintf(stderr, "%s: old multiresolution data kept, no multires modifier type\n",
            me->id.name + 2);
    MEM_free_block(levels);
    return;
  }
  MultiresModifierData *mmd = (MultiresModifierData *)QKE_modifier_create(MODIFIER_TYPE_MULTIRES);
  SwappedLayer layers[3];
  const bool had_disps = CustomData_has_layer_type(&me->fdata, CDMDisps);
  if (!mmd || !mesh_from_base_level(me, mr, levels[0], layers)) {
    if (mmd) {
      QKE_modifier_destroy(&mmd->modifier);
    }
    MEM_free_block(levels);
    refuse_record(me, filepath, out_of_memory);
    return;
  }

  ModifierData *before = (ModifierData *)ob->modifiers.first;
  while (before) {
    const ModifierTypeRecord *type = QKE_modifier_typeinfo_get(before->type);
    if (!type || type->kind != MODIFIER_KIND_DEFORM_ONLY) {
      break;
    }
    before = before->next;
  }
  QVI_list_insert_before(&ob->modifiers, before, mmd);
  QKE_modifier_make_name_unique(&ob->modifiers, &mmd->modifier);

  /* Every step below that runs short of memory says so in the modifier's error text. */
  for (int i = 1; i < mr->level_count && !mmd->modifier.error; i++) {
    QKE_multires_subdivide(mmd, ob, 1, 0);
  }
  mmd->lvl = mmd->totlvl;
  bool made = mmd->totlvl == mr->level_count - 1 && !mmd->modifier.error;

  DerivedMesh *cddm = made ? CDDM_from_mesh(me, nullptr) : nullptr;
  DerivedMesh *result = cddm ? QKE_multires_make_result(mmd, 0, cddm, ob, 0, 1) : nullptr;
  CCGDerivedMesh *ccgdm = result && result != cddm && result->kind == DM_KIND_CCGDM
                              ? reinterpret_cast<CCGDerivedMesh *>(result)
                              : nullptr;
  made = ccgdm && load_legacy_positions(mr, levels, result, mmd->totlvl + 1);
  if (made) {
    /* The release writes the displacements. */
    ccgdm->multires.modified = 1;
  }
  if (result && result != cddm) {
    result->release(result);
  }
  if (cddm) {
    cddm->release(cddm);
  }
  made = made && !mmd->modifier.error;
  MEM_free_block(levels);
  if (!made) {
    QVI_list_unlink(&ob->modifiers, mmd);
    QKE_modifier_destroy(&mmd->modifier);
    if (!had_disps) {
      CustomData_remove_all_of_type(&me->fdata, CDMDisps, me->totface);
    }
    for (SwappedLayer &layer : layers) {
      layer.put_back();
    }
    QKE_mesh_refresh_layer_pointers(me);
    refuse_record(me, filepath, out_of_memory);
    return;
  }
  for (SwappedLayer &layer : layers) {
    layer.drop_kept();
  }
  QKE_multires_legacy_release(mr);
  me->mr = nullptr;
}
