/* The fluid bake's steps shared between its files (and its tests). */
#pragma once

#include "lbx_simulation_interface.h"
#include "listbase_types.h"

struct FluidsimSettings;
struct Object;
struct ReportList;
struct Scene;

/* FluidsimSettings.type */
enum {
  FLUID_TYPE_DOMAIN = 2,
  FLUID_TYPE_FLUID = 4,
  FLUID_TYPE_OBSTACLE = 8,
  FLUID_TYPE_INFLOW = 16,
  FLUID_TYPE_OUTFLOW = 32,
  FLUID_TYPE_PARTICLE = 64,
  FLUID_TYPE_CONTROL = 128,
};

/* The limit of counted objects is 254; the message has always named 256. */
constexpr int FLUID_MAX_OBJECTS = 254;
/* Bakes always start at frame 1 (the settings keep no bake range of their own). */
constexpr int FLUID_BAKE_START = 1;

/* The domain's animated values (tag "fluid domain animation channels"). */
struct FluidBakeChannels {
  int frames;
  double frame_time;
  float *time_at_frame; /* frames + 1 */
  float *gravity;       /* x, y, z, time per frame */
  float *viscosity;     /* value, time per frame */
};

/* One per fluid object (tag "Fluid Object"). */
struct FluidBakeObject {
  FluidBakeObject *next, *prev;
  Object *object;
  float *translation, *rotation, *scale, *initial_velocity; /* 4 floats a frame */
  float *active;                                            /* 2 floats a frame */
  float *attract_strength, *attract_radius, *velocity_strength, *velocity_radius;
  float *vertex_cache; /* (vertex count * 3 + 1) floats a frame */
  int vertex_count, triangle_count;
};

/* The fluid settings of a mesh object with a fluid modifier, or null. */
FluidsimSettings *fluid_object_settings(Object *ob);
/* 1 when ob is a control object or an animated mesh (its vertices go per frame). */
int fluid_object_animated_mesh(const FluidsimSettings *fss);
/* Domain and particle objects are handed to the solver as neither inputs nor obstacles. */
int fluid_object_exported(const FluidsimSettings *fss);

/* The error report and 0, or 1 when the scene holds one domain (domain, when it is one) and
 * between one input and FLUID_MAX_OBJECTS counted objects. */
int fluid_bake_check_objects(Scene *scene, Object *domain, ReportList *reports);
/* The usable output directory into dir (QVI_PATH_MAX bytes); 1 when it was replaced by the
 * default one. 0 with an error report when no usable directory fits. */
int fluid_bake_output_dir(Object *domain, char *dir, int *r_replaced, ReportList *reports);
/* 1 when file can be created anew in its (created) folder; the test file is removed again. */
int fluid_bake_dir_writable(const char *test_file);

/* Records every frame's channels; the scene's frame is restored afterwards. 0 on no memory. */
int fluid_bake_export_channels(Scene *scene, Object *domain, FluidBakeChannels *channels,
                               ListBase *objects);
void fluid_bake_channels_free(FluidBakeChannels *channels, ListBase *objects);
/* The solver's mesh record of one object; the vertex and triangle arrays are the caller's to
 * free. 0 with an error report naming the object when its mesh is unusable (a coordinate that
 * is not a number, a triangle index outside its vertices) or memory ran out. */
int fluid_bake_mesh_record(Scene *scene, FluidBakeObject *fo, int frames, LbxMesh *r_mesh,
                           float **r_vertices, int **r_triangles, ReportList *reports);
/* Hands every exported object to the solver; 0 (reported) when one is refused. */
int fluid_bake_add_meshes(Scene *scene, ListBase *objects, int frames, ReportList *reports);
/* The domain record (the solver's defaults already in it); job is the progress callback's data. */
void fluid_bake_settings_record(LbxSettings *s, Scene *scene, Object *domain,
                                FluidsimSettings *fss, const FluidBakeChannels *channels,
                                const char *output_path, const float imat[4][4], void *job);
/* The solver's own error text as a report. */
void fluid_bake_report_solver(ReportList *reports);
/* The domain gravity as the bake writes it. */
void fluid_bake_gravity(const Scene *scene, const FluidsimSettings *fss, float r_gravity[3]);
/* The domain viscosity (a negative value: the solver's own). */
double fluid_bake_viscosity(const FluidsimSettings *fss);
