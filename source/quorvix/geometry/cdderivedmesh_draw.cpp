/* Drawing of the custom-data derived mesh: immediate-mode GL through the drawing hooks, or the
 * GPU layer's vertex buffers through its hooks, which draw runs of consecutive triangles with
 * equal state in one call. Every drawing asks the GPU layer first whether buffers are usable,
 * binds what it needs, asks again (binding can fail) and always unbinds at the end. */
#include "QKE_cdderivedmesh.h"
#include "cdderivedmesh_intern.h"

#include "derivedmesh_gl.h"

#include "QKE_global.h"

#include "QVI_math_geom.h"
#include "QVI_pbvh.h"

#include "MEM_guardedalloc.h"

#include <cstring>
#include <vector>

// Draws one mesh as points, wires, UV outlines, and solid, coloured, textured or shaded faces.
// cddm_set_draw_ops puts the routines into the mesh's function pointers; the textured pair and the
// shaded pair each end in one shared routine. The routines give up early when dmgl is not ready,
// then choose between sending elements one by one and drawing from buffers. In buffers, faces are
// known by triangle number, and a table from triangle_faces leads back to the face whose flags,
// material or callback answer decides what is drawn. The mapped routines turn a face or edge into
// its original index before asking the caller's callback.
static CDDerivedMesh *cddm_of(DerivedMesh *dm) { return reinterpret_cast<CDDerivedMesh *>(dm); }

static const QKE_DerivedMeshHooks &hooks() { return QKE_derivedmesh_hooks; }

// Once this returns false, the legacy and array-draw hooks are known to be set, so callers use
// both without another test. Other hooks are not covered: setup hooks go through call(), and a
// path tests by name those it cannot do without.
static bool buffers_unusable(DerivedMesh *dm)
{
  return !hooks().gpu_buffer_legacy || hooks().gpu_buffer_legacy(dm) || !hooks().gl_draw_arrays;
}

// A hook left null is skipped, which makes the setup steps that go through here optional.
static void call(void (*fn)(DerivedMesh *), DerivedMesh *dm)
{
  if (fn) {
    fn(dm);
  }
}

static void unbind()
{
  if (hooks().gpu_buffer_unbind) {
    hooks().gpu_buffer_unbind();
  }
}

// Returns the number of triangles and points r_faces at a table with the face of each triangle.
// Without the hook the count is 0 and the table null, so the triangle loops and array draws cover
// nothing. Callers multiply by 3 to get vertices: 4 triangles are 12.
static int triangle_faces(DerivedMesh *dm, const int **r_faces)
{
  *r_faces = nullptr;
  return hooks().gpu_triangle_faces ? hooks().gpu_triangle_faces(dm, r_faces) : 0;
}

// Vertex normals are stored as shorts with 32767 standing for 1.0, so a component of -32767
// becomes -1.0.
static void short_normal(const short no[3])
{
  const float n[3] = {no[0] / 32767.0f, no[1] / 32767.0f, no[2] / 32767.0f};
  dmgl::normal(n);
}

// Takes the stored face normal when the layer exists, otherwise computes one from the corner
// positions. A v4 of 0 marks a triangle, so vertex 0 cannot serve as the fourth corner of a quad.
static void face_normal(const CDDerivedMesh *cddm, const float (*nors)[3], int i)
{
  if (nors) {
    dmgl::normal(nors[i]);
    return;
  }
  const MFace &mf = cddm->faces[i];
  float n[3];
  if (mf.v4) {
    QVI_v3_quad_normal(n, cddm->verts[mf.v1].co, cddm->verts[mf.v2].co, cddm->verts[mf.v3].co,
                       cddm->verts[mf.v4].co);
  }
  else {
    QVI_v3_tri_normal(n, cddm->verts[mf.v1].co, cddm->verts[mf.v2].co, cddm->verts[mf.v3].co);
  }
  dmgl::normal(n);
}

// Any k other than 0, 1 or 2 gives v4, which is 0 on a triangle. Callers must therefore stop at
// corner 2 for triangles.
static int face_corner_vert(const MFace &mf, int k)
{
  return k == 0 ? mf.v1 : k == 1 ? mf.v2 : k == 2 ? mf.v3 : mf.v4;
}

/* ---- Points and wires ---- */

static void cddm_draw_verts(DerivedMesh *dm)
{
  CDDerivedMesh *cddm = cddm_of(dm);
  if (!dmgl::ready()) {
    return;
  }
  /* The vertex buffer holds face corners only: a mesh without faces has its vertices drawn one
   * by one. */
  if (buffers_unusable(dm) || dm->numFaces == 0) {
    dmgl::begin(QKE_GL_POINTS);
    for (int i = 0; i < dm->numVerts; i++) {
      dmgl::vertex(cddm->verts[i].co);
    }
    dmgl::end();
    return;
  }
  call(hooks().gpu_vertex_setup, dm);
  if (!hooks().gpu_buffer_legacy(dm)) {
    const int *faces;
    // The points are triangle corners, so a vertex shared by several triangles is drawn several
    // times at the same place.
    hooks().gl_draw_arrays(QKE_GL_POINTS, 0, triangle_faces(dm, &faces) * 3);
  }
  unbind();
}

static void cddm_draw_uv_wire(DerivedMesh *dm)
{
  CDDerivedMesh *cddm = cddm_of(dm);
  const MTFace *tf = (const MTFace *)CustomData_active_layer_data(&dm->faceData, CDMTFace);
  // Without an active UV layer there is nothing to outline, in either mode.
  if (!dmgl::ready() || !tf) {
    return;
  }
  if (buffers_unusable(dm) || !hooks().gpu_uvedge_setup) {
    dmgl::begin(QKE_GL_LINES);
    for (int i = 0; i < dm->numFaces; i++) {
      const MFace &mf = cddm->faces[i];
      // The buffer path leaves out faces with this flag as well, so both modes show the same
      // lines.
      if (mf.flag & 0x10) {
        continue;
      }
      const int n = mf.v4 ? 4 : 3;
      for (int j = 0; j < n; j++) {
        dmgl::vertex2(tf[i].uv[j]);
        dmgl::vertex2(tf[i].uv[(j + 1) % n]);
      }
    }
    dmgl::end();
    return;
  }
  hooks().gpu_uvedge_setup(dm);
  if (!hooks().gpu_buffer_legacy(dm)) {
    /* 8 points per quad, 6 per triangle; one call per run of visible faces. */
    int start = 0, runStart = -1, pos = 0;
    // Runs one step past the last face; that step counts as not visible and so closes a run still
    // open. With a visible triangle, a visible quad, a hidden triangle and a visible triangle, the
    // draws cover points 0 to 13 and then 20 to 25.
    for (int i = 0; i <= dm->numFaces; i++) {
      const bool visible = i < dm->numFaces && !(cddm->faces[i].flag & 0x10);
      if (visible && runStart < 0) {
        runStart = pos;
      }
      if (!visible && runStart >= 0) {
        hooks().gl_draw_arrays(QKE_GL_LINES, runStart, pos - runStart);
        runStart = -1;
      }
      if (i < dm->numFaces) {
        // Hidden faces move the position on too, because their points still take up room in the
        // buffer.
        pos += cddm->faces[i].v4 ? 8 : 6;
      }
    }
    (void)start;
  }
  unbind();
}

/* Draws the edges passing test, in immediate mode or as runs of the edge buffer. */
template <typename Test> static void draw_edges(DerivedMesh *dm, Test test)
{
  CDDerivedMesh *cddm = cddm_of(dm);
  if (!dmgl::ready()) {
    return;
  }
  if (buffers_unusable(dm) || !hooks().gpu_edge_setup || !hooks().gpu_draw_edges) {
    dmgl::begin(QKE_GL_LINES);
    for (int i = 0; i < dm->numEdges; i++) {
      if (test(cddm->edges[i])) {
        dmgl::vertex(cddm->verts[cddm->edges[i].v1].co);
        dmgl::vertex(cddm->verts[cddm->edges[i].v2].co);
      }
    }
    dmgl::end();
    return;
  }
  hooks().gpu_edge_setup(dm);
  if (!hooks().gpu_buffer_legacy(dm)) {
    int runStart = -1;
    // The extra step at numEdges fails the test and closes the last run, so no separate draw is
    // needed after the loop.
    for (int i = 0; i <= dm->numEdges; i++) {
      const bool pass = i < dm->numEdges && test(cddm->edges[i]);
      if (pass && runStart < 0) {
        runStart = i;
      }
      if (!pass && runStart >= 0) {
        // The hook is given points, two per edge: if edges 3 to 5 pass, the run closes at i = 6
        // with start 6 and count 6.
        hooks().gpu_draw_edges(dm, runStart * 2, (i - runStart) * 2);
        runStart = -1;
      }
    }
  }
  unbind();
}

static void cddm_draw_wire(DerivedMesh *dm, int drawLoose, int drawAll)
{
  draw_edges(dm, [&](const MEdge &e) {
    // Both conditions must hold: an edge without flag 0x2 needs drawAll, and an edge with flag
    // 0x80 needs drawLoose. An edge carrying 0x80 alone is thus drawn when both arguments are set.
    return (drawAll || (e.flag & 0x2)) && (drawLoose || !(e.flag & 0x80));
  });
}

static void cddm_draw_loose_wire(DerivedMesh *dm)
{
  draw_edges(dm, [](const MEdge &e) { return (e.flag & 0x80) != 0; });
}

// Sends edges one by one whatever the state of the buffers, as the callback is asked for each edge
// between the vertices.
static void cddm_draw_mapped_wire(DerivedMesh *dm, DMSetDrawOptionsFn setDrawOptions, void *user)
{
  CDDerivedMesh *cddm = cddm_of(dm);
  if (!dmgl::ready()) {
    return;
  }
  const int *index = (const int *)CustomData_active_layer_data(&dm->edgeData, CDOrigIndex);
  dmgl::begin(QKE_GL_LINES);
  for (int i = 0; i < dm->numEdges; i++) {
    const int orig = index ? index[i] : i;
    // With a callback, edges without an original (-1) are skipped before it is asked. Without one,
    // every edge is drawn, those included.
    if (setDrawOptions && (orig == -1 || !setDrawOptions(user, orig))) {
      continue;
    }
    dmgl::vertex(cddm->verts[cddm->edges[i].v1].co);
    dmgl::vertex(cddm->verts[cddm->edges[i].v2].co);
  }
  dmgl::end();
}

/* ---- Solid ---- */

static void cddm_draw_solid(DerivedMesh *dm, float (*planes)[4], int /*fast*/,
                            DMSetMaterialFn setMaterial)
{
  CDDerivedMesh *cddm = cddm_of(dm);
  if (!dmgl::ready()) {
    return;
  }
  const float(*nors)[3] = (const float(*)[3])CustomData_active_layer_data(&dm->faceData, CDNormal);
  // With a PBVH the whole mesh takes the material and the smooth flag of face 0, so an empty mesh
  // has to return before that face is read.
  if (cddm->pbvh) {
    if (dm->numFaces == 0) {
      return;
    }
    if (setMaterial && !setMaterial(cddm->faces[0].mat_nr + 1, nullptr)) {
      return;
    }
    const int smooth = cddm->faces[0].flag & 0x1;
    dmgl::shade_model(smooth ? QKE_GL_SMOOTH : QKE_GL_FLAT);
    QVI_pbvh_draw(cddm->pbvh, planes, (float(*)[3])nors, smooth);
    dmgl::shade_model(QKE_GL_FLAT);
    return;
  }
  if (buffers_unusable(dm) || !hooks().gpu_material_ranges) {
    // The -1 values match no shading mode and no material number passed on, which start at 1. The
    // first face therefore counts as a change and setMaterial is asked before anything is drawn.
    int prevMode = QKE_GL_QUADS, prevMat = -1, prevShade = -1, doDraw = 0;
    dmgl::begin(QKE_GL_QUADS);
    for (int i = 0; i < dm->numFaces; i++) {
      const MFace &mf = cddm->faces[i];
      const int mode = mf.v4 ? QKE_GL_QUADS : QKE_GL_TRIANGLES;
      const int mat = mf.mat_nr + 1;
      const int shade = (mf.flag & 0x1) ? QKE_GL_SMOOTH : QKE_GL_FLAT;
      // OpenGL does not allow the shading model to change between begin and end, so the open batch
      // is closed first. The begin before the loop gives the first end its partner. A change of
      // shape or shading alone also asks setMaterial again.
      if (mode != prevMode || mat != prevMat || shade != prevShade) {
        dmgl::end();
        doDraw = setMaterial ? setMaterial(mat, nullptr) : 1;
        dmgl::shade_model(shade);
        dmgl::begin(mode);
        prevMode = mode, prevMat = mat, prevShade = shade;
      }
      if (!doDraw) {
        continue;
      }
      const int n = mf.v4 ? 4 : 3;
      if (shade == QKE_GL_FLAT) {
        face_normal(cddm, nors, i);
      }
      for (int k = 0; k < n; k++) {
        const MVert &v = cddm->verts[face_corner_vert(mf, k)];
        if (shade == QKE_GL_SMOOTH) {
          short_normal(v.no);
        }
        dmgl::vertex(v.co);
      }
    }
    dmgl::end();
    dmgl::shade_model(QKE_GL_FLAT);
    return;
  }
  call(hooks().gpu_vertex_setup, dm);
  call(hooks().gpu_normal_setup, dm);
  if (!hooks().gpu_buffer_legacy(dm)) {
    dmgl::shade_model(QKE_GL_SMOOTH);
    const QKE_GPUMaterialRange *ranges = nullptr;
    const int count = hooks().gpu_material_ranges(dm, &ranges);
    for (int r = 0; r < count; r++) {
      if (!setMaterial || setMaterial(ranges[r].mat_nr + 1, nullptr)) {
        // Ranges count vertices, not triangles, and end is exclusive: start 6 and end 18 draw 12
        // vertices, or 4 triangles.
        hooks().gl_draw_arrays(QKE_GL_TRIANGLES, ranges[r].start,
                               ranges[r].end - ranges[r].start);
      }
    }
  }
  unbind();
  // The other exits that have drawn solid faces also leave flat shading behind.
  dmgl::shade_model(QKE_GL_FLAT);
}

// The colour arrays hold 16 bytes a face and 4 a corner, with red, green and blue in bytes 0, 1
// and 2: corner 1 of face 2 starts at byte 36. This order differs from the one the face colour
// layers use.
static void cddm_draw_vertex_colours(DerivedMesh *dm, int twoSided, unsigned char *col1,
                                     unsigned char *col2)
{
  CDDerivedMesh *cddm = cddm_of(dm);
  if (!dmgl::ready() || !col1) {
    return;
  }
  // With two colour sets, culling keeps the front and back copies of a face from covering each
  // other.
  if (col1 && col2) {
    dmgl::enable(QKE_GL_CULL_FACE);
  }
  if (buffers_unusable(dm) || !hooks().gpu_color3_upload) {
    dmgl::shade_model(QKE_GL_SMOOTH);
    int prevMode = -1;
    for (int i = 0; i < dm->numFaces; i++) {
      const MFace &mf = cddm->faces[i];
      const int mode = mf.v4 ? QKE_GL_QUADS : QKE_GL_TRIANGLES;
      if (mode != prevMode) {
        if (prevMode != -1) {
          dmgl::end();
        }
        dmgl::begin(mode);
        prevMode = mode;
      }
      const int n = mf.v4 ? 4 : 3;
      for (int k = 0; k < n; k++) {
        const unsigned char *c = &col1[i * 16 + k * 4];
        dmgl::color3ub(c[0], c[1], c[2]);
        dmgl::vertex(cddm->verts[face_corner_vert(mf, k)].co);
      }
      if (twoSided && col2) {
        // Reverses the winding so that the second copy faces the other way: a quad goes out as 2,
        // 1, 0, 3 and a triangle as 2, 1, 0. Colours are read with the same corner number, so they
        // stay with their vertices.
        const int order[4] = {2, 1, 0, 3};
        for (int j = 0; j < n; j++) {
          const int k = order[j];
          const unsigned char *c = &col2[i * 16 + k * 4];
          dmgl::color3ub(c[0], c[1], c[2]);
          dmgl::vertex(cddm->verts[face_corner_vert(mf, k)].co);
        }
      }
    }
    if (prevMode != -1) {
      dmgl::end();
    }
  }
  else {
    // Four corners of 3 bytes a face; triangles keep an unused fourth slot, so a face's colours
    // stay at a fixed offset.
    std::vector<unsigned char> rgb(size_t(dm->numFaces) * 12);
    auto upload = [&](const unsigned char *col) {
      for (int i = 0; i < dm->numFaces * 4; i++) {
        memcpy(&rgb[size_t(i) * 3], &col[i * 4], 3);
      }
      hooks().gpu_color3_upload(dm, rgb.data(), CDMCol);
    };
    upload(col1);
    call(hooks().gpu_vertex_setup, dm);
    call(hooks().gpu_color_setup, dm);
    if (!hooks().gpu_buffer_legacy(dm)) {
      const int *faces;
      const int elements = triangle_faces(dm, &faces) * 3;
      dmgl::shade_model(QKE_GL_SMOOTH);
      hooks().gl_draw_arrays(QKE_GL_TRIANGLES, 0, elements);
      if (twoSided && col2) {
        // The back is the same triangles drawn again with the second colours. Instead of reversing
        // the winding, front faces are culled for this pass, and culling is then put back to back
        // faces, the OpenGL default.
        upload(col2);
        call(hooks().gpu_color_setup, dm);
        if (hooks().gl_cull_face) {
          hooks().gl_cull_face(QKE_GL_FRONT);
        }
        hooks().gl_draw_arrays(QKE_GL_TRIANGLES, 0, elements);
        if (hooks().gl_cull_face) {
          hooks().gl_cull_face(QKE_GL_BACK);
        }
      }
    }
    unbind();
  }
  dmgl::shade_model(QKE_GL_FLAT);
  dmgl::disable(QKE_GL_CULL_FACE);
}

/* ---- Textured ---- */

/* Four colours a face (red in byte 3): the weight colours when there are any. */
static const unsigned char *face_mcol(DerivedMesh *dm)
{
  const void *c = CustomData_active_layer_data(&dm->faceData, CDWeightMCol);
  return (const unsigned char *)(c ? c : CustomData_active_layer_data(&dm->faceData, CDMCol));
}

/* Uploads four colours a face as 3 bytes a corner, red, green, blue from bytes 3, 2, 1. */
static void upload_colours(DerivedMesh *dm, const unsigned char *cols, int kind)
{
  // The extra byte keeps the request above zero for a mesh without faces.
  unsigned char *rgb = (unsigned char *)MEM_alloc_block(size_t(dm->numFaces) * 12 + 1,
                                                        "cdDM_drawFacesTex_common");
  for (int i = 0; i < dm->numFaces * 4; i++) {
    // Corner bytes 255, 10, 20, 30 are sent as 30, 20, 10; byte 0 is dropped.
    rgb[i * 3 + 0] = cols[i * 4 + 3];
    rgb[i * 3 + 1] = cols[i * 4 + 2];
    rgb[i * 3 + 2] = cols[i * 4 + 1];
  }
  hooks().gpu_color3_upload(dm, rgb, kind);
  MEM_free_block(rgb);
}

/* One face in immediate mode: flat faces one normal, then per corner UV, colour, the smooth
 * normal and the position. */
static void emit_face(const CDDerivedMesh *cddm, const float (*nors)[3], int i, bool smooth,
                      const MTFace *tf, const unsigned char *cols)
{
  const MFace &mf = cddm->faces[i];
  // Each face has its own begin and end, so neighbours may differ in shading and in corner count.
  dmgl::shade_model(smooth ? QKE_GL_SMOOTH : QKE_GL_FLAT);
  dmgl::begin(mf.v4 ? QKE_GL_QUADS : QKE_GL_TRIANGLES);
  if (!smooth) {
    face_normal(cddm, nors, i);
  }
  for (int k = 0; k < (mf.v4 ? 4 : 3); k++) {
    const MVert &v = cddm->verts[face_corner_vert(mf, k)];
    if (tf) {
      dmgl::texcoord(tf[i].uv[k]);
    }
    if (cols) {
      dmgl::corner_colour(&cols[i * 16 + k * 4]);
    }
    if (smooth) {
      short_normal(v.no);
    }
    dmgl::vertex(v.co);
  }
  dmgl::end();
}

// If both callbacks are given, setDrawOptions wins and the mapped one is not asked. An answer of 0
// skips the face, 1 draws it with colours, and another positive value draws it without them.
void cdDM_drawFacesTex_common(DerivedMesh *dm, DMSetDrawOptionsTexFn setDrawOptions,
                              DMSetDrawOptionsFn setDrawOptionsMapped, void *user)
{
  CDDerivedMesh *cddm = cddm_of(dm);
  if (!dmgl::ready()) {
    return;
  }
  const float(*nors)[3] = (const float(*)[3])CustomData_active_layer_data(&dm->faceData, CDNormal);
  MTFace *tf = (MTFace *)CustomData_active_layer_data(&dm->faceData, CDMTFace);
  const int *index = (const int *)CustomData_active_layer_data(&dm->faceData, CDOrigIndex);
  const unsigned char *mcol = face_mcol(dm);
  const unsigned char *tcol =
      (const unsigned char *)CustomData_active_layer_data(&dm->faceData, CDTexturedMCol);
  // The textured colours take precedence for drawing, but the callback is still handed the colours
  // from face_mcol.
  const unsigned char *cols = tcol ? tcol : mcol;
  /* The same answer in both modes: faces without an original are skipped when asked by index,
   * and a mesh with neither callback draws everything. */
  auto answer = [&](int i) {
    if (setDrawOptions) {
      return setDrawOptions(tf ? &tf[i] : nullptr, mcol ? (MCol *)&mcol[i * 16] : nullptr,
                            cddm->faces[i].mat_nr);
    }
    if (setDrawOptionsMapped) {
      const int orig = index ? index[i] : i;
      return orig == -1 ? 0 : setDrawOptionsMapped(user, orig);
    }
    return 1;
  };
  if (buffers_unusable(dm) || !hooks().gpu_color3_upload) {
    for (int i = 0; i < dm->numFaces; i++) {
      const int flag = answer(i);
      if (flag != 0) {
        emit_face(cddm, nors, i, cddm->faces[i].flag & 0x1, tf, flag == 1 ? cols : nullptr);
      }
    }
    return;
  }
  call(hooks().gpu_vertex_setup, dm);
  call(hooks().gpu_normal_setup, dm);
  call(hooks().gpu_uv_setup, dm);
  if (cols) {
    upload_colours(dm, cols, tcol ? CDTexturedMCol : CDMCol);
    call(hooks().gpu_color_setup, dm);
  }
  if (!hooks().gpu_buffer_legacy(dm)) {
    const int *faces;
    const int count = triangle_faces(dm, &faces);
    // -1 marks a face not asked yet. An answer of 0 or more is kept, so the second triangle of a
    // quad does not ask the callback again.
    std::vector<int> answers(size_t(dm->numFaces), -1);
    int runStart = 0, runAnswer = -1;
    // Draws the triangles from runStart up to, not including, end. With answers 1, 1, 2, 0 for
    // four triangles, flush(2) draws 6 vertices from 0 with colours, flush(3) draws 3 from 6
    // without, and the closing flush(4) draws nothing.
    auto flush = [&](int end) {
      if (runAnswer > 0 && end > runStart) {
        if (hooks().gpu_color_switch) {
          hooks().gpu_color_switch(runAnswer == 1 && cols);
        }
        hooks().gl_draw_arrays(QKE_GL_TRIANGLES, runStart * 3, (end - runStart) * 3);
      }
    };
    for (int t = 0; t < count; t++) {
      const int f = faces[t];
      if (answers[size_t(f)] < 0) {
        answers[size_t(f)] = answer(f);
      }
      if (answers[size_t(f)] != runAnswer) {
        flush(t);
        runStart = t;
        runAnswer = answers[size_t(f)];
      }
    }
    flush(count);
  }
  unbind();
}

static void cddm_draw_textured(DerivedMesh *dm, DMSetDrawOptionsTexFn setDrawOptions)
{
  cdDM_drawFacesTex_common(dm, setDrawOptions, nullptr, nullptr);
}

static void cddm_draw_mapped_textured(DerivedMesh *dm, DMSetDrawOptionsFn setDrawOptions,
                                      void *user)
{
  cdDM_drawFacesTex_common(dm, nullptr, setDrawOptions, user);
}

/* ---- Mapped solid ---- */

static void cddm_draw_mapped_solid(DerivedMesh *dm, DMSetDrawOptionsSolidFn setDrawOptions,
                                   void *user, int useColours)
{
  CDDerivedMesh *cddm = cddm_of(dm);
  if (!dmgl::ready()) {
    return;
  }
  const float(*nors)[3] = (const float(*)[3])CustomData_active_layer_data(&dm->faceData, CDNormal);
  const int *index = (const int *)CustomData_active_layer_data(&dm->faceData, CDOrigIndex);
  const unsigned char *cols = nullptr;
  // The CDIDMCol layer comes first, and the ordinary face colours are the fallback. Without
  // useColours, cols stays null and no colours are sent.
  if (useColours) {
    cols = (const unsigned char *)CustomData_active_layer_data(&dm->faceData, CDIDMCol);
    if (!cols) {
      cols = face_mcol(dm);
    }
  }
  // Without a callback every face is drawn, also one with no original. With one, such faces are
  // skipped before it is asked.
  auto drawn = [&](int i, int *smooth) {
    const int orig = index ? index[i] : i;
    if (index && setDrawOptions && orig == -1) {
      return 0;
    }
    return setDrawOptions ? setDrawOptions(user, orig, smooth) : 1;
  };
  /* Selection drawing sets a colour per face in the callback: immediate mode only. */
  if (buffers_unusable(dm) || (QKE_globals.flags & 0x10)) {
    for (int i = 0; i < dm->numFaces; i++) {
      // The callback gets a pointer to this value and may change it, so the face is shaded by what
      // it holds after the call, not by the mesh flag.
      int smooth = cddm->faces[i].flag & 0x1;
      if (drawn(i, &smooth)) {
        emit_face(cddm, nors, i, smooth, nullptr, cols);
      }
    }
    dmgl::shade_model(QKE_GL_FLAT);
    return;
  }
  call(hooks().gpu_vertex_setup, dm);
  call(hooks().gpu_normal_setup, dm);
  if (cols && hooks().gpu_color3_upload) {
    upload_colours(dm, cols, CDMCol);
    call(hooks().gpu_color_setup, dm);
  }
  if (!hooks().gpu_buffer_legacy(dm)) {
    dmgl::shade_model(QKE_GL_SMOOTH);
    const int *faces;
    const int count = triangle_faces(dm, &faces);
    // -1 means not asked yet, 0 skip and 1 draw, so the callback runs once for a face even when a
    // quad fills two triangles.
    std::vector<signed char> drawFace(size_t(dm->numFaces), -1);
    int runStart = -1;
    // At t == count draw stays false, which closes the last run without reading past the face
    // table.
    for (int t = 0; t <= count; t++) {
      bool draw = false;
      if (t < count) {
        const int f = faces[t];
        if (drawFace[size_t(f)] < 0) {
          int smooth = cddm->faces[f].flag & 0x1;
          drawFace[size_t(f)] = drawn(f, &smooth) ? 1 : 0;
        }
        draw = drawFace[size_t(f)] == 1;
      }
      if (draw && runStart < 0) {
        runStart = t;
      }
      if (!draw && runStart >= 0) {
        hooks().gl_draw_arrays(QKE_GL_TRIANGLES, runStart * 3, (t - runStart) * 3);
        runStart = -1;
      }
    }
  }
  unbind();
  dmgl::shade_model(QKE_GL_FLAT);
}

/* ---- GLSL ---- */

/* The attributes of one corner in the order of the element layout. */
static void emit_attributes(const DMVertexAttribs &a, int face, int corner, int vert)
{
  // The orco array is indexed by vertex, while UVs, colours and tangents are indexed by face and
  // corner.
  if (a.totorco) {
    dmgl::attrib3(a.orco.glIndex, ((const float(*)[3])a.orco.array)[vert]);
  }
  for (int b = 0; b < a.tottface; b++) {
    dmgl::attrib2(a.tface[b].glIndex, ((const MTFace *)a.tface[b].array)[face].uv[corner]);
  }
  for (int b = 0; b < a.totmcol; b++) {
    const unsigned char *c = (const unsigned char *)a.mcol[b].array + face * 16 + corner * 4;
    const unsigned char rgba[4] = {c[3], c[2], c[1], c[0]};
    dmgl::attrib4ub(a.mcol[b].glIndex, rgba);
  }
  if (a.tottang) {
    dmgl::attrib3(a.tang.glIndex, ((const float(*)[4][3])a.tang.array)[face][corner]);
  }
}

// Fills out with one entry per attribute and returns the bytes per corner. Orco, one UV layer, one
// colour layer and a tangent give 4 entries and 12 + 8 + 4 + 12 = 36 bytes. Without attributes it
// returns 0, and the caller then draws without an attribute buffer.
static int layout_attributes(const DMVertexAttribs &a, QKE_GPUAttrib *out, int *r_count)
{
  int n = 0, size = 0;
  if (a.totorco) {
    out[n++] = {a.orco.glIndex, 3, QKE_GL_FLOAT};
    size += 12;
  }
  for (int b = 0; b < a.tottface; b++) {
    out[n++] = {a.tface[b].glIndex, 2, QKE_GL_FLOAT};
    size += 8;
  }
  for (int b = 0; b < a.totmcol; b++) {
    out[n++] = {a.mcol[b].glIndex, 4, QKE_GL_UNSIGNED_BYTE};
    size += 4;
  }
  if (a.tottang) {
    out[n++] = {a.tang.glIndex, 3, QKE_GL_FLOAT};
    size += 12;
  }
  *r_count = n;
  return size;
}

// Must write the same attributes in the same order and sizes as layout_attributes, or the shader
// reads values at wrong offsets. With orco and one UV layer, the first colour lands at byte 20.
static void write_attributes(const DMVertexAttribs &a, int face, int corner, int vert, char *dst)
{
  if (a.totorco) {
    memcpy(dst, ((const float(*)[3])a.orco.array)[vert], 12);
    dst += 12;
  }
  for (int b = 0; b < a.tottface; b++) {
    memcpy(dst, ((const MTFace *)a.tface[b].array)[face].uv[corner], 8);
    dst += 8;
  }
  for (int b = 0; b < a.totmcol; b++) {
    const unsigned char *c = (const unsigned char *)a.mcol[b].array + face * 16 + corner * 4;
    const unsigned char rgba[4] = {c[3], c[2], c[1], c[0]};
    memcpy(dst, rgba, 4);
    dst += 4;
  }
  if (a.tottang) {
    // Stored tangents have four floats; the first three are copied, as the layout declares.
    memcpy(dst, ((const float(*)[4][3])a.tang.array)[face][corner], 12);
  }
}

// The buffer path calls these six hooks without testing them, so one missing hook sends the whole
// draw to immediate mode.
static bool glsl_buffers_available()
{
  const QKE_DerivedMeshHooks &h = hooks();
  return h.gpu_attrib_buffer_alloc && h.gpu_attrib_buffer_lock && h.gpu_attrib_buffer_unlock &&
         h.gpu_attrib_buffer_setup && h.gpu_attrib_buffer_free && h.gpu_mark_legacy;
}

static void cddm_draw_mapped_shaded(DerivedMesh *dm, DMSetMaterialFn setMaterial,
                                    DMSetDrawOptionsFn setDrawOptions, void *user)
{
  CDDerivedMesh *cddm = cddm_of(dm);
  if (!dmgl::ready()) {
    return;
  }
  const float(*nors)[3] = (const float(*)[3])CustomData_active_layer_data(&dm->faceData, CDNormal);
  const MTFace *tf = (const MTFace *)CustomData_active_layer_data(&dm->faceData, CDMTFace);
  const int *index = (const int *)CustomData_active_layer_data(&dm->faceData, CDOrigIndex);
  const int origTransp = dmgl::transparency_get();
  auto set_transp = [&](int transp) {
    // A face value of 0 stands for the mode that was in force when the drawing began.
    dmgl::transparency_set(transp ? transp : origTransp);
  };
  DMVertexAttribs attribs = {};
  // A per-face callback also forces immediate mode, as the buffer path does not ask it.
  if (buffers_unusable(dm) || setDrawOptions || !glsl_buffers_available()) {
    int prevMat = -1, doDraw = 0, prevTransp = -1;
    dmgl::begin(QKE_GL_QUADS);
    for (int i = 0; i < dm->numFaces; i++) {
      const MFace &mf = cddm->faces[i];
      const int mat = mf.mat_nr + 1;
      // Attributes depend on what the material requests, so they are looked up again at each
      // change, and the batch is closed while setMaterial runs.
      if (mat != prevMat) {
        dmgl::end();
        GPUAttributeRequest request = {};
        doDraw = setMaterial ? setMaterial(mat, &request) : 1;
        if (doDraw) {
          attribs = DMVertexAttribs{};
          DM_gpu_attributes_from_request(dm, &request, &attribs);
        }
        dmgl::begin(QKE_GL_QUADS);
        prevMat = mat;
      }
      if (!doDraw) {
        continue;
      }
      if (setDrawOptions) {
        const int orig = index ? index[i] : i;
        if (orig == -1 || !setDrawOptions(user, orig)) {
          continue;
        }
      }
      // The mode is changed outside begin and end, and is compared only for faces that are really
      // drawn.
      if (tf && tf[i].transp != prevTransp) {
        dmgl::end();
        set_transp(tf[i].transp);
        prevTransp = tf[i].transp;
        dmgl::begin(QKE_GL_QUADS);
      }
      const bool smooth = mf.flag & 0x1;
      if (!smooth) {
        face_normal(cddm, nors, i);
      }
      /* A triangle goes out as a quad whose fourth corner repeats the third. */
      const int corners[4] = {0, 1, 2, mf.v4 ? 3 : 2};
      for (int c : corners) {
        const int v = face_corner_vert(mf, c);
        emit_attributes(attribs, i, c, v);
        if (smooth) {
          short_normal(cddm->verts[v].no);
        }
        dmgl::vertex(cddm->verts[v].co);
      }
    }
    dmgl::end();
    dmgl::shade_model(QKE_GL_FLAT);
    return;
  }

  call(hooks().gpu_vertex_setup, dm);
  call(hooks().gpu_normal_setup, dm);
  if (hooks().gpu_buffer_legacy(dm)) {
    unbind();
    return;
  }
  const int *faces;
  const int count = triangle_faces(dm, &faces);
  void *buffer = nullptr;
  char *data = nullptr;
  int elementSize = 0, runStart = 0, prevMat = -1, doDraw = 0, prevTransp = -1;
  QKE_GPUAttrib layout[GPU_MAX_ATTRIBUTES];
  int layoutCount = 0;
  // Ends the current attribute buffer: unlocks it once its corners are written, draws the run if
  // it holds triangles, then frees it. Without an open buffer it does nothing, so it can be called
  // at each material change.
  auto flush = [&](int end) {
    if (buffer) {
      hooks().gpu_attrib_buffer_unlock(buffer);
      if (end > runStart) {
        hooks().gpu_attrib_buffer_setup(buffer, layout, layoutCount);
        hooks().gl_draw_arrays(QKE_GL_TRIANGLES, runStart * 3, (end - runStart) * 3);
      }
      hooks().gpu_attrib_buffer_free(buffer);
      buffer = nullptr;
      data = nullptr;
    }
  };
  auto open = [&](int t) -> bool {
    runStart = t;
    // Sized for all triangles of the mesh, not just for the run, because corners are stored at
    // their absolute triangle number. The attributes thus line up with the positions and normals,
    // and the draw can start at runStart * 3.
    buffer = hooks().gpu_attrib_buffer_alloc(elementSize * count * 3);
    data = buffer ? (char *)hooks().gpu_attrib_buffer_lock(buffer) : nullptr;
    return data != nullptr;
  };
  for (int t = 0; t < count; t++) {
    const int f = faces[t];
    const MFace &mf = cddm->faces[f];
    const int mat = mf.mat_nr + 1;
    if (mat != prevMat) {
      // The earlier run has to be drawn before setMaterial replaces its material.
      flush(t);
      GPUAttributeRequest request = {};
      doDraw = setMaterial ? setMaterial(mat, &request) : 1;
      prevMat = mat;
      if (doDraw) {
        attribs = DMVertexAttribs{};
        DM_gpu_attributes_from_request(dm, &request, &attribs);
        elementSize = layout_attributes(attribs, layout, &layoutCount);
        // If allocation or locking fails, the drawing stops here: a buffer that was allocated but
        // not locked is freed, the rest is unbound, and the mesh is marked through the hook.
        if (elementSize > 0 && !open(t)) {
          if (buffer) {
            hooks().gpu_attrib_buffer_free(buffer);
            buffer = nullptr;
          }
          unbind();
          hooks().gpu_mark_legacy(dm);
          return;
        }
        // Without attributes no buffer is opened, so the start of the run is set here instead of
        // in open.
        if (elementSize == 0) {
          runStart = t;
        }
      }
    }
    if (!doDraw) {
      continue;
    }
    if (tf && tf[f].transp != prevTransp) {
      // Triangles already collected belong to the old transparency and are drawn before it
      // changes. If the run has just begun, t equals runStart and the empty buffer is kept.
      if (elementSize > 0 && t > runStart) {
        flush(t);
        if (!open(t)) {
          if (buffer) {
            hooks().gpu_attrib_buffer_free(buffer);
            buffer = nullptr;
          }
          unbind();
          hooks().gpu_mark_legacy(dm);
          return;
        }
      }
      else if (elementSize == 0 && t > runStart) {
        hooks().gl_draw_arrays(QKE_GL_TRIANGLES, runStart * 3, (t - runStart) * 3);
        runStart = t;
      }
      set_transp(tf[f].transp);
      prevTransp = tf[f].transp;
    }
    if (elementSize > 0) {
      // A quad is split into corners 0, 1, 2 and 2, 3, 0. The second half is recognised by the
      // triangle before it having the same face, which relies on both halves being neighbours in
      // the table.
      const bool second = t > 0 && faces[t - 1] == f && mf.v4;
      const int corners[3] = {second ? 2 : 0, second ? 3 : 1, second ? 0 : 2};
      for (int k = 0; k < 3; k++) {
        // With 20 bytes a corner, corner 1 of triangle 5 goes to byte (15 + 1) * 20 = 320.
        write_attributes(attribs, f, corners[k], face_corner_vert(mf, corners[k]),
                         data + (size_t(t) * 3 + k) * elementSize);
      }
    }
    else if (t + 1 == count || cddm->faces[faces[t + 1]].mat_nr + 1 != mat) {
      hooks().gl_draw_arrays(QKE_GL_TRIANGLES, runStart * 3, (t + 1 - runStart) * 3);
    }
  }
  // Draws and frees the buffer of the last material, which no later change would close.
  flush(count);
  unbind();
  dmgl::shade_model(QKE_GL_FLAT);
}

static void cddm_draw_shaded(DerivedMesh *dm, DMSetMaterialFn setMaterial)
{
  cddm_draw_mapped_shaded(dm, setMaterial, nullptr, nullptr);
}

void cddm_set_draw_ops(DerivedMesh *dm)
{
  dm->drawVerts = cddm_draw_verts;
  dm->drawUVWire = cddm_draw_uv_wire;
  dm->drawWire = cddm_draw_wire;
  dm->drawLooseWire = cddm_draw_loose_wire;
  dm->drawSolid = cddm_draw_solid;
  dm->drawVertexColours = cddm_draw_vertex_colours;
  dm->drawTextured = cddm_draw_textured;
  dm->drawMappedTextured = cddm_draw_mapped_textured;
  dm->drawShaded = cddm_draw_shaded;
  dm->drawMappedShaded = cddm_draw_mapped_shaded;
  dm->drawMappedSolid = cddm_draw_mapped_solid;
  dm->drawMappedWire = cddm_draw_mapped_wire;
}
