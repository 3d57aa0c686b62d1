/* GLSL materials: the shader graph that material builders and shader nodes assemble from
 * library functions, the GPUMaterial compiled from it for one (material, scene) pair, and the
 * GPULamp records its lamp code reads. Main thread only, with a current GL context wherever a
 * shader or texture is made. */
#pragma once

#include "QKE_DerivedMesh.h"

struct GPULamp;
struct GPUMaterial;
struct GPUNodeLink;
struct GPUTexture;
struct Image;
struct ImageUser;
struct Material;
struct Object;
struct Scene;

/* The vertex attributes a shader reads; the derived-mesh drawing resolves the same record. */
typedef GPUAttributeRequest GPUVertexAttribs;

/* Built-in values (GPUAutoUniform bits). */
#define GPU_VIEW_MATRIX 1
#define GPU_OBJECT_MATRIX 2
#define GPU_INVERSE_VIEW_MATRIX 4
#define GPU_INVERSE_OBJECT_MATRIX 8
#define GPU_VIEW_POSITION 16
#define GPU_VIEW_NORMAL 32
#define GPU_OBCOLOR 64

/* Lamp values a material reads per draw (GPUMaterial lamp_properties). */
#define GPU_DYNAMIC_LAMP_POSITION 1
#define GPU_DYNAMIC_LAMP_DIRECTION 2
#define GPU_DYNAMIC_LAMP_INVMAT 4
#define GPU_DYNAMIC_LAMP_SHADOWMAT 8

/* A node socket's value on the GPU side; a slot of type 0 ends an array. */
struct GPUStackSlot {
  int type;
  int unused0;
  float values[4];
  GPUNodeLink *link;
  int unused1, unused2;
};

/* Link constructors: each returns a new link with one user, null on no memory. */
GPUNodeLink *GPU_attribute(int type, const char *name); /* name referenced until used */
GPUNodeLink *GPU_uniform(float *num);                   /* values copied when used */
GPUNodeLink *GPU_dynamic_uniform(float *num);           /* num read at every draw */
GPUNodeLink *GPU_image(Image *ima, ImageUser *iuser);
/* size RGBA float pixels (1D) or size x size (2D); the guarded pixels are freed when used. */
GPUNodeLink *GPU_texture(int size, float *pixels);
GPUNodeLink *GPU_dynamic_texture(GPUTexture *tex); /* caller-owned */
GPUNodeLink *GPU_socket(GPUStackSlot *slot);
GPUNodeLink *GPU_builtin(int builtin);

/* Adds a call of the library function name: the variable arguments follow its parameters, a
 * GPUNodeLink * for an input, a GPUNodeLink ** for an output. 0 (with a console line) when the
 * library has no such function. Links passed as inputs are consumed. */
int GPU_link(GPUMaterial *mat, const char *name, ...);
/* As GPU_link with the first inputs from in and the first outputs into out (type-0 ended
 * arrays, or null). */
int GPU_stack_link(GPUMaterial *mat, const char *name, GPUStackSlot *in, GPUStackSlot *out, ...);
/* 1 when the link's value depends on the graph, 0 for a constant or a plain description. */
int GPU_link_changed(GPUNodeLink *link);

/* Materials. The result of GPU_material_get belongs to the material; it may have no shader. */
GPUMaterial *GPU_material_get(Scene *scene, Material *ma);
void GPU_material_free(Material *ma);
/* Every material of the main database, the default material, and every object's lamps. */
void GPU_materials_free();
void GPU_material_bind(GPUMaterial *material, int oblay, int viewlay, double time, int mipmap);
void GPU_material_bind_uniforms(GPUMaterial *material, float obmat[4][4], float viewmat[4][4],
                                float viewinv[4][4], float obcol[4]);
void GPU_material_unbind(GPUMaterial *material);
int GPU_material_bound(GPUMaterial *material);
void GPU_material_vertex_attributes(GPUMaterial *material, GPUVertexAttribs *attribs);
/* The first call wins. */
void GPU_material_output_link(GPUMaterial *material, GPUNodeLink *link);
/* 2 when the material needs alpha blending for this object colour, else 0. */
int GPU_material_alpha_mode(GPUMaterial *material, float obcol[4]);
/* 1 when a shader was built. */
int GPU_material_construct_end(GPUMaterial *material);

/* Lamps. */
GPULamp *GPU_lamp_get(Scene *scene, Object *ob, Object *par);
void GPU_lamp_update(GPULamp *lamp, int lay, float obmat[4][4]);
void GPU_lamp_update_colors(GPULamp *lamp, float r, float g, float b, float energy);
/* Frees the object's lamps and the GLSL materials that read them. */
void GPU_lamp_free(Object *ob);
int GPU_lamp_has_shadow_buffer(GPULamp *lamp);
void GPU_lamp_shadow_buffer_bind(GPULamp *lamp, float viewmat[4][4], int *winsize,
                                 float winmat[4][4]);
void GPU_lamp_shadow_buffer_unbind(GPULamp *lamp);
/* The lamp's layers when its shadow is restricted to them, else -1. */
int GPU_lamp_shadow_layer(GPULamp *lamp);

/* The shading graph of a material without nodes. */
struct GPUShadeInput {
  GPUMaterial *gpumat;
  Material *mat;
  GPUNodeLink *rgb, *specrgb, *vn, *view, *vcol, *ref;
  GPUNodeLink *alpha, *refl, *spec, *emit, *har, *amb;
};

struct GPUShadeResult {
  GPUNodeLink *diff, *spec, *combined, *alpha;
};

void GPU_shadeinput_set(GPUMaterial *mat, Material *ma, GPUShadeInput *shi);
void GPU_shaderesult_set(GPUShadeInput *shi, GPUShadeResult *shr);

/* The node library's builder of node-tree materials; empty until that library fills it. */
struct bNodeTree;
struct GPU_NodeTreeHooks {
  void (*node_tree_add_gpu_nodes)(bNodeTree *tree, GPUMaterial *mat);
};
extern GPU_NodeTreeHooks GPU_node_tree_hooks;
