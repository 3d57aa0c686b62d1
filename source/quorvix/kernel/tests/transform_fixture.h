/* Shared by the transform, object-update, camera-view and group tests: a fresh main database,
 * every hook table these modules read put back afterwards, objects with the defaults of new
 * objects, a scene record outside the main database, and matrix comparisons. */
#pragma once

#include "main_fixture.h"

#include "QKE_depsgraph.h"
#include "QKE_group.h"
#include "QKE_object.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_object_hooks.h"
#include "QKE_object_transform.h"
#include "QKE_scene.h"

#include "QVI_math.h"

#include "object_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

/* What the fake hooks of a test saw, in call order. */
inline std::vector<std::string> &eval_calls()
{
  /* A static inside an inline function is a single object for the whole program, so hooks and
     tests in different source files see the same list. */
  static std::vector<std::string> calls;
  return calls;
}

/* A stand-in animation-data pointer: the hooks only pass it through. */
inline AnimData *fake_adt()
{
  /* Its address serves as a unique non-null value; nothing may read it as animation data. */
  static int token;
  return reinterpret_cast<AnimData *>(&token);
}

/* Records "drivers <name> <time>" for each driver evaluation. */
inline void record_drivers(ID *id, AnimData *, float time, int recalc)
{
  char text[96];
  /* Skips the two-letter type code of the name, and %g drops trailing zeros: "OBCube" at time 1.0
     with recalc 0 gives "drivers Cube 1 0". Text beyond 95 characters is cut. */
  std::snprintf(text, sizeof(text), "drivers %s %g %d", id->name + 2, double(time), recalc);
  eval_calls().push_back(text);
}

struct TransformFixture : MainFixture {
  QKE_ObjectEvalHooks saved_eval_hooks = {};
  QKE_ObjectHooks saved_object_hooks = {};
  QKE_SceneHooks saved_scene_hooks = {};
  QKE_DagHooks saved_dag_hooks = {};
  QKE_GroupHooks saved_group_hooks = {};
  Scene *scene = nullptr;

  void SetUp() override
  {
    MainFixture::SetUp();
    /* Copied before the test body can change a hook; TearDown writes these values back. */
    saved_eval_hooks = QKE_object_eval_hooks;
    saved_object_hooks = QKE_object_hooks;
    saved_scene_hooks = QKE_scene_hooks;
    saved_dag_hooks = QKE_dag_hooks;
    saved_group_hooks = QKE_group_hooks;
    eval_calls().clear();
    scene = MEM_calloc_struct<Scene>("test scene");
    /* The zeroed record would otherwise have frame 0 and a frame length of 0. */
    scene->r.cfra = 1;
    scene->r.framelen = 1.0f;
  }

  void TearDown() override
  {
    /* The list heads live inside the scene, so both lists must be emptied before the scene block
       is freed. */
    QVI_list_free_links(&scene->base);
    QVI_list_free_links(&scene->r.layers);
    MEM_free_block(scene);
    MainFixture::TearDown();
    /* Restored after the base TearDown, so the test's own hooks are still in force while that
       runs. */
    QKE_object_eval_hooks = saved_eval_hooks;
    QKE_object_hooks = saved_object_hooks;
    QKE_scene_hooks = saved_scene_hooks;
    QKE_dag_hooks = saved_dag_hooks;
    QKE_group_hooks = saved_group_hooks;
    /* These four settings are global state outside the hook tables; a value left by one test would
       change the results of the next. */
    QKE_time_set_blur_offset(0.0f);
    QKE_time_set_field_offset(0.0f);
    QKE_object_set_curve_speed_switch(1);
    QKE_object_set_no_parent_reevaluation(0);
  }

  Object *object(int type, const char *name) { return QKE_object_create_bare(type, name); }

  /* Appends at the end, so the scene lists objects in call order. The object's user count is not
     raised. */
  Base *base(Scene *sce, Object *ob)
  {
    Base *b = MEM_calloc_struct<Base>("test base");
    b->object = ob;
    QVI_list_push_back(&sce->base, b);
    return b;
  }
};

inline void set_v3(float v[3], float x, float y, float z)
{
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

inline void set_translation(float m[4][4], float x, float y, float z)
{
  /* Row 3 holds the translation; the other elements are left as they were. */
  m[3][0] = x;
  m[3][1] = y;
  m[3][2] = z;
}

inline ::testing::AssertionResult vectors_near(const float *actual, const float *expected, int n,
                                               float tolerance = 1e-5f)
{
  for (int i = 0; i < n; i++) {
    /* Written as a negated "within tolerance" because comparisons with NaN are false: a NaN
       element fails here, whereas a test for "greater than tolerance" would let it pass. */
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
      std::string text = "element " + std::to_string(i) + ": (";
      for (int j = 0; j < n; j++) {
        text += std::to_string(actual[j]) + (j + 1 < n ? ", " : ")");
      }
      text += " vs (";
      for (int j = 0; j < n; j++) {
        text += std::to_string(expected[j]) + (j + 1 < n ? ", " : ")");
      }
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

/* The expected values come in as variable arguments that fill the array, and the do/while makes
   the macro a single statement, so it can stand after an if without braces. */
#define EXPECT_V3_NEAR(actual, ...)                                                                \
  do {                                                                                             \
    const float expected_v3_[3] = {__VA_ARGS__};                                                   \
    EXPECT_TRUE(vectors_near(actual, expected_v3_, 3));                                            \
  } while (0)

inline ::testing::AssertionResult matrices_near(const float a[4][4], const float b[4][4],
                                                float tolerance = 1e-5f)
{
  /* Compares the 16 floats as one run, so a reported element is row * 4 + column: element 13 is
     [3][1]. */
  return vectors_near(&a[0][0], &b[0][0], 16, tolerance);
}
