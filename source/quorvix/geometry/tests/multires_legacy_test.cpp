/* Loading the oldest multires record: the base level becomes the mesh, a multires modifier takes
 * its place in the stack, and the result reproduces the record's top-level vertices; broken
 * records are refused or skip what cannot be found, and everything the record owns is freed. */
#include "QKE_multires.h"
#include "subsurf_intern.h"

#include "QKE_cdderivedmesh.h"
#include "QKE_modifier.h"
#include "QKE_object.h"

#include "MEM_guardedalloc.h"

#include "mesh_fixture.h"
#include "qv_test_address_space_limit.h"
#include "modifier_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Fields not assigned here stay zero or null, so a registered type carries only its name, size,
// kind and flags. The names are copied with strcpy and have to fit the record's fixed arrays.
ModifierTypeRecord make_record(const char *name, int size, int kind)
{
  ModifierTypeRecord r = {};
  strcpy(r.name, name);
  strcpy(r.structName, name);
  r.structSize = size;
  r.kind = kind;
  r.flags = MOD_TYPE_ACCEPTS_MESH;
  return r;
}

// These records have static storage, so the addresses handed to the registration stay valid
// through every SetUp and TearDown.
const ModifierTypeRecord multires_record =
    make_record("Multires", int(sizeof(MultiresModifierData)), MODIFIER_KIND_NONCONSTRUCTIVE);
const ModifierTypeRecord armature_record =
    make_record("Armature", int(sizeof(ArmatureModifierData)), MODIFIER_KIND_DEFORM_ONLY);
// Subsurf is the one registered type here that is constructive; next to the deform-only armature
// it gives the stack order test a boundary where multires has to go.
const ModifierTypeRecord subsurf_record =
    make_record("Subsurf", int(sizeof(SubsurfModifierData)), MODIFIER_KIND_CONSTRUCTIVE);

using Co = std::array<float, 3>;

/* One level of a legacy record as the old writer kept it: faces, edges and each element's
 * midpoint in the next level (edge mids after the level's vertices, face centres after those). */
struct Level {
  // The list starts with all vertices of the level below in unchanged order, so an index valid on
  // one level names the same point on every higher one.
  std::vector<Co> verts;
  // Because 0 in the last place means a triangle, a quad must not end in vertex 0. Subdivided
  // faces keep to this: their last corner is an edge midpoint, whose index is at least the vertex
  // count of the level below.
  std::vector<std::array<int, 4>> faces; /* v[3] = 0: triangle */
  std::vector<std::array<int, 2>> edges;
};

int corners(const std::array<int, 4> &f) { return f[3] ? 4 : 3; }

// Matches either direction, since two faces sharing a side walk it in opposite order. A missing
// edge gives -1, which next_level adds to an offset unchecked, so every face side must be listed
// in the level's edges.
int edge_of(const Level &l, int a, int b)
{
  for (size_t e = 0; e < l.edges.size(); e++) {
    if ((l.edges[e][0] == a && l.edges[e][1] == b) || (l.edges[e][0] == b && l.edges[e][1] == a)) {
      return int(e);
    }
  }
  return -1;
}

// Each point is divided by the count before it is added; an empty list gives the origin.
Co mean(const std::vector<Co> &pts)
{
  Co r = {0, 0, 0};
  for (const Co &p : pts) {
    for (int k = 0; k < 3; k++) {
      r[size_t(k)] += p[size_t(k)] / float(pts.size());
    }
  }
  return r;
}

/* Midpoint subdivision in the old numbering. */
Level next_level(const Level &l)
{
  // New vertices follow the old ones in two runs, edge midpoints and then face centres. The base
  // level has 5 vertices, 6 edges and 2 faces, so the next has 5 + 6 + 2 = 13 vertices, 2 * 6 + 7
  // = 19 edges and 7 faces, one for each face corner.
  Level n;
  n.verts = l.verts;
  const int tv = int(l.verts.size()), te = int(l.edges.size());
  for (const auto &e : l.edges) {
    n.verts.push_back(mean({l.verts[size_t(e[0])], l.verts[size_t(e[1])]}));
  }
  for (const auto &f : l.faces) {
    std::vector<Co> pts;
    for (int k = 0; k < corners(f); k++) {
      pts.push_back(l.verts[size_t(f[size_t(k)])]);
    }
    n.verts.push_back(mean(pts));
  }
  // Edge e becomes edges 2e and 2e + 1, both keeping its direction: old start to midpoint, then
  // midpoint to old end.
  for (int e = 0; e < te; e++) {
    n.edges.push_back({l.edges[size_t(e)][0], tv + e});
    n.edges.push_back({tv + e, l.edges[size_t(e)][1]});
  }
  // The spokes from each face centre to the midpoints of its sides come after all the halves.
  // Without them edge_of would find no edge for the inner sides of the new faces when the
  // following level is built.
  for (size_t fi = 0; fi < l.faces.size(); fi++) {
    const auto &f = l.faces[fi];
    const int c = corners(f), centre = tv + te + int(fi);
    for (int k = 0; k < c; k++) {
      n.edges.push_back({centre, tv + edge_of(l, f[size_t(k)], f[size_t((k + 1) % c)])});
    }
  }
  for (size_t fi = 0; fi < l.faces.size(); fi++) {
    const auto &f = l.faces[fi];
    const int c = corners(f), centre = tv + te + int(fi);
    // Corner k yields the quad of the old vertex, the midpoint after it, the face centre and the
    // midpoint before it. For corner 0 of the base quad that is 0, 5 + 0, 5 + 6 + 0 and 5 + 3, so
    // {0, 5, 11, 8}. Adding c - 1 instead of subtracting 1 keeps the remainder from going negative
    // at k = 0.
    for (int k = 0; k < c; k++) {
      const int v = f[size_t(k)];
      const int mnext = tv + edge_of(l, v, f[size_t((k + 1) % c)]);
      const int mprev = tv + edge_of(l, f[size_t((k + c - 1) % c)], v);
      n.faces.push_back({v, mnext, centre, mprev});
    }
  }
  return n;
}

/* A record of level_count levels over the quad (0, 1, 2, 3) and the triangle (1, 4, 2), its top
 * level lifted off the plane by a smooth height. */
Multires *make_record_levels(int level_count, std::vector<Co> *r_top)
{
  // Builds plain level descriptions first, then copies them into blocks from the guarded
  // allocator, which the record owns. The caller must release the record or hang it on a mesh that
  // will. level_count includes the base, so 1 would give the base alone.
  std::vector<Level> levels(1);
  levels[0].verts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0.5f, 0}};
  levels[0].faces = {{0, 1, 2, 3}, {1, 4, 2, 0}};
  for (const auto &f : levels[0].faces) {
    for (int k = 0; k < corners(f); k++) {
      const int a = f[size_t(k)], b = f[size_t((k + 1) % corners(f))];
      // The side between 1 and 2 belongs to both faces and is entered once: the triangle meets it
      // as 2-1 and finds the quad's 1-2. That leaves 6 edges for 7 face sides.
      if (edge_of(levels[0], a, b) < 0) {
        levels[0].edges.push_back({a, b});
      }
    }
  }
  for (int i = 1; i < level_count; i++) {
    levels.push_back(next_level(levels.back()));
  }
  Multires *mr = MEM_calloc_array<Multires>(1, "test multires");
  mr->level_count = (unsigned char)level_count;
  for (size_t k = 0; k < levels.size(); k++) {
    const Level &l = levels[k];
    MultiresLevel *lvl = MEM_calloc_array<MultiresLevel>(1, "test multires level");
    lvl->totvert = int(l.verts.size());
    lvl->totface = int(l.faces.size());
    lvl->totedge = int(l.edges.size());
    lvl->faces = MEM_calloc_array<MultiresFace>(size_t(lvl->totface), "test multires faces");
    lvl->edges = MEM_calloc_array<MultiresEdge>(size_t(lvl->totedge), "test multires edges");
    const int tv = lvl->totvert, te = lvl->totedge;
    for (int f = 0; f < lvl->totface; f++) {
      memcpy(lvl->faces[f].v, l.faces[size_t(f)].data(), sizeof(int) * 4);
      // The midpoint indices refer to the next level's vertices. On the top level they point past
      // the end of the stored vertex array, because no further level exists.
      lvl->faces[f].mid = tv + te + f;
    }
    for (int e = 0; e < te; e++) {
      memcpy(lvl->edges[e].v, l.edges[size_t(e)].data(), sizeof(int) * 2);
      lvl->edges[e].mid = tv + e;
    }
    // Levels are appended, so the list runs from the base, with a null prev, to the top level in
    // last.
    lvl->prev = (MultiresLevel *)mr->levels.last;
    if (lvl->prev) {
      lvl->prev->next = lvl;
    }
    else {
      mr->levels.first = lvl;
    }
    mr->levels.last = lvl;
  }
  // One vertex array serves the whole record. Lower levels need none of their own, as their
  // vertices are the first entries of this one: the base level uses the first 5.
  const Level &top = levels.back();
  mr->verts = MEM_calloc_array<MVert>(top.verts.size(), "test multires verts");
  r_top->clear();
  for (size_t i = 0; i < top.verts.size(); i++) {
    Co p = top.verts[i];
    // The height depends on x and y alone and is applied after all subdividing, so every midpoint
    // was computed on the flat surface. Points keep distinct x, y positions, which lets
    // top_mismatch tell them apart by place.
    p[2] = 0.3f * p[0] * p[1] + 0.2f * std::sin(3.0f * p[0]) + 0.1f * p[1] * p[1];
    memcpy(mr->verts[i].co, p.data(), sizeof(float) * 3);
    r_top->push_back(p);
  }
  return mr;
}

// Level 0 is the base. The walk has no end check, so k must be below the number of levels listed.
MultiresLevel *level_at(Multires *mr, int k)
{
  MultiresLevel *lvl = (MultiresLevel *)mr->levels.first;
  while (k-- > 0) {
    lvl = lvl->next;
  }
  return lvl;
}

// Holds one object, its mesh and the positions the conversion should reproduce. A test calls
// make_object, perhaps adds modifiers or damages the record, then loads it. Tests that loop over
// cases call TearDown and SetUp themselves between rounds and then null ob and me, since neither
// method resets them and the next TearDown would otherwise work on the old object.
class MultiresLegacyTest : public MeshTest
{
protected:
  Object *ob = nullptr;
  Mesh *me = nullptr;
  std::vector<Co> top;

  // The types are registered again for each round because TearDown clears the whole table.
  void SetUp() override
  {
    MeshTest::SetUp();
    QKE_modifier_type_register(MODIFIER_TYPE_MULTIRES, &multires_record);
    QKE_modifier_type_register(MODIFIER_TYPE_ARMATURE, &armature_record);
    QKE_modifier_type_register(MODIFIER_TYPE_SUBSURF, &subsurf_record);
  }
  /* The document's mesh: still the top level as the old writer left it. */
  void make_object(int level_count)
  {
    // The stored mesh is a single quad with 4 vertices while the record's base level has 5
    // vertices and 2 faces, so the vertex count alone tells whether a conversion took place.
    me = make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    me->mr = make_record_levels(level_count, &top);
    ob = QKE_object_create_bare(OB_MESH, "Old");
    ASSERT_NE(ob, nullptr);
    ob->data = me;
  }
  // Appends at the tail, so modifiers end up in the order of the calls.
  void add_modifier(int type)
  {
    ModifierData *md = QKE_modifier_create(type);
    ASSERT_NE(md, nullptr);
    md->prev = (ModifierData *)ob->modifiers.last;
    if (md->prev) {
      md->prev->next = md;
    }
    else {
      ob->modifiers.first = md;
    }
    ob->modifiers.last = md;
  }
  MultiresModifierData *multires() { return QKE_multires_modifier_of(ob); }
  void TearDown() override
  {
    if (ob) {
      // The update runs while the modifiers and the mesh are still attached to the object; both
      // are detached below, before the base class tears down.
      QKE_multires_force_update(ob);
      for (ModifierData *md = (ModifierData *)ob->modifiers.first, *next; md; md = next) {
        // The successor is read before the modifier that holds the link is destroyed.
        next = md->next;
        QKE_modifier_destroy(md);
      }
      ob->modifiers.first = ob->modifiers.last = nullptr;
      ob->data = nullptr;
    }
    // A record is still here only if the test never loaded it or the load left it in place; a
    // loaded one is expected to be gone already.
    if (me && me->mr) {
      QKE_multires_legacy_release(me->mr);
      me->mr = nullptr;
    }
    // Types are unregistered after the modifiers have been destroyed, so each modifier's type is
    // still known while it is being freed.
    for (int type = 0; type < NUM_MODIFIER_TYPES; type++) {
      QKE_modifier_type_register(type, nullptr);
    }
    MeshTest::TearDown();
  }

  /* Empty when every legacy top-level vertex is matched by exactly one result vertex and back,
   * else the first mismatch. */
  std::string top_mismatch()
  {
    // Vertices are compared by position, because the result may number them differently from the
    // record. Equal counts plus exactly one hit per legacy vertex make the match one to one; two
    // result vertices on the same spot would show as one legacy vertex matched 2 times and another
    // 0 times.
    DerivedMesh *result = QKE_multires_result_of_object(ob);
    if (!result) {
      return "no result";
    }
    const int n = result->vertCount(result);
    std::string told;
    if (size_t(n) != top.size()) {
      told = std::to_string(n) + " result vertices for " + std::to_string(top.size());
    }
    std::vector<int> hits(top.size(), 0);
    for (int i = 0; told.empty() && i < n; i++) {
      float co[3];
      result->vertCo(result, i, co);
      int found = -1;
      for (size_t j = 0; j < top.size(); j++) {
        // The distance is the sum of the three axis differences. Its limit of 0.001 lies far below
        // the vertex spacing, which is still 1/16 along the quad's unit sides with five levels, so
        // the first match found is the only candidate.
        const float d = std::fabs(co[0] - top[j][0]) + std::fabs(co[1] - top[j][1]) +
                        std::fabs(co[2] - top[j][2]);
        if (d < 1e-3f) {
          found = int(j);
          break;
        }
      }
      if (found < 0) {
        told = "result vertex " + std::to_string(i) + " at (" + std::to_string(co[0]) + ", " +
               std::to_string(co[1]) + ", " + std::to_string(co[2]) + ") is no legacy vertex";
      }
      else {
        hits[size_t(found)]++;
      }
    }
    for (size_t j = 0; told.empty() && j < top.size(); j++) {
      if (hits[j] != 1) {
        told = "legacy vertex " + std::to_string(j) + " matched " + std::to_string(hits[j]) +
               " times";
      }
    }
    result->release(result);
    return told;
  }
  void expect_result_reproduces_top() { EXPECT_EQ(top_mismatch(), ""); }
};

}  // namespace

TEST_F(MultiresLegacyTest, TopLevelIsReproducedAtEveryLevelCount)
{
  /* 2: vertices, edge mids and centres; 3: the face-edge crosses and corner centres; 4 and 5:
   * the face recursion and the edge recursion below it. */
  for (int level_count : {2, 3, 4, 5}) {
    SCOPED_TRACE(level_count);
    make_object(level_count);
    QKE_multires_legacy_load(ob, me, "old.qvd");
    EXPECT_EQ(me->mr, nullptr);
    EXPECT_EQ(me->totvert, 5);
    EXPECT_EQ(me->totedge, 6);
    EXPECT_EQ(me->totface, 2);
    // The triangle keeps its corner order 1, 4, 2 and the 0 that marks it as a triangle.
    EXPECT_EQ(me->mface[1].v1, 1u);
    EXPECT_EQ(me->mface[1].v2, 4u);
    EXPECT_EQ(me->mface[1].v4, 0u);
    ASSERT_NE(multires(), nullptr);
    // The base level becomes level 0 of the modifier, so a record of 5 levels gives 4 multires
    // levels.
    EXPECT_EQ(multires()->totlvl, level_count - 1);
    EXPECT_EQ(multires()->lvl, level_count - 1);
    const int side = QKE_multires_side(level_count - 1);
    MDisps *md = (MDisps *)CustomData_active_layer_data(&me->fdata, CDMDisps);
    ASSERT_NE(md, nullptr);
    // Each face corner has its own square grid. With three record levels the modifier has 2 levels
    // and a side of 3, which makes 4 * 9 = 36 displacements for the quad and 3 * 9 = 27 for the
    // triangle.
    EXPECT_EQ(md[0].totdisp, 4 * side * side);
    EXPECT_EQ(md[1].totdisp, 3 * side * side);
    expect_result_reproduces_top();
    TearDown();
    SetUp();
    ob = nullptr;
    me = nullptr;
  }
}

TEST_F(MultiresLegacyTest, ModifierGoesBeforeTheFirstThatIsNotDeformOnly)
{
  // With the armature first and the subsurf second, the new modifier has to be linked into the
  // middle of the list, so both neighbours' links change while the list's last pointer stays on
  // the subsurf.
  make_object(2);
  add_modifier(MODIFIER_TYPE_ARMATURE);
  add_modifier(MODIFIER_TYPE_SUBSURF);
  QKE_multires_legacy_load(ob, me, "old.qvd");
  ModifierData *md = (ModifierData *)ob->modifiers.first;
  ASSERT_NE(md, nullptr);
  EXPECT_EQ(md->type, MODIFIER_TYPE_ARMATURE);
  ASSERT_NE(md->next, nullptr);
  EXPECT_EQ(md->next->type, MODIFIER_TYPE_MULTIRES);
  ASSERT_NE(md->next->next, nullptr);
  EXPECT_EQ(md->next->next->type, MODIFIER_TYPE_SUBSURF);
  EXPECT_EQ(ob->modifiers.last, md->next->next);
}

TEST_F(MultiresLegacyTest, BrokenRecords)
{
  // A case damages an otherwise valid four-level record through spoil. converted says whether the
  // load should still produce a modifier or refuse the record and leave the stored mesh.
  struct Case {
    const char *name;
    void (*spoil)(Multires *mr);
    bool converted;
  };
  const Case cases[] = {
      {"more levels counted than listed", [](Multires *mr) { mr->level_count = 6; }, false},
      {"base face outside the base vertices",
       [](Multires *mr) { level_at(mr, 0)->faces[0].v[2] = 99; }, false},
      {"no top-level vertices",
       [](Multires *mr) {
         // The pointer is cleared along with the block, so releasing the record afterwards does
         // not free it twice.
         MEM_free_block(mr->verts);
         mr->verts = nullptr;
       },
       false},
      /* Lookups that miss leave those points subdivided. */
      {"second-level face outside its level",
       [](Multires *mr) { level_at(mr, 1)->faces[0].v[1] = -7; }, true},
      {"second-level edge missing",
       [](Multires *mr) { level_at(mr, 1)->edges[3].v[1] = 1 << 20; }, true},
      {"midpoints outside the top level",
       [](Multires *mr) {
         // These are the three levels below the top. The top has 133 vertices, so an offset of
         // 100000 puts every edge midpoint out of range while the face centres stay valid.
         for (int k = 0; k < 3; k++) {
           MultiresLevel *lvl = level_at(mr, k);
           for (int e = 0; e < lvl->totedge; e++) {
             lvl->edges[e].mid += 100000;
           }
         }
       },
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    make_object(4);
    c.spoil(me->mr);
    QKE_multires_legacy_load(ob, me, "old.qvd");
    // The record is gone in both outcomes, refused or converted.
    EXPECT_EQ(me->mr, nullptr);
    EXPECT_EQ(multires() != nullptr, c.converted);
    EXPECT_EQ(me->totvert, c.converted ? 5 : 4);
    if (c.converted) {
      DerivedMesh *result = QKE_multires_result_of_object(ob);
      ASSERT_NE(result, nullptr);
      // The count is compared but not the positions: points whose lookup missed stay where
      // subdivision put them and need not lie on the legacy vertices.
      EXPECT_EQ(size_t(result->vertCount(result)), top.size());
      result->release(result);
    }
    TearDown();
    SetUp();
    ob = nullptr;
    me = nullptr;
  }
}

TEST_F(MultiresLegacyTest, ReleaseFreesEveryPart)
{
  // The record is never attached to a mesh, so the release call alone is responsible for its
  // blocks. The optional parts are filled in as well, since make_record_levels leaves them empty.
  std::vector<Co> unused;
  Multires *mr = make_record_levels(3, &unused);
  const MultiresLevel *base = (MultiresLevel *)mr->levels.first;
  // Custom data, edge flags and creases are sized by the base level, not by the top.
  CustomData_add_layer_of_type(&mr->vdata, CDMDeformVert, CD_ZEROED, nullptr, base->totvert);
  CustomData_add_layer_of_type(&mr->fdata, CDMTFace, CD_ZEROED, nullptr, base->totface);
  mr->edge_flags = MEM_calloc_array<short>(size_t(base->totedge), "test edge flags");
  mr->edge_creases = MEM_calloc_array<char>(size_t(base->totedge), "test edge creases");
  level_at(mr, 1)->colfaces = (MultiresColFace *)MEM_alloc_block_zeroed(64, "test colfaces");
  QKE_multires_legacy_release(mr);
  // Releasing a null record has to be accepted and do nothing.
  QKE_multires_legacy_release(nullptr);
  /* The test main fails on any block left behind. */
}

TEST_F(MultiresLegacyTest, FreeingTheMeshTakesItsUnconvertedRecord)
{
  /* A document whose reader kept the record but nothing converted it before the mesh went. */
  std::vector<Co> unused;
  Mesh *old = make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
  old->mr = make_record_levels(2, &unused);
  // The mesh data is freed but the mesh itself remains, and its record pointer must be null so
  // that nothing can release the record again.
  QKE_mesh_free_data(old);
  EXPECT_EQ(old->mr, nullptr);
}

/* Short of memory at any step of the conversion, the record is dropped with a line naming the
 * document and the mesh is left as the document stored it, with nothing leaked; with room enough
 * the conversion is whole. In a child whose address space is limited, with the heap's free blocks
 * taken down to ever larger sizes, so that the conversion runs short at ever later steps. */
TEST_F(MultiresLegacyTest, ShortOfMemoryTheRecordIsDroppedAndTheMeshKept)
{
  qv_test::run_with_limited_address_space("multires_legacy", [this](const std::string &root) {
    QKE_subsurf_system_root = root.c_str();
    // Starts with no room at all, then doubles from 4 KiB to 4 MiB, which gives 12 rounds.
    std::vector<size_t> rooms = {0};
    for (size_t room = 4 * 1024; room <= 4 * 1024 * 1024; room *= 2) {
      rooms.push_back(room);
    }
    int failures = 0, refused = 0, converted = 0;
    for (const size_t room : rooms) {
      // Counted before make_object and compared after TearDown and SetUp, so the object, the mesh,
      // the record and whatever the load made must all have been given back.
      const size_t blocks = MEM_blocks_in_use();
      make_object(4);
      const auto run =
          qv_test::run_with_room_left(room, [&] { QKE_multires_legacy_load(ob, me, "old.qvd"); });
      if (!run) {
        return failures + 1;
      }
      const std::string &told = run->said;
      std::string wrong;
      if (me->mr) {
        wrong = "the record is still there";
      }
      else if (multires()) {
        // The conversion is counted before it is checked, so a wrong one is reported as a failure
        // of its own and not also as a missing outcome.
        converted++;
        wrong = me->totvert == 5 && me->totface == 2 ? top_mismatch()
                                                     : "the base level is not the mesh";
      }
      else {
        refused++;
        const float stored[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        // No edges, no modifier and no displacement layer may remain from a conversion that
        // stopped halfway. The positions are then compared byte for byte, as nothing should have
        // written to them.
        bool kept = me->totvert == 4 && me->totface == 1 && me->mvert && me->mface &&
                    !me->medge && !ob->modifiers.first &&
                    !CustomData_has_layer_type(&me->fdata, CDMDisps);
        for (int i = 0; kept && i < 4; i++) {
          kept = memcmp(me->mvert[i].co, stored[i], sizeof(stored[i])) == 0;
        }
        if (!kept) {
          wrong = "the mesh is not as stored";
        }
        else if (told.find("old.qvd: mesh \"Mesh\": old multiresolution levels dropped, out of "
                           "memory") == std::string::npos)
        {
          wrong = "no line naming the document";
        }
      }
      TearDown();
      SetUp();
      ob = nullptr;
      me = nullptr;
      // The block count is checked only when nothing else went wrong, so the first fault found is
      // the one reported.
      if (wrong.empty() && MEM_blocks_in_use() != blocks) {
        wrong = std::to_string(MEM_blocks_in_use() - blocks) + " blocks more";
      }
      if (!wrong.empty()) {
        fprintf(stderr, "%zu bytes of room: %s; told:\n%s\n", room, wrong.c_str(), told.c_str());
        failures++;
      }
    }
    // If every round were refused, or every round converted, the sweep would never have crossed
    // the point where memory runs out and would prove nothing about one of the outcomes.
    if (!refused || !converted) {
      fprintf(stderr, "%d refused, %d converted: the sweep missed one outcome\n", refused,
              converted);
      failures++;
    }
    return failures;
  });
}
