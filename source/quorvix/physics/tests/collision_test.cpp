/*
 * Checks how colliders are gathered for a simulated object, how one is placed within a frame, and
 * how points on a triangle are weighted. The gathering tests hang stack-built objects on a scene's
 * base list and compare the plain object array, which the caller frees, with the collider cache
 * list, which is released through its own call. Placing and weighting are tested directly, without
 * a scene.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "MEM_guardedalloc.h"
#include "QKE_collision.h"
#include "QVI_kdopbvh.h"
#include "QVI_listbase.h"

#include "group_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"

namespace {

/* A collider: one triangle moving +1 in X over the frame. */
struct Collider {
  // The members hold pointers to one another (modifier list, vertex arrays, base), so a Collider
  // has to stay where it was built and must not be copied.
  Object ob = {};
  PartDeflect pd = {};
  CollisionModifierData cmd = {};
  MVert x[3] = {}, xnew[3] = {}, cur_x[3] = {}, cur_xnew[3] = {}, cur_v[3] = {};
  MFace face = {};
  Base base = {};

  explicit Collider(bool tree = true)
  {
    face.v2 = 1;
    face.v3 = 2;
    pd.deflect = 1;
    ob.pd = &pd;
    ob.lay = 1;
    cmd.modifier.type = MODIFIER_TYPE_COLLISION;
    QVI_list_push_back(&ob.modifiers, &cmd.modifier);
    const float co[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; i++) {
      memcpy(x[i].co, co[i], sizeof(co[i]));
      memcpy(xnew[i].co, co[i], sizeof(co[i]));
      xnew[i].co[0] += 1.0f;
    }
    cmd.x = x;
    cmd.xnew = xnew;
    cmd.current_x = cur_x;
    cmd.current_xnew = cur_xnew;
    cmd.current_v = cur_v;
    cmd.mfaces = &face;
    cmd.numverts = 3;
    cmd.numfaces = 1;
    if (tree) {
      // The tree covers the start positions x, not xnew. Without it the modifier still marks the
      // object as a collider, which the treeless case relies on.
      cmd.bvhtree = QKE_collision_bvh_build(&face, 1, x, 3, 0.0f);
    }
    base.object = &ob;
    base.lay = 1;
  }
  ~Collider() { QVI_bvhtree_delete(cmd.bvhtree); }
};

struct SceneFixture {
  Scene scene = {};
  Object self = {};
  Base self_base = {};
  SceneFixture()
  {
    self.lay = 1;
    self_base.object = &self;
    self_base.lay = 1;
    QVI_list_push_back(&scene.base, &self_base);
  }
};

TEST(Colliders, OnlyTheSelfObjectGivesNothing)
{
  SceneFixture s;
  PartDeflect pd = {};
  pd.deflect = 1;
  s.self.pd = &pd;
  // Starts at -1 so that the expected 0 can only have been written by the call.
  int count = -1;
  Object **objects = QKE_collision_objects_get(&s.scene, &s.self, nullptr, &count);
  // An empty result is still an allocated array that must be freed, whereas the cache getter below
  // returns null when it finds nothing.
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(count, 0);
  MEM_free_block(objects);
  EXPECT_EQ(QKE_collider_cache_get(&s.scene, &s.self, nullptr), nullptr);
}

TEST(Colliders, ListedOnceByLayerAndTree)
{
  SceneFixture s;
  Collider a, other_layer, treeless(false);
  // Only the base changes layer; the object's own lay stays 1, so being left out here depends on
  // the base.
  other_layer.base.lay = 2;
  for (Collider *c : {&a, &other_layer, &treeless}) {
    QVI_list_push_back(&s.scene.base, &c->base);
  }
  int count = 0;
  Object **objects = QKE_collision_objects_get(&s.scene, &s.self, nullptr, &count);
  // The object array accepts a collider without a tree; the cache list below drops it, leaving one
  // entry.
  ASSERT_EQ(count, 2);
  EXPECT_EQ(objects[0], &a.ob);
  EXPECT_EQ(objects[1], &treeless.ob);
  MEM_free_block(objects);

  ListBase *list = QKE_collider_cache_get(&s.scene, &s.self, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(QVI_list_count(list), 1);
  EXPECT_EQ(static_cast<ColliderCache *>(list->first)->object, &a.ob);
  /* Placed over the whole frame. */
  EXPECT_FLOAT_EQ(a.cur_xnew[1].co[0], 2.0f);
  // Vertex 1 goes from x = 1 to x = 2, so its movement over the whole frame is 2 - 1 = 1.
  EXPECT_FLOAT_EQ(a.cur_v[1].co[0], 1.0f);
  QKE_collider_cache_free(&list);
  EXPECT_EQ(list, nullptr);
  // Freeing again through the nulled pointer has to be harmless.
  QKE_collider_cache_free(&list);
}

TEST(Colliders, DupliGroupOneLevelDeep)
{
  SceneFixture s;
  Collider inner, nested;
  Group group = {}, deeper = {};
  GroupObject go_inner = {}, go_nested = {};
  go_inner.ob = &inner.ob;
  go_nested.ob = &nested.ob;
  QVI_list_push_back(&group.gobject, &go_inner);
  QVI_list_push_back(&deeper.gobject, &go_nested);
  // The object inside the group instances a further group, whose member must not be reached.
  inner.ob.dup_group = &deeper;
  Object instancer = {};
  instancer.lay = 1;
  instancer.dup_group = &group;
  Base b = {};
  b.object = &instancer;
  b.lay = 1;
  QVI_list_push_back(&s.scene.base, &b);
  int count = 0;
  Object **objects = QKE_collision_objects_get(&s.scene, &s.self, nullptr, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(objects[0], &inner.ob);
  MEM_free_block(objects);
}

TEST(Colliders, MovePlacesBetweenFractions)
{
  Collider c;
  // The later fraction comes first. Vertex 0 travels from 0 to 1, so it is placed at 0.25 and
  // 0.75, and cur_v holds the difference, 0.5.
  QKE_collision_move_object(&c.cmd, 0.75f, 0.25f);
  EXPECT_FLOAT_EQ(c.cur_x[0].co[0], 0.25f);
  EXPECT_FLOAT_EQ(c.cur_xnew[0].co[0], 0.75f);
  EXPECT_FLOAT_EQ(c.cur_v[2].co[0], 0.5f);
}

TEST(Colliders, Barycentric)
{
  struct Case {
    const char *what;
    float p[3], p1[3], p2[3], p3[3];
    float w1, w2, w3;
  };
  // A triangle without area shares the weight equally. For the outside point the unclamped weights
  // would be -1, -1 and 3, which must come back as 0, 0 and 1.
  const Case cases[] = {
      {"degenerate", {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 1 / 3.0f, 1 / 3.0f, 1 / 3.0f},
      {"corner", {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1, 0, 0},
      {"inside", {0.25f, 0.25f, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 0.25f, 0.25f, 0.5f},
      {"outside clamps", {-1, -1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 0, 0, 1},
  };
  for (const Case &c : cases) {
    float w1, w2, w3;
    collision_barycentric(c.p, c.p1, c.p2, c.p3, &w1, &w2, &w3);
    EXPECT_FLOAT_EQ(w1, c.w1) << c.what;
    EXPECT_FLOAT_EQ(w2, c.w2) << c.what;
    EXPECT_FLOAT_EQ(w3, c.w3) << c.what;
  }
  float out[3];
  const float a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, cc[3] = {0, 0, 1};
  collision_interpolate_on_triangle(out, a, b, cc, 0.5, 0.25, 0.25);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[2], 0.25f);
}

}  // namespace
