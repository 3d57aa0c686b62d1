/* The curve and surface operators that change values of selected points: handle types, goal
 * weight, radius, smoothing of positions and radii, clearing the tilt and the shading flag. */

#include "ED_curve.h"
#include "curve_intern.h"

#include "ED_screen.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_curve.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "curve_types.h"
#include "object_types.h"

#include <cstring>
#include <vector>

namespace
{

/* The smoothing offset of one coordinate, rounded as single precision at each step. */
float smooth_offset(float prev, float centre, float next)
{
  const float mid = float((double(prev) + double(next)) * 0.5);
  const float moved = float(double(mid) * 0.16666666666666666 + double(centre) * 0.8333333333333333);
  return moved - centre;
}

} // namespace

void curve_smooth(ListBase *editnurb)
{
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    if (nu->type == CU_BEZIER && nu->bezt && nu->pntsu >= 3) {
      std::vector<BezTriple> before(nu->bezt, nu->bezt + nu->pntsu);
      bool moved = false;
      for (int i = 1; i < nu->pntsu - 1; i++) {
        BezTriple &b = nu->bezt[i];
        if (!(b.f2 & BEZT_SELECT)) {
          continue;
        }
        for (int k = 0; k < 3; k++) {
          const float d = smooth_offset(before[size_t(i - 1)].vec[1][k], before[size_t(i)].vec[1][k],
                                        before[size_t(i + 1)].vec[1][k]);
          b.vec[0][k] += d;
          b.vec[1][k] += d;
          b.vec[2][k] += d;
        }
        moved = true;
      }
      if (moved) {
        QKE_nurb_recalc_handles(nu);
      }
    }
    else if (nu->bp && nu->pntsu > 2) {
      std::vector<BPoint> before(nu->bp, nu->bp + nu->pntsu);
      for (int i = 1; i < nu->pntsu - 1; i++) {
        if (!curve_bp_selected(nu->bp[i])) {
          continue;
        }
        for (int k = 0; k < 3; k++) {
          nu->bp[i].vec[k] += smooth_offset(before[size_t(i - 1)].vec[k], before[size_t(i)].vec[k],
                                            before[size_t(i + 1)].vec[k]);
        }
      }
    }
  }
}

void curve_smooth_radius(ListBase *editnurb)
{
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    const bool bez = nu->type == CU_BEZIER;
    if ((bez && !nu->bezt) || (!bez && !nu->bp)) {
      continue;
    }
    const int n = nu->pntsu;
    auto selected = [&](int i) {
      return bez ? (nu->bezt[i].f2 & BEZT_SELECT) != 0 : curve_bp_selected(nu->bp[i]);
    };
    auto radius = [&](int i) -> float & { return bez ? nu->bezt[i].radius : nu->bp[i].radius; };
    for (int s = 0; s < n; s++) {
      if (!selected(s)) {
        continue;
      }
      int e = s;
      while (e + 1 < n && selected(e + 1)) {
        e++;
      }
      const int next_search = e + 1;
      if (s == e) {
        const bool has_prev = s > 0 && radius(s - 1) >= 0.0f;
        const bool has_next = s < n - 1 && radius(s + 1) >= 0.0f;
        if (has_prev && has_next) {
          radius(s) = (radius(s - 1) + radius(s + 1)) * 0.5f;
        }
        else if (has_prev) {
          radius(s) = radius(s - 1);
        }
        else if (has_next) {
          radius(s) = radius(s + 1);
        }
      }
      else {
        float r0, r1;
        if (s == 0) {
          r0 = radius(s);
          s++;
        }
        else {
          r0 = radius(s - 1);
        }
        if (e == n - 1) {
          r1 = radius(e);
          e--;
        }
        else {
          r1 = radius(e + 1);
        }
        for (int j = s; j <= e; j++) {
          const float f = float(j - s + 1) / float(e - s + 2);
          radius(j) = r0 * (1.0f - f) + r1 * f;
        }
      }
      s = next_search - 1;
    }
  }
}

namespace
{

/* Runs fn on the edit object and its list, then the notifier and data tag. */
template <typename Fn> int on_edit(bContext *C, Fn fn)
{
  return curve_edit_apply(C, [&](Object *obedit) { fn(obedit, ED_curve_edit_list(obedit)); });
}

/* Every selected point's value: Bezier by its centre, points by f1. */
template <typename Fn> void each_selected_point(ListBase *editnurb, Fn fn)
{
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    if (nu->type == CU_BEZIER) {
      for (int i = 0; nu->bezt && i < nu->pntsu; i++) {
        if (nu->bezt[i].f2 & BEZT_SELECT) {
          fn(nu->bezt[i].weight, nu->bezt[i].radius);
        }
      }
    }
    else {
      for (int i = 0; nu->bp && i < curve_bp_total(nu); i++) {
        if (curve_bp_selected(nu->bp[i])) {
          fn(nu->bp[i].weight, nu->bp[i].radius);
        }
      }
    }
  }
}

int handle_type_exec(bContext *C, wmOperator *op)
{
  const int type = RNA_enum_get(op->ptr, "type");
  return on_edit(C, [&](Object *, ListBase *editnurb) {
    QKE_nurbs_set_handles(editnurb, short(type));
  });
}

int weight_exec(bContext *C, wmOperator *op)
{
  const float weight = RNA_float_get(op->ptr, "weight");
  return on_edit(C, [&](Object *, ListBase *editnurb) {
    each_selected_point(editnurb, [&](float &w, float &) { w = weight; });
  });
}

int radius_exec(bContext *C, wmOperator *op)
{
  const float radius = RNA_float_get(op->ptr, "radius");
  return on_edit(C, [&](Object *, ListBase *editnurb) {
    each_selected_point(editnurb, [&](float &, float &r) { r = radius; });
  });
}

int tilt_clear_exec(bContext *C, wmOperator *)
{
  return on_edit(C, [&](Object *obedit, ListBase *editnurb) {
    const Curve *cu = static_cast<Curve *>(obedit->data);
    for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
      for (int i = 0; nu->bezt && nu->type == CU_BEZIER && i < nu->pntsu; i++) {
        if (curve_bezt_selected(cu, nu->bezt[i])) {
          nu->bezt[i].alfa = 0.0f;
        }
      }
      for (int i = 0; nu->bp && nu->type != CU_BEZIER && i < curve_bp_total(nu); i++) {
        if (curve_bp_selected(nu->bp[i])) {
          nu->bp[i].alfa = 0.0f;
        }
      }
    }
  });
}

int shade_exec(bContext *C, wmOperator *op)
{
  Object *obedit = curve_edit_object(C);
  if (!obedit || obedit->type != OB_CURVE) {
    return OPERATOR_CANCELLED;
  }
  const bool smooth = std::strcmp(op->type->idname, "CURVE_OT_shade_smooth") == 0;
  for (Nurb *nu = static_cast<Nurb *>(ED_curve_edit_list(obedit)->first); nu; nu = nu->next) {
    if (curve_spline_has_selection(nu)) {
      nu->flag = smooth ? short(nu->flag | CU_SMOOTH) : short(nu->flag & ~CU_SMOOTH);
    }
  }
  curve_edit_changed(C, obedit);
  return OPERATOR_FINISHED;
}

const EnumPropertyItem handle_type_items[] = {
    {1, "AUTOMATIC", 0, "Automatic", ""},
    {2, "VECTOR", 0, "Vector", ""},
    {3, "TOGGLE_FREE_ALIGN", 0, "Toggle Free/Align", ""},
    {5, "ALIGN", 0, "Align", ""},
    {6, "FREE_ALIGN", 0, "Free Align", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

} // namespace

void CURVE_OT_handle_type_set(wmOperatorType *ot)
{
  curve_operator_define(ot, "Set Handle Type", "CURVE_OT_handle_type_set", curve_poll_surfcurve, handle_type_exec);
  ot->on_poll = curve_poll_curve;
  RNA_def_enum(ot->props_struct, "type", handle_type_items, 1, "Type", "Spline type");
}

void CURVE_OT_spline_weight_set(wmOperatorType *ot)
{
  curve_operator_define(ot, "Set Curve Weight", "CURVE_OT_spline_weight_set", curve_poll_surfcurve, weight_exec);
  ot->on_invoke = [](bContext *C, wmOperator *op, const wmEvent *) {
    return WM_operator_exec_with_redo_popup(C, op);
  };
  RNA_def_float_factor_prop(ot->props_struct, "weight", 1.0f, 0.0f, 1.0f, "Weight", "", 0.0f,
                            1.0f);
}

void CURVE_OT_radius_set(wmOperatorType *ot)
{
  curve_operator_define(ot, "Set Curve Radius", "CURVE_OT_radius_set", curve_poll_surfcurve, radius_exec);
  ot->on_invoke = [](bContext *C, wmOperator *op, const wmEvent *) {
    return WM_operator_exec_with_redo_popup(C, op);
  };
  RNA_def_float_prop(ot->props_struct, "radius", 1.0f, 0.0f, 3.4028235e38f, "Radius", "",
                     0.0001f, 10.0f);
}

void CURVE_OT_smooth(wmOperatorType *ot)
{
  curve_operator_define(ot, "Smooth", "CURVE_OT_smooth", curve_poll_surfcurve, [](bContext *C, wmOperator *) {
    return on_edit(C, [](Object *, ListBase *editnurb) { curve_smooth(editnurb); });
  });
}

void CURVE_OT_smooth_radius(wmOperatorType *ot)
{
  curve_operator_define(ot, "Smooth Curve Radius", "CURVE_OT_smooth_radius", curve_poll_surfcurve, [](bContext *C, wmOperator *) {
    return on_edit(C, [](Object *, ListBase *editnurb) { curve_smooth_radius(editnurb); });
  });
}

void CURVE_OT_tilt_clear(wmOperatorType *ot)
{
  curve_operator_define(ot, "Clear Tilt", "CURVE_OT_tilt_clear", curve_poll_surfcurve, tilt_clear_exec);
  ot->on_poll = curve_poll_curve;
}

void CURVE_OT_shade_smooth(wmOperatorType *ot)
{
  curve_operator_define(ot, "Shade Smooth", "CURVE_OT_shade_smooth", curve_poll_surfcurve, shade_exec);
}

void CURVE_OT_shade_flat(wmOperatorType *ot)
{
  curve_operator_define(ot, "Shade Flat", "CURVE_OT_shade_flat", curve_poll_surfcurve, shade_exec);
}
