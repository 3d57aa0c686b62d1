/* Scene conversion: the render database build and free, objects, duplicates and instances,
 * render materials and the orco cache, mesh conversion with its vertex passes, finalisation of
 * render objects, lamps and their shadow-buffer records.
 *
 * Everything here runs on the one thread that builds the database, never twice at once (the
 * texture-matrix cache and the progress time stamp are process-wide). */
#pragma once

struct DerivedMesh;
struct Group;
struct Material;
struct MemoryArena;
struct Mesh;
struct ObjectInstanceRen;
struct ObjectRen;
struct Object;
struct RenderFace;
struct RenderLamp;
struct RenderSession;
struct RenderVertex;
struct Scene;
struct bNodeTree;
struct DupliObject;
struct GroupObject;
struct VertexTangent;

/* Database build and free. */

/* Converts scene at layer bits lay into re's database; a cancelled build is freed again and
 * leaves stats.convert_done clear. */
void render_db_build_from_scene(RenderSession *re, Scene *scene, unsigned int lay,
                                int use_camera_view);
/* The reduced build of frame + timeoffset for speed vectors (no world, lamps or trees). */
void render_db_build_for_vectors(RenderSession *re, Scene *scene, unsigned int lay, int timeoffset);
void render_db_free(RenderSession *re);
/* Takes scene and lay, a new arena tagged arena_tag, zero counters and no lights. */
void render_db_begin(RenderSession *re, Scene *scene, unsigned int lay, const char *arena_tag);
/* The view from the scene camera's world matrix with its axes normalised. */
void render_view_from_camera(RenderSession *re, Scene *scene);
void render_world_init(RenderSession *re);
void render_object_init(RenderSession *re, Object *ob, Object *par, DupliObject *dob,
                        int timeoffset, int vectorlay);
/* 1 when ob may be converted. */
int render_object_allowed(Object *ob, RenderSession *re, int nolamps, int onlyselected,
                          Object *actob);
/* Copies the database counters into re->stats. */
void render_stats_update(RenderSession *re);

/* Objects, duplicates and instances. */

/* Walks the scene's bases; the test-break answer when cancelled, else the packing's result. */
int render_db_init_objects(RenderSession *re, unsigned int renderlay, int nolamps, int onlyselected,
                           Object *actob, int timeoffset);
void render_object_add(RenderSession *re, Object *ob, Object *par, DupliObject *dob, int timeoffset,
                       int vectorlay);
void render_object_data_init(RenderSession *re, ObjectRen *obr, int timeoffset);
void render_instances_bind_object(RenderSession *re, ObjectRen *obr);
void render_dupli_group_bind(RenderSession *re, ObjectInstanceRen *obi, ObjectRen *obr);
ObjectRen *render_dupli_group_find(Object *ob, int psysindex, RenderSession *re);
/* Without re: resets the process-wide cache of which object needs texture-space matrices. */
void render_dupli_texture_matrix_set(DupliObject *dob, RenderSession *re, ObjectInstanceRen *obi);
int render_dupli_instance_allowed(Object *obd, DupliObject *dob);
void render_dupli_particles_set(RenderSession *re, Object *ob, int timeoffset, int level,
                                int enable);
void render_group_duplis_add(RenderSession *re, Group *group, int nolamps, int onlyselected,
                             Object *actob, int timeoffset, int renderlay, int level);

/* Render materials, the orco cache and volumes around the camera. */

/* The material of slot (1-based) prepared for the render; the default material for an empty
 * slot, never null. */
Material *render_material_get(RenderSession *re, Object *ob, int slot);
void render_material_mapping_summary(Material *ma);
void render_node_materials_mark(RenderSession *re, bNodeTree *ntree);
/* The object's original coordinates, made for curves, text, surfaces and metaballs; owned by
 * the cache. Null for other object types. */
float *render_object_orco_get(RenderSession *re, Object *ob);
/* The cache takes ownership of orco (a guarded block): 1, or 0 when memory ran out and orco
 * was freed. */
int render_object_orco_set(RenderSession *re, Object *ob, float *orco);
void render_orco_cache_free(RenderSession *re);
void render_volumes_camera_inside(RenderSession *re);

/* Mesh objects. */

void render_mesh_init(RenderSession *re, ObjectRen *obr, int timeoffset);
void render_mesh_halos_make(RenderSession *re, ObjectRen *obr, int totvert,
                            const struct MVert *mvert, Material *ma, const float *orco);
int render_object_has_displacement(RenderSession *re, Object *ob);
/* dm's faces, slot by slot, on the last totvert vertices of obr, with their UV and colour
 * layers; normals from coords_mesh's own faces when given. extra_flag joins every face's flag;
 * skip_hidden leaves out invisible materials and WIRE materials of a mesh with edges. */
void render_derived_faces_add(RenderSession *re, ObjectRen *obr, DerivedMesh *dm, int totvert,
                              const Mesh *coords_mesh, char extra_flag, bool skip_hidden);
/* One face edge: its vertex indices (lower first), the face, and each vertex's corner there. */
struct EdgeSort {
  int v1, v2, face, corner1, corner2;
};
/* The face edges sorted by (v1, v2); the caller frees the array. Null without faces or without
 * UV and colour layers. */
EdgeSort *edge_table_make(DerivedMesh *dm, int *r_count);
void render_wire_edge_layers_copy(ObjectRen *obr, DerivedMesh *dm, const struct MEdge *edge,
                                  RenderFace *face, const EdgeSort *table, int count);

/* Vertex normals, tangents, auto-smooth, stress and displacement. */

void render_vertex_normals_compute(RenderSession *re, ObjectRen *obr, int vertex_tangents,
                                   int map_tangents);
void render_face_tangent_add(ObjectRen *obr, VertexTangent **vtangents, MemoryArena *arena,
                             RenderFace *face, int map_tangents, int vertex_tangents);
void render_autosmooth(ObjectRen *obr, float mat[4][4], int degrees);
void render_stress_compute(Mesh *me, ObjectRen *obr);
/* mat and imat3 are given when the vertices are still in object space. */
void render_object_displace(RenderSession *re, ObjectRen *obr, float mat[4][4], float imat3[3][3]);

/* Finalisation of one render object. */

void render_object_finalise(RenderSession *re, ObjectRen *obr, int timeoffset);
void render_object_smooth_threshold(ObjectRen *obr);
void render_object_trace_flags(RenderSession *re, ObjectRen *obr);
void render_object_split_quads(ObjectRen *obr, int dir);
void render_object_split_nonflat_quads(ObjectRen *obr);

/* Lamps. */

/* The new light-list entry, or null (no lamp data; an only-shadow lamp with shadows off). */
GroupObject *render_lamp_add(RenderSession *re, Object *ob);
void render_light_group_add(RenderSession *re, Group *group, int exclusive);
void render_light_groups_init(RenderSession *re);
/* Frees what each lamp of re->lamps owns, then empties re->lamps and re->lights. */
void render_lamps_free(RenderSession *re);
void render_shadow_buffer_init(RenderSession *re, RenderLamp *lar, float mat[4][4]);
void render_area_lamp_vectors(RenderLamp *lar);

/* A volume material of a render object (the session's volumes list). */
struct VolumeObject {
  VolumeObject *next, *prev;
  Material *ma;
  ObjectRen *obr;
};

/* A volume material whose instance contains the camera (the session's camera_volumes list). */
struct CameraInsideVolume {
  CameraInsideVolume *next, *prev;
  Material *ma;
  ObjectInstanceRen *obi;
};
