/* Fills a converter material's description from a face: the document material's texture slots
 * (or the face's image), colours, lighting values and transparency, the face's mode, UVs and
 * corner colours. */
#pragma once

class QV_MaterialDesc;
struct MFace;
struct MTFace;
struct Material;

/* One UV layer of the mesh: its face data and its name. */
struct QV_UVLayer {
  MTFace *faces;
  const char *name;
};

/* face_index picks this face's entry in each UV layer; mcol: the face's four stored colours or
 * null. */
bool QV_FillMaterialDesc(QV_MaterialDesc *desc, Material *ma, MTFace *tface,
                         const char *active_uv_name, const MFace &face, int face_index,
                         const unsigned int *mcol, const QV_UVLayer *layers, int layer_count,
                         bool glsl);
