/* The geometry script module: argument checks, 2D/3D handling and result conversion around the
 * foundation library's geometry routines and the geometry kernel's polygon filler. */

#include "geometry_script_module.h"

#include "mathutils.h"

#include "QKE_curve.h"
#include "QKE_displist.h"

#include "MEM_guardedalloc.h"
#include "QVI_boxpack.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace
{

// Gives scripts thirteen geometry functions that follow one pattern: check argument types and
// sizes, refresh each vector from its owner, compute on plain float arrays, then wrap the numbers
// in new Python objects. The small helpers at the top do the checking and the 3D arithmetic.
// Harder work, such as filling polygons, packing boxes and sampling curves, goes to the program's
// own libraries through temporary buffers that each function frees itself. A function returns null
// with a Python exception set when its checks fail, and None when the inputs are valid but have no
// answer. The table and module definition at the end expose the functions to the interpreter.
typedef VectorObject *Vec;

/* Refreshes every vector from its owner; false with the owner's error. */
bool refresh_all(std::initializer_list<Vec> vectors)
{
  // Components may be read only after this succeeds, so callers run it after their type checks and
  // before touching data. The first failure ends the loop and leaves its exception in place for
  // the caller to pass on.
  for (Vec v : vectors) {
    if (!math_refresh(v)) {
      return false;
    }
  }
  return true;
}

/* The first three components (z 0 for 2D). */
void as3(Vec v, float r[3])
{
  r[0] = v->data[0];
  r[1] = v->data[1];
  r[2] = v->size > 2 ? v->data[2] : 0.0f;
}

// Callers pass stack arrays, or a buffer they free straight afterwards, so the result must not go
// on pointing at values. The cast is there because the constructor takes a non-const pointer.
PyObject *new_vector(const float *values, int size)
{
  return mathutils_vector_new(const_cast<float *>(values), size, MATHUTILS_NEW, nullptr);
}

void sub3(float r[3], const float a[3], const float b[3])
{
  r[0] = a[0] - b[0];
  r[1] = a[1] - b[1];
  r[2] = a[2] - b[2];
}

// The result must not be the same array as a or b: r[0] is written before a[0] and b[0] are read
// for the other two components.
void cross3(float r[3], const float a[3], const float b[3])
{
  r[0] = a[1] * b[2] - a[2] * b[1];
  r[1] = a[2] * b[0] - a[0] * b[2];
  r[2] = a[0] * b[1] - a[1] * b[0];
}

float dot3(const float a[3], const float b[3])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

/* (v3 - v2) x (v1 - v2), normalised. */
void tri_normal(float n[3], const float v1[3], const float v2[3], const float v3[3])
{
  // The order of the corners sets the direction. For (0,0,0), (1,0,0), (0,1,0), a is (-1,1,0) and
  // b is (-1,0,0), so the cross product is (0,0,1): counter-clockwise corners seen from above
  // point up.
  float a[3], b[3];
  sub3(a, v3, v2);
  sub3(b, v1, v2);
  cross3(n, a, b);
  QVI_v3_normalize(n);
}

bool same_size(std::initializer_list<Vec> vectors)
{
  // The list must hold at least one vector, since the first one sets the size the others are
  // compared with.
  const int size = (*vectors.begin())->size;
  for (Vec v : vectors) {
    if (v->size != size) {
      PyErr_SetString(PyExc_TypeError, "vectors must be of the same size\n");
      return false;
    }
  }
  return true;
}

/* Exactly one vector argument per slot; anything else is "expected N vector types". */
bool parse_vectors(PyObject *args, std::initializer_list<Vec *> slots)
{
  const Py_ssize_t count = Py_ssize_t(slots.size());
  // The count is settled before any item is read, because PyTuple_GET_ITEM does no bounds check.
  bool ok = PyTuple_Check(args) && PyTuple_GET_SIZE(args) == count;
  Py_ssize_t i = 0;
  for (Vec *slot : slots) {
    if (!ok) {
      break;
    }
    // The reference is borrowed. The argument tuple keeps the vector alive for the length of the
    // call, so the slots need no release.
    PyObject *item = PyTuple_GET_ITEM(args, i++);
    ok = PyObject_TypeCheck(item, &vector_Type);
    if (ok) {
      *slot = reinterpret_cast<Vec>(item);
    }
  }
  if (!ok) {
    PyErr_Format(PyExc_TypeError, "expected %d vector types\n", int(count));
  }
  return ok;
}

/* All the same size and 3D, else "only 3D vectors". */
bool same_size_3d(std::initializer_list<Vec> vectors)
{
  if (!same_size(vectors)) {
    return false;
  }
  if ((*vectors.begin())->size != 3) {
    PyErr_SetString(PyExc_TypeError, "only 3D vectors\n");
    return false;
  }
  return true;
}

// Solves for the hit as v1 + u*e1 + v*e2, where u and v are the weights of v2 and v3. With clip
// on, a hit outside the triangle gives None; with clip 0 the whole plane of the triangle counts.
PyObject *M_Intersect(PyObject *, PyObject *args)
{
  Vec v1, v2, v3, ray, orig;
  int clip = 1;
  PyTypeObject *t = &vector_Type;
  if (!PyArg_ParseTuple(args, "O!O!O!O!O!|i", t, &v1, t, &v2, t, &v3, t, &ray, t, &orig, &clip)) {
    // Replaces the parser's own message, so a wrong count and a wrong type read the same to the
    // script.
    PyErr_SetString(PyExc_TypeError, "expected 5 vector types\n");
    return nullptr;
  }
  if (v1->size != 3 || v2->size != 3 || v3->size != 3 || ray->size != 3 || orig->size != 3) {
    PyErr_SetString(PyExc_TypeError, "only 3D vectors for all parameters\n");
    return nullptr;
  }
  if (!refresh_all({v1, v2, v3, ray, orig})) {
    return nullptr;
  }
  float d[3], e1[3], e2[3], p[3], s[3], q[3];
  // The direction is normalised in a copy, so the script's own vector stays as it was.
  std::memcpy(d, ray->data, sizeof(d));
  QVI_v3_normalize(d);
  sub3(e1, v2->data, v1->data);
  sub3(e2, v3->data, v1->data);
  cross3(p, d, e2);
  // The determinant is near zero when the ray runs parallel to the triangle's plane or the
  // triangle has no area, and dividing by it would blow up. Both signs pass, so a triangle is hit
  // from either side.
  const float det = dot3(e1, p);
  if (det > -0.000001f && det < 0.000001f) {
    Py_RETURN_NONE;
  }
  const float inv = 1.0f / det;
  sub3(s, orig->data, v1->data);
  const float u = dot3(s, p) * inv;
  if (clip && (u < 0.0f || u > 1.0f)) {
    Py_RETURN_NONE;
  }
  cross3(q, s, e1);
  const float v = dot3(d, q) * inv;
  // Testing u + v covers the edge opposite v1. With corners (0,0,0), (1,0,0), (0,1,0) and a ray
  // straight down from (2,2,1), u is already 2 and the earlier test returns None.
  if (clip && (v < 0.0f || u + v > 1.0f)) {
    Py_RETURN_NONE;
  }
  // This is the signed distance from orig along the unit direction. Its sign is not tested, so a
  // point of the plane behind orig is returned too.
  const float tt = dot3(e2, q) * inv;
  const float r[3] = {orig->data[0] + tt * d[0], orig->data[1] + tt * d[1],
                      orig->data[2] + tt * d[2]};
  return new_vector(r, 3);
}

// Takes three 2D or three 3D vectors; the area is never negative, whatever the order of the
// corners.
PyObject *M_TriangleArea(PyObject *, PyObject *args)
{
  Vec v1, v2, v3;
  if (!parse_vectors(args, {&v1, &v2, &v3})) {
    return nullptr;
  }
  if (!same_size({v1, v2, v3})) {
    return nullptr;
  }
  // With equal sizes already assured, ruling out 4 here leaves the 3D branch and the 2D formula
  // below.
  if (v1->size == 4) {
    PyErr_SetString(PyExc_TypeError, "only 2D,3D vectors are supported\n");
    return nullptr;
  }
  if (!refresh_all({v1, v2, v3})) {
    return nullptr;
  }
  if (v1->size == 3) {
    float a[3], b[3], c[3];
    sub3(a, v2->data, v1->data);
    sub3(b, v3->data, v1->data);
    cross3(c, a, b);
    return PyFloat_FromDouble(0.5f * std::sqrt(dot3(c, c)));
  }
  const float *a = v1->data, *b = v2->data, *c = v3->data;
  // Half the 2D cross product of two edges. For (0,0), (1,0), (0,1) it is 0.5 * |1*1 - 0*0| = 0.5;
  // fabs removes the sign that a clockwise order would give.
  const float area = 0.5f * std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]));
  return PyFloat_FromDouble(area);
}

PyObject *M_TriangleNormal(PyObject *, PyObject *args)
{
  Vec v1, v2, v3;
  if (!parse_vectors(args, {&v1, &v2, &v3})) {
    return nullptr;
  }
  if (!same_size_3d({v1, v2, v3})) {
    return nullptr;
  }
  if (!refresh_all({v1, v2, v3})) {
    return nullptr;
  }
  float n[3];
  tri_normal(n, v1->data, v2->data, v3->data);
  return new_vector(n, 3);
}

// Splits the quad along the v1-v3 diagonal and averages the normals of both halves, which gives a
// usable direction for a quad that is not flat.
PyObject *M_QuadNormal(PyObject *, PyObject *args)
{
  Vec v1, v2, v3, v4;
  if (!parse_vectors(args, {&v1, &v2, &v3, &v4})) {
    return nullptr;
  }
  if (!same_size_3d({v1, v2, v3, v4})) {
    return nullptr;
  }
  if (!refresh_all({v1, v2, v3, v4})) {
    return nullptr;
  }
  float na[3], nb[3];
  tri_normal(na, v1->data, v2->data, v3->data);
  // Starting at v3 keeps this half wound the same way as the first; the opposite winding would
  // make the two normals of a flat quad cancel out. Both are unit length, so each half counts
  // equally whatever its area.
  tri_normal(nb, v3->data, v4->data, v1->data);
  float n[3] = {na[0] + nb[0], na[1] + nb[1], na[2] + nb[2]};
  QVI_v3_normalize(n);
  return new_vector(n, 3);
}

PyObject *M_LineIntersect(PyObject *, PyObject *args)
{
  Vec v1, v2, v3, v4;
  if (!parse_vectors(args, {&v1, &v2, &v3, &v4})) {
    return nullptr;
  }
  if (!same_size({v1, v2, v3, v4})) {
    return nullptr;
  }
  if (v1->size != 2 && v1->size != 3) {
    PyErr_SetString(PyExc_TypeError, "2D/3D vectors only\n");
    return nullptr;
  }
  if (!refresh_all({v1, v2, v3, v4})) {
    return nullptr;
  }
  float a1[3], a2[3], b1[3], b2[3], i1[3], i2[3];
  // 2D input is lifted to z 0 so that one 3D routine serves both sizes; the results are cut back
  // to the input's size below.
  as3(v1, a1);
  as3(v2, a2);
  as3(v3, b1);
  as3(v4, b2);
  // Zero means there is no single closest pair, as with parallel lines, and the script gets None.
  if (QVI_v3_lines_closest_points(a1, a2, b1, b2, i1, i2) == 0) {
    Py_RETURN_NONE;
  }
  PyObject *tuple = PyTuple_New(2);
  // PyTuple_SET_ITEM takes over the new reference, so nothing is released here.
  PyTuple_SET_ITEM(tuple, 0, new_vector(i1, v1->size));
  PyTuple_SET_ITEM(tuple, 1, new_vector(i2, v1->size));
  return tuple;
}

// Works on segments, not endless lines, and reads only x and y, so vectors of different sizes may
// be mixed.
PyObject *M_LineIntersect2D(PyObject *, PyObject *args)
{
  Vec pa1, pa2, pb1, pb2;
  if (!parse_vectors(args, {&pa1, &pa2, &pb1, &pb2})) {
    return nullptr;
  }
  if (!refresh_all({pa1, pa2, pb1, pb2})) {
    return nullptr;
  }
  const float *a1 = pa1->data, *a2 = pa2->data, *b1 = pb1->data, *b2 = pb2->data;
  const float eps = 0.000001f;
  // Segments whose bounding boxes do not overlap cannot meet. The axis-parallel cases below also
  // depend on this test: it places the fixed coordinate of one segment within the range of the
  // other.
  if (std::fmin(a1[0], a2[0]) > std::fmax(b1[0], b2[0]) ||
      std::fmax(a1[0], a2[0]) < std::fmin(b1[0], b2[0]) ||
      std::fmin(a1[1], a2[1]) > std::fmax(b1[1], b2[1]) ||
      std::fmax(a1[1], a2[1]) < std::fmin(b1[1], b2[1])) {
    Py_RETURN_NONE;
  }
  // Moves an axis-parallel second segment into the first place, so the branches below need to look
  // only at a1-a2 for a vertical or horizontal segment. Only the local pointers change, not the
  // vectors.
  if (std::fabs(b1[0] - b2[0]) < eps || std::fabs(b1[1] - b2[1]) < eps) {
    std::swap(a1, b1);
    std::swap(a2, b2);
  }
  float r[2];
  if (std::fabs(a1[0] - a2[0]) < eps) {
    // Two vertical segments give None even where they overlap, since they have no single crossing
    // point.
    if (std::fabs(b1[0] - b2[0]) < eps) {
      Py_RETURN_NONE;
    }
    // A vertical and a horizontal segment whose boxes overlap must cross, so the point is read
    // straight from their fixed coordinates.
    if (std::fabs(b1[1] - b2[1]) < eps) {
      r[0] = a1[0];
      r[1] = b1[1];
      return new_vector(r, 2);
    }
    const float w = std::fabs(b1[0] - b2[0]);
    // Interpolates b's y at the x of the vertical segment, weighting each end by the distance to
    // the other end. The two distances add up to w because that x lies within b's range.
    const float yi = (b1[1] / w) * std::fabs(b2[0] - a1[0]) + (b2[1] / w) * std::fabs(b1[0] - a1[0]);
    if (yi > std::fmax(a1[1], a2[1]) || yi < std::fmin(a1[1], a2[1])) {
      Py_RETURN_NONE;
    }
    r[0] = a1[0];
    r[1] = yi;
    return new_vector(r, 2);
  }
  if (std::fabs(a2[1] - a1[1]) < eps) {
    if (std::fabs(b1[1] - b2[1]) < eps) {
      Py_RETURN_NONE;
    }
    const float h = std::fabs(b1[1] - b2[1]);
    // The same interpolation with the axes exchanged. For a from (0,0.5) to (2,0.5) and b from
    // (1,-1) to (1,1), h is 2 and xi is 0.5*0.5 + 0.5*1.5 = 1.
    const float xi = (b1[0] / h) * std::fabs(b2[1] - a1[1]) + (b2[0] / h) * std::fabs(b1[1] - a1[1]);
    if (xi > std::fmax(a1[0], a2[0]) || xi < std::fmin(a1[0], a2[0])) {
      Py_RETURN_NONE;
    }
    r[0] = xi;
    r[1] = a1[1];
    return new_vector(r, 2);
  }
  // Neither run can be near zero here, as vertical segments have been dealt with above, so both
  // slopes are finite.
  const float s1 = (a2[1] - a1[1]) / (a2[0] - a1[0]);
  const float s2 = (b2[1] - b1[1]) / (b2[0] - b1[0]);
  const float c1 = a1[1] - s1 * a1[0];
  const float c2 = b1[1] - s2 * b1[0];
  if (s1 - s2 == 0.0f) {
    Py_RETURN_NONE;
  }
  // For (0,0)-(2,2) and (0,2)-(2,0) the slopes are 1 and -1 and the offsets 0 and 2, so xi = -(0 -
  // 2) / 2 = 1 and yi = 1.
  const float xi = -(c1 - c2) / (s1 - s2);
  const float yi = c1 + s1 * xi;
  // Each product is non-negative exactly when the coordinate lies between the two ends, in
  // whichever order they come; touching an end counts as a hit.
  if ((a1[0] - xi) * (xi - a2[0]) >= 0 && (b1[0] - xi) * (xi - b2[0]) >= 0 &&
      (a1[1] - yi) * (yi - a2[1]) >= 0 && (b1[1] - yi) * (yi - b2[1]) >= 0) {
    r[0] = xi;
    r[1] = yi;
    return new_vector(r, 2);
  }
  Py_RETURN_NONE;
}

// Projects pt onto the endless line through l1 and l2 and returns the point, always 3D, with its
// position along the line.
PyObject *M_ClosestPointOnLine(PyObject *, PyObject *args)
{
  Vec pt, l1, l2;
  if (!parse_vectors(args, {&pt, &l1, &l2})) {
    return nullptr;
  }
  if (!refresh_all({pt, l1, l2})) {
    return nullptr;
  }
  /* Only 3D vectors keep their z. */
  auto take = [](Vec v, float r[3]) {
    r[0] = v->data[0];
    r[1] = v->data[1];
    // Unlike as3, this drops the z of a 4D vector as well.
    r[2] = v->size == 3 ? v->data[2] : 0.0f;
  };
  float p[3], a[3], b[3], u[3], h[3];
  take(pt, p);
  take(l1, a);
  take(l2, b);
  sub3(u, b, a);
  sub3(h, p, a);
  const float uu = dot3(u, u);
  // Lambda is 0 at l1 and 1 at l2, and is not clamped: a value outside 0 to 1 tells the script
  // that the point lies beyond the segment. When l1 and l2 coincide it stays 0, which returns l1
  // and avoids a division by zero.
  const float lambda = uu != 0.0f ? dot3(u, h) / uu : 0.0f;
  const float r[3] = {a[0] + u[0] * lambda, a[1] + u[1] * lambda, a[2] + u[2] * lambda};
  PyObject *tuple = PyTuple_New(2);
  PyTuple_SET_ITEM(tuple, 0, new_vector(r, 3));
  PyTuple_SET_ITEM(tuple, 1, PyFloat_FromDouble(lambda));
  return tuple;
}

PyObject *M_PointInTriangle2D(PyObject *, PyObject *args)
{
  Vec pt, a, b, c;
  if (!parse_vectors(args, {&pt, &a, &b, &c})) {
    return nullptr;
  }
  if (!refresh_all({pt, a, b, c})) {
    return nullptr;
  }
  // The number is passed through as it is: its sign follows the winding of the triangle, 1 or -1
  // for inside and 0 for outside.
  return PyLong_FromLong(QVI_v2_point_in_tri(pt->data, a->data, b->data, c->data));
}

PyObject *M_PointInQuad2D(PyObject *, PyObject *args)
{
  Vec pt, a, b, c, d;
  if (!parse_vectors(args, {&pt, &a, &b, &c, &d})) {
    return nullptr;
  }
  if (!refresh_all({pt, a, b, c, d})) {
    return nullptr;
  }
  return PyLong_FromLong(QVI_v2_point_in_quad(pt->data, a->data, b->data, c->data, d->data));
}

// Copies each polyline into a display list, fills them together and returns index triples. An
// index counts points through all polylines in order, so with two squares the second one's corners
// are 4 to 7.
PyObject *M_PolyFill(PyObject *, PyObject *polylines)
{
  if (!PySequence_Check(polylines)) {
    PyErr_SetString(PyExc_TypeError, "expected a sequence of poly lines");
    return nullptr;
  }
  // This list owns everything allocated below, so each exit after the loop has begun must free it.
  ListBase lines = {nullptr, nullptr};
  // A bad point is only noted, and the loop goes on, so a later item that is not a sequence, or is
  // too long, is reported in its place.
  bool bad_point = false;
  int total = 0;
  const Py_ssize_t count = PySequence_Size(polylines);
  for (Py_ssize_t i = 0; i < count; i++) {
    PyObject *line = PySequence_GetItem(polylines, i);
    if (!line || !PySequence_Check(line)) {
      Py_XDECREF(line);
      QKE_displist_free_list(&lines);
      PyErr_Clear();
      PyErr_SetString(PyExc_TypeError,
                      "One or more of the polylines is not a sequence of mathutils.Vector's");
      return nullptr;
    }
    const Py_ssize_t n = PySequence_Size(line);
    /* The fill counts points in ints; a length past that (a script's own sequence may claim
     * any) would make a block smaller than the points written into it. */
    if (n > INT_MAX / 3) {
      Py_DECREF(line);
      QKE_displist_free_list(&lines);
      PyErr_Format(PyExc_ValueError, "PolyFill: a polyline of %zd points is too long", n);
      return nullptr;
    }
    if (n > 0) {
      DisplayList *dl = QKE_displist_new(DL_POLYGON);
      dl->parts = 1;
      dl->points = int(n);
      dl->verts = static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(n), "dl verts"));
      // Linked before the null check, so that the failure path frees the display list together
      // with the others.
      QVI_list_push_back(&lines, dl);
      if (!dl->verts) {
        Py_DECREF(line);
        QKE_displist_free_list(&lines);
        PyErr_Format(PyExc_MemoryError, "PolyFill: no memory for %zd points", n);
        return nullptr;
      }
      for (Py_ssize_t j = 0; j < n; j++) {
        PyObject *point = PySequence_GetItem(line, j);
        if (!point || !VectorObject_Check(point) ||
            !math_refresh(reinterpret_cast<MathWrapBase *>(point))) {
          bad_point = true;
          PyErr_Clear();
        } else {
          // Every point takes three floats, whatever its vector's size; the block is zeroed, so a
          // slot skipped for a bad point holds zeros.
          as3(reinterpret_cast<Vec>(point), dl->verts + 3 * j);
          total++;
        }
        Py_XDECREF(point);
      }
    }
    Py_DECREF(line);
  }
  if (bad_point) {
    QKE_displist_free_list(&lines);
    PyErr_SetString(PyExc_TypeError, "A point in one of the polylines is not a mathutils.Vector type");
    return nullptr;
  }
  if (total == 0) {
    QKE_displist_free_list(&lines);
    return PyList_New(0);
  }
  // Source and target are the same list, so one call frees both the input polylines and the
  // triangles.
  filldisplist(&lines, &lines);
  DisplayList *tris = static_cast<DisplayList *>(lines.first);
  PyObject *result = nullptr;
  // The type is checked because the head of the list may be something other than triangles; the
  // script then gets an empty list.
  if (tris && tris->type == DL_TRIANGLES) {
    result = PyList_New(tris->parts);
    if (!result) {
      QKE_displist_free_list(&lines);
      PyErr_SetString(PyExc_RuntimeError, "geometry.PolyFill failed to make a new list");
      return nullptr;
    }
    for (int i = 0; i < tris->parts; i++) {
      const int *f = tris->index + 3 * i;
      PyList_SET_ITEM(result, i, Py_BuildValue("(iii)", f[0], f[1], f[2]));
    }
  } else {
    result = PyList_New(0);
  }
  QKE_displist_free_list(&lines);
  return result;
}

// Reads width and height from each [x, y, w, h] list, writes the packed x and y back into the same
// lists and returns the total size. Only real lists are accepted, since they are changed in place.
PyObject *M_BoxPack2D(PyObject *, PyObject *boxes)
{
  if (!PyList_Check(boxes)) {
    PyErr_SetString(PyExc_TypeError, "expected a sequence of boxes [[x,y,w,h], ... ]");
    return nullptr;
  }
  const Py_ssize_t len = PyList_GET_SIZE(boxes);
  if (len == 0) {
    return Py_BuildValue("(ff)", 0.0f, 0.0f);
  }
  PackBox *packs = static_cast<PackBox *>(MEM_alloc_block_zeroed(sizeof(PackBox) * size_t(len), "boxPack box"));
  for (Py_ssize_t i = 0; i < len; i++) {
    PyObject *box = PyList_GET_ITEM(boxes, i);
    if (!PyList_Check(box) || PyList_GET_SIZE(box) < 4) {
      MEM_free_block(packs);
      PyErr_SetString(PyExc_TypeError, "can only back a list of [x,y,x,w]");
      return nullptr;
    }
    const double w = PyFloat_AsDouble(PyList_GET_ITEM(box, 2));
    const double h = PyFloat_AsDouble(PyList_GET_ITEM(box, 3));
    // PyFloat_AsDouble reports failure by -1 with an exception set, and -1 may also be a real
    // value, so the exception is what has to be checked.
    if (PyErr_Occurred()) {
      PyErr_Clear();
      MEM_free_block(packs);
      PyErr_SetString(PyExc_TypeError, "can only back a list of 2d boxes [x,y,x,w]");
      return nullptr;
    }
    packs[i].w = float(w);
    packs[i].h = float(h);
    // Remembers which script list the entry came from, so the result can be matched even if
    // packing reorders the array.
    packs[i].index = int(i);
  }
  float width = 0.0f, height = 0.0f;
  QVI_box_pack_2d(packs, int(len), &width, &height);
  for (Py_ssize_t i = 0; i < len; i++) {
    PyObject *box = PyList_GET_ITEM(boxes, packs[i].index);
    // PyList_SetItem takes over the new float and releases the old item. Entries 2 and 3 keep
    // their original objects.
    PyList_SetItem(box, 0, PyFloat_FromDouble(packs[i].x));
    PyList_SetItem(box, 1, PyFloat_FromDouble(packs[i].y));
  }
  MEM_free_block(packs);
  return Py_BuildValue("(ff)", width, height);
}

// Samples the curve at resolution points, both ends included, so at least two are required. The
// parse comes first in the condition because resolution has no value until it succeeds.
PyObject *M_BezierInterp(PyObject *, PyObject *args)
{
  Vec k1, h1, h2, k2;
  int resolution;
  PyTypeObject *t = &vector_Type;
  if (!PyArg_ParseTuple(args, "O!O!O!O!i", t, &k1, t, &h1, t, &h2, t, &k2, &resolution) ||
      resolution <= 1) {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, "expected 4 vector types and an int greater then 1\n");
    return nullptr;
  }
  if (!refresh_all({k1, h1, h2, k2})) {
    return nullptr;
  }
  // The result has as many components as the largest input; shorter vectors count as 0 in the
  // missing ones because p starts zeroed.
  int n = 0;
  float p[4][4] = {};
  Vec vs[4] = {k1, h1, h2, k2};
  for (int i = 0; i < 4; i++) {
    n = vs[i]->size > n ? vs[i]->size : n;
    std::memcpy(p[i], vs[i]->data, sizeof(float) * vs[i]->size);
  }
  float *coords = static_cast<float *>(
      MEM_alloc_block_zeroed(sizeof(float) * size_t(resolution) * size_t(n), "BezierInterp"));
  if (!coords) {
    PyErr_Format(PyExc_MemoryError, "BezierInterp: no memory for %d points", resolution);
    return nullptr;
  }
  for (int c = 0; c < n; c++) {
    // The count passed is steps, one fewer than points. Component c starts at coords + c and
    // advances n floats per point, which interleaves the components so that each point can be read
    // as one run of n.
    QKE_bezier_forward_differences(p[0][c], p[1][c], p[2][c], p[3][c], coords + c, resolution - 1,
                                   int(sizeof(float)) * n);
  }
  PyObject *list = PyList_New(resolution);
  for (int i = 0; i < resolution; i++) {
    PyList_SET_ITEM(list, i, new_vector(coords + i * n, n));
  }
  MEM_free_block(coords);
  return list;
}

PyObject *M_BarycentricTransform(PyObject *, PyObject *args)
{
  Vec pt, a1, a2, a3, b1, b2, b3;
  PyTypeObject *t = &vector_Type;
  if (!PyArg_ParseTuple(args, "O!O!O!O!O!O!O!", t, &pt, t, &a1, t, &a2, t, &a3, t, &b1, t, &b2, t,
                        &b3) ||
      pt->size != 3 || a1->size != 3 || a2->size != 3 || a3->size != 3 || b1->size != 3 ||
      b2->size != 3 || b3->size != 3) {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, "expected 7, 3D vector types\n");
    return nullptr;
  }
  if (!refresh_all({pt, a1, a2, a3, b1, b2, b3})) {
    return nullptr;
  }
  float r[3];
  // The second triangle is passed before the first, the reverse of the script's argument order;
  // exchanging them would turn the transfer round.
  QVI_barycentric_transform(r, pt->data, b1->data, b2->data, b3->data, a1->data, a2->data, a3->data);
  return new_vector(r, 3);
}

// METH_O entries receive their single argument itself, while METH_VARARGS entries receive a tuple,
// so the flag must match how the function reads its second parameter. The empty row ends the
// table.
PyMethodDef geometry_functions[] = {
    {"Intersect", M_Intersect, METH_VARARGS, "(v1, v2, v3, ray, orig, clip=1) - returns the intersection between a ray and a triangle, if possible, returns None otherwise"},
    {"TriangleArea", M_TriangleArea, METH_VARARGS, "(v1, v2, v3) - returns the area size of the 2D or 3D triangle defined"},
    {"TriangleNormal", M_TriangleNormal, METH_VARARGS, "(v1, v2, v3) - returns the normal of the 3D triangle defined"},
    {"QuadNormal", M_QuadNormal, METH_VARARGS, "(v1, v2, v3, v4) - returns the normal of the 3D quad defined"},
    {"LineIntersect", M_LineIntersect, METH_VARARGS, "(v1, v2, v3, v4) - returns a tuple with the points on each line respectively closest to the other"},
    {"PolyFill", M_PolyFill, METH_O, "(veclist_list) - takes a list of polylines (each point a vector) and returns the point indicies for a polyline filled with triangles"},
    {"LineIntersect2D", M_LineIntersect2D, METH_VARARGS, "(lineA_p1, lineA_p2, lineB_p1, lineB_p2) - takes 2 lines (as 4 vectors) and returns a vector for their point of intersection or None"},
    {"ClosestPointOnLine", M_ClosestPointOnLine, METH_VARARGS, "(pt, line_p1, line_p2) - takes a point and a line and returns a (Vector, float) for the point on the line, and the bool so you can know if the point was between the 2 points"},
    {"PointInTriangle2D", M_PointInTriangle2D, METH_VARARGS, "(pt, tri_p1, tri_p2, tri_p3) - takes 4 vectors, one is the point and the next 3 define the triangle, only the x and y are used from the vectors"},
    {"PointInQuad2D", M_PointInQuad2D, METH_VARARGS, "(pt, quad_p1, quad_p2, quad_p3, quad_p4) - takes 5 vectors, one is the point and the next 4 define the quad, only the x and y are used from the vectors"},
    {"BoxPack2D", M_BoxPack2D, METH_O, nullptr},
    {"BezierInterp", M_BezierInterp, METH_VARARGS, nullptr},
    {"BarycentricTransform", M_BarycentricTransform, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr}};

// The -1 says the module keeps no state per interpreter.
PyModuleDef geometry_module_def = {PyModuleDef_HEAD_INIT, "geometry", "The Quorvix geometry module\n\n",
                                   -1, geometry_functions, nullptr, nullptr, nullptr, nullptr};

} // namespace

PyObject *geometry_script_module_init(void)
{
  PyObject *mod = PyModule_Create(&geometry_module_def);
  if (mod) {
    // The dictionary takes its own reference, so the one from PyModule_Create still belongs to the
    // caller.
    PyDict_SetItemString(PyImport_GetModuleDict(), "geometry", mod);
  }
  return mod;
}
