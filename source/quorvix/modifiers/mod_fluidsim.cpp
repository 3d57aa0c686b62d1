/* "Fluidsim": the settings of an object's role in the fluid simulation and, on a domain, the
 * baked surface of the current frame read from the bake's gzip files. A missing or faulty file
 * is never an error: the domain falls back to older frames, then to its own mesh. */
#include "MOD_fluidsim.h"

#include "MOD_util.h"
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_global.h"
#include "QKE_mesh.h"
#include "QVI_env.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "QVI_sysdirs.h"
#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

/* The surface file name: at most this much of surfdataPath, and never more than the settings'
 * path field holds in all. */
static constexpr size_t FLUIDSIM_PREFIX_MAX = 160;
static constexpr size_t FLUIDSIM_NAME_MAX = 240;
// A positive whole number in this variable makes a background run exit when a surface can't be
// loaded, instead of going on with a fallback mesh.
static const char *const FLUIDSIM_ABORT_VARIABLE = "QUORVIX_LBXBOBJABORT";

// Gives fmd a new settings block with the defaults. The old pointer is overwritten without being
// freed, so fmd must not own settings yet.
void QKE_fluidsim_settings_init(FluidsimModifierData *fmd)
{
  if (!fmd) {
    return;
  }
  FluidsimSettings *fss = MEM_calloc_struct<FluidsimSettings>("fluidsimsettings");
  // Stored before the test, so a failed allocation leaves a null fss, which the other functions
  // check for.
  fmd->fss = fss;
  if (!fss) {
    return;
  }
  // A back pointer to the owner; it has to be set anew whenever the block is duplicated.
  fss->fmd = fmd;
  fss->type = 1;
  fss->show_advancedoptions = 0;
  fss->resolutionxyz = 65;
  fss->previewresxyz = 45;
  fss->realsize = 0.5f;
  // Mode 2 loads the preview surface and 3 the final one, so by default the viewport shows the
  // preview and a render the final mesh. Mode 1 loads none.
  fss->guiDisplayMode = 2;
  fss->renderDisplayMode = 3;
  fss->viscosityValue = 1.0f;
  fss->viscosityMode = 2;
  fss->viscosityExponent = 6;
  fss->gravx = 0.0f;
  fss->gravy = 0.0f;
  fss->gravz = -9.81f;
  fss->animStart = 0.0f;
  fss->animEnd = 4.0f;
  fss->gstar = 0.005f;
  fss->maxRefine = -1;
  char temp[QVI_PATH_MAX];
  QVI_dir_temp(temp, 1);
  QVI_str_copy_bounded(fss->surfdataPath, temp, sizeof(fss->surfdataPath));
  fss->typeFlags = 1024;
  fss->domainNovecgen = 0;
  fss->volumeInitType = 1;
  fss->partSlipValue = 0.2f;
  fss->generateTracers = 0;
  fss->generateParticles = 0.0f;
  fss->surfaceSmoothing = 1.0f;
  fss->surfaceSubdivs = 0;
  fss->flag = 0x2;
  fss->particleInfSize = 0.0f;
  fss->particleInfAlpha = 0.0f;
  // Taken from the two animation times, which must therefore be set before this.
  fss->cpsTimeStart = fss->animStart;
  fss->cpsTimeEnd = fss->animEnd;
  fss->cpsQuality = 10.0f;
  fss->attractforceStrength = 0.2f;
  fss->attractforceRadius = 0.75f;
  fss->velocityforceStrength = 0.2f;
  fss->velocityforceRadius = 0.75f;
  // -1 means that no last good frame is known: any requested frame is then tried, with no older
  // one to fall back on.
  fss->lastgoodframe = -1;
}

// Only meshSurfNormals is memory to free. meshSurface holds a vertex count dressed as a pointer,
// so it is just reset.
static void fluidsim_velocities_clear(FluidsimSettings *fss)
{
  mod_free(fss->meshSurfNormals);
  fss->meshSurfNormals = nullptr;
  fss->meshSurface = nullptr;
}

void QKE_fluidsim_settings_free(FluidsimModifierData *fmd)
{
  if (fmd && fmd->fss) {
    // The velocities go first, because the only pointer to them is inside the block freed next.
    // Clearing fss afterwards makes a second call harmless.
    fluidsim_velocities_clear(fmd->fss);
    MEM_free_block(fmd->fss);
    fmd->fss = nullptr;
  }
}

static void fluidsim_init(ModifierData *md)
{
  QKE_fluidsim_settings_init(reinterpret_cast<FluidsimModifierData *>(md));
}

static void fluidsim_free(ModifierData *md)
{
  QKE_fluidsim_settings_free(reinterpret_cast<FluidsimModifierData *>(md));
}

static void fluidsim_copy(const ModifierData *md, ModifierData *target)
{
  const FluidsimModifierData *fmd = reinterpret_cast<const FluidsimModifierData *>(md);
  FluidsimModifierData *tfmd = reinterpret_cast<FluidsimModifierData *>(target);
  // The target drops its own settings before anything else, so a source without settings leaves
  // the target without them too.
  QKE_fluidsim_settings_free(tfmd);
  if (!fmd->fss) {
    return;
  }
  tfmd->fss = static_cast<FluidsimSettings *>(MEM_duplicate_block(fmd->fss));
  if (tfmd->fss) {
    // The duplicated block still points back at the source modifier.
    tfmd->fss->fmd = tfmd;
    /* The velocities belong to the source's last load. */
    tfmd->fss->meshSurfNormals = nullptr;
    tfmd->fss->meshSurface = nullptr;
  }
}

static void fluidsim_relations(ModifierData *md, DagForest *forest, Scene *scene, Object *ob,
                               DagNode *obNode)
{
  const FluidsimModifierData *fmd = reinterpret_cast<const FluidsimModifierData *>(md);
  // Only a domain reads what other objects contribute. The kind is in the low byte of type, so the
  // higher bits are masked off before the comparison.
  if (!scene || !fmd->fss || (fmd->fss->type & 0xff) != MOD_FLUIDSIM_TYPE_DOMAIN) {
    return;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *other = base->object;
    if (!other || other == ob) {
      continue;
    }
    const FluidsimModifierData *other_fmd = reinterpret_cast<const FluidsimModifierData *>(
        QKE_modifier_find_of_type(other, MODIFIER_TYPE_FLUIDSIM));
    // Other domains are left out, so two domains in a scene don't end up depending on each other.
    if (other_fmd && other_fmd->fss && (other_fmd->fss->type & 0xff) != MOD_FLUIDSIM_TYPE_DOMAIN) {
      QKE_modifier_relation_from_object(forest, other, obNode, "Fluidsim Object");
    }
  }
}

/* ---- Surface files ---- */

/* The files are little-endian whatever the machine. */
static bool fluidsim_read_int(gzFile gz, int *r_value)
{
  // Putting the value together byte by byte gives the same result on any machine: 01 02 00 00 is 1
  // + 2 * 256 = 513.
  unsigned char b[4];
  if (gzread(gz, b, 4) != 4) {
    return false;
  }
  *r_value =
      int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  return true;
}

static bool fluidsim_read_float(gzFile gz, float *r_value)
{
  int bits;
  if (!fluidsim_read_int(gz, &bits)) {
    return false;
  }
  // Goes through the integer reader for the byte order, then copies the bits unchanged: 00 00 80
  // 3F becomes 0x3F800000, which is 1.0.
  memcpy(r_value, &bits, sizeof(float));
  return true;
}

// Reads and discards instead of seeking, so a file that ends too early is noticed here. 10000
// bytes are taken as 4096, 4096 and 1808; zero bytes succeed without a read.
bool QKE_fluidsim_skip_bytes(gzFile gz, int64_t bytes)
{
  unsigned char buffer[4096];
  int64_t left = bytes;
  while (left > 0) {
    const unsigned chunk = unsigned(left < int64_t(sizeof(buffer)) ? left : sizeof(buffer));
    if (gzread(gz, buffer, chunk) != int(chunk)) {
      return false;
    }
    left -= chunk;
  }
  return true;
}

/* The counts of the first pass; false for a missing, truncated or inconsistent file. The faces
 * are skipped too: the mesh is sized by the counts, and a count the file does not hold must not
 * allocate gigabytes. */
static bool fluidsim_bobj_counts(const char *filename, int *r_verts, int *r_faces)
{
  gzFile gz = gzopen(filename, "rb");
  if (!gz) {
    return false;
  }
  int verts = -1, normals = -1, faces = -1;
  // Each count is checked for being negative before it is used as a length. A vertex, normal or
  // triangle takes 12 bytes, three numbers of 4, and the product is 64-bit because 200 million of
  // them already exceed an int. The normals are skipped by the vertex count; whether the two
  // counts agree is tested in the second pass.
  const bool ok = fluidsim_read_int(gz, &verts) && verts >= 0 &&
                  QKE_fluidsim_skip_bytes(gz, int64_t(verts) * 12) &&
                  fluidsim_read_int(gz, &normals) && normals >= 0 &&
                  QKE_fluidsim_skip_bytes(gz, int64_t(verts) * 12) &&
                  fluidsim_read_int(gz, &faces) && faces >= 0 &&
                  QKE_fluidsim_skip_bytes(gz, int64_t(faces) * 12);
  gzclose(gz);
  if (!ok) {
    fprintf(stderr, "%s: not a fluid surface file (truncated or a count out of range)\n", filename);
  }
  *r_verts = verts;
  *r_faces = faces;
  // The counts are written on failure too and may then be -1, so the caller has to look at the
  // result first.
  return ok;
}

static short fluidsim_normal_component(float value)
{
  const float scaled = value * 32767.0f;
  // Written as a negated test so that a NaN also ends up here; converting it, or a value beyond
  // the range of short, would be undefined. 0.5 becomes 16383 and 1.2 is held at 32767.
  if (!(scaled > -32767.0f)) {
    return -32767;
  }
  return scaled < 32767.0f ? short(scaled) : short(32767);
}

/* The second pass into a new mesh of verts vertices and faces triangles; null on any fault. */
static DerivedMesh *fluidsim_bobj_read(gzFile gz, const char *filename, int verts, int faces)
{
  DerivedMesh *dm = CDDM_new(verts, 0, faces);
  short(*normals)[3] = static_cast<short(*)[3]>(
      MEM_alloc_block(sizeof(short[3]) * size_t(verts), "fluid_tmp_normals"));
  // ok carries the first failure through all the steps below: each is skipped once it is false,
  // and the cleanup at the end is common to every outcome.
  bool ok = dm && normals;
  int count = -1;
  // The file was opened anew, so its counts are compared with the size the mesh was made for
  // before anything is written into the arrays.
  ok = ok && fluidsim_read_int(gz, &count) && count == verts;
  MVert *mvert = ok ? CDDM_vert_array(dm) : nullptr;
  for (int i = 0; ok && i < verts; i++) {
    for (int k = 0; k < 3 && ok; k++) {
      ok = fluidsim_read_float(gz, &mvert[i].co[k]);
    }
  }
  ok = ok && fluidsim_read_int(gz, &count) && count == verts;
  for (int i = 0; ok && i < verts; i++) {
    for (int k = 0; k < 3 && ok; k++) {
      float value = 0.0f;
      ok = fluidsim_read_float(gz, &value);
      normals[i][k] = fluidsim_normal_component(value);
    }
  }
  ok = ok && fluidsim_read_int(gz, &count);
  if (ok && count != faces) {
    printf("Fluidsim: error in reading data from file.\n");
  }
  MFace *mface = ok ? CDDM_face_array(dm) : nullptr;
  for (int i = 0; ok && i < faces; i++) {
    int idx[3];
    for (int k = 0; k < 3 && ok; k++) {
      // An index outside the vertices ends the read; stored, it would send later code beyond the
      // vertex array.
      ok = fluidsim_read_int(gz, &idx[k]) && idx[k] >= 0 && idx[k] < verts;
    }
    if (!ok) {
      break;
    }
    MFace *mf = &mface[i];
    /* A stored last corner 0 would read as a triangle's unused fourth index: rotate it away. */
    if (idx[2] != 0) {
      mf->v1 = idx[0];
      mf->v2 = idx[1];
      mf->v3 = idx[2];
    } else {
      // Corners 4, 7, 0 are stored as 7, 0, 4: the same triangle with the same facing, but no
      // longer ending in 0.
      mf->v1 = idx[1];
      mf->v2 = idx[2];
      mf->v3 = idx[0];
    }
    mf->v4 = 0;
    QKE_mesh_reorder_face_indices(mf, nullptr, i, 3);
  }
  if (ok) {
    // The file holds no edges, so they are derived from the triangles once all of these are in
    // place. The normals, in contrast, are the file's own.
    CDDM_calc_edges(dm);
    CDDM_apply_vert_normals(dm, normals);
  } else {
    fprintf(stderr, "%s: not a fluid surface file (truncated or a count or index out of range)\n",
            filename);
  }
  mod_free(normals);
  // A half-filled mesh is released, so the caller gets a complete surface or null.
  if (!ok && dm) {
    dm->release(dm);
    dm = nullptr;
  }
  return dm;
}

// Reads the file twice, first for the counts and then for the data. A well-formed file without
// vertices or faces also gives null, so it is treated like a missing surface.
DerivedMesh *QKE_fluidsim_read_bobj(const char *filename)
{
  int verts, faces;
  if (!fluidsim_bobj_counts(filename, &verts, &faces) || verts == 0 || faces == 0) {
    return nullptr;
  }
  return mod_fluidsim_read_bobj_counted(filename, verts, faces);
}

// For callers that already know the counts, which must not be negative. The file is closed whether
// or not the read succeeds.
DerivedMesh *mod_fluidsim_read_bobj_counted(const char *filename, int verts, int faces)
{
  gzFile gz = gzopen(filename, "rb");
  if (!gz) {
    return nullptr;
  }
  DerivedMesh *dm = fluidsim_bobj_read(gz, filename, verts, faces);
  gzclose(gz);
  return dm;
}

// Loads the velocities that go with surface into the settings. Old ones are dropped first, so
// after a failure there are none rather than those of another frame.
void QKE_fluidsim_read_velocities(FluidsimModifierData *fmd, DerivedMesh *surface,
                                  const char *filename)
{
  FluidsimSettings *fss = fmd->fss;
  fluidsim_velocities_clear(fss);
  if (strlen(filename) < 7 || fss->domainNovecgen) {
    return;
  }
  const int verts = surface->vertCount(surface);
  float *velocities = static_cast<float *>(
      MEM_alloc_block(sizeof(float) * 3 * size_t(verts > 0 ? verts : 1), "Fluidsim_velocities"));
  if (!velocities) {
    return;
  }
  fss->meshSurfNormals = velocities;
  // The vertex count is kept in the pointer field itself, to go with the length of the velocity
  // array; it must never be dereferenced.
  fss->meshSurface = reinterpret_cast<void *>(intptr_t(verts));

  char name[FLUIDSIM_NAME_MAX + 1];
  QVI_str_copy_bounded(name, filename, sizeof(name));
  if (char *ext = strstr(name, ".bobj.gz")) {
    // Swaps four letters for four after the dot, so the length stays the same: "a_0012.bobj.gz"
    // becomes "a_0012.bvel.gz".
    memcpy(ext + 1, "bvel", 4);
  }
  gzFile gz = gzopen(name, "rb");
  int count = -1;
  // Velocities are matched to vertices by index alone, so a file with a different count is of no
  // use for this surface.
  bool ok = gz && fluidsim_read_int(gz, &count) && count == verts;
  for (int i = 0; ok && i < 3 * verts; i++) {
    ok = fluidsim_read_float(gz, &velocities[i]);
  }
  if (gz) {
    gzclose(gz);
  }
  if (!ok) {
    fluidsim_velocities_clear(fss);
  }
}

/* The surface file name of frame in display mode 2 or 3 into r_name; false (with a line on
 * stderr) when it does not fit. */
static bool fluidsim_surface_name(const FluidsimSettings *fss, int mode, int frame,
                                  char r_name[FLUIDSIM_NAME_MAX + 1])
{
  char name[QVI_PATH_MAX];
  // Cutting the prefix at 160 characters leaves room for the name: the longer of the two patterns
  // adds 25, which makes 185 before the path is made absolute.
  const size_t prefix = QVI_str_length_bounded(fss->surfdataPath, FLUIDSIM_PREFIX_MAX);
  memcpy(name, fss->surfdataPath, prefix);
  name[prefix] = '\0';
  strcat(name, mode == 2 ? "fluidsurface_preview_####" : "fluidsurface_final_####");
  bool fits = QVI_path_make_absolute(name, QKE_globals.document_path) >= 0 &&
              QVI_path_frame_number_insert(name, frame - 1, 0) >= 0 &&
              strlen(name) + strlen(".bobj.gz") <= FLUIDSIM_NAME_MAX;
  if (!fits) {
    fprintf(stderr, "%s: fluid surface file name longer than %zu characters\n", fss->surfdataPath,
            FLUIDSIM_NAME_MAX);
    return false;
  }
  snprintf(r_name, FLUIDSIM_NAME_MAX + 1, "%s.bobj.gz", name);
  return true;
}

/* A mistyped abort value is said and counts as unset: it neither aborts nor passes silently. */
static bool fluidsim_abort_requested()
{
  long number = 0;
  return QVI_env_whole_number(FLUIDSIM_ABORT_VARIABLE, &number) && number > 0;
}

DerivedMesh *QKE_fluidsim_load_surface(FluidsimModifierData *fmd, DerivedMesh *dm, int frame,
                                       int use_render)
{
  FluidsimSettings *fss = fmd->fss;
  const int mode = use_render ? fss->renderDisplayMode : fss->guiDisplayMode;
  // No surface is wanted in this mode, so no file is opened.
  if (mode == 1) {
    return nullptr;
  }
  char name[FLUIDSIM_NAME_MAX + 1];
  DerivedMesh *surface = nullptr;
  if (fluidsim_surface_name(fss, mode, frame, name)) {
    surface = QKE_fluidsim_read_bobj(name);
  }
  if (!surface) {
    if (QKE_globals.background && fluidsim_abort_requested()) {
      printf("Env. var %s set, fluid sim mesh '%s' not found, aborting render...\n",
             FLUIDSIM_ABORT_VARIABLE, name);
      fflush(stdout);
      exit(1);
    }
    return nullptr;
  }
  // The surface file carries no materials, so every face takes the material and flags of the input
  // mesh's first face. An empty input leaves them as they were created.
  if (dm && dm->faceCount(dm) > 0) {
    MFace first;
    dm->copyFace(dm, 0, &first);
    MFace *mface = CDDM_face_array(surface);
    for (int i = 0; i < surface->faceCount(surface); i++) {
      mface[i].mat_nr = first.mat_nr;
      mface[i].flag = first.flag;
    }
  }
  // Only the final surface gets velocities. For the preview the old ones are cleared, as they
  // would belong to a different mesh.
  if (mode == 3) {
    QKE_fluidsim_read_velocities(fmd, surface, name);
  } else {
    fluidsim_velocities_clear(fss);
  }
  return surface;
}

// Picks the frame to show, loads its surface and steps back if that fails. The result is a loaded
// surface, a copy of dm, or dm itself when this isn't a domain or the copy can't be made.
DerivedMesh *QKE_fluidsim_surface_for_frame(FluidsimModifierData *fmd, Scene *scene, Object *,
                                            DerivedMesh *dm, int use_render, int)
{
  FluidsimSettings *fss = fmd->fss;
  if (!fss || (fss->type & 0xff) != MOD_FLUIDSIM_TYPE_DOMAIN || !scene) {
    return dm;
  }
  int frame = scene->r.cfra;
  if ((fss->flag & MOD_FLUIDSIM_REVERSE) && fss->lastgoodframe >= 0) {
    // Playing in reverse mirrors the frame within the bake. With a last good frame of 20, frame 1
    // shows 20, frame 5 shows 16 and frame 20 shows 1; later frames stay on 1, and frames below 1
    // are held at 20.
    if (frame > fss->lastgoodframe) {
      frame = 1;
    } else {
      frame = fss->lastgoodframe - frame + 1;
      if (frame > fss->lastgoodframe) {
        frame = fss->lastgoodframe;
      }
    }
  }
  DerivedMesh *surface = nullptr;
  // Frames beyond the last good one aren't tried, which spares a failing file access each time;
  // the last good one is loaded instead.
  if (fss->lastgoodframe >= frame || fss->lastgoodframe < 0) {
    surface = QKE_fluidsim_load_surface(fmd, dm, frame, use_render);
  }
  if (!surface && fss->lastgoodframe >= 0) {
    surface = QKE_fluidsim_load_surface(fmd, dm, fss->lastgoodframe, use_render);
    if (!surface) {
      /* Past the end of the bake: step back, so playback keeps the last surface there is. */
      fss->lastgoodframe = frame - 1;
      // Goes back a single frame per call: if 8 and the last good frame 10 both fail, 7 is noted
      // as last good and tried. Further steps follow in later evaluations.
      surface = QKE_fluidsim_load_surface(fmd, dm, frame - 1, use_render);
    }
  }
  if (surface) {
    return surface;
  }
  DerivedMesh *copy = CDDM_copy(dm);
  return copy ? copy : dm;
}

static DerivedMesh *fluidsim_apply(ModifierData *md, Object *ob, DerivedMesh *dm, int use_render,
                                   int is_final)
{
  FluidsimModifierData *fmd = reinterpret_cast<FluidsimModifierData *>(md);
  // Settings can be missing if an earlier allocation failed, so they are created here on demand;
  // if that fails again, the mesh passes through.
  if (!fmd->fss) {
    QKE_fluidsim_settings_init(fmd);
    if (!fmd->fss) {
      return dm;
    }
  }
  DerivedMesh *result =
      QKE_fluidsim_surface_for_frame(fmd, md->scene, ob, dm, use_render, is_final);
  return result ? result : dm;
}

// Evaluated for every frame, because each frame has its own surface file.
const ModifierTypeRecord modifierType_Fluidsim = {
    .name = "Fluidsim",
    .structName = "FluidsimModifierData",
    .structSize = int(sizeof(FluidsimModifierData)),
    .kind = MODIFIER_KIND_NONCONSTRUCTIVE,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_NEEDS_ORIGINAL_DATA | MOD_TYPE_SINGLE,
    .copySettings = fluidsim_copy,
    .apply = fluidsim_apply,
    .initSettings = fluidsim_init,
    .freeSettings = fluidsim_free,
    .addDependencies = fluidsim_relations,
    .dependsOnTime = QKE_modifier_time_always,
};
