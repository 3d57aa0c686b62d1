/* The fluid bake operator: checking the fluid objects, choosing and testing the output
 * directory, filling the solver's domain settings and running the solver as a background job. */
#include "fluid_bake.h"
#include "ED_physics.h"
#include "fluid_bake_intern.h"
#include "scene/fluid_world.h"
#include "scene/library_state.h"
#include "physics_context.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_report.h"
#include "QVI_env.h"
#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_math_matrix.h"
#include "QVI_string.h"
#include "WM_jobs_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Runs a bake in two phases. First fluidsimBake refuses scenes that cannot be baked, settles where
// the files go, samples the animation and hands the domain and then the meshes to the solver. Only
// after that does it launch a job, whose thread runs lbxSimulate while the solver calls back to
// ask for redraws and to notice a break. FluidBakeJob carries a failure from that thread to the
// end callback, because the operator has already returned by then. The sampled channels belong to
// fluidsimBake, which frees them on every way out once sampling has begun.
constexpr const char *DEBUG_VARIABLE = "QUORVIX_LBXDEBUG";
constexpr const char *TEST_FILE = "fluidsim.cfg.tmp";
// Joined straight onto the directory string with no separator between, so a directory text ending
// in "tank_" gives files starting with "tank_fluidsurface".
constexpr const char *SURFACE_PREFIX = "fluidsurface";

/* Shared by the main thread and the job's thread. */
struct FluidBakeJob {
  // Both flags belong to the job system and stay null until fluid_bake_job_start stores them.
  std::atomic<short> *stop;
  std::atomic<short> *do_update;
  wmWindowManager *wm;
  /* The solver's failure, reported when the job ends (on the main thread). */
  int failed;
  // Holds a copy of the solver's text, cut to 511 characters, so that the end callback need not
  // ask the library again.
  char error[512];
};

void solver_message(const char *format, ...) QVI_PRINTF_FORMAT(1, 2);
void solver_message(const char *format, ...)
{
  // Longer messages are cut at 1023 characters; vsnprintf still terminates them.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  lbxExternalMessage(text);
}

/* After every step and before every frame's files; a break (escape) aborts the run, so the
 * frame in progress is never written. */
int fluid_bake_solver_callback(void *data, int status, int /*frame*/)
{
  FluidBakeJob *job = static_cast<FluidBakeJob *>(data);
  // Only status 2 asks for a redraw, but the break test below runs on every call, so a cancel does
  // not have to wait for a finished frame.
  if (status == 2 && job && job->do_update) {
    *job->do_update = 1;
  }
  // The solver goes on for 0 and gives up the run for 2.
  return physics_break_test(nullptr) ? 2 : 0;
}

// Runs on the job's thread, so it only stores a failure; adding to the window manager's report
// list is left to fluid_bake_job_end.
void fluid_bake_job_start(void *data, std::atomic<short> *stop, std::atomic<short> *do_update)
{
  FluidBakeJob *job = static_cast<FluidBakeJob *>(data);
  job->stop = stop;
  job->do_update = do_update;
  // A break flag left over from an earlier escape would make the first callback abort the new run,
  // so it is cleared before the solver starts.
  QKE_globals_break_flag_set(0);
  lbxSimulate();
  /* The set-up goes on past its fatal errors (they leave the run state ready) but keeps their
   * text: a run whose set-up failed, such as a control object that could not be sampled, baked
   * less than it was asked to. */
  if (getLibraryState() < 0 || getLibraryErrorString() != "[none]") {
    job->failed = 1;
    QVI_str_copy_bounded(job->error, getLibraryErrorString().c_str(), sizeof(job->error));
    std::fprintf(stderr, "fluid bake: %s\n", job->error);
  }
  *do_update = 1;
  *stop = 0;
}

// The report goes to the window manager's list, since the operator's own list belongs to a call
// that ended when the job was launched.
void fluid_bake_job_end(void *data)
{
  FluidBakeJob *job = static_cast<FluidBakeJob *>(data);
  if (job->failed && job->wm) {
    QKE_report_list_add(&job->wm->reports, RPT_ERROR, job->error);
  }
}

// Handed to the job system together with the data: after WM_job_set_data the job frees the block,
// before that fluidsimBake must do it.
void free_job(void *data)
{
  MEM_free_block(data);
}

/* World bounding box of the domain mesh, and the object's dimensions (its local box scaled). */
void domain_bounds(Object *ob, float r_start[3], float r_size[3], float r_dimensions[3])
{
  const Mesh *me = static_cast<const Mesh *>(ob->data);
  // The limits start inside out, so the first vertex sets both the minimum and the maximum.
  float wmin[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, wmax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  float lmin[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, lmax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  const int count = me && me->mvert ? me->totvert : 0;
  for (int v = 0; v < count; v++) {
    float co[3];
    // The world box is aligned to the world axes, so it grows when the object is turned: a cube of
    // side 1 turned 45 degrees about z is about 1.414 wide here, while its dimension stays 1.
    QVI_m4_transform_point_to(co, ob->obmat, me->mvert[v].co);
    for (int c = 0; c < 3; c++) {
      wmin[c] = std::min(wmin[c], co[c]);
      wmax[c] = std::max(wmax[c], co[c]);
      lmin[c] = std::min(lmin[c], me->mvert[v].co[c]);
      lmax[c] = std::max(lmax[c], me->mvert[v].co[c]);
    }
  }
  for (int c = 0; c < 3; c++) {
    // Without vertices the inside-out limits would give an infinite negative size; zeros let
    // fluidsimBake refuse the domain as having no volume.
    if (count == 0) {
      wmin[c] = wmax[c] = lmin[c] = lmax[c] = 0.0f;
    }
    r_start[c] = wmin[c];
    r_size[c] = wmax[c] - wmin[c];
    const float *axis = ob->obmat[c];
    // The length of a matrix axis is the scale along that local axis, with its sign lost. A local
    // box 2 wide with the axis (0, 3, 0) has the dimension 6.
    const float scale = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    r_dimensions[c] = (lmax[c] - lmin[c]) * scale;
  }
}

// The lowest of the three flags wins when several are set, so 0x600 gives 1. With none set the
// caller's fallback is kept.
short boundary_type(short type_flags, short fallback)
{
  if (type_flags & 0x200) {
    return 1;
  }
  if (type_flags & 0x400) {
    return 2;
  }
  if (type_flags & 0x800) {
    return 3;
  }
  return fallback;
}

}  // namespace

// The record must already hold the solver's defaults, because domainBoundaryType is read back as
// the fallback and not every value is replaced. The channel arrays are stored as pointers and must
// live until lbxAddDomain has returned.
void fluid_bake_settings_record(LbxSettings *s, Scene *scene, Object *domain,
                                FluidsimSettings *fss, const FluidBakeChannels *channels,
                                const char *output_path, const float imat[4][4], void *job)
{
  float dimensions[3];
  s->version = 1;
  domain_bounds(domain, s->bbStart, s->bbSize, dimensions);
  s->resolutionxyz = fss->resolutionxyz;
  s->previewresxyz = fss->previewresxyz;
  s->realsize = fss->realsize;
  // With a unit system the real size follows from the longest side of the object and replaces the
  // stored value: sides of 2, 4 and 3 at a scale length of 0.01 give 0.04.
  if (scene->unit.system) {
    s->realsize = scene->unit.scale_length *
                  std::max(dimensions[0], std::max(dimensions[1], dimensions[2]));
  }
  s->viscosity = fluid_bake_viscosity(fss);
  fluid_bake_gravity(scene, fss, s->gravity);
  s->animStart = fss->animStart;
  s->frameTime = float(channels->frame_time);
  // The field has 16 bits, so longer bakes are capped at 32767 frames instead of wrapping to a
  // negative count.
  s->numFrames = int16_t(std::min(channels->frames, int(INT16_MAX)));
  s->gstar = fss->gstar;
  s->maxRefine = fss->maxRefine;
  s->generateParticles = fss->generateParticles;
  s->generateTracers = fss->generateTracers;
  QVI_str_copy_bounded(s->surfdataPath, output_path, sizeof(s->surfdataPath));
  s->frameTimeKeyCount = 0;
  s->frameTimeKeys = nullptr;
  // The key count drops to 0 together with a null array, so the solver is never told of keys that
  // are not there.
  s->viscosityKeyCount = channels->viscosity ? channels->frames : 0;
  s->viscosityKeys = channels->viscosity;
  s->gravityKeyCount = channels->gravity ? channels->frames : 0;
  s->gravityKeys = channels->gravity;
  s->domainBoundaryType = boundary_type(fss->typeFlags, s->domainBoundaryType);
  s->domainPartSlipValue = fss->partSlipValue;
  // The stored setting is a negative one and is turned round here. On objects other than the
  // domain the same field selects animated meshes, see fluid_object_animated_mesh.
  s->vertexVelocities = fss->domainNovecgen == 0 ? 1 : 0;
  s->surfaceSmoothing = fss->surfaceSmoothing;
  s->surfaceSubdivs = fss->surfaceSubdivs;
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      // Rows and columns are swapped on the way: the translation in imat[3][0..2] lands in
      // elements 3, 7 and 11.
      s->surfaceMatrix[i * 4 + j] = imat[j][i];
    }
  }
  s->progressCallback = fluid_bake_solver_callback;
  s->callbackData = job;
}

// Tries the directory by really creating a file in it. Missing parent directories are made on the
// way and stay behind, even when the bake is refused later.
int fluid_bake_dir_writable(const char *test_file)
{
  if (!QVI_path_ensure_parent_dir(test_file)) {
    return 0;
  }
  /* Exclusive: an existing file (or a link planted there) is never written or removed. */
  const int fd = open(test_file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    return 0;
  }
  close(fd);
  unlink(test_file);
  return 1;
}

// A null domain makes any domain object in the scene fail the comparison below. A result of 1
// therefore proves that the given object is a fluid domain in this scene and the only one, which
// fluidsimBake relies on before it uses the settings.
int fluid_bake_check_objects(Scene *scene, Object *domain, ReportList *reports)
{
  int counted = 0, inputs = 0;
  bool have_domain = false;
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    FluidsimSettings *fss = fluid_object_settings(base->object);
    if (!fss) {
      continue;
    }
    if (fss->type == FLUID_TYPE_DOMAIN) {
      if (base->object != domain) {
        QKE_report_list_add(reports, RPT_ERROR, "There should be only one domain object.");
        return 0;
      }
      have_domain = true;
      continue;
    }
    // Particle objects are not handed to the solver, so they do not count towards the limit;
    // fluid_object_exported must leave out the same types.
    if (fss->type == FLUID_TYPE_PARTICLE) {
      continue;
    }
    counted++;
    // Something has to bring fluid into the domain, so a scene with only obstacles or control
    // objects is refused.
    if (fss->type == FLUID_TYPE_FLUID || fss->type == FLUID_TYPE_INFLOW) {
      inputs++;
    }
  }
  if (!have_domain) {
    QKE_report_list_add(reports, RPT_ERROR, "No domain object found.");
    return 0;
  }
  if (counted > FLUID_MAX_OBJECTS) {
    QKE_report_list_add(reports, RPT_ERROR, "Cannot bake with more then 256 objects.");
    return 0;
  }
  if (inputs == 0) {
    QKE_report_list_add(reports, RPT_ERROR, "No fluid input objects in the scene.");
    return 0;
  }
  return 1;
}

/* dir + the longest name the bake puts after it must stay within a path: longer ones are
 * refused, never cut (a cut path names another place). */
static bool output_dir_fits(const char *dir)
{
  // The test file's name is the longer one, 16 characters against 12, and the strict comparison
  // leaves room for the terminator.
  return std::strlen(dir) + std::max(std::strlen(TEST_FILE), std::strlen(SURFACE_PREFIX)) <
         QVI_PATH_MAX;
}

static void report_too_long(ReportList *reports, const char *path)
{
  QKE_report_list_add_formatted(reports, RPT_ERROR,
                                "Fluid output path \"%s\" is too long (at most %d characters).",
                                path, QVI_PATH_MAX - 1 - int(std::strlen(TEST_FILE)));
}

// Prefers the stored directory if a file can be created there, otherwise builds one beside the
// document. A path that is too long is an error, while one that cannot be written only leads to
// the replacement. r_replaced tells the caller that the new directory has not been tried yet; the
// stored path is left unchanged. dir must hold QVI_PATH_MAX characters.
int fluid_bake_output_dir(Object *domain, char *dir, int *r_replaced, ReportList *reports)
{
  FluidsimSettings *fss = fluid_object_settings(domain);
  const char *document = QKE_globals.document_path;
  char test_file[QVI_PATH_MAX + 32];
  *r_replaced = 0;

  const size_t stored_len = QVI_str_length_bounded(fss->surfdataPath, sizeof(fss->surfdataPath));
  if (stored_len >= QVI_DIR_MAX) {
    report_too_long(reports, fss->surfdataPath);
    return 0;
  }
  if (stored_len > 0) {
    QVI_str_copy_bounded(dir, fss->surfdataPath, QVI_PATH_MAX);
    if (QVI_path_make_absolute(dir, document) < 0 || !output_dir_fits(dir)) {
      report_too_long(reports, fss->surfdataPath);
      return 0;
    }
    std::snprintf(test_file, sizeof(test_file), "%s%s", dir, TEST_FILE);
    if (fluid_bake_dir_writable(test_file)) {
      return 1;
    }
  }

  /* The document's name without its ending, and the domain's. */
  const char *slash = QVI_path_last_separator(document);
  char name[QVI_PATH_MAX];
  QVI_str_copy_bounded(name, slash ? slash + 1 : document, sizeof(name));
  const size_t len = std::strlen(name);
  // The length test keeps at least one character of the name: "tank.quorv" becomes "tank", but a
  // file called just ".quorv" keeps its name.
  if (len > 6 && std::strcmp(name + len - 6, ".quorv") == 0) {
    name[len - 6] = '\0';
  }
  char relative[2 * QVI_PATH_MAX];
  const int n = std::snprintf(relative, sizeof(relative), "//fluidsimdata/%s_%s_", name,
                              domain->id.name);
  // snprintf returns the length the whole text needs, so this catches a path that the copy into
  // dir would cut.
  if (n >= QVI_PATH_MAX) {
    report_too_long(reports, relative);
    return 0;
  }
  QVI_str_copy_bounded(dir, relative, QVI_PATH_MAX);
  if (QVI_path_make_absolute(dir, document) < 0 || !output_dir_fits(dir)) {
    report_too_long(reports, relative);
    return 0;
  }
  solver_message("fluidsimBake::error - warning resetting output dir to '%s'\n", relative);
  *r_replaced = 1;
  return 1;
}

void fluid_bake_report_solver(ReportList *reports)
{
  // The local string keeps the text alive while the report is added.
  const std::string error = getLibraryErrorString();
  QKE_report_list_add(reports, RPT_ERROR, error.empty() ? "The fluid solver refused the bake." :
                                                          error.c_str());
}

// Returns 1 as soon as the job is launched, so success says nothing about the simulation itself.
// The order matters: the object check comes before any use of fss, which may be null until then.
int fluidsimBake(bContext *C, ReportList *reports, Object *domain)
{
  Scene *scene = CTX_get_scene(C);
  FluidsimSettings *fss = fluid_object_settings(domain);
  if (!scene) {
    return 0;
  }
  if (long level = 0; QVI_env_whole_number(DEBUG_VARIABLE, &level)) {
    lbxChangeDebugLevel(int(std::clamp(level, long(INT_MIN), long(INT_MAX))));
    solver_message("fluidsimBake::msg: Debug messages activated due to envvar '%s'\n",
                   DEBUG_VARIABLE);
  }
  // The end frame itself is the number of frames; the start of the scene's range plays no part.
  const int frames = scene->r.efra;
  if (frames < 1) {
    QKE_report_list_add(reports, RPT_ERROR,
                        "No frames to export - check your animation range settings.");
    return 0;
  }
  if (!fluid_bake_check_objects(scene, fss && fss->type == FLUID_TYPE_DOMAIN ? domain : nullptr,
                                reports))
  {
    return 0;
  }
  float dimensions[3];
  domain_bounds(domain, fss->bbStart, fss->bbSize, dimensions);
  /* The solver takes a flat box and bakes it empty (or, for a point, a grid of its own). */
  for (int c = 0; c < 3; c++) {
    // The negated comparison also catches a size that is not a number. A box of side 0.001 lying
    // at 1000000 ends up with size 0, because floats there are 0.0625 apart.
    if (!(fss->bbSize[c] > 0.0f) || !std::isfinite(fss->bbSize[c])) {
      QKE_report_list_add_formatted(reports, RPT_ERROR,
                                    "The fluid domain \"%s\" has no volume: its mesh is flat or "
                                    "a point, or too small for where it lies.",
                                    domain->id.name + 2);
      return 0;
    }
  }
  fss->lastgoodframe = -1;
  if (fss->previewresxyz > fss->resolutionxyz) {
    solver_message("fluidsimBake::warning - Preview (%d) >= Resolution (%d)... setting equal.\n",
                   fss->previewresxyz, fss->resolutionxyz);
    fss->previewresxyz = fss->resolutionxyz;
  }
  // Only the message uses this estimate; the solver receives fss->maxRefine as stored. A negative
  // setting with resolution 128 prints 1, with 129 it prints 2.
  int refine = fss->maxRefine;
  if (refine < 0) {
    refine = fss->resolutionxyz > 128 ? 2 : fss->resolutionxyz > 64 ? 1 : 0;
  }
  solver_message("fluidsimBake::msg: Baking %s, refine: %d\n", domain->id.name, refine);

  char dir[QVI_PATH_MAX];
  int replaced = 0;
  if (!fluid_bake_output_dir(domain, dir, &replaced, reports)) {
    return 0;
  }
  char output_path[QVI_PATH_MAX + 32]; /* fits QVI_PATH_MAX: output_dir_fits */
  std::snprintf(output_path, sizeof(output_path), "%s%s", dir, SURFACE_PREFIX);

  FluidBakeChannels channels{};
  channels.frames = frames;
  // Spreads the time span evenly over the frames: from 0 to 4 over 250 frames gives 0.016 each.
  channels.frame_time = double(fss->animEnd - fss->animStart) / double(frames);
  ListBase objects = {nullptr, nullptr};
  // Steps the scene through all frames and returns it to the current one. A failure can leave some
  // arrays allocated, so the free call is needed in that case too.
  if (!fluid_bake_export_channels(scene, domain, &channels, &objects)) {
    fluid_bake_channels_free(&channels, &objects);
    QKE_report_list_add(reports, RPT_ERROR, "Not enough memory for the fluid bake.");
    return 0;
  }
  float imat[4][4];
  if (!QVI_m4_invert(imat, domain->obmat)) {
    solver_message("fluidsimBake::error - Invalid obj matrix?\n");
    QKE_report_list_add(reports, RPT_ERROR, "Invalid object matrix.");
    fluid_bake_channels_free(&channels, &objects);
    return 0;
  }
  // The stored directory has already passed this test in fluid_bake_output_dir, so only a
  // replacement is tried here.
  if (replaced) {
    /* The solver says nothing of files it cannot open: a run into a folder that cannot be
     * written either would end as a success that wrote nothing. */
    char test_file[QVI_PATH_MAX + 32];
    std::snprintf(test_file, sizeof(test_file), "%s%s", dir, TEST_FILE);
    if (!fluid_bake_dir_writable(test_file)) {
      QKE_report_list_add_formatted(reports, RPT_ERROR,
                                    "Cannot write the fluid bake to \"%s\" nor to \"%s\".",
                                    fss->surfdataPath, dir);
      fluid_bake_channels_free(&channels, &objects);
      return 0;
    }
  }

  wmWindowManager *wm = CTX_get_window_manager(C);
  // The zeroed block means no failure and no flags yet, which the callbacks test for.
  FluidBakeJob *job_data = MEM_calloc_struct<FluidBakeJob>("fluid bake job");
  if (!wm || !job_data) {
    if (job_data) {
      MEM_free_block(job_data);
    }
    QKE_report_list_add(reports, RPT_ERROR, "The fluid bake needs a window manager to run.");
    fluid_bake_channels_free(&channels, &objects);
    return 0;
  }
  job_data->wm = wm;
  LbxSettings settings;
  lbxDefaultSettings(&settings);
  fluid_bake_settings_record(&settings, scene, domain, fss, &channels, output_path, imat,
                             job_data);
  // Both calls return 0 for success, and the domain is added only if the initialisation worked.
  const bool domain_added = lbxInit() == 0 && lbxAddDomain(&settings) == 0;
  if (!domain_added) {
    fluid_bake_report_solver(reports);
  }
  // fluid_bake_add_meshes reports its own failures, so only a refused domain is reported above.
  if (!domain_added || !fluid_bake_add_meshes(scene, &objects, frames, reports)) {
    // The world was given pointers to the job data and the channels, so it goes before they are
    // freed.
    lbxDeleteCurrentWorld();
    MEM_free_block(job_data);
    fluid_bake_channels_free(&channels, &objects);
    return 0;
  }

  wmWorkerJob *job = WM_job_get_for_owner(wm, CTX_get_window(C), scene, 0);
  // From here on the job owns job_data, and this function must not free it.
  WM_job_set_data(job, job_data, free_job);
  WM_job_set_timing(job, 0.1, NOTIFY_SCENE | NDATA_FRAME, NOTIFY_SCENE | NDATA_FRAME);
  WM_job_set_callbacks(job, fluid_bake_job_start, nullptr, nullptr, fluid_bake_job_end);
  WM_job_launch(wm, job);

  // The job may still be running, so the simulation must not read these arrays: the solver has to
  // take what it needs while the domain and meshes are being added.
  fluid_bake_channels_free(&channels, &objects);
  return 1;
}

void FLUID_OT_bake(wmOperatorType *ot)
{
  physics_operator_define(
      ot, "Fluid Simulation Bake", "FLUID_OT_bake", "Bake fluid simulation",
      [](bContext *C, wmOperator *op) -> int {
        // Finished means launched; a failure during the run reaches the user through
        // fluid_bake_job_end.
        return fluidsimBake(C, op->reports, CTX_get_active_object(C)) ? OPERATOR_FINISHED :
                                                                       OPERATOR_CANCELLED;
      },
      [](bContext *C) {
        // Objects linked from a library are refused, as the bake writes the bounds, the last good
        // frame and the preview resolution into the domain's settings.
        Object *ob = CTX_get_active_object(C);
        return ob && !ob->id.lib;
      });
  ot->flag = 0;
}
