/* A curve object whose path is built from a bevel list the test gives, without the curve's
 * display building. */
#pragma once

#include "QKE_curve.h"
#include "QKE_curve_path.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_rotation.h"

#include "curve_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

/* Sets up a curve object with a single spline by hand, so that path code can be tested on points
   the caller picks. The constructor links spline, curve and object; bevel() then appends a point
   list that may still be edited through the returned pointer. Nothing in here builds cu->path, so
   QKE_curve_path_build must run on ob between bevel() and at(). The destructor releases path,
   bevel lists, spline and curve, while ob is a plain member. */
struct PathCurve {
  Curve *cu = MEM_calloc_struct<Curve>("test curve");
  Nurb *nu = MEM_calloc_struct<Nurb>("test spline");
  Object ob{};

  PathCurve(short type, short pntsu, short resolu, bool cyclic)
  {
    nu->type = type;
    nu->pntsu = pntsu;
    nu->resolu = resolu;
    nu->flagu = cyclic ? 0x1 : 0;
    QVI_list_push_back(&cu->nurb, nu);
    ob.type = OB_CURVE;
    ob.data = cu;
  }
  ~PathCurve()
  {
    QKE_curve_path_free(cu->path);
    QKE_curve_bevel_lists_free(&cu->bev);
    MEM_free_block(nu);
    MEM_free_block(cu);
  }

  /* The first bevel list: closed lists carry a marker of 1, open ones -1. */
  CurveBevelPoint *bevel(const std::vector<std::array<float, 3>> &co, bool closed)
  {
    /* Header and points share one zeroed block, so the point fields not assigned below start at
       zero. */
    auto *bl = static_cast<CurveBevelList *>(MEM_alloc_block_zeroed(
        sizeof(CurveBevelList) + sizeof(CurveBevelPoint) * co.size(), "test bevel list"));
    bl->count = int(co.size());
    bl->polyIndex = closed ? 1 : -1;
    CurveBevelPoint *p = QKE_bevel_points(bl);
    for (size_t i = 0; i < co.size(); i++) {
      for (int k = 0; k < 3; k++) {
        p[i].co[k] = co[i][k];
      }
      p[i].radius = 1.0f;
      p[i].weight = 1.0f;
      QVI_quat_identity(p[i].orientation);
    }
    QVI_list_push_back(&cu->bev, bl);
    return p;
  }

  std::array<float, 4> at(float t)
  {
    /* Starting from NAN makes a component that the call leaves unwritten fail a later comparison. */
    std::array<float, 4> loc = {NAN, NAN, NAN, NAN};
    float dir[3];
    EXPECT_EQ(QKE_curve_path_point_at(&ob, t, loc.data(), dir, nullptr, nullptr, nullptr), 1);
    return loc;
  }
};

