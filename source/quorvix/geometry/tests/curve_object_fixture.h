/* A fresh main database with the geometry kernel registered, and curve, surface and lattice
 * objects made through the kernel's object creation. */
#pragma once

#include "QKE_curve.h"
#include "QKE_displist.h"
#include "QKE_geometry.h"
#include "QKE_lattice.h"
#include "curve_fixture.h"

#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QVI_listbase.h"
#include "object_types.h"

#include <gtest/gtest.h>

class CurveObjectTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
  }

  void TearDown() override
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }

  static Object *add_object(int type)
  {
    Object *ob = QKE_object_add_of_type(nullptr, type);
    EXPECT_NE(ob, nullptr);
    EXPECT_NE(ob->data, nullptr);
    return ob;
  }

  static Curve *curve_of(Object *ob)
  {
    return static_cast<Curve *>(ob->data);
  }

  /* A curve object holding the given Nurb. */
  static Object *curve_object_with(Nurb *nu, int type = OB_CURVE)
  {
    Object *ob = add_object(type);
    QVI_list_push_back(&curve_of(ob)->nurb, nu);
    return ob;
  }
};
