/* Drawing of the subsurf derived mesh straight from the kernel's points, in immediate-mode GL
 * through the drawing hooks: every source face grid by grid, every source edge as a polyline.
 * Colour and UV layers are per subdivided face, in the subdivided face numbering. */
#include "QKE_subsurf.h"
#include "subsurf_intern.h"

#include "derivedmesh_gl.h"

#include "QKE_global.h"

#include "QVI_pbvh.h"

// Works only on a mesh that really is a CCGDerivedMesh, with its DerivedMesh part at the very
// start. Nothing is checked here, so these functions must not be installed on other kinds of mesh.
static CCGDerivedMesh *ccgdm_of(DerivedMesh *dm) { return reinterpret_cast<CCGDerivedMesh *>(dm); }

// The pointer leads into the kernel's own grid data, not to a copy. Valid x and y run from 0 to
// the grid size minus 1.
static const float *grid_co(CCGSubsurf *ss, CCGSubsurfFace *f, int S, int x, int y)
{
  return ((const DMGridPoint *)CCG_get_face_grid_data(ss, f, S, x, y))->co;
}

/* (d - b) x (c - a), left for the drawing state to normalise. */
static void ccgdm_quad_normal(const float *a, const float *b, const float *c, const float *d,
                              float r_no[3])
{
  // The diagonals stand in for the sides, so a bent quad still gets one sensible direction. For a
  // = (0,0,0), b = (1,0,0), c = (1,1,0), d = (0,1,0), ac is (1,1,0), bd is (-1,1,0) and the result
  // is (0,0,-2). It faces the side from which d, c, b, a runs counter-clockwise, the order in
  // which the flat quads below are sent.
  const float ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const float bd[3] = {d[0] - b[0], d[1] - b[1], d[2] - b[2]};
  r_no[0] = bd[1] * ac[2] - bd[2] * ac[1];
  r_no[1] = bd[2] * ac[0] - bd[0] * ac[2];
  r_no[2] = bd[0] * ac[1] - bd[1] * ac[0];
}

// The flags hold two bytes per source face: bit 0 of the first is smooth, the second is the
// material counted from 0. Some callers index by face handle and others by position in faceMap, so
// the two numberings must agree.
static void face_flags(const CCGDerivedMesh *ccgdm, uint32_t handle, int *r_smooth, int *r_mat,
                       int smoothDefault)
{
  if (ccgdm->faceFlags) {
    *r_smooth = ccgdm->faceFlags[handle * 2] & 0x1;
    *r_mat = (unsigned char)ccgdm->faceFlags[handle * 2 + 1];
  }
  else {
    *r_smooth = smoothDefault;
    *r_mat = 0;
  }
}

// Returns true only if it changed the current colour, so that a caller can set it back afterwards.
static bool ageing_colour(CCGSubsurf *ss, CCGSubsurfEdge *e)
{
  int useAging = 0;
  CCG_get_use_age_counts(ss, &useAging, nullptr, nullptr, nullptr);
  if (!useAging || (QKE_globals.flags & 0x10)) {
    return false;
  }
  const int age = CCG_get_edge_age(ss, e);
  // Green fades by 4 for each step of age: age 0 gives 255 and age 10 gives 215. From age 64 the
  // sum is below zero and is held at 0, since the cast to a byte would otherwise wrap round to a
  // bright green.
  const int g = 255 - 4 * age;
  dmgl::color3ub(0, (unsigned char)(g > 0 ? g : 0), 0);
  return true;
}

// Must be called between begin and end. Each segment sends both its ends, so an edge of 5 points
// gives 8 vertices; in a line strip the repeated inner points only add segments of no length.
static void edge_polyline(CCGSubsurf *ss, CCGSubsurfEdge *e)
{
  const DMGridPoint *p = (const DMGridPoint *)CCG_get_edge_data_array(ss, e);
  for (int i = 0; i < CCG_get_edge_size(ss) - 1; i++) {
    dmgl::vertex(p[i].co);
    dmgl::vertex(p[i + 1].co);
  }
}

/* The grids of f: smooth as one quad strip per row closing each row with corners 3 and 2, flat
 * as one quad batch per grid. emit(x, y, subdivided face, corner, send normal) sends what goes
 * with a point before its position; faceIndex advances one subdivided face per cell. */
template <typename Emit>
static void draw_face_grids(CCGSubsurf *ss, CCGSubsurfFace *f, int smooth, int &faceIndex,
                            Emit emit)
{
  // faceIndex is a reference owned by the caller and runs on from one source face to the next. A
  // caller that skips a face must add that face's cell count itself, or all later faces read the
  // wrong layer entries.
  const int gridSize = CCG_get_grid_size(ss), gridCells = gridSize - 1;
  for (int S = 0; S < CCG_get_face_num_verts(f); S++) {
    // The callback gets S, x, y, the subdivided face and the corner, in that order. It has to run
    // before the vertex call, because immediate mode attaches whatever attributes are current when
    // the position arrives.
    auto point = [&](int x, int y, int corner, bool withNormal) {
      const DMGridPoint *p = (const DMGridPoint *)CCG_get_face_grid_data(ss, f, S, x, y);
      emit(S, x, y, faceIndex, corner);
      if (withNormal) {
        dmgl::normal(p->no);
      }
      dmgl::vertex(p->co);
    };
    if (smooth) {
      for (int y = 0; y < gridCells; y++) {
        dmgl::begin(QKE_GL_QUAD_STRIP);
        for (int x = 0; x < gridCells; x++) {
          point(x, y, 0, true);
          point(x, y + 1, 1, true);
          // The last cell of the row does not advance yet, because the closing corners below still
          // belong to it. With 2 cells, x = 0 uses entry 0 and x = 1 uses entry 1, the closing
          // pair reads entry 1 again, and the step after the strip moves on to entry 2. A column
          // between two cells is sent once, with the data of the cell that starts there.
          if (x != gridCells - 1) {
            faceIndex++;
          }
        }
        point(gridCells, y, 3, false);
        point(gridCells, y + 1, 2, false);
        dmgl::end();
        faceIndex++;
      }
    }
    else {
      dmgl::begin(QKE_GL_QUADS);
      for (int y = 0; y < gridCells; y++) {
        for (int x = 0; x < gridCells; x++) {
          float no[3];
          // One normal serves the whole cell. Corners are numbered 0 at (x, y), 1 at (x, y + 1), 2
          // at (x + 1, y + 1) and 3 at (x + 1, y); sending them as 1, 2, 3, 0 keeps the winding in
          // step with this normal.
          ccgdm_quad_normal(grid_co(ss, f, S, x, y), grid_co(ss, f, S, x + 1, y),
                            grid_co(ss, f, S, x + 1, y + 1), grid_co(ss, f, S, x, y + 1), no);
          dmgl::normal(no);
          point(x, y + 1, 1, false);
          point(x + 1, y + 1, 2, false);
          point(x + 1, y, 3, false);
          point(x, y, 0, false);
          faceIndex++;
        }
      }
      dmgl::end();
    }
  }
}

// Sends each subdivided point once by splitting the surface into source vertices, edge interiors,
// face centres, the lines between grids and grid interiors. With edge size 5 and grid size 3, a
// quad adds 1 centre, 4 line points and 4 interior points, which are the 9 inner points of a 4 by
// 4 patch.
static void ccgdm_draw_verts(DerivedMesh *dm)
{
  if (!dmgl::ready()) {
    return;
  }
  CCGSubsurf *ss = ccgdm_of(dm)->ss;
  const int edgeSize = CCG_get_edge_size(ss), gridSize = CCG_get_grid_size(ss);
  dmgl::begin(QKE_GL_POINTS);
  CCGSubsurfIterator *it;
  for (it = CCG_get_vertex_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    // Reading the point as bare floats relies on the position being the first thing in the
    // kernel's data.
    dmgl::vertex((float *)CCG_get_vertex_data(ss, (CCGSubsurfVertex *)CCG_iterator_get_current(it)));
  }
  CCG_iterator_free(it);
  for (it = CCG_get_edge_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfEdge *e = (CCGSubsurfEdge *)CCG_iterator_get_current(it);
    // The end points are left out because they are the source vertices already sent.
    for (int x = 1; x < edgeSize - 1; x++) {
      dmgl::vertex((float *)CCG_get_edge_data(ss, e, x));
    }
  }
  CCG_iterator_free(it);
  for (it = CCG_get_face_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfFace *f = (CCGSubsurfFace *)CCG_iterator_get_current(it);
    const int n = CCG_get_face_num_verts(f);
    dmgl::vertex((float *)CCG_get_face_center_data(f));
    for (int S = 0; S < n; S++) {
      // Row y = 0 runs out from the centre. Its first point is the centre and its last lies on a
      // source edge, so both are skipped. Column x = 0 is left out below because it coincides with
      // the y = 0 row of a neighbouring grid.
      for (int x = 1; x < gridSize - 1; x++) {
        dmgl::vertex(grid_co(ss, f, S, x, 0));
      }
    }
    for (int S = 0; S < n; S++) {
      for (int y = 1; y < gridSize - 1; y++) {
        for (int x = 1; x < gridSize - 1; x++) {
          dmgl::vertex(grid_co(ss, f, S, x, y));
        }
      }
    }
  }
  CCG_iterator_free(it);
  dmgl::end();
}

static void ccgdm_draw_wire(DerivedMesh *dm, int drawLoose, int /*drawAll*/)
{
  if (!dmgl::ready()) {
    return;
  }
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  CCGSubsurf *ss = ccgdm->ss;
  const int gridSize = CCG_get_grid_size(ss);
  CCGSubsurfIterator *it;
  for (it = CCG_get_edge_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfEdge *e = (CCGSubsurfEdge *)CCG_iterator_get_current(it);
    // An edge with no faces is loose and is drawn only on request.
    if (!drawLoose && !CCG_get_edge_num_faces(e)) {
      continue;
    }
    const bool aged = ageing_colour(ss, e);
    dmgl::begin(QKE_GL_LINE_STRIP);
    edge_polyline(ss, e);
    dmgl::end();
    // Puts the colour back to black, so that an edge's age does not tint the inner lines drawn
    // later.
    if (aged) {
      dmgl::color3ub(0, 0, 0);
    }
  }
  CCG_iterator_free(it);
  if (!ccgdm->drawInnerEdges) {
    return;
  }
  for (it = CCG_get_face_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfFace *f = (CCGSubsurfFace *)CCG_iterator_get_current(it);
    for (int S = 0; S < CCG_get_face_num_verts(f); S++) {
      // The outermost row and column lie on source edges and were drawn above, and column 0 is row
      // 0 of a neighbouring grid. For grid size 3 that leaves rows 0 and 1 and column 1.
      for (int y = 0; y < gridSize - 1; y++) {
        dmgl::begin(QKE_GL_LINE_STRIP);
        for (int x = 0; x < gridSize; x++) {
          dmgl::vertex(grid_co(ss, f, S, x, y));
        }
        dmgl::end();
      }
      for (int x = 1; x < gridSize - 1; x++) {
        dmgl::begin(QKE_GL_LINE_STRIP);
        for (int y = 0; y < gridSize; y++) {
          dmgl::vertex(grid_co(ss, f, S, x, y));
        }
        dmgl::end();
      }
    }
  }
  CCG_iterator_free(it);
}

static void ccgdm_draw_loose_wire(DerivedMesh *dm)
{
  if (!dmgl::ready()) {
    return;
  }
  CCGSubsurf *ss = ccgdm_of(dm)->ss;
  CCGSubsurfIterator *it;
  for (it = CCG_get_edge_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfEdge *e = (CCGSubsurfEdge *)CCG_iterator_get_current(it);
    if (!CCG_get_edge_num_faces(e)) {
      dmgl::begin(QKE_GL_LINE_STRIP);
      edge_polyline(ss, e);
      dmgl::end();
    }
  }
  CCG_iterator_free(it);
}

static void ccgdm_draw_uv_wire(DerivedMesh *dm)
{
  // Draws the outlines in UV space from the active layer, without touching the kernel's points.
  // With no UV layer or no face array there is nothing to draw.
  MTFace *tf = (MTFace *)CustomData_active_layer_data(&dm->faceData, CDMTFace);
  if (!dmgl::ready() || !tf) {
    return;
  }
  MFace *mf = dm->faceArray(dm);
  if (!mf) {
    return;
  }
  dmgl::begin(QKE_GL_LINES);
  // Both pointers advance in the loop header, so a face skipped by its flag still keeps the UV
  // entries lined up with the faces.
  for (int i = 0; i < dm->numFaces; i++, tf++, mf++) {
    if (mf->flag & 0x10) {
      continue;
    }
    dmgl::vertex2(tf->uv[0]);
    dmgl::vertex2(tf->uv[1]);
    dmgl::vertex2(tf->uv[1]);
    dmgl::vertex2(tf->uv[2]);
    // A zero fourth vertex marks a triangle, whose outline closes from corner 2 back to corner 0.
    if (!mf->v4) {
      dmgl::vertex2(tf->uv[2]);
      dmgl::vertex2(tf->uv[0]);
    }
    else {
      dmgl::vertex2(tf->uv[2]);
      dmgl::vertex2(tf->uv[3]);
      dmgl::vertex2(tf->uv[3]);
      dmgl::vertex2(tf->uv[0]);
    }
  }
  dmgl::end();
}

static void ccgdm_draw_solid(DerivedMesh *dm, float (*planes)[4], int fast,
                             DMSetMaterialFn setMaterial)
{
  if (!dmgl::ready()) {
    return;
  }
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  CCGSubsurf *ss = ccgdm->ss;
  // Has to come before the tree and the grid points are read, so that the drawing sees the updated
  // state.
  ccgdm_sculpt_update(dm);
  // The tree draws the whole mesh in one call, so the material and shading of the first face stand
  // for all faces. Once this branch is entered the function returns, even if the material was
  // refused. A fast drawing goes through the grids instead.
  if (ccgdm->pbvh && ccgdm->multires.mmd && !fast) {
    if (dm->numFaces && ccgdm->faceFlags &&
        (!setMaterial || setMaterial((unsigned char)ccgdm->faceFlags[1] + 1, nullptr)))
    {
      const int smooth = ccgdm->faceFlags[0] & 0x1;
      dmgl::shade_model(smooth ? QKE_GL_SMOOTH : QKE_GL_FLAT);
      QVI_pbvh_draw(ccgdm->pbvh, planes, nullptr, smooth);
      dmgl::shade_model(QKE_GL_FLAT);
    }
    return;
  }
  const int gridSize = CCG_get_grid_size(ss), gridCells = gridSize - 1;
  // A fast drawing reduces each grid to a single quad between its corners. With grid size 5 the
  // step is 4, so y takes only 0 and x takes 0 and 4.
  const int step = fast ? gridCells : 1;
  CCGSubsurfIterator *it;
  for (it = CCG_get_face_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfFace *f = (CCGSubsurfFace *)CCG_iterator_get_current(it);
    int smooth, mat;
    face_flags(ccgdm, CCG_get_face_handle(ss, f), &smooth, &mat, 1);
    // The callback counts materials from 1 while the flags count from 0. A refusal skips the whole
    // source face; no layer index needs advancing here because none is read.
    if (setMaterial && !setMaterial(mat + 1, nullptr)) {
      continue;
    }
    dmgl::shade_model(smooth ? QKE_GL_SMOOTH : QKE_GL_FLAT);
    for (int S = 0; S < CCG_get_face_num_verts(f); S++) {
      if (smooth) {
        for (int y = 0; y < gridCells; y += step) {
          dmgl::begin(QKE_GL_QUAD_STRIP);
          // Runs to the last column inclusive, since the pair sent there closes the strip.
          for (int x = 0; x < gridSize; x += step) {
            const DMGridPoint *a = (const DMGridPoint *)CCG_get_face_grid_data(ss, f, S, x, y);
            const DMGridPoint *b = (const DMGridPoint *)CCG_get_face_grid_data(ss, f, S, x,
                                                                              y + step);
            dmgl::normal(a->no);
            dmgl::vertex(a->co);
            dmgl::normal(b->no);
            dmgl::vertex(b->co);
          }
          dmgl::end();
        }
      }
      else {
        dmgl::begin(QKE_GL_QUADS);
        for (int y = 0; y < gridCells; y += step) {
          for (int x = 0; x < gridCells; x += step) {
            const float *a = grid_co(ss, f, S, x, y);
            const float *b = grid_co(ss, f, S, x + step, y);
            const float *c = grid_co(ss, f, S, x + step, y + step);
            const float *d = grid_co(ss, f, S, x, y + step);
            float no[3];
            ccgdm_quad_normal(a, b, c, d, no);
            dmgl::normal(no);
            dmgl::vertex(d);
            dmgl::vertex(c);
            dmgl::vertex(b);
            dmgl::vertex(a);
          }
        }
        dmgl::end();
      }
    }
  }
  CCG_iterator_free(it);
}

static void ccgdm_draw_vertex_colours(DerivedMesh *dm, int /*twoSided*/, unsigned char *col1,
                                      unsigned char *col2)
{
  if (!dmgl::ready() || !col1) {
    return;
  }
  CCGSubsurf *ss = ccgdm_of(dm)->ss;
  const int gridCells = CCG_get_grid_size(ss) - 1;
  ccgdm_sculpt_update(dm);
  dmgl::shade_model(QKE_GL_SMOOTH);
  // With a second colour set each quad is sent twice with opposite windings. Culling then leaves
  // one copy visible from either side, where otherwise the two would cover each other.
  if (col2) {
    dmgl::enable(QKE_GL_CULL_FACE);
  }
  // A single batch holds the quads of all faces, so the shading model and culling must be set
  // before it opens.
  dmgl::begin(QKE_GL_QUADS);
  CCGSubsurfIterator *it;
  for (it = CCG_get_face_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfFace *f = (CCGSubsurfFace *)CCG_iterator_get_current(it);
    for (int S = 0; S < CCG_get_face_num_verts(f); S++) {
      for (int y = 0; y < gridCells; y++) {
        for (int x = 0; x < gridCells; x++) {
          const float *a = grid_co(ss, f, S, x, y), *b = grid_co(ss, f, S, x + 1, y);
          const float *c = grid_co(ss, f, S, x + 1, y + 1), *d = grid_co(ss, f, S, x, y + 1);
          dmgl::corner_colour(&col1[0]);
          dmgl::vertex(d);
          dmgl::corner_colour(&col1[4]);
          dmgl::vertex(c);
          dmgl::corner_colour(&col1[8]);
          dmgl::vertex(b);
          dmgl::corner_colour(&col1[12]);
          dmgl::vertex(a);
          // Sends the same corners in reverse to turn the winding, taking the colours in reverse
          // too, so that each point keeps its own byte offset in both sets.
          if (col2) {
            dmgl::corner_colour(&col2[12]);
            dmgl::vertex(a);
            dmgl::corner_colour(&col2[8]);
            dmgl::vertex(b);
            dmgl::corner_colour(&col2[4]);
            dmgl::vertex(c);
            dmgl::corner_colour(&col2[0]);
            dmgl::vertex(d);
            col2 += 16;
          }
          // Each cell uses 16 bytes, four per corner. The pointers simply move on, so the colour
          // arrays must follow the order of the face iterator, then grid, row and column.
          col1 += 16;
        }
      }
    }
  }
  CCG_iterator_free(it);
  dmgl::end();
}

// Builds the 32 by 32 bit mask on the first call and returns the same static array from then on,
// so the caller must not free it. 0x88 and 0x22 each set two bits in eight and every other row is
// empty, which lets through one pixel in eight.
static const unsigned char *quarter_tone_stipple()
{
  static unsigned char mask[128];
  static bool built = false;
  if (!built) {
    const unsigned char rows[4] = {0x88, 0x00, 0x22, 0x00};
    for (int r = 0; r < 32; r++) {
      for (int b = 0; b < 4; b++) {
        mask[r * 4 + b] = rows[r % 4];
      }
    }
    built = true;
  }
  return mask;
}

/* Four colours per subdivided face: the weight colours when there are any. */
static unsigned char *face_colours(DerivedMesh *dm)
{
  // Returns null when the mesh has neither layer, which the callers take as drawing without
  // colours.
  unsigned char *mcol = (unsigned char *)DM_face_layer_array(dm, CDWeightMCol);
  return mcol ? mcol : (unsigned char *)DM_face_layer_array(dm, CDMCol);
}

/* The textured drawings: per source face a UV entry and four colours per subdivided face. */
static void ccgdm_draw_faces_tex_common(DerivedMesh *dm, DMSetDrawOptionsTexFn drawParams,
                                        DMSetDrawOptionsFn drawParamsMapped, void *user)
{
  if (!dmgl::ready()) {
    return;
  }
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  CCGSubsurf *ss = ccgdm->ss;
  MTFace *tf = (MTFace *)DM_face_layer_array(dm, CDMTFace);
  unsigned char *mcol = face_colours(dm);
  ccgdm_sculpt_update(dm);
  const int gridCells = CCG_get_grid_size(ss) - 1;
  int faceIndex = 0;
  // Walks faceMap by index instead of using the face iterator, because faceIndex has to follow the
  // subdivided face numbering used by the layers.
  for (int i = 0; i < CCG_get_num_faces(ss); i++) {
    CCGSubsurfFace *f = ccgdm->faceMap[i].face;
    const int n = CCG_get_face_num_verts(f);
    const int origIndex = ccgdm_face_user(ss, f)[1];
    int smooth, mat;
    face_flags(ccgdm, uint32_t(i), &smooth, &mat, 1);
    int flag;
    // This callback takes precedence over the mapped one. It sees the UV and colour entries of the
    // first subdivided face only, and its answer holds for the whole source face. The material is
    // passed counted from 0.
    if (drawParams) {
      flag = drawParams(tf ? &tf[faceIndex] : nullptr, mcol ? (MCol *)&mcol[faceIndex * 16] : nullptr,
                        mat);
    }
    else if (drawParamsMapped) {
      /* Faces made by modifiers have no original to ask about. */
      flag = origIndex == -1 ? 0 : drawParamsMapped(user, origIndex);
    }
    else {
      flag = 1;
    }
    if (flag == 0) {
      // Steps over the entries of the skipped face. A quad with grid size 3 has 4 * 2 * 2 = 16 of
      // them.
      faceIndex += n * gridCells * gridCells;
      continue;
    }
    // Only an answer of exactly 1 asks for colours; any other non-zero answer draws the face
    // without them.
    const bool useColours = flag == 1 && mcol;
    dmgl::shade_model(smooth ? QKE_GL_SMOOTH : QKE_GL_FLAT);
    draw_face_grids(ss, f, smooth, faceIndex, [&](int, int, int, int fi, int corner) {
      if (tf) {
        dmgl::texcoord(tf[fi].uv[corner]);
      }
      if (useColours) {
        // There are 16 bytes per subdivided face and 4 per corner, so corner 2 of face 3 starts at
        // byte 56.
        dmgl::corner_colour(&mcol[fi * 16 + corner * 4]);
      }
    });
  }
}

// The question is put with texture, colours and material, not the original index, so faces without
// an original can be drawn here as well.
static void ccgdm_draw_textured(DerivedMesh *dm, DMSetDrawOptionsTexFn setDrawOptions)
{
  ccgdm_draw_faces_tex_common(dm, setDrawOptions, nullptr, nullptr);
}

// Asks by original index, which leaves out faces that have none. Without a callback all faces are
// drawn, those included.
static void ccgdm_draw_mapped_textured(DerivedMesh *dm, DMSetDrawOptionsFn setDrawOptions,
                                       void *user)
{
  ccgdm_draw_faces_tex_common(dm, nullptr, setDrawOptions, user);
}

static void ccgdm_draw_mapped_solid(DerivedMesh *dm, DMSetDrawOptionsSolidFn setDrawOptions,
                                    void *user, int useColours)
{
  if (!dmgl::ready()) {
    return;
  }
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  CCGSubsurf *ss = ccgdm->ss;
  unsigned char *mcol = useColours ? face_colours(dm) : nullptr;
  const int gridCells = CCG_get_grid_size(ss) - 1;
  int faceIndex = 0;
  for (int i = 0; i < CCG_get_num_faces(ss); i++) {
    CCGSubsurfFace *f = ccgdm->faceMap[i].face;
    const int n = CCG_get_face_num_verts(f);
    const int origIndex = ccgdm_face_user(ss, f)[1];
    int smooth, mat;
    face_flags(ccgdm, uint32_t(i), &smooth, &mat, 1);
    const int faceCells = n * gridCells * gridCells;
    // Faces without an original are left out even when there is no callback, but their layer
    // entries must still be stepped over.
    if (origIndex == -1) {
      faceIndex += faceCells;
      continue;
    }
    // The callback may overwrite smooth, so it has to run before the shading model and the grid
    // layout are chosen from it. An answer of 0 skips the face and 2 draws it stippled.
    const int draw = setDrawOptions ? setDrawOptions(user, origIndex, &smooth) : 1;
    if (!draw) {
      faceIndex += faceCells;
      continue;
    }
    if (draw == 2) {
      dmgl::enable(QKE_GL_POLYGON_STIPPLE);
      dmgl::polygon_stipple(quarter_tone_stipple());
    }
    dmgl::shade_model(smooth ? QKE_GL_SMOOTH : QKE_GL_FLAT);
    draw_face_grids(ss, f, smooth, faceIndex, [&](int, int, int, int fi, int corner) {
      if (mcol) {
        dmgl::corner_colour(&mcol[fi * 16 + corner * 4]);
      }
    });
    // Stippling is switched off again after each face, so it cannot spread to the next one.
    if (draw == 2) {
      dmgl::disable(QKE_GL_POLYGON_STIPPLE);
    }
  }
}

static void ccgdm_draw_mapped_shaded(DerivedMesh *dm, DMSetMaterialFn setMaterial,
                                     DMSetDrawOptionsFn setDrawOptions, void *user)
{
  if (!dmgl::ready()) {
    return;
  }
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  CCGSubsurf *ss = ccgdm->ss;
  const int gridSize = CCG_get_grid_size(ss), gridCells = gridSize - 1;
  const int edgeSize = CCG_get_edge_size(ss);
  MTFace *tf = (MTFace *)DM_face_layer_array(dm, CDMTFace);
  const int origTransp = dmgl::transparency_get();
  int lastTransp = -1;
  // No real material equals -1, as they count from 1 here, so the first face always triggers a
  // material setup.
  int prevMat = -1, doDraw = 0;
  DMVertexAttribs attribs = {};
  ccgdm_sculpt_update(dm);
  int faceIndex = 0;
  for (int i = 0; i < CCG_get_num_faces(ss); i++) {
    CCGSubsurfFace *f = ccgdm->faceMap[i].face;
    const int n = CCG_get_face_num_verts(f);
    const int origIndex = ccgdm_face_user(ss, f)[1];
    int smooth, mat;
    face_flags(ccgdm, uint32_t(i), &smooth, &mat, 1);
    mat += 1;
    // Material setup runs only when the number changes between neighbouring faces: materials 1, 1,
    // 2 cause two setups. The answer stays in doDraw, so a refused material also hides the faces
    // that follow it with the same number.
    if (mat != prevMat) {
      GPUAttributeRequest request = {};
      doDraw = setMaterial ? setMaterial(mat, &request) : 1;
      if (doDraw) {
        // Cleared first so that no layer requested by the previous material lingers in the new
        // set.
        attribs = DMVertexAttribs{};
        DM_gpu_attributes_from_request(dm, &request, &attribs);
      }
      prevMat = mat;
    }
    if (!doDraw || (setDrawOptions && !setDrawOptions(user, origIndex))) {
      faceIndex += n * gridCells * gridCells;
      continue;
    }
    if (tf) {
      const int transp = tf[faceIndex].transp;
      if (transp != lastTransp) {
        // A face value of 0 gives way to the mode found on entry, if that was non-zero. lastTransp
        // keeps the face's own value, not the substituted one, so that the comparison with the
        // next face stays like for like.
        dmgl::transparency_set(transp == 0 && origTransp != 0 ? origTransp : transp);
        lastTransp = transp;
      }
    }
    dmgl::shade_model(smooth ? QKE_GL_SMOOTH : QKE_GL_FLAT);
    draw_face_grids(ss, f, smooth, faceIndex, [&](int S, int x, int y, int fi, int corner) {
      // Original coordinates are stored per subdivided point, so they need the point index worked
      // out from the grid position. The UV, colour and tangent layers are stored per face corner
      // and use fi and corner.
      if (attribs.totorco) {
        const float(*orco)[3] = (const float(*)[3])attribs.orco.array;
        dmgl::attrib3(attribs.orco.glIndex,
                      orco[ccgdm_face_point_index(ss, f, S, x, y, edgeSize, gridSize)]);
      }
      for (int b = 0; b < attribs.tottface; b++) {
        const MTFace *layer = (const MTFace *)attribs.tface[b].array;
        dmgl::attrib2(attribs.tface[b].glIndex, layer[fi].uv[corner]);
      }
      for (int b = 0; b < attribs.totmcol; b++) {
        const unsigned char *c = (const unsigned char *)attribs.mcol[b].array + fi * 16 +
                                 corner * 4;
        // The layer keeps its four bytes in the opposite order to the one the attribute takes, so
        // they are turned round here.
        const unsigned char rgba[4] = {c[3], c[2], c[1], c[0]};
        dmgl::attrib4ub(attribs.mcol[b].glIndex, rgba);
      }
      if (attribs.tottang) {
        const float(*tang)[3] = (const float(*)[3])attribs.tang.array;
        // Four tangents per subdivided face: corner 2 of face 3 is entry 14.
        dmgl::attrib3(attribs.tang.glIndex, tang[fi * 4 + corner]);
      }
    });
  }
}

// With no draw options, only the material callback can hide a face.
static void ccgdm_draw_shaded(DerivedMesh *dm, DMSetMaterialFn setMaterial)
{
  ccgdm_draw_mapped_shaded(dm, setMaterial, nullptr, nullptr);
}

static void ccgdm_draw_mapped_wire(DerivedMesh *dm, DMSetDrawOptionsFn setDrawOptions, void *user)
{
  if (!dmgl::ready()) {
    return;
  }
  CCGSubsurf *ss = ccgdm_of(dm)->ss;
  CCGSubsurfIterator *it;
  for (it = CCG_get_edge_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfEdge *e = (CCGSubsurfEdge *)CCG_iterator_get_current(it);
    // The second user value is the original edge index, with -1 for an edge that has none; such
    // edges get an empty strip.
    const int index = ccgdm_edge_user(ss, e)[1];
    dmgl::begin(QKE_GL_LINE_STRIP);
    // The callback runs inside begin and end, so it may only make calls that GL allows there, such
    // as setting a colour.
    if (index != -1 && (!setDrawOptions || setDrawOptions(user, index))) {
      // Comes after the callback, so when ageing is shown its colour replaces the one the callback
      // chose.
      ageing_colour(ss, e);
      edge_polyline(ss, e);
    }
    dmgl::end();
  }
  CCG_iterator_free(it);
}

static void ccgdm_draw_mapped_wire_gradient(DerivedMesh *dm, DMSetDrawOptionsFn setDrawOptions,
                                            DMSetDrawInterpOptionsFn setDrawInterpOptions,
                                            void *user)
{
  if (!dmgl::ready()) {
    return;
  }
  CCGSubsurf *ss = ccgdm_of(dm)->ss;
  const int edgeSize = CCG_get_edge_size(ss);
  CCGSubsurfIterator *it;
  for (it = CCG_get_edge_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfEdge *e = (CCGSubsurfEdge *)CCG_iterator_get_current(it);
    const int index = ccgdm_edge_user(ss, e)[1];
    dmgl::begin(QKE_GL_LINE_STRIP);
    if (index != -1 && (!setDrawOptions || setDrawOptions(user, index))) {
      const DMGridPoint *p = (const DMGridPoint *)CCG_get_edge_data_array(ss, e);
      for (int i = 0; i < edgeSize; i++) {
        if (setDrawInterpOptions) {
          // The position along the edge goes from 0 at the first point to 1 at the last: with 5
          // points it is 0, 0.25, 0.5, 0.75 and 1. The casts are needed because integer division
          // would give 0 at all points but the last.
          setDrawInterpOptions(user, index, float(i) / float(edgeSize - 1));
        }
        // Repeated at each point because the interpolation callback may have set a new colour;
        // ageing, when shown, wins over the gradient.
        ageing_colour(ss, e);
        dmgl::vertex(p[i].co);
      }
    }
    dmgl::end();
  }
  CCG_iterator_free(it);
}

// Fills in the drawing callbacks of dm. They all cast it back through ccgdm_of or read its layers
// directly, so dm must be the base of a CCGDerivedMesh whose kernel data is in place before
// anything is drawn.
void ccgdm_set_draw_ops(DerivedMesh *dm)
{
  dm->drawVerts = ccgdm_draw_verts;
  dm->drawUVWire = ccgdm_draw_uv_wire;
  dm->drawWire = ccgdm_draw_wire;
  dm->drawLooseWire = ccgdm_draw_loose_wire;
  dm->drawSolid = ccgdm_draw_solid;
  dm->drawVertexColours = ccgdm_draw_vertex_colours;
  dm->drawTextured = ccgdm_draw_textured;
  dm->drawShaded = ccgdm_draw_shaded;
  dm->drawMappedSolid = ccgdm_draw_mapped_solid;
  dm->drawMappedTextured = ccgdm_draw_mapped_textured;
  dm->drawMappedShaded = ccgdm_draw_mapped_shaded;
  dm->drawMappedWire = ccgdm_draw_mapped_wire;
  dm->drawMappedWireGradient = ccgdm_draw_mapped_wire_gradient;
}
