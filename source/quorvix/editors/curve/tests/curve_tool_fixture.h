/* A curve or surface object in edit mode with the curve operators registered, and builders of
 * small splines for the tool tests. */
#pragma once

#include "ED_curve.h"
#include "curve_intern.h"

#include "edit_context_fixture.h"

#include "ED_mesh.h"
#include "QKE_curve.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"

#include "curve_types.h"
#include "report_types.h"

#include <string>

namespace curve_fixture
{

/* A point spline of count points along x (x = i), f1 from selected[i] ('1' selected). */
inline Nurb *point_spline(int type, int count, const char *selected = nullptr, int order = 4)
{
  Nurb *nu = MEM_calloc_struct<Nurb>("test nurb");
  nu->type = short(type);
  nu->pntsu = short(count);
  nu->pntsv = 1;
  nu->orderu = short(type == CU_NURBS ? order : 1);
  nu->orderv = 1;
  nu->resolu = nu->resolv = 4;
  nu->bp = MEM_calloc_array<BPoint>(size_t(count), "test bp");
  for (int i = 0; i < count; i++) {
    nu->bp[i].vec[0] = float(i);
    nu->bp[i].vec[3] = 1.0f;
    nu->bp[i].radius = 1.0f;
    nu->bp[i].f1 = selected && selected[i] == '1' ? 1 : 0;
  }
  if (type == CU_NURBS) {
    QKE_nurb_clamp_order_u(nu);
    makeknots(nu, 1);
  }
  return nu;
}

/* A Bezier spline of count points along x, handles at x -/+ 0.25, free handles. */
inline Nurb *bezier_spline(int count, const char *selected = nullptr, bool cyclic = false)
{
  Nurb *nu = MEM_calloc_struct<Nurb>("test nurb");
  nu->type = CU_BEZIER;
  nu->pntsu = short(count);
  nu->pntsv = 1;
  nu->resolu = nu->resolv = 4;
  nu->flagu = cyclic ? CU_NURB_CYCLIC : 0;
  nu->bezt = MEM_calloc_array<BezTriple>(size_t(count), "test bezt");
  for (int i = 0; i < count; i++) {
    BezTriple &b = nu->bezt[i];
    b.vec[0][0] = float(i) - 0.25f;
    b.vec[1][0] = float(i);
    b.vec[2][0] = float(i) + 0.25f;
    b.radius = 1.0f;
    const unsigned char f = selected && selected[i] == '1' ? 1 : 0;
    b.f1 = b.f2 = b.f3 = f;
  }
  return nu;
}

/* A NURBS surface of u x v points at (u, v, 0); rows of selected[v * u + i]. */
inline Nurb *surface(int u, int v, const char *selected = nullptr)
{
  Nurb *nu = MEM_calloc_struct<Nurb>("test nurb");
  nu->type = CU_NURBS;
  nu->pntsu = short(u);
  nu->pntsv = short(v);
  nu->orderu = nu->orderv = 4;
  nu->resolu = nu->resolv = 4;
  nu->bp = MEM_calloc_array<BPoint>(size_t(u * v), "test bp");
  for (int j = 0; j < v; j++) {
    for (int i = 0; i < u; i++) {
      BPoint &bp = nu->bp[j * u + i];
      bp.vec[0] = float(i);
      bp.vec[1] = float(j);
      bp.vec[3] = 1.0f;
      bp.f1 = selected && selected[j * u + i] == '1' ? 1 : 0;
    }
  }
  QKE_nurb_clamp_order_u(nu);
  QKE_nurb_clamp_order_v(nu);
  makeknots(nu, 1);
  makeknots(nu, 2);
  return nu;
}

/* '1' per selected point of a point spline or surface, in array order. */
inline std::string bp_selection(const Nurb *nu)
{
  std::string s;
  for (int i = 0; i < nu->pntsu * nu->pntsv; i++) {
    s += (nu->bp[i].f1 & 1) ? '1' : '0';
  }
  return s;
}

/* '1' per Bezier point whose centre is selected. */
inline std::string bezt_selection(const Nurb *nu)
{
  std::string s;
  for (int i = 0; i < nu->pntsu; i++) {
    s += (nu->bezt[i].f2 & 1) ? '1' : '0';
  }
  return s;
}

} // namespace curve_fixture

class CurveToolFixture : public EditContextFixture
{
protected:
  Object *ob = nullptr;
  Curve *cu = nullptr;

  void SetUp() override
  {
    EditContextFixture::SetUp();
    ED_curve_operatortypes_register();
  }
  void TearDown() override
  {
    ED_editmode_undo_clear();
    if (ob) {
      ED_curve_edit_free(ob);
    }
    EditContextFixture::TearDown();
  }
  /* A new curve (type 2) or surface (type 3) object in edit mode holding the splines. */
  ListBase *edit(int type, std::initializer_list<Nurb *> splines)
  {
    ob = active(type);
    cu = static_cast<Curve *>(ob->data);
    cu->flag |= CU_3D;
    QVI_m4_identity(ob->obmat);
    for (Nurb *nu : splines) {
      QVI_list_push_back(&cu->nurb, nu);
    }
    set_edit(ob);
    ED_curve_edit_make(ob);
    return cu->editnurb;
  }
  Nurb *spline(int index)
  {
    return static_cast<Nurb *>(QVI_list_link_at(cu->editnurb, index));
  }
  int splines()
  {
    return QVI_list_count(cu->editnurb);
  }
  /* The message of the last report, empty without one. */
};
