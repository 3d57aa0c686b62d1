/* Metaball data blocks, families and the polygoniser. */
#include "QKE_mball.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "MEM_guardedalloc.h"
#include "QKE_displist.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_kernel.h"
#include "QKE_lattice.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "mball_polygonize_intern.h"
#include "material_types.h"
#include "metaball_types.h"
#include "object_types.h"
#include "lattice_types.h"
#include "id_types.h"
#include "scene_types.h"

// Each test starts from fresh globals and one new scene. Tests that walk a table of cases call
// reset() for every row, so that family members, settings and surfaces of one row cannot reach the
// next.
class MetaballTest : public ::testing::Test
{
protected:
  Scene *scene = nullptr;

  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
  }

  void TearDown() override
  {
    // UpdateModes leaves these flags set between rows and at its end. They are cleared here so
    // that the next build does not run as a transform or a render.
    QKE_globals.moving = 0;
    QKE_globals.rendering = 0;
    // The surfaces are freed first, because the loop walks the object list of the main database
    // that is destroyed right after it.
    for (Object *ob = static_cast<Object *>(QKE_globals.main->objects.first); ob;
         ob = static_cast<Object *>(ob->id.next)) {
      QKE_displist_free_list(&ob->disp);
    }
    QKE_main_destroy(QKE_globals.main);
    // The globals must not keep pointing at the destroyed database until the next SetUp makes a
    // new one.
    QKE_globals.main = nullptr;
    QKE_cube_table_free();
  }

  /* A metaball object in the scene with its own new metaball. */
  Object *add_object(const char *name)
  {
    Object *ob = QKE_object_create_bare(OB_META, name);
    ob->data = QKE_mball_create("Meta");
    QKE_scene_add_base(scene, ob);
    return ob;
  }

  // Adds one element at (x, 0, 0) in the object's own space; the other centre coordinates stay
  // zero from the calloc. The element belongs to the metaball's list, so the returned pointer is
  // only for further changes.
  static MetaElem *add_elem(Object *ob, float x, float rad, float s, int type = MB_BALL,
                            int flag = 0)
  {
    MetaBall *mb = static_cast<MetaBall *>(ob->data);
    auto *ml = MEM_calloc_struct<MetaElem>("metaelem");
    ml->x = x;
    ml->rad = rad;
    ml->s = s;
    ml->type = short(type);
    ml->flag = short(flag);
    // An all-zero quaternion is no rotation, so the first component is set to 1 for the identity.
    // The three extents start at 1 as well; an ellipsoid with one of them at 0 makes no surface.
    ml->quat[0] = 1.0f;
    ml->expx = ml->expy = ml->expz = 1.0f;
    QVI_list_push_back(&mb->elems, ml);
    return ml;
  }

  // Starts over inside a running test. Objects, metaballs and the scene got before the call are
  // gone after it, so callers add their objects again and read scene anew.
  void reset()
  {
    TearDown();
    SetUp();
  }

  static MetaBall *mball(Object *ob) { return static_cast<MetaBall *>(ob->data); }

  /* The polygonised surface of ob, or null. */
  DisplayList *build(Object *ob)
  {
    // The surface is left in ob->disp, and the tests take the first list there as the whole of it.
    // The list must therefore be read after the build.
    QKE_mball_build_displist(scene, ob);
    return static_cast<DisplayList *>(ob->disp.first);
  }

  // An object without a surface counts as 0 vertices, so a caller that compares two counts must
  // first make sure that one of them is above zero.
  static int vertex_count(Object *ob)
  {
    const DisplayList *dl = static_cast<DisplayList *>(ob->disp.first);
    return dl ? dl->points : 0;
  }
};

TEST_F(MetaballTest, NewMetaballDefaults)
{
  MetaBall *mb = QKE_mball_create("Meta");
  ASSERT_NE(mb, nullptr);
  EXPECT_EQ(QKE_id_code(&mb->id), ID_MB);
  EXPECT_EQ(QVI_list_index_of(&QKE_globals.main->metaballs, mb), 0);
  EXPECT_FLOAT_EQ(mb->thresh, 0.6f);
  EXPECT_FLOAT_EQ(mb->wiresize, 0.4f);
  EXPECT_FLOAT_EQ(mb->rendersize, 0.2f);
  EXPECT_EQ(mb->texflag, MB_AUTOSPACE);
  EXPECT_EQ(mb->flag, MB_UPDATE_ALWAYS);
  EXPECT_EQ(mb->size[1], 1.0f);
  /* The object module reaches it through its data hook. */
  Object *ob = QKE_object_add_of_type(scene, OB_META);
  ASSERT_NE(ob, nullptr);
  ASSERT_NE(ob->data, nullptr);
  EXPECT_EQ(QKE_id_code(static_cast<ID *>(ob->data)), ID_MB);
}

TEST_F(MetaballTest, FamilyBasisIsTheLowestNumber)
{
  struct Case {
    const char *name;
    std::vector<std::string> names;
    std::vector<int> duplicates; /* members flagged as made by duplication */
    // Both are indices into names: the object passed in and the object expected back. In the
    // second row Ball.002 (index 0) is asked about and Ball.001 (index 1) must come back.
    int asked, basis;
  };
  const Case cases[] = {
      {"a name without number is number 0", {"Ball", "Ball.001", "Ball.002"}, {}, 2, 0},
      {"numbered members only", {"Ball.002", "Ball.001"}, {}, 0, 1},
      {"a duplicate never becomes the basis", {"Ball.002", "Ball.001"}, {1}, 0, 0},
      {"other stems are other families", {"Ball.002", "Blob.001"}, {}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    std::vector<Object *> obs;
    for (const std::string &n : c.names) {
      obs.push_back(add_object(n.c_str()));
      // An ID name starts with a two-character type code, so the visible name begins at + 2. The
      // check matters because the basis is chosen by the number in the name, and a renamed object
      // would test something else.
      ASSERT_STREQ(obs.back()->id.name + 2, n.c_str());
    }
    for (int d : c.duplicates) {
      obs[size_t(d)]->flag |= 0x200;
    }
    EXPECT_EQ(QKE_mball_basis_of_family(scene, obs[size_t(c.asked)]), obs[size_t(c.basis)]);
  }
  reset();
  Object *ball = add_object("Ball");
  Object *numbered = add_object("Ball.001");
  // This query gets one object and no scene. A numbered object is therefore not a basis here,
  // although the search above does return Ball.001 for a family that has no unnumbered member.
  EXPECT_EQ(QKE_mball_is_basis(ball), 1);
  EXPECT_EQ(QKE_mball_is_basis(numbered), 0);
}

TEST_F(MetaballTest, FamilyCountsVisibleElements)
{
  Object *ball = add_object("Ball");
  Object *other = add_object("Ball.001");
  Object *stranger = add_object("Blob");
  add_elem(ball, 0, 1, 2);
  add_elem(ball, 0, 1, 2, MB_BALL, MB_HIDE);
  add_elem(other, 3, 1, 2);
  add_elem(other, 6, 1, 2);
  add_elem(stranger, 9, 1, 2);
  // Called for its side effect: the search leaves behind the element count that the next call
  // reads. Ball has one visible and one hidden element and Ball.001 has two, so 1 + 2 = 3; the
  // element of Blob belongs to another family.
  QKE_mball_basis_of_family(scene, other);
  EXPECT_EQ(QKE_mball_family_element_count(), 3);

  /* Edit-mode elements stand in for the stored ones. */
  ListBase edit = {nullptr, nullptr};
  // The edit list is empty, so the two stored elements of Ball.001 drop out and only Ball's
  // visible one is left.
  mball(other)->editelems = &edit;
  QKE_mball_basis_of_family(scene, other);
  EXPECT_EQ(QKE_mball_family_element_count(), 1);
  // The list lives on this function's stack, so the metaball must let go of it before the test
  // ends.
  mball(other)->editelems = nullptr;

  mball(ball)->wiresize = 0.25f;
  mball(ball)->thresh = 0.3f;
  mball(ball)->flag = MB_UPDATE_FAST;
  // The settings go from the object passed in to the other members of its family, found by name
  // stem.
  QKE_mball_family_copy_properties(scene, ball);
  EXPECT_FLOAT_EQ(mball(other)->wiresize, 0.25f);
  EXPECT_FLOAT_EQ(mball(other)->thresh, 0.3f);
  EXPECT_EQ(mball(other)->flag, MB_UPDATE_FAST);
  EXPECT_FLOAT_EQ(mball(stranger)->wiresize, 0.4f) << "another family keeps its settings";
}

TEST_F(MetaballTest, SingleBallSurface)
{
  Object *ob = add_object("Ball");
  add_elem(ob, 0, 2, 2);
  mball(ob)->wiresize = 0.2f;
  DisplayList *dl = build(ob);
  ASSERT_NE(dl, nullptr);
  EXPECT_FLOAT_EQ(QKE_metaball_threshold(), 0.1f);
  EXPECT_EQ(dl->type, DL_QUADS);
  ASSERT_GT(dl->points, 100);
  ASSERT_GT(dl->parts, 100);
  /* 2 d^3 - 0.5 = 0.1 at the distance 2 sqrt(1 - 0.3^(1/3)). */
  const float expected = 2.0f * std::sqrt(1.0f - std::cbrt(0.3f));
  // cbrt(0.3) = 0.669, 1 - 0.669 = 0.331, its root is 0.575 and twice that is 1.150. This pins the
  // reference value before each vertex is measured against it.
  EXPECT_NEAR(expected, 1.150f, 0.001f);
  for (int a = 0; a < dl->points; a++) {
    const float *v = dl->verts + 3 * a;
    const float *n = dl->normals + 3 * a;
    const float r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    ASSERT_NEAR(r, expected, 0.01f) << a;
    // Position dot normal, divided by the distance, is near 1 only when the normal points away
    // from the centre and is not shorter than unit length.
    EXPECT_GT((v[0] * n[0] + v[1] * n[1] + v[2] * n[2]) / r, 0.99f) << "outward unit normal";
  }
  for (int f = 0; f < dl->parts; f++) {
    const int *q = dl->index + 4 * f;
    // A triangle repeats its third corner in the fourth place, so only real quads are checked
    // here.
    if (q[3] != q[2]) {
      EXPECT_NE(q[3], 0) << "vertex 0 never takes the fourth place of a quad";
    }
    for (int c = 0; c < 4; c++) {
      ASSERT_GE(q[c], 0);
      ASSERT_LT(q[c], dl->points);
    }
  }
  /* A closed surface: every side of a face is shared with exactly one other face. */
  std::map<std::pair<int, int>, int> sides;
  for (int f = 0; f < dl->parts; f++) {
    const int *q = dl->index + 4 * f;
    // Counting a triangle as three corners makes its last side run from corner 2 back to corner 0.
    // With four it would add a side from a vertex to itself.
    const int corners = q[3] == q[2] ? 3 : 4;
    for (int c = 0; c < corners; c++) {
      const int a = q[c], b = q[(c + 1) % corners];
      // The smaller vertex number goes first, so that two faces walking the same side in opposite
      // directions count under one key.
      sides[{std::min(a, b), std::max(a, b)}]++;
    }
  }
  for (const auto &side : sides) {
    ASSERT_EQ(side.second, 2) << side.first.first << "-" << side.first.second;
  }
  /* The box follows the surface. */
  ASSERT_NE(ob->bb, nullptr);
  // Corner 0 of the box is the low end on x and corner 6 the high end on z, so the two checks
  // cover opposite corners.
  EXPECT_NEAR(ob->bb->vec[0][0], -expected, 0.01f);
  EXPECT_NEAR(ob->bb->vec[6][2], expected, 0.01f);
  float *orco = QKE_mball_orco(ob);
  ASSERT_NE(orco, nullptr);
  for (int a = 0; a < dl->points * 3; a++) {
    ASSERT_LE(std::fabs(orco[a]), 1.0f + 1e-5f);
  }
  // The coordinates are a new block that the caller owns.
  MEM_free_block(orco);
}

TEST_F(MetaballTest, ElementsThatMakeNoSurface)
{
  struct Case {
    const char *name;
    float rad, s;
    int type;
    float expx;
  };
  // In the first row the field reaches at most its stiffness, 0.5, at the centre, which is under
  // the default threshold of 0.6, so no point lies on the surface.
  const Case cases[] = {
      {"stiffness below the threshold", 2, 0.5f, MB_BALL, 1},
      {"no radius", 0, 2, MB_BALL, 1},
      {"negative radius", -1, 2, MB_BALL, 1},
      {"ellipsoid without an x axis", 1, 2, MB_ELIPSOID, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    Object *ob = add_object("Ball");
    MetaElem *ml = add_elem(ob, 0, c.rad, c.s, c.type);
    ml->expx = c.expx;
    EXPECT_EQ(build(ob), nullptr);
  }
  reset();
  Object *ob = add_object("Ball");
  add_elem(ob, 0, 2, 20);
  build(ob);
  // The clamp is written back to the stored element, not just to a working copy: 20 goes in and 10
  // is read from the metaball after the build.
  EXPECT_FLOAT_EQ(static_cast<MetaElem *>(mball(ob)->elems.first)->s, 10.0f)
      << "stiffness is clamped to 10";
}

// Near the centre both balls act: at r = 0.41 the field is 2 * 0.958^3 - 2 * 0.832^3, about 0.61,
// which meets the threshold of 0.6. Beyond radius 1 the negative ball has no effect, so the outer
// wall stays where a single ball has it, at 1.15.
TEST_F(MetaballTest, NegativeElementCarvesAHole)
{
  Object *ob = add_object("Ball");
  add_elem(ob, 0, 2, 2);
  add_elem(ob, 0, 1, 2, MB_BALL, MB_NEGATIVE);
  mball(ob)->wiresize = 0.1f;
  DisplayList *dl = build(ob);
  ASSERT_NE(dl, nullptr);
  EXPECT_FLOAT_EQ(QKE_metaball_threshold(), 0.6f);
  int inner = 0, outer = 0;
  for (int a = 0; a < dl->points; a++) {
    const float *v = dl->verts + 3 * a;
    const float r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // 0.6 lies well between the walls at 0.41 and 1.15, so it sorts each vertex without doubt.
    if (r < 0.6f) {
      inner++;
      EXPECT_NEAR(r, 0.41f, 0.03f);
    } else {
      outer++;
      EXPECT_NEAR(r, 1.15f, 0.02f);
    }
  }
  EXPECT_GT(inner, 20) << "the inner wall of the hole";
  // The outer wall has about (1.15 / 0.41)^2, or 8 times, the area of the inner one, and cubes of
  // one size give it more vertices.
  EXPECT_GT(outer, inner);
}

TEST_F(MetaballTest, UpdateModes)
{
  struct Case {
    const char *name;
    int mode;
    int moving, rendering;
    bool built;
  };
  const Case cases[] = {
      {"never, outside rendering", MB_UPDATE_NEVER, 0, 0, false},
      {"never, while rendering", MB_UPDATE_NEVER, 0, 1, true},
      {"fast, during a transform", MB_UPDATE_FAST, 1, 0, false},
      {"fast, at rest", MB_UPDATE_FAST, 0, 0, true},
      {"half resolution, during a transform", MB_UPDATE_HALFRES, 1, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    Object *ob = add_object("Ball");
    add_elem(ob, 0, 2, 2);
    mball(ob)->flag = static_cast<unsigned char>(c.mode);
    QKE_globals.moving = short(c.moving);
    QKE_globals.rendering = short(c.rendering);
    EXPECT_EQ(build(ob) != nullptr, c.built);
  }

  /* Half resolution during a transform is the surface of the doubled cube size. */
  reset();
  Object *ob = add_object("Ball");
  add_elem(ob, 0, 2, 2);
  mball(ob)->wiresize = 0.3f;
  mball(ob)->flag = MB_UPDATE_HALFRES;
  build(ob);
  const int fine = vertex_count(ob);
  QKE_globals.moving = 1;
  build(ob);
  const int halved = vertex_count(ob);
  // With the flag still set, the cube size of 0.6 below would itself be doubled and the two counts
  // would not be comparable.
  QKE_globals.moving = 0;
  mball(ob)->wiresize = 0.6f;
  build(ob);
  EXPECT_EQ(halved, vertex_count(ob));
  // Doubling the cube size leaves about a quarter of the vertices on a surface, so half is a loose
  // bound.
  EXPECT_LT(halved, fine / 2);
  /* Rendering uses the render cube size. */
  mball(ob)->rendersize = 0.3f;
  QKE_globals.rendering = 1;
  // The viewport size is still 0.6 here, so a count equal to that of 0.3 can only come from the
  // render size.
  build(ob);
  EXPECT_EQ(vertex_count(ob), fine);
}

TEST_F(MetaballTest, FamilyMembersAddUp)
{
  /* Balls 10 apart (a multiple of the cube size) do not touch: the family's surface is one copy
   * of the single ball's per element, through the octal tree of 2 and of 70 elements. A member
   * scaled to zero adds nothing. */
  struct Case {
    const char *name;
    int members;
    bool zero_scaled_member;
    int copies;
  };
  const Case cases[] = {
      {"two members", 2, false, 2},
      {"a deeper tree", 70, false, 70},
      {"a member scaled to zero", 2, true, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    Object *single = add_object("Single");
    add_elem(single, 0, 2, 2);
    // 10 / 0.25 = 40 whole cubes, so each ball meets the grid in the same way and gives exactly
    // the same number of vertices.
    mball(single)->wiresize = 0.25f;
    const int each = build(single) ? vertex_count(single) : -1;
    // If the single ball had no surface, the product below would be 0 and would match an empty
    // family.
    ASSERT_GT(each, 0);

    Object *basis = add_object("Ball");
    mball(basis)->wiresize = 0.25f;
    add_elem(basis, 0, 2, 2);
    Object *member = nullptr;
    for (int m = 1; m < c.members; m++) {
      // Every member asks for the same name. The counts below hold only if whatever name it ends
      // up with keeps the stem Ball.
      member = add_object("Ball.001");
      /* The element sits at the member's origin; the object carries it along x. */
      member->obmat[3][0] = 10.0f * float(m);
      add_elem(member, 0, 2, 2);
    }
    if (c.zero_scaled_member) {
      // Only the size is zeroed and obmat stays as it is, so the member has to be left out on
      // account of its size.
      member->size[1] = 0.0f;
    }
    EXPECT_EQ(QKE_mball_basis_of_family(scene, member), basis);
    build(basis);
    EXPECT_EQ(vertex_count(basis), each * c.copies);
    EXPECT_EQ(build(member), nullptr) << "members other than the basis keep no surface";
  }
  reset();
}

TEST_F(MetaballTest, CopyAndMakeLocal)
{
  Object *ob = add_object("Ball");
  MetaBall *mb = mball(ob);
  MetaElem *second = add_elem(ob, 1, 2, 2);
  add_elem(ob, 2, 2, 2);
  second = static_cast<MetaElem *>(mb->elems.first)->next;
  // lastelem points into the metaball's own list. A duplicate must point at the element in the
  // same place of its own list, here the second, and not back into the source.
  mb->lastelem = second;
  Material *ma = reinterpret_cast<Material *>(
      QKE_id_create_in_list(&QKE_globals.main->materials, ID_MA, "Material"));
  mb->totcol = 1;
  mb->mat = static_cast<Material **>(MEM_alloc_block_zeroed(sizeof(Material *), "matar"));
  mb->mat[0] = ma;
  // Read before the copy, so that the check below sees only the one user that the duplicate adds;
  // the material itself is shared.
  const int users = ma->id.us;

  MetaBall *copy = QKE_mball_duplicate(mb);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(QVI_list_count(&copy->elems), 2);
  EXPECT_NE(copy->elems.first, mb->elems.first);
  EXPECT_EQ(copy->lastelem, static_cast<MetaElem *>(copy->elems.first)->next);
  EXPECT_EQ(static_cast<MetaElem *>(copy->elems.last)->x, 2.0f);
  EXPECT_NE(copy->mat, mb->mat);
  EXPECT_EQ(ma->id.us, users + 1);

  /* Linked with one local user: local, under the same name. */
  Library lib = {};
  copy->id.lib = &lib;
  copy->id.us = 1;
  // Kept as a separate string, because comparing the name buffer with itself would hide a rename.
  const std::string name = copy->id.name;
  QKE_mball_make_local(copy);
  EXPECT_EQ(copy->id.lib, nullptr);
  EXPECT_EQ(name, copy->id.name);

  /* Linked with a local and a linked user: the local object gets a local copy. */
  Object *linked_user = add_object("Linked");
  Library other = {};
  linked_user->id.lib = &other;
  mb->id.lib = &lib;
  linked_user->data = mb;
  // Assigning data by hand counts no user, so the number is set to match the two objects that now
  // point at mb. Afterwards each of the two metaballs must be left with one.
  mb->id.us = 2;
  QKE_mball_make_local(mb);
  EXPECT_NE(ob->data, mb);
  EXPECT_EQ(linked_user->data, mb);
  EXPECT_EQ(mb->id.us, 1);
  EXPECT_EQ(static_cast<MetaBall *>(ob->data)->id.us, 1);
  EXPECT_EQ(static_cast<MetaBall *>(ob->data)->id.lib, nullptr);
  // Both libraries live on the stack, so no ID may still point at them when TearDown destroys the
  // database.
  linked_user->id.lib = nullptr;
  mb->id.lib = nullptr;
}

TEST_F(MetaballTest, ScaledMemberKeepsItsWholeField)
{
  /* The member's object doubles its ball: its surface lies 2.30 from its centre, and the
   * family's octal tree must not cut it off. */
  Object *basis = add_object("Ball");
  add_elem(basis, 0, 2, 2);
  mball(basis)->wiresize = 0.2f;
  Object *member = add_object("Ball.001");
  add_elem(member, 0, 2, 2);
  for (int a = 0; a < 3; a++) {
    // Scale 2 on the diagonal turns the ball's surface radius of 1.15 into 2.30.
    member->obmat[a][a] = 2.0f;
  }
  member->obmat[3][0] = 20.0f;
  DisplayList *dl = build(basis);
  ASSERT_NE(dl, nullptr);
  int near_member = 0;
  for (int a = 0; a < dl->points; a++) {
    const float *v = dl->verts + 3 * a;
    const float r0 = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const float dx = v[0] - 20.0f;
    const float r1 = std::sqrt(dx * dx + v[1] * v[1] + v[2] * v[2]);
    // The surfaces lie 1.15 from the origin and 2.30 from x = 20, so a distance of 5 tells the two
    // balls apart with room to spare.
    if (r1 < 5.0f) {
      near_member++;
      ASSERT_NEAR(r1, 2.30f, 0.02f) << a;
    } else {
      ASSERT_NEAR(r0, 1.15f, 0.01f) << a;
    }
  }
  // Twice the radius is four times the area, so about four fifths of the vertices should belong to
  // the member.
  EXPECT_GT(near_member, dl->points / 2) << "the doubled ball has the larger surface";
}

TEST_F(MetaballTest, SkeletalLatticeParentDeformsTheSurface)
{
  /* A small ball inside the default lattice (2 x 2 x 2 at +-0.5), whose points are all lifted
   * by 1 with linear interpolation: the surface moves up by 1. */
  Object *ltob = QKE_object_create_bare(OB_LATTICE, "Lattice");
  Lattice *lt = QKE_lattice_create("Lattice");
  ltob->data = lt;
  lt->typeu = lt->typev = lt->typew = 0;
  const int points = lt->pntsu * lt->pntsv * lt->pntsw;
  for (int a = 0; a < points; a++) {
    lt->def[a].vec[2] += 1.0f;
  }
  Object *ob = add_object("Ball");
  add_elem(ob, 0, 0.4f, 2);
  mball(ob)->wiresize = 0.05f;
  ob->parent = ltob;
  ob->partype = PARSKEL;
  DisplayList *dl = build(ob);
  ASSERT_NE(dl, nullptr);
  // 0.4 * 0.575 = 0.23, so the whole ball lies inside the lattice, where each point gets the full
  // lift of 1.
  const float radius = 0.4f * std::sqrt(1.0f - std::cbrt(0.3f));
  for (int a = 0; a < dl->points; a++) {
    const float *v = dl->verts + 3 * a;
    const float dz = v[2] - 1.0f;
    ASSERT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + dz * dz), radius, 0.01f) << a;
  }
  ob->parent = nullptr;
}

TEST_F(MetaballTest, RunawaySurfaceStopsAtTheLimitsAndSaysSo)
{
  struct Case {
    const char *name;
    int vertices, faces;
  };
  const Case cases[] = {{"vertex limit", 50, 1000000}, {"face limit", 1000000, 300}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    Object *ob = add_object("Ball");
    add_elem(ob, 0, 2, 2);
    mball(ob)->wiresize = 0.0f; /* raised to the smallest cube size */
    const int saved_vertices = QKE_mball_vertex_limit, saved_faces = QKE_mball_face_limit;
    QKE_mball_vertex_limit = c.vertices;
    QKE_mball_face_limit = c.faces;
    testing::internal::CaptureStderr();
    DisplayList *dl = build(ob);
    const std::string err = testing::internal::GetCapturedStderr();
    // The limits are global and are put back before the first ASSERT, which would otherwise leave
    // the test with the lowered values in force.
    QKE_mball_vertex_limit = saved_vertices;
    QKE_mball_face_limit = saved_faces;
    ASSERT_NE(dl, nullptr);
    EXPECT_LE(dl->points, c.vertices);
    // The face count may pass its limit by up to 256, while the vertex limit is exact.
    EXPECT_LE(dl->parts, c.faces + 256);
    EXPECT_NE(err.find("Ball: metaball surface stopped at"), std::string::npos) << err;
    for (int f = 0; f < dl->parts * 4; f++) {
      // Stopping early must not leave a face that names a vertex which was never made.
      ASSERT_LT(dl->index[f], dl->points);
    }
  }
}
