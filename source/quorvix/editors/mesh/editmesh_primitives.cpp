/* The mesh primitives: plane, cube, circle, tube, cone, grid, UV sphere, ico sphere and monkey,
 * built into the edit mesh of the object in edit mode (a new mesh object when there is none),
 * and their operators. */

#include "ED_mesh.h"
#include "EM_editmesh.h"
#include "editmesh_monkey_data.h"
#include "mesh_intern.h"
#include "HOOK_registry.h"

#include "ED_screen.h"
#include "WM_notifier_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_depsgraph.h"
#include "QKE_mesh.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "id_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

ED_MeshObjectHooks ED_mesh_object_hooks;
HOOK_TABLE_BEGIN(ED_MeshObjectHooks, ED_mesh_object_hooks)
  HOOK_SLOT(add_props_define)
  HOOK_SLOT(add_props_fill_defaults)
  HOOK_SLOT(add_invoke)
  HOOK_SLOT(add_props_read)
  HOOK_SLOT(add_of_type)
  HOOK_SLOT(primitive_matrix)
  HOOK_SLOT(editmode_enter)
  HOOK_SLOT(editmode_leave)
  HOOK_SLOT(modes_toggle)
  HOOK_SLOT(base_duplicate)
  HOOK_SLOT(base_remove)
HOOK_TABLE_END(ED_mesh_object_hooks)

/* Marks in the select byte while building: what belongs to the primitive, and the weld set. */
constexpr int PRIM_MARK = 2;
constexpr int PRIM_WELD = 4;

namespace
{

template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

/* The steps making elements give null or false short of memory. An edge made while the edge
 * table could not be had is in no table, and a later side looking it up would make it again:
 * that counts as short of memory too. */

EditMeshVert *vert_add(EditMesh *em, const float mat[4][4], float x, float y, float z)
{
  float co[3] = {x, y, z};
  if (mat) {
    QVI_m4_transform_point(mat, co);
  }
  EditMeshVert *eve = EM_vert_create(em, co, nullptr);
  if (eve) {
    eve->select = EM_SELECT;
  }
  return eve;
}

bool edge_add(EditMesh *em, EditMeshVert *a, EditMeshVert *b)
{
  return EM_edge_create(em, a, b, nullptr) && em->edge_hash;
}

/* Corners that are one vertex make no face, and need none. */
bool face_add(EditMesh *em, EditMeshVert *a, EditMeshVert *b, EditMeshVert *c, EditMeshVert *d)
{
  if (!a || !b || !c || a == b || b == c || a == c) {
    return true;
  }
  return EM_face_create(em, a, b, c, d, nullptr, nullptr) && em->edge_hash;
}

void verts_clear_select(EditMesh *em)
{
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->select = 0;
  }
}

/* The mesh's own elements, taken off its lists (with their counts and edge table) while a
 * primitive is extruded row by row or subdivided level by level, so that each step walks the
 * primitive alone instead of the whole mesh. None of them is flagged or selected (the selection
 * was cleared) or shares an element with the primitive, so besides scratch words and normals
 * (made again once the primitive is done) the steps would have left three things on them, redone
 * once when they go back in front: the edge directions an extrusion takes from every face while
 * no face is selected, the face groups the selection flush of vertex and edge modes moves behind
 * the other faces, and the hidden state a subdivision gives the edges from their faces. */
class ExistingAside
{
public:
  explicit ExistingAside(EditMesh *em)
      : em_(em), verts_(em->verts), edges_(em->edges), faces_(em->faces),
        totvert_(em->totvert), totedge_(em->totedge), totface_(em->totface),
        hash_(em->edge_hash), hash_mask_(em->edge_hash_mask), hash_count_(em->edge_hash_count)
  {
    em->verts = em->edges = em->faces = ListBase{nullptr, nullptr};
    em->totvert = em->totedge = em->totface = 0;
    em->edge_hash = nullptr;
    em->edge_hash_count = 0;
  }
  ExistingAside(const ExistingAside &) = delete;
  ExistingAside &operator=(const ExistingAside &) = delete;

  /* False when the extrusion was refused (it makes no vertex then). */
  bool extrude(Object *obedit, int flag, float nor[3])
  {
    bool any_selected = false;
    for (auto *efa = first<EditMeshFace>(em_->faces); efa && !any_selected; efa = efa->next) {
      any_selected = (efa->select & EM_SELECT) != 0;
    }
    if (!any_selected) {
      last_unselected_extrusion_ = extrusions_;
    }
    extrusions_++;
    const int verts = em_->totvert;
    return EM_extrude_vert_flag(obedit, em_, flag, nor, 0) != 0 && em_->totvert > verts;
  }

  int subdivide(Object *obedit, int flag, float radius)
  {
    subdivisions_++;
    return EM_subdivide_edges(obedit, em_, flag, radius, 0.0f, EDIT_OPT_SPHERE, 1,
                              SUBDIV_CORNER_PATH, SUBDIV_SELECT_ORIG);
  }

  /* Short of memory: the primitive's elements go and the mesh's own come back as they were. */
  void give_up()
  {
    em_edge_hash_drop(em_);
    em_face_list_release_all(em_, &em_->faces);
    em_edge_list_release_all(em_, &em_->edges);
    em_vert_list_release_all(em_, &em_->verts);
    em_->verts = verts_;
    em_->edges = edges_;
    em_->faces = faces_;
    em_->totvert = totvert_;
    em_->totedge = totedge_;
    em_->totface = totface_;
    em_->edge_hash = hash_;
    em_->edge_hash_mask = hash_mask_;
    em_->edge_hash_count = hash_count_;
  }

  void put_back()
  {
    const int mode = em_->selectmode;
    const bool flush_moves_groups =
        !(mode & SCE_SELECT_FACE) && (mode & (SCE_SELECT_VERTEX | SCE_SELECT_EDGE));
    ListBase built_verts = em_->verts, built_edges = em_->edges, built_faces = em_->faces;
    em_->edges = edges_;
    em_->faces = faces_;
    if (last_unselected_extrusion_ >= 0) {
      /* The faces in the order that extrusion saw them. */
      if (flush_moves_groups && last_unselected_extrusion_ > 0) {
        em_fgon_selection_sync(em_);
      }
      em_edge_directions_from_faces(3, em_);
    }
    if (subdivisions_ > 0) {
      em_edge_hide_from_faces(em_);
    }
    edges_ = em_->edges;
    faces_ = em_->faces;
    em_->verts = built_verts;
    em_->edges = built_edges;
    em_->faces = built_faces;
    edge_table_put_back();
    em_->totvert += totvert_;
    em_->totedge += totedge_;
    em_->totface += totface_;
    for (auto [list, aside] : {std::pair{&em_->verts, &verts_}, std::pair{&em_->edges, &edges_},
                               std::pair{&em_->faces, &faces_}})
    {
      QVI_list_move_all_to_tail(aside, list);
      *list = *aside;
    }
    if (!hash_ && edges_in_no_table_) {
      EM_edge_hash_rebuild(em_);
    }
    if (flush_moves_groups && extrusions_ + subdivisions_ > 0) {
      em_fgon_selection_sync(em_);
    }
  }

private:
  EditMesh *em_;
  ListBase verts_, edges_, faces_;
  int totvert_, totedge_, totface_;
  EditMeshEdgeHashEntry *hash_;
  uint32_t hash_mask_;
  int hash_count_;
  bool edges_in_no_table_ = false;
  int extrusions_ = 0;
  int subdivisions_ = 0;
  int last_unselected_extrusion_ = -1;

  /* The primitive's edges join the mesh's own table; without one (the mesh's edges in none) the
   * primitive's table stays, made again over every edge when the mesh has edges of its own. */
  void edge_table_put_back()
  {
    if (!hash_) {
      edges_in_no_table_ = edges_.first != nullptr;
      return;
    }
    em_edge_hash_drop(em_);
    em_->edge_hash = hash_;
    em_->edge_hash_mask = hash_mask_;
    em_->edge_hash_count = hash_count_;
    for (auto *eed = first<EditMeshEdge>(em_->edges); eed; eed = eed->next) {
      em_edge_hash_add(em_, eed);
    }
  }
};

/* Clears the mesh's selection, so that the primitive alone ends up selected, keeping what it was
 * (and the selection history) to be put back when the build runs short of memory; the walk that
 * clears it keeps it. */
class SelectionCleared
{
public:
  explicit SelectionCleared(EditMesh *em)
      : em_(em), history_(em->selected), totvertsel_(em->totvertsel), totedgesel_(em->totedgesel),
        totfacesel_(em->totfacesel)
  {
    count_ = size_t(std::max(em->totvert, 0)) + size_t(std::max(em->totedge, 0)) +
             size_t(std::max(em->totface, 0));
    if (count_) {
      bytes_ = static_cast<unsigned char *>(MEM_alloc_block(count_, "primitive kept selection"));
      if (!bytes_) {
        cleared_ = false;
        return;
      }
    }
    em->selected = ListBase{nullptr, nullptr};
    em->totvertsel = em->totedgesel = em->totfacesel = 0;
    size_t i = 0;
    for_each_select([&](unsigned char &select) {
      if (i < count_) {
        bytes_[i++] = select;
      }
      select &= static_cast<unsigned char>(~EM_SELECT);
    });
  }
  ~SelectionCleared()
  {
    if (cleared_) {
      QVI_list_free_links(&history_);
    }
    if (bytes_) {
      MEM_free_block(bytes_);
    }
  }
  SelectionCleared(const SelectionCleared &) = delete;
  SelectionCleared &operator=(const SelectionCleared &) = delete;

  /* False when what the selection was could not be kept: the mesh is then untouched. */
  bool cleared() const { return cleared_; }

  /* For a mesh whose elements are the ones it had, in the same order. */
  void put_back()
  {
    size_t i = 0;
    for_each_select([&](unsigned char &select) {
      if (i < count_) {
        select = bytes_[i++];
      }
    });
    QVI_list_free_links(&em_->selected);
    em_->selected = history_;
    history_ = ListBase{nullptr, nullptr};
    em_->totvertsel = totvertsel_;
    em_->totedgesel = totedgesel_;
    em_->totfacesel = totfacesel_;
  }

private:
  EditMesh *em_;
  ListBase history_;
  int totvertsel_, totedgesel_, totfacesel_;
  unsigned char *bytes_ = nullptr;
  size_t count_ = 0;
  bool cleared_ = true;

  template <typename Fn> void for_each_select(Fn &&fn)
  {
    for (auto *eve = first<EditMeshVert>(em_->verts); eve; eve = eve->next) {
      fn(eve->select);
    }
    for (auto *eed = first<EditMeshEdge>(em_->edges); eed; eed = eed->next) {
      fn(eed->select);
    }
    for (auto *efa = first<EditMeshFace>(em_->faces); efa; efa = efa->next) {
      fn(efa->select);
    }
  }
};

void verts_transform_flagged(EditMesh *em, int flag, const float mat[4][4])
{
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    if (eve->select & flag) {
      QVI_m4_transform_point(mat, eve->co);
    }
  }
}

/* The mesh's last elements before a primitive is appended to its lists, to take the primitive
 * off again when it runs short of memory part way. */
class AppendedAfter
{
public:
  explicit AppendedAfter(EditMesh *em)
      : em_(em), vert_(em->verts.last), edge_(em->edges.last), face_(em->faces.last)
  {
  }

  void take_off()
  {
    while (em_->faces.last != face_) {
      auto *efa = static_cast<EditMeshFace *>(em_->faces.last);
      QVI_list_unlink(&em_->faces, efa);
      EM_face_release(em_, efa);
    }
    while (em_->edges.last != edge_) {
      auto *eed = static_cast<EditMeshEdge *>(em_->edges.last);
      EM_edge_detach(em_, eed);
      EM_edge_release(em_, eed);
    }
    while (em_->verts.last != vert_) {
      auto *eve = static_cast<EditMeshVert *>(em_->verts.last);
      QVI_list_unlink(&em_->verts, eve);
      EM_vert_release(em_, eve);
    }
  }

private:
  EditMesh *em_;
  void *vert_, *edge_, *face_;
};

/* A row of tot vertices where at(i, co) puts them, joined by edges, marked for the extrusions
 * and the weld; its first vertex, null short of memory. */
template <typename At> EditMeshVert *row_add(EditMesh *em, int tot, At &&at)
{
  EditMeshVert *row = nullptr, *prev = nullptr;
  for (int i = 0; i < tot; i++) {
    float co[3];
    at(i, co);
    EditMeshVert *eve = vert_add(em, nullptr, co[0], co[1], co[2]);
    if (!eve || (prev && !edge_add(em, prev, eve))) {
      return nullptr;
    }
    eve->select = EM_SELECT | PRIM_MARK | PRIM_WELD;
    row = row ? row : eve;
    prev = eve;
  }
  return row;
}

bool build_grid(Object *obedit, EditMesh *em, int tot, int seg, float dia)
{
  verts_clear_select(em);
  ExistingAside aside(em);
  const float step_x = 2.0f * dia / float(tot - 1);
  const float step_y = 2.0f * dia / float(seg - 1);
  if (!row_add(em, tot, [&](int i, float co[3]) {
        co[0] = float(i) * step_x - dia;
        co[1] = -dia;
        co[2] = 0.0f;
      }))
  {
    aside.give_up();
    return false;
  }
  const float move[3] = {0.0f, step_y, 0.0f};
  float nor[3];
  for (int i = 0; i < seg - 1; i++) {
    if (!aside.extrude(obedit, PRIM_MARK, nor)) {
      aside.give_up();
      return false;
    }
    EM_translate_by_flag(em, PRIM_MARK, move);
  }
  aside.put_back();
  return true;
}

bool build_uv_sphere(Object *obedit, EditMesh *em, const float mat[4][4], int tot, int seg,
                     float dia)
{
  verts_clear_select(em);
  ExistingAside aside(em);
  const float step = float(M_PI) / float(tot);
  float phi = 0.0f;
  EditMeshVert *pivot = row_add(em, tot + 1, [&](int, float co[3]) {
    co[0] = dia * std::sin(phi);
    co[1] = 0.0f;
    co[2] = dia * std::cos(phi);
    phi += step;
  });
  if (!pivot) {
    aside.give_up();
    return false;
  }
  const float half = float(M_PI) / float(seg);
  const float quat[4] = {std::cos(half), 0.0f, 0.0f, std::sin(half)};
  float rot[3][3];
  QVI_quat_to_m3(rot, quat);
  float center[3];
  QVI_v3_copy(center, pivot->co);
  float nor[3];
  for (int i = 0; i < seg; i++) {
    if (!aside.extrude(obedit, PRIM_MARK, nor)) {
      aside.give_up();
      return false;
    }
    EM_rotate_by_flag(em, PRIM_MARK, center, rot);
  }
  /* The pole copies and the closing seam, welded while the mesh's own elements are aside: a
   * sphere left unwelded would pass for the one asked for. */
  if (EM_remove_doubles(em, PRIM_WELD, 0, 0.0001f) < 0) {
    aside.give_up();
    return false;
  }
  aside.put_back();
  verts_transform_flagged(em, EM_SELECT, mat);
  return true;
}

/* Icosahedron: vertices of length 200, faces by vertex index. */
const float ico_verts[12][3] = {
    {0.0f, 0.0f, -200.0f},         {144.72f, -105.144f, -89.443f}, {-55.277f, -170.128f, -89.443f},
    {-178.885f, 0.0f, -89.443f},   {-55.277f, 170.128f, -89.443f}, {144.72f, 105.144f, -89.443f},
    {55.277f, -170.128f, 89.443f}, {-144.72f, -105.144f, 89.443f}, {-144.72f, 105.144f, 89.443f},
    {55.277f, 170.128f, 89.443f},  {178.885f, 0.0f, 89.443f},      {0.0f, 0.0f, 200.0f}};
const short ico_faces[20][3] = {{1, 0, 2},  {1, 0, 5},  {2, 0, 3},  {3, 0, 4},  {4, 0, 5},
                                {1, 5, 10}, {2, 1, 6},  {3, 2, 7},  {4, 3, 8},  {5, 4, 9},
                                {10, 1, 6}, {6, 2, 7},  {7, 3, 8},  {8, 4, 9},  {9, 5, 10},
                                {6, 10, 11}, {7, 6, 11}, {8, 7, 11}, {9, 8, 11}, {10, 9, 11}};

bool build_ico_sphere(Object *obedit, EditMesh *em, const float mat[4][4], int subdiv, float dia)
{
  verts_clear_select(em);
  ExistingAside aside(em);
  const float scale = dia / 200.0f;
  EditMeshVert *verts[12];
  for (int i = 0; i < 12; i++) {
    verts[i] = vert_add(em, nullptr, ico_verts[i][0] * scale, ico_verts[i][1] * scale,
                        ico_verts[i][2] * scale);
    if (!verts[i]) {
      aside.give_up();
      return false;
    }
    verts[i]->select = EM_SELECT | PRIM_MARK;
  }
  for (const auto &f : ico_faces) {
    EditMeshFace *efa = EM_face_create(em, verts[f[0]], verts[f[1]], verts[f[2]], nullptr,
                                       nullptr, nullptr);
    if (!efa || !em->edge_hash) {
      aside.give_up();
      return false;
    }
    efa->e1->select = efa->e2->select = efa->e3->select = EM_SELECT | PRIM_MARK;
  }
  for (int i = 0; i < subdiv - 1; i++) {
    if (!aside.subdivide(obedit, PRIM_MARK, dia)) {
      /* A sphere of fewer levels than asked for would pass for the one asked for. */
      aside.give_up();
      return false;
    }
  }
  verts_transform_flagged(em, PRIM_MARK, mat);
  for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (eed->select & PRIM_MARK) {
      eed->select = 0;
    }
  }
  aside.put_back();
  return true;
}

bool build_monkey(EditMesh *em, const float mat[4][4])
{
  const int offset = monkey_layout[0], nverts = monkey_layout[1], nfaces = monkey_layout[2];
  auto *table = MEM_calloc_array<EditMeshVert *>(size_t(2 * nverts), "tv");
  if (!table) {
    return false;
  }
  AppendedAfter appended(em);
  const auto give_up = [&]() {
    MEM_free_block(table);
    appended.take_off();
    return false;
  };
  for (int i = 0; i < nverts; i++) {
    const signed char *v = monkey_verts[i];
    EditMeshVert *eve = vert_add(em, nullptr, float(v[0] + 127) / 128.0f, float(v[1]) / 128.0f,
                                 float(v[2]) / 128.0f);
    if (!eve) {
      return give_up();
    }
    table[i] = eve;
    if (std::fabs(eve->co[0]) < 0.001f) {
      table[nverts + i] = eve;
    }
    else if (!(table[nverts + i] = vert_add(em, nullptr, -eve->co[0], eve->co[1], eve->co[2])))
    {
      return give_up();
    }
  }
  /* Each record names its corners relative to its own position. */
  auto at = [&](int value, int i) {
    const int index = value + i - offset;
    return index >= 0 && index < nverts ? index : -1;
  };
  for (int i = 0; i < nfaces; i++) {
    const signed char *f = monkey_faces[i];
    const int a = at(f[0], i), b = at(f[1], i), c = at(f[2], i);
    const int d = f[3] == f[2] ? -1 : at(f[3], i);
    if (a < 0 || b < 0 || c < 0 || (f[3] != f[2] && d < 0)) {
      continue;
    }
    if (!face_add(em, table[a], table[b], table[c], d >= 0 ? table[d] : nullptr) ||
        !face_add(em, table[nverts + c], table[nverts + b], table[nverts + a],
                  d >= 0 ? table[nverts + d] : nullptr))
    {
      return give_up();
    }
  }
  MEM_free_block(table);
  verts_transform_flagged(em, EM_SELECT, mat);
  EM_normals_recompute(em);
  return true;
}

/* Plane, cube, circle, tube and cone: one or two rings, centres, caps and sides. */
bool build_rings(EditMesh *em, int type, const float mat[4][4], int tot, float dia, float depth,
                 int ext, int fill)
{
  if (type != PRIM_CONE && !ext) {
    depth = 0.0f;
  }
  const int rings = ext ? 2 : 1;
  auto *ring = MEM_calloc_array<EditMeshVert *>(size_t(rings * tot), "primitive rings");
  if (!ring) {
    return false;
  }
  /* Once a step is refused nothing more is made, and what was made is taken off. */
  AppendedAfter appended(em);
  bool made = true;
  const auto vert = [&](float x, float y, float z) {
    EditMeshVert *eve = made ? vert_add(em, mat, x, y, z) : nullptr;
    made = eve != nullptr;
    return eve;
  };
  const auto face = [&](EditMeshVert *a, EditMeshVert *b, EditMeshVert *c, EditMeshVert *d) {
    made = made && face_add(em, a, b, c, d);
  };
  const float delta = 6.2831855f / float(tot);
  float phi = 0.7853982f;
  for (int b = 0; b < rings; b++) {
    for (int a = 0; a < tot; a++) {
      ring[b * tot + a] = vert(dia * std::sin(phi), dia * std::cos(phi), b == 1 ? depth : -depth);
      phi += delta;
    }
  }
  EditMeshVert **r0 = ring, **r1 = ext ? ring + tot : nullptr;
  const bool cone = type == PRIM_CONE;
  EditMeshVert *vdown = nullptr, *vtop = nullptr;
  if (cone || (fill && type > PRIM_CUBE)) {
    vdown = vert(0.0f, 0.0f, cone ? depth : -depth);
    if ((ext || cone) && fill) {
      vtop = vert(0.0f, 0.0f, cone ? -depth : depth);
    }
  }
  else {
    vdown = r0[0];
    vtop = r1 ? r1[0] : nullptr;
  }

  if (fill || cone) {
    if (tot == 4 && type <= PRIM_CUBE) {
      face(r0[2], r0[1], r0[0], r0[3]);
      if (r1) {
        face(r1[0], r1[1], r1[2], r1[3]);
      }
    }
    else {
      for (int a = 0; a + 1 < tot; a++) {
        face(vdown, r0[a], r0[a + 1], nullptr);
      }
      if (r1 && fill) {
        for (int a = 0; a + 1 < tot; a++) {
          face(vtop, r1[a], r1[a + 1], nullptr);
        }
      }
      if (type > PRIM_CUBE) {
        face(vdown, r0[tot - 1], r0[0], nullptr);
        if (r1 && vtop) {
          face(vtop, r1[tot - 1], r1[0], nullptr);
        }
      }
    }
  }
  if (type == PRIM_CIRCLE && !fill) {
    for (int a = 0; a < tot; a++) {
      made = made && edge_add(em, r0[a], r0[(a + 1) % tot]);
    }
  }
  if (r1) {
    for (int a = 0; a + 1 < tot; a++) {
      face(r0[a], r0[a + 1], r1[a + 1], r1[a]);
    }
    face(r0[tot - 1], r0[0], r1[0], r1[tot - 1]);
  }
  else if (cone && fill && vtop) {
    for (int a = 0; a + 1 < tot; a++) {
      face(vtop, r0[a + 1], r0[a], nullptr);
    }
    face(vtop, r0[0], r0[tot - 1], nullptr);
  }
  MEM_free_block(ring);
  if (!made) {
    appended.take_off();
  }
  return made;
}

/* The smallest counts that make each shape (and keep 2 pi / tot and tot - 1 from dividing by
 * zero). */
void counts_raise(int type, int *tot, int *seg)
{
  int min_tot = 0, min_seg = 0;
  switch (type) {
    case PRIM_CIRCLE: min_tot = 3; break;
    case PRIM_TUBE:
    case PRIM_CONE: min_tot = 2; break;
    case PRIM_GRID:
    case PRIM_UVSPHERE: min_tot = min_seg = 3; break;
    default: break;
  }
  if (*tot < min_tot) {
    *tot = min_tot;
  }
  if (*seg < min_seg) {
    *seg = min_seg;
  }
}

/* Beyond this a script's or a typed count would only exhaust memory. */
constexpr long long PRIMITIVE_VERTS_MAX = 10000000;

/* The vertices the shape of these counts is built from (before any welding). */
long long vertex_count(int type, int tot, int seg, int ext)
{
  counts_raise(type, &tot, &seg);
  switch (type) {
    case PRIM_GRID: return (long long)tot * seg;
    case PRIM_UVSPHERE: return ((long long)tot + 1) * ((long long)seg + 1);
    case PRIM_CIRCLE:
    case PRIM_TUBE:
    case PRIM_CONE: return (long long)(ext + 1) * tot + 2;
    default: return 0;
  }
}

} // namespace

bool EM_primitive_build(Object *obedit, int type, const float mat[4][4], int tot, int seg,
                        int subdiv, float dia, float depth, int ext, int fill)
{
  Mesh *me = obedit ? static_cast<Mesh *>(obedit->data) : nullptr;
  EditMesh *em = me ? me->edit_mesh : nullptr;
  if (!em) {
    return false;
  }
  SelectionCleared selection(em);
  if (!selection.cleared()) {
    return false;
  }
  counts_raise(type, &tot, &seg);
  bool built = true;
  switch (type) {
    case PRIM_GRID: built = build_grid(obedit, em, tot, seg, dia); break;
    case PRIM_UVSPHERE: built = build_uv_sphere(obedit, em, mat, tot, seg, dia); break;
    case PRIM_ICOSPHERE: built = build_ico_sphere(obedit, em, mat, subdiv, dia); break;
    case PRIM_MONKEY: built = build_monkey(em, mat); break;
    default: built = build_rings(em, type, mat, tot, dia, depth, ext, fill); break;
  }
  if (!built) {
    selection.put_back();
    return false;
  }
  /* The building marks are temporary: only the selection stays. */
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->select &= ~(PRIM_MARK | PRIM_WELD);
  }
  for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->select &= ~(PRIM_MARK | PRIM_WELD);
  }
  EM_counts_update(em);
  EM_flush_select_from_verts(em);
  if (type != PRIM_PLANE && type != PRIM_MONKEY) {
    EM_normals_make_consistent(em, 0, 0);
  }
  return true;
}

/* ---- Operators ---- */

namespace
{

bool object_hooks_ready()
{
  const ED_MeshObjectHooks &h = ED_mesh_object_hooks;
  return h.add_props_fill_defaults && h.add_props_read && h.add_of_type && h.primitive_matrix &&
         h.editmode_enter && h.editmode_leave;
}

/* Leaving edit mode short of memory leaves the mesh the counts of arrays it could not have. */
bool mesh_stored(const Mesh *me)
{
  return (!me->totvert || me->mvert) && (!me->totedge || me->medge) &&
         (!me->totface || me->mface);
}

/* The mesh of a refused new object, as empty as a refused build leaves it. */
void mesh_arrays_drop(Mesh *me)
{
  CustomData_release_set(&me->vdata, me->totvert);
  CustomData_release_set(&me->edata, me->totedge);
  CustomData_release_set(&me->fdata, me->totface);
  me->totvert = me->totedge = me->totface = 0;
  QKE_mesh_refresh_layer_pointers(me);
}

int primitive_add(bContext *C, wmOperator *op, int type, int tot, int seg, int subdiv, float dia,
                  float depth, int ext, int fill)
{
  const ED_MeshObjectHooks &h = ED_mesh_object_hooks;
  if (!object_hooks_ready()) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Adding objects is not available");
    return OPERATOR_CANCELLED;
  }
  /* Refused before anything is added, so nothing is left half made. */
  const long long verts = vertex_count(type, tot, seg, ext);
  if (verts > PRIMITIVE_VERTS_MAX) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR_INVALID_INPUT,
                                  "A primitive of %lld vertices is too large (at most %lld)", verts,
                                  PRIMITIVE_VERTS_MAX);
    return OPERATOR_CANCELLED;
  }
  h.add_props_fill_defaults(op, C);
  float loc[3], rot[3];
  int enter_editmode = 0;
  unsigned int layer = 0;
  h.add_props_read(C, op, loc, rot, &enter_editmode, &layer);

  Object *obedit = CTX_get_edit_object(C);
  Scene *scene = CTX_get_scene(C);
  Base *was_active = scene ? scene->basact : nullptr;
  Object *added = nullptr;
  /* Nothing of a refused new object stays, and what was active is active again. */
  const auto cancel = [&]() {
    if (added) {
      /* Refused, the new object's edit mesh (the primitive alone) goes with it. */
      if (!h.editmode_leave(C, 1) && scene && scene->obedit == added) {
        Mesh *added_mesh = static_cast<Mesh *>(added->data);
        if (added_mesh && added_mesh->edit_mesh) {
          EM_editmesh_free(added_mesh->edit_mesh);
          MEM_free_block(added_mesh->edit_mesh);
          added_mesh->edit_mesh = nullptr;
        }
        scene->obedit = nullptr;
        added->mode &= ~OB_MODE_EDIT;
      }
      if (scene && h.base_remove) {
        h.base_remove(scene, QKE_scene_find_base(added, scene));
        if (was_active && QVI_list_index_of(&scene->base, was_active) >= 0) {
          scene->basact = was_active;
        }
      }
      WM_notifier_add(C, NOTIFY_SCENE | NDATA_ACTIVE_OBJECT, scene);
    }
    return OPERATOR_CANCELLED;
  };
  /* Reported once what was added is gone: the report needs room too. */
  const auto out_of_memory = [&]() {
    cancel();
    QKE_report_list_add(op->reports, RPT_ERROR_OUT_OF_MEMORY,
                        "Out of memory for the primitive, nothing was added");
    return OPERATOR_CANCELLED;
  };
  if (obedit && obedit->type == OB_MESH) {
    DAG_tag_id_and_flush(&obedit->id, OB_RECALC_DATA);
  }
  else {
    /* A new mesh object, or its edit mesh, is only refused for want of memory. */
    added = h.add_of_type(C, OB_MESH, loc, rot, 0, layer);
    if (!added) {
      return out_of_memory();
    }
    h.editmode_enter(C, 16 | 8);
    obedit = CTX_get_edit_object(C);
  }
  /* A new object without a base of its own leaves the one active before to edit mode. */
  Mesh *me = obedit && (!added || obedit == added) ? static_cast<Mesh *>(obedit->data) : nullptr;
  if (!me || !me->edit_mesh) {
    return out_of_memory();
  }
  float mat[4][4];
  const float scale = h.primitive_matrix(C, loc, rot, mat);
  /* Without its snapshot a coordinate past the float range would go unseen. */
  void *guard = EM_finite_guard_begin(me->edit_mesh);
  if (!guard) {
    return out_of_memory();
  }
  const bool built = EM_primitive_build(obedit, type, mat, tot, seg, subdiv, dia * scale,
                                        depth * scale, ext, fill);
  const int result = EM_finite_guard_end(guard, me->edit_mesh, op->reports,
                                         built ? OPERATOR_FINISHED : OPERATOR_CANCELLED);
  DAG_tag_id_and_flush(&obedit->id, OB_RECALC_DATA);
  if (!built) {
    return out_of_memory();
  }
  if (result != OPERATOR_FINISHED) {
    return cancel();
  }
  if (added && !enter_editmode) {
    if (!h.editmode_leave(C, 1) || !mesh_stored(me)) {
      mesh_arrays_drop(me);
      return out_of_memory();
    }
  }
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, me);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, obedit);
  return OPERATOR_FINISHED;
}

int primitive_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  if (ED_mesh_object_hooks.add_invoke) {
    return ED_mesh_object_hooks.add_invoke(C, op, event);
  }
  return op->type->on_exec(C, op);
}

void primitive_type_init(wmOperatorType *ot, const char *ui_name, const char *idname,
                         const char *tip, int (*exec)(bContext *, wmOperator *))
{
  ot->ui_name = ui_name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_invoke = primitive_invoke;
  ot->on_exec = exec;
  ot->on_poll = [](bContext *C) { return ED_poll_scene_editable(C) != 0; };
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void generic_props_define(wmOperatorType *ot)
{
  if (ED_mesh_object_hooks.add_props_define) {
    ED_mesh_object_hooks.add_props_define(ot, 1);
  }
}

constexpr float MAXF = 3.4028235e38f;

void vertices_prop(wmOperatorType *ot, int soft_min)
{
  RNA_def_int_prop(ot->props_struct, "vertices", 32, INT_MIN, INT_MAX, "Vertices", "", soft_min,
                   500);
}

void radius_depth_props(wmOperatorType *ot, bool with_depth)
{
  RNA_def_float_prop(ot->props_struct, "radius", 1.0f, 0.0f, MAXF, "Radius", "", 0.001f, 100.0f);
  if (with_depth) {
    RNA_def_float_prop(ot->props_struct, "depth", 1.0f, 0.0f, MAXF, "Depth", "", 0.001f, 100.0f);
  }
}

int plane_exec(bContext *C, wmOperator *op)
{
  return primitive_add(C, op, PRIM_PLANE, 4, 0, 0, float(M_SQRT2), 0.0f, 0, 1);
}

int cube_exec(bContext *C, wmOperator *op)
{
  return primitive_add(C, op, PRIM_CUBE, 4, 0, 0, float(M_SQRT2), 1.0f, 1, 1);
}

int circle_exec(bContext *C, wmOperator *op)
{
  return primitive_add(C, op, PRIM_CIRCLE, RNA_int_get(op->ptr, "vertices"), 0, 0,
                       RNA_float_get(op->ptr, "radius"), 0.0f, 0, RNA_boolean_get(op->ptr, "fill"));
}

int tube_exec(bContext *C, wmOperator *op)
{
  return primitive_add(C, op, PRIM_TUBE, RNA_int_get(op->ptr, "vertices"), 0, 0,
                       RNA_float_get(op->ptr, "radius"), RNA_float_get(op->ptr, "depth"), 1,
                       RNA_boolean_get(op->ptr, "cap_ends"));
}

int cone_exec(bContext *C, wmOperator *op)
{
  return primitive_add(C, op, PRIM_CONE, RNA_int_get(op->ptr, "vertices"), 0, 0,
                       RNA_float_get(op->ptr, "radius"), RNA_float_get(op->ptr, "depth"), 0,
                       RNA_boolean_get(op->ptr, "cap_end"));
}

int grid_exec(bContext *C, wmOperator *op)
{
  return primitive_add(C, op, PRIM_GRID, RNA_int_get(op->ptr, "x_subdivisions"),
                       RNA_int_get(op->ptr, "y_subdivisions"), 0, RNA_float_get(op->ptr, "size"),
                       0.0f, 0, 1);
}

int monkey_exec(bContext *C, wmOperator *op)
{
  return primitive_add(C, op, PRIM_MONKEY, 0, 0, 2, 0.0f, 0.0f, 0, 0);
}

int uv_sphere_exec(bContext *C, wmOperator *op)
{
  return primitive_add(C, op, PRIM_UVSPHERE, RNA_int_get(op->ptr, "rings"),
                       RNA_int_get(op->ptr, "segments"), 0, RNA_float_get(op->ptr, "size"), 0.0f,
                       0, 0);
}

int ico_sphere_exec(bContext *C, wmOperator *op)
{
  return primitive_add(C, op, PRIM_ICOSPHERE, 0, 0, RNA_int_get(op->ptr, "subdivisions"),
                       RNA_float_get(op->ptr, "size"), 0.0f, 0, 0);
}

} // namespace

void MESH_OT_primitive_plane_add(wmOperatorType *ot)
{
  primitive_type_init(ot, "Add Plane", "MESH_OT_primitive_plane_add",
                      "Construct a filled planar mesh with 4 vertices", plane_exec);
  generic_props_define(ot);
}

void MESH_OT_primitive_cube_add(wmOperatorType *ot)
{
  primitive_type_init(ot, "Add Cube", "MESH_OT_primitive_cube_add", "Construct a cube mesh",
                      cube_exec);
  generic_props_define(ot);
}

void MESH_OT_primitive_circle_add(wmOperatorType *ot)
{
  primitive_type_init(ot, "Add Circle", "MESH_OT_primitive_circle_add", "Construct a circle mesh",
                      circle_exec);
  vertices_prop(ot, 3);
  radius_depth_props(ot, false);
  RNA_def_boolean_prop(ot->props_struct, "fill", 0, "Fill", "");
  generic_props_define(ot);
}

void MESH_OT_primitive_tube_add(wmOperatorType *ot)
{
  primitive_type_init(ot, "Add Tube", "MESH_OT_primitive_tube_add", "Construct a tube mesh",
                      tube_exec);
  vertices_prop(ot, 2);
  radius_depth_props(ot, true);
  RNA_def_boolean_prop(ot->props_struct, "cap_ends", 1, "Cap Ends", "");
  generic_props_define(ot);
}

void MESH_OT_primitive_cone_add(wmOperatorType *ot)
{
  primitive_type_init(ot, "Add Cone", "MESH_OT_primitive_cone_add",
                      "Construct a conic mesh (ends filled)", cone_exec);
  vertices_prop(ot, 2);
  radius_depth_props(ot, true);
  RNA_def_boolean_prop(ot->props_struct, "cap_end", 0, "Cap End", "");
  generic_props_define(ot);
}

void MESH_OT_primitive_grid_add(wmOperatorType *ot)
{
  primitive_type_init(ot, "Add Grid", "MESH_OT_primitive_grid_add", "Construct a grid mesh",
                      grid_exec);
  RNA_def_int_prop(ot->props_struct, "x_subdivisions", 10, INT_MIN, INT_MAX, "X Subdivisions", "",
                   3, 1000);
  RNA_def_int_prop(ot->props_struct, "y_subdivisions", 10, INT_MIN, INT_MAX, "Y Subdivisions", "",
                   3, 1000);
  RNA_def_float_prop(ot->props_struct, "size", 1.0f, 0.0f, MAXF, "Size", "", 0.001f, MAXF);
  generic_props_define(ot);
}

void MESH_OT_primitive_monkey_add(wmOperatorType *ot)
{
  primitive_type_init(ot, "Add Monkey", "MESH_OT_primitive_monkey_add", "Construct a Pellimo mesh",
                      monkey_exec);
  generic_props_define(ot);
}

void MESH_OT_primitive_uv_sphere_add(wmOperatorType *ot)
{
  primitive_type_init(ot, "Add UV Sphere", "MESH_OT_primitive_uv_sphere_add",
                      "Construct a UV sphere mesh", uv_sphere_exec);
  RNA_def_int_prop(ot->props_struct, "segments", 32, INT_MIN, INT_MAX, "Segments", "", 3, 500);
  RNA_def_int_prop(ot->props_struct, "rings", 16, INT_MIN, INT_MAX, "Rings", "", 3, 500);
  RNA_def_float_prop(ot->props_struct, "size", 1.0f, 0.0f, MAXF, "Size", "", 0.001f, 100.0f);
  generic_props_define(ot);
}

void MESH_OT_primitive_ico_sphere_add(wmOperatorType *ot)
{
  primitive_type_init(ot, "Add Ico Sphere", "MESH_OT_primitive_ico_sphere_add",
                      "Construct an Icosphere mesh", ico_sphere_exec);
  RNA_def_int_prop(ot->props_struct, "subdivisions", 2, 0, 6, "Subdivisions", "", 0, 8);
  RNA_def_float_prop(ot->props_struct, "size", 1.0f, 0.0f, MAXF, "Size", "", 0.001f, 100.0f);
  generic_props_define(ot);
}
