/* The fluid bake's per-frame channels (domain gravity and viscosity, each object's transform,
 * activity, initial velocity, control forces and animated vertices) and the solver's meshes. */
#include "fluid_bake_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_armature.h"
#include "QKE_modifier_stack.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Samples the animated scene into flat float arrays and builds the solver's mesh records on top of
// them. Each key is its values followed by its time, so a vector takes four floats and a single
// value two. fluid_bake_export_channels allocates everything first, then evaluates the scene once
// per frame and lets each listed object write its key. fluid_bake_add_meshes afterwards points the
// records at those arrays, so fluid_bake_channels_free may run only when the solver has been given
// the meshes. The object list owns its entries and their arrays.
constexpr float RAD_TO_DEG = 57.29578f;

// The product is formed in size_t so that long bakes do not overflow an int. The array starts
// zeroed, which is what skipped frames keep, and is null when memory runs out.
float *channel(int frames, int stride, const char *tag)
{
  return MEM_calloc_array<float>(size_t(frames) * size_t(stride), tag);
}

// Counts from 0 over the whole modifier stack: with two other modifiers ahead of the fluid one the
// result is 2. Without a fluid modifier it is -1.
int fluid_modifier_index(Object *ob)
{
  int index = 0;
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md;
       md = md->next, index++)
  {
    if (md->type == MODIFIER_TYPE_FLUIDSIM) {
      return index;
    }
  }
  return -1;
}

/* The mesh evaluated up to the fluid modifier (the caller releases it). */
DerivedMesh *mesh_before_fluid(Scene *scene, Object *ob)
{
  return QKE_mesh_render_derived_upto(scene, ob, CD_MASK_BAREMESH, fluid_modifier_index(ob));
}

// A false result can leave some arrays allocated and others null; the caller has already put the
// object in its list, so the common free call picks them up.
bool allocate_object(FluidBakeObject *fo, Scene *scene, int frames)
{
  FluidsimSettings *fss = fluid_object_settings(fo->object);
  fo->translation = channel(frames, 4, "fluidobject Translation");
  fo->rotation = channel(frames, 4, "fluidobject Rotation");
  fo->scale = channel(frames, 4, "fluidobject Scale");
  fo->active = channel(frames, 2, "fluidobject Active");
  fo->initial_velocity = channel(frames, 4, "fluidobject InitialVelocity");
  bool ok = fo->translation && fo->rotation && fo->scale && fo->active && fo->initial_velocity;
  // Only control objects get these four, and write_object_frame takes a non-null attract_strength
  // as the sign that all of them exist.
  if (fss->type == FLUID_TYPE_CONTROL) {
    fo->attract_strength = channel(frames, 2, "fluidobject AttractforceStrength");
    fo->attract_radius = channel(frames, 2, "fluidobject AttractforceRadius");
    fo->velocity_strength = channel(frames, 2, "fluidobject VelocityforceStrength");
    fo->velocity_radius = channel(frames, 2, "fluidobject VelocityforceRadius");
    ok = ok && fo->attract_strength && fo->attract_radius && fo->velocity_strength &&
         fo->velocity_radius;
  }
  if (fluid_object_animated_mesh(fss)) {
    if (DerivedMesh *dm = mesh_before_fluid(scene, fo->object)) {
      // The vertex count of the frame current before the stepping fixes the size of every cached
      // frame.
      fo->vertex_count = dm->vertCount(dm);
      dm->release(dm);
    }
    // A frame holds three floats per vertex and one time, so 8 vertices over 10 frames take 250
    // floats. Without a mesh the count is 0 and just the times remain.
    fo->vertex_cache = channel(frames, fo->vertex_count * 3 + 1, "fluidobject VertexCache");
    ok = ok && fo->vertex_cache;
  }
  return ok;
}

// Writes key i of each channel from the object's present state, so the scene must have been
// evaluated for that frame beforehand.
void write_object_frame(FluidBakeObject *fo, Scene *scene, int i, float time)
{
  Object *ob = fo->object;
  FluidsimSettings *fss = fluid_object_settings(ob);
  float quat[4], eul[3], axis[3], angle = ob->rotAngle;
  // The conversion writes to its arguments, so it works on copies and the object's own rotation
  // stays as it is.
  std::memcpy(quat, ob->quat, sizeof(quat));
  std::memcpy(eul, ob->rot, sizeof(eul));
  std::memcpy(axis, ob->rotAxis, sizeof(axis));
  QKE_rotation_mode_convert(quat, eul, axis, &angle, ob->rotmode, ROT_MODE_EUL);
  for (int c = 0; c < 3; c++) {
    // Location, rotation and size are the object's own values; only the vertex cache below goes
    // through obmat.
    fo->translation[i * 4 + c] = ob->loc[c];
    // Degrees with the direction of turning reversed: a quarter turn of 1.5708 radians becomes
    // 270, and no rotation becomes 360.
    fo->rotation[i * 4 + c] = 360.0f - eul[c] * RAD_TO_DEG;
    fo->scale[i * 4 + c] = ob->size[c];
  }
  fo->initial_velocity[i * 4 + 0] = fss->iniVelx;
  fo->initial_velocity[i * 4 + 1] = fss->iniVely;
  fo->initial_velocity[i * 4 + 2] = fss->iniVelz;
  fo->translation[i * 4 + 3] = fo->rotation[i * 4 + 3] = fo->scale[i * 4 + 3] = time;
  fo->initial_velocity[i * 4 + 3] = time;
  fo->active[i * 2] = (fss->flag & 0x2) ? 1.0f : 0.0f;
  fo->active[i * 2 + 1] = time;
  if (fo->attract_strength) {
    const float values[4] = {fss->attractforceStrength, fss->attractforceRadius,
                             fss->velocityforceStrength, fss->velocityforceRadius};
    float *channels[4] = {fo->attract_strength, fo->attract_radius, fo->velocity_strength,
                          fo->velocity_radius};
    // The two lists are matched by position, so an entry added to one needs its partner at the
    // same place in the other.
    for (int c = 0; c < 4; c++) {
      channels[c][i * 2] = values[c];
      channels[c][i * 2 + 1] = time;
    }
  }
  if (!fo->vertex_cache) {
    return;
  }
  DerivedMesh *dm = mesh_before_fluid(scene, ob);
  if (!dm) {
    return;
  }
  const int stride = fo->vertex_count * 3 + 1;
  /* A frame whose vertex count changed stays zero. */
  if (dm->vertCount(dm) == fo->vertex_count) {
    float *frame = fo->vertex_cache + size_t(i) * size_t(stride);
    const MVert *verts = dm->vertArray(dm);
    for (int v = 0; v < fo->vertex_count; v++) {
      // Cached vertices are in world space, which is why fluid_bake_mesh_record leaves out the
      // transform keys for such objects.
      QVI_m4_transform_point_to(frame + v * 3, ob->obmat, verts[v].co);
    }
    // The time sits behind the last vertex, at index 24 for 8 vertices.
    frame[stride - 1] = time;
  }
  dm->release(dm);
}

// Frees the arrays but not the entry, which the list removes. Null arrays are skipped, so a partly
// allocated object can be passed.
void free_object(FluidBakeObject *fo)
{
  float *arrays[] = {fo->translation,      fo->rotation,       fo->scale,
                     fo->initial_velocity, fo->active,         fo->attract_strength,
                     fo->attract_radius,   fo->velocity_strength, fo->velocity_radius,
                     fo->vertex_cache};
  for (float *a : arrays) {
    if (a) {
      MEM_free_block(a);
    }
  }
}

}  // namespace

// Null means that the object takes no part in the bake: it is missing, not a mesh or has no fluid
// modifier. With several fluid modifiers the first one counts.
FluidsimSettings *fluid_object_settings(Object *ob)
{
  if (!ob || ob->type != OB_MESH) {
    return nullptr;
  }
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == MODIFIER_TYPE_FLUIDSIM) {
      return reinterpret_cast<FluidsimModifierData *>(md)->fss;
    }
  }
  return nullptr;
}

// Control objects always have their vertices cached. The domain is left out because domainNovecgen
// controls its vertex velocities instead.
int fluid_object_animated_mesh(const FluidsimSettings *fss)
{
  return fss->type == FLUID_TYPE_CONTROL ||
         (fss->domainNovecgen != 0 && fss->type != FLUID_TYPE_DOMAIN);
}

int fluid_object_exported(const FluidsimSettings *fss)
{
  return fss->type != FLUID_TYPE_DOMAIN && fss->type != FLUID_TYPE_PARTICLE;
}

void fluid_bake_gravity(const Scene *scene, const FluidsimSettings *fss, float r_gravity[3])
{
  // With this flag the scene's gravity overrides the vector stored on the domain.
  if (scene->physics_settings.flag & 0x1) {
    QVI_v3_copy(r_gravity, scene->physics_settings.gravity);
  }
  else {
    r_gravity[0] = fss->gravx;
    r_gravity[1] = fss->gravy;
    r_gravity[2] = fss->gravz;
  }
}

double fluid_bake_viscosity(const FluidsimSettings *fss)
{
  switch (fss->viscosityMode) {
    case 2:
      return 1e-6;
    case 3:
      return 5e-5;
    case 4:
      return 2e-3;
    case 0:
      // Mode 0 yields a negative marker instead of a computed viscosity, and it is passed to the
      // solver unchanged.
      return -1.0;
    default:
      // The value is scaled by a negative power of ten: value 2 with exponent 3 gives 0.002, the
      // same as mode 4.
      return double(fss->viscosityValue) * std::pow(10.0, -double(fss->viscosityExponent));
  }
}

// Returns 0 only for lack of memory, before the scene has been stepped. What was allocated up to
// then stays in channels and objects for the caller to free.
int fluid_bake_export_channels(Scene *scene, Object *domain, FluidBakeChannels *channels,
                               ListBase *objects)
{
  FluidsimSettings *dfss = fluid_object_settings(domain);
  const int frames = channels->frames;
  // One entry more than there are frames, because key i reads its time from entry i + 1.
  channels->time_at_frame = channel(frames + 1, 1, "timeAtFrame channel");
  channels->gravity = channel(frames, 4, "channel DomainGravity");
  channels->viscosity = channel(frames, 2, "channel DomainViscosity");
  bool ok = channels->time_at_frame && channels->gravity && channels->viscosity;
  for (Base *base = static_cast<Base *>(scene->base.first); ok && base; base = base->next) {
    FluidsimSettings *fss = fluid_object_settings(base->object);
    if (!fss || !fluid_object_exported(fss)) {
      continue;
    }
    FluidBakeObject *fo = MEM_calloc_struct<FluidBakeObject>("Fluid Object");
    if (!fo) {
      ok = false;
      break;
    }
    fo->object = base->object;
    // Listed before its arrays are allocated, so that a failure halfway still leaves them
    // reachable for freeing.
    QVI_list_push_back(objects, fo);
    ok = allocate_object(fo, scene, frames);
  }
  if (!ok) {
    std::fprintf(stderr, "fluid bake: no memory for the animation channels of %d frames\n",
                 frames);
    return 0;
  }

  // The first two entries are equal, so the first key lies exactly at animStart. A start of 0 and
  // a frame time of 0.04 over 3 frames give 0, 0, 0.04, 0.08.
  channels->time_at_frame[0] = channels->time_at_frame[1] = dfss->animStart;
  for (int i = 2; i <= frames; i++) {
    channels->time_at_frame[i] = channels->time_at_frame[i - 1] + float(channels->frame_time);
  }
  const int old_frame = scene->r.cfra;
  for (int i = 0; i < frames; i++) {
    scene->r.cfra = FLUID_BAKE_START + i;
    // Brings transforms, settings and gravity to this frame before anything is read; doing it
    // outside the object loop means one evaluation serves all objects.
    QKE_scene_evaluate_frame(scene, scene->lay);
    const float time = channels->time_at_frame[i + 1];
    fluid_bake_gravity(scene, dfss, channels->gravity + i * 4);
    channels->gravity[i * 4 + 3] = time;
    channels->viscosity[i * 2] = float(fluid_bake_viscosity(dfss));
    channels->viscosity[i * 2 + 1] = time;
    for (FluidBakeObject *fo = static_cast<FluidBakeObject *>(objects->first); fo; fo = fo->next)
    {
      write_object_frame(fo, scene, i, time);
    }
  }
  // Setting the number back is not enough, as the objects still hold the last baked frame until
  // the scene is evaluated again.
  scene->r.cfra = old_frame;
  QKE_scene_evaluate_frame(scene, scene->lay);
  return 1;
}

void fluid_bake_channels_free(FluidBakeChannels *channels, ListBase *objects)
{
  float *arrays[] = {channels->time_at_frame, channels->gravity, channels->viscosity};
  for (float *a : arrays) {
    if (a) {
      MEM_free_block(a);
    }
  }
  // Cleared pointers and an emptied list make a second call harmless.
  channels->time_at_frame = channels->gravity = channels->viscosity = nullptr;
  while (FluidBakeObject *fo = static_cast<FluidBakeObject *>(objects->first)) {
    free_object(fo);
    QVI_list_unlink_free(objects, fo);
  }
}

// Fills the record for one object. It points at the channels in fo and at the two new arrays,
// which the caller must free after lbxAddMesh, also when 0 is returned.
int fluid_bake_mesh_record(Scene *scene, FluidBakeObject *fo, int frames, LbxMesh *r_mesh,
                           float **r_vertices, int **r_triangles, ReportList *reports)
{
  Object *ob = fo->object;
  FluidsimSettings *fss = fluid_object_settings(ob);
  LbxMesh &mesh = *r_mesh;
  lbxDefaultMesh(&mesh);
  mesh.type = int16_t(fss->type);
  mesh.name = ob->id.name;

  float *vertices = nullptr;
  int *triangles = nullptr;
  int vertex_count = 0, triangle_count = 0;
  const char *fault = nullptr;
  // An object without an evaluated mesh is no fault: it is passed on with zero vertices and
  // triangles.
  if (DerivedMesh *dm = mesh_before_fluid(scene, ob)) {
    vertex_count = dm->vertCount(dm);
    const int face_count = dm->faceCount(dm);
    const MFace *faces = dm->faceArray(dm);
    for (int f = 0; f < face_count; f++) {
      // A fourth index of 0 marks a triangle; any other face is a quad and is split in two.
      triangle_count += faces[f].v4 ? 2 : 1;
    }
    // The extra element keeps the request above zero, so a null result means lack of memory and
    // not an empty mesh. One quad and one triangle make 3 triangles, or 9 indices plus 1.
    vertices = MEM_calloc_array<float>(size_t(vertex_count) * 3 + 1, "fluid bake vertices");
    triangles = MEM_calloc_array<int>(size_t(triangle_count) * 3 + 1, "fluid bake triangles");
    if (vertices && triangles) {
      const MVert *verts = dm->vertArray(dm);
      for (int v = 0; v < vertex_count; v++) {
        QVI_v3_copy(vertices + v * 3, verts[v].co);
        if (!std::isfinite(verts[v].co[0]) || !std::isfinite(verts[v].co[1]) ||
            !std::isfinite(verts[v].co[2]))
        {
          // The loop runs on after a fault, so the mesh is still released below; of several faults
          // the last one found is reported.
          fault = "has a vertex coordinate that is not a number";
        }
      }
      int t = 0;
      for (int f = 0; f < face_count; f++) {
        const MFace &mf = faces[f];
        // The quad is cut along the diagonal from v1 to v3, and both halves keep the winding of
        // the face. For a triangle the second row is not used.
        const int tri[2][3] = {{int(mf.v1), int(mf.v2), int(mf.v3)},
                               {int(mf.v1), int(mf.v3), int(mf.v4)}};
        for (int k = 0; k < (mf.v4 ? 2 : 1); k++, t++) {
          for (int c = 0; c < 3; c++) {
            if (tri[k][c] < 0 || tri[k][c] >= vertex_count) {
              fault = "has a face whose vertex index is outside its vertices";
            }
          }
          std::memcpy(triangles + t * 3, tri[k], sizeof(tri[k]));
        }
      }
    }
    else {
      fault = "cannot be handed to the fluid solver: out of memory";
    }
    dm->release(dm);
  }
  *r_vertices = vertices;
  *r_triangles = triangles;
  // Checked after the arrays have been passed out, so the caller can free them on this path as
  // well.
  if (fault) {
    char text[512];
    std::snprintf(text, sizeof(text), "Fluid object \"%s\" %s.", ob->id.name + 2, fault);
    QKE_report_list_add(reports, RPT_ERROR, text);
    return 0;
  }
  mesh.numVertices = vertex_count;
  mesh.vertices = vertices;
  mesh.numTriangles = triangle_count;
  mesh.triangles = triangles;
  // Either cached world-space vertices or transform keys are given, never both, since the cached
  // positions already contain the object's transform.
  if (fo->vertex_cache) {
    mesh.vertexFrameCount = frames;
    mesh.vertexFrames = fo->vertex_cache;
  }
  else {
    mesh.translationKeyCount = mesh.rotationKeyCount = mesh.scaleKeyCount = frames;
    mesh.translationKeys = fo->translation;
    mesh.rotationKeys = fo->rotation;
    mesh.scaleKeys = fo->scale;
  }
  mesh.activeKeyCount = frames;
  mesh.activeKeys = fo->active;
  if (fss->type == FLUID_TYPE_FLUID || fss->type == FLUID_TYPE_INFLOW) {
    mesh.initialVelocityKeyCount = frames;
    mesh.initialVelocityKeys = fo->initial_velocity;
    mesh.localInitialVelocity = (fss->typeFlags & 0x1000) ? 1 : 0;
  }
  // Same order of precedence as boundary_type, but with no flag set the value from lbxDefaultMesh
  // stays.
  if (fss->typeFlags & 0x200) {
    mesh.boundaryType = 1;
  }
  else if (fss->typeFlags & 0x400) {
    mesh.boundaryType = 2;
  }
  else if (fss->typeFlags & 0x800) {
    mesh.boundaryType = 3;
  }
  mesh.partSlipValue = fss->partSlipValue;
  mesh.volumeInitType = fss->volumeInitType;
  // The settings field has two uses: surface smoothing on the domain and the impact factor on
  // other objects.
  mesh.impactFactor = fss->surfaceSmoothing;
  if (fss->type == FLUID_TYPE_CONTROL) {
    mesh.cpsTimeStart = fss->cpsTimeStart;
    mesh.cpsTimeEnd = fss->cpsTimeEnd;
    mesh.cpsQuality = fss->cpsQuality;
    // Replaces the boundary type chosen above; for a control object the field carries the flag
    // bit, so it is 0 or 2.
    mesh.boundaryType = int16_t(fss->flag & 0x2);
    mesh.attractforceStrengthKeyCount = mesh.attractforceRadiusKeyCount = frames;
    mesh.velocityforceStrengthKeyCount = mesh.velocityforceRadiusKeyCount = frames;
    mesh.attractforceStrengthKeys = fo->attract_strength;
    mesh.attractforceRadiusKeys = fo->attract_radius;
    mesh.velocityforceStrengthKeys = fo->velocity_strength;
    mesh.velocityforceRadiusKeys = fo->velocity_radius;
  }
  return 1;
}

// Stops at the first object that fails, with its error already reported. Meshes added before it
// stay in the solver until the caller deletes the world.
int fluid_bake_add_meshes(Scene *scene, ListBase *objects, int frames, ReportList *reports)
{
  for (FluidBakeObject *fo = static_cast<FluidBakeObject *>(objects->first); fo; fo = fo->next) {
    LbxMesh mesh;
    float *vertices = nullptr;
    int *triangles = nullptr;
    int ok = fluid_bake_mesh_record(scene, fo, frames, &mesh, &vertices, &triangles, reports);
    if (ok && lbxAddMesh(&mesh) != 0) {
      fluid_bake_report_solver(reports);
      ok = 0;
    }
    // Freed after each object whether or not it was accepted, so the solver cannot go on using the
    // record's vertices and triangles once lbxAddMesh has returned.
    if (vertices) {
      MEM_free_block(vertices);
    }
    if (triangles) {
      MEM_free_block(triangles);
    }
    if (!ok) {
      return 0;
    }
  }
  return 1;
}
