/*
 * Turns a document mesh into a game mesh, face by face: each usable face gets positions, normals,
 * colours and UVs per corner, a material, and a polygon in the bucket which the scene's bucket
 * manager finds or creates for that material. Materials take one of two paths, a filled
 * description or a plain polygon material, as the converter's multitexture setting decides. The
 * converter remembers the finished mesh, so a document mesh is built once and then shared.
 * Materials and descriptions pass to the converter when their bucket is new; leftovers are deleted
 * at the end.
 */
#include "QV_GameMeshBuild.h"

#include "DV_QuorvixSceneConverter.h"
#include "DV_Scene.h"
#include "RAS_BucketManager.h"
#include "QV_GameSceneBuild.h"
#include "DV_PolygonMaterial.h"
#include "DV_QuorvixMaterial.h"
#include "QV_MaterialDesc.h"
#include "QV_MaterialDescFill.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshObject.h"
#include "RAS_Polygon.h"

#include "QKE_customdata.h"
#include "QKE_material.h"
#include "QVI_math_geom.h"
#include "image_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

#include <cstring>

namespace {

constexpr int kFaceSmooth = 0x1;
constexpr int kFaceCollision = 0x1;
constexpr int kFaceAlphaSort = 0x2;
constexpr int kFaceTwoSided = 0x200;
constexpr int kFaceInvisible = 0x400;
constexpr unsigned int kWhite = 0xFFFFFFFFu;

// Copying through memory fixes the byte order in memory, b0 first, whatever the machine's
// endianness; shifts would not.
unsigned int pack_bytes(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3)
{
  unsigned int packed;
  const unsigned char bytes[4] = {b0, b1, b2, b3};
  std::memcpy(&packed, bytes, 4);
  return packed;
}

// Truncates instead of rounding and keeps the low eight bits instead of clamping: 1.0 gives 255,
// 0.5 gives 127, and 2.0 gives 510 & 0xFF = 254.
unsigned char unit_byte(float value)
{
  return (unsigned char)(int(value * 255.0f) & 0xFF);
}

Material *face_material(Mesh *me, Object *ob, const MFace &face)
{
  // mat_nr counts from 0 while the object's material slots are asked for from 1, hence the + 1.
  // Without an object the mesh's own list is used, and an index at or past totcol gives no
  // material.
  if (ob != nullptr) {
    return QKE_object_material_get(ob, face.mat_nr + 1);
  }
  return me->mat != nullptr && face.mat_nr < me->totcol ? me->mat[face.mat_nr] : nullptr;
}

}  // namespace

// Source 0 takes the stored face colours, source 1 the material's colour and alpha; any other
// source, or a missing input, gives opaque white with no fallback from one to the other. For a
// triangle r_colours[3] is left unwritten.
void QV_FaceCornerColours(const unsigned int *face_colours, int source, bool quad,
                          const Material *ma, unsigned int r_colours[4])
{
  const int corners = quad ? 4 : 3;
  for (int i = 0; i < corners; i++) {
    unsigned int colour = kWhite;
    if (source == 0 && face_colours != nullptr) {
      /* Stored alpha first and red last: reversed, the bytes read red, green, blue, alpha. */
      unsigned char bytes[4];
      std::memcpy(bytes, &face_colours[i], 4);
      // Stored bytes 255, 10, 20, 30 come out as 30, 20, 10, 255.
      colour = pack_bytes(bytes[3], bytes[2], bytes[1], bytes[0]);
    }
    else if (source == 1 && ma != nullptr) {
      colour = pack_bytes(unit_byte(ma->r), unit_byte(ma->g), unit_byte(ma->b),
                          unit_byte(ma->alpha));
    }
    r_colours[i] = colour;
  }
}

RAS_MeshObject *QV_BuildGameMesh(Mesh *me, Object *ob, DV_Scene *scene,
                                 DV_QuorvixSceneConverter *converter)
{
  // The lookup is by mesh alone, so a later object sharing it gets the materials and layers that
  // the first object's build chose.
  if (RAS_MeshObject *done = converter->FindGameMesh(me)) {
    return done;
  }
  RAS_MeshObject *mesh = new RAS_MeshObject(me);
  mesh->SetName(me->id.name + 2);
  mesh->SizeSharedVertexMap(me->totvert);

  const int default_mode = QV_DefaultFaceMode();
  // Without an object the mesh counts as being on all twenty layers.
  const int layers_bits = ob != nullptr ? ob->lay : 0xFFFFF;
  const bool multitexture = converter->UsesMultitextureMaterials();
  QV_UVLayer uv_layers[8];
  int uv_layer_count = 0;
  const char *active_uv_name = "";
  // Stops at eight UV layers, the size of uv_layers. The active one is recognised by its data
  // pointer, and its name stays empty if it is not among those gathered.
  for (int l = 0; l < me->fdata.totlayer && uv_layer_count < 8; l++) {
    const CustomDataLayer &layer = me->fdata.layers[l];
    if (layer.type == CDMTFace && layer.data != nullptr) {
      uv_layers[uv_layer_count++] = {static_cast<MTFace *>(layer.data), layer.name};
      if (layer.data == me->mtface) {
        active_uv_name = layer.name;
      }
    }
  }
  // Scratch materials, reused from face to face until a new bucket keeps one. With three faces of
  // one material, the first face's goes to the bucket, the second allocates another that finds the
  // same bucket, and the third refills that one.
  DV_PolygonMaterial *pending = nullptr;
  DV_QuorvixMaterial *pending_converter = nullptr;
  QV_MaterialDesc *pending_desc = nullptr;
  /* A document mesh may count vertices or faces it holds no array for: it draws nothing. */
  const int totface = me->mvert != nullptr && me->mface != nullptr ? me->totface : 0;
  for (int f = 0; f < totface; f++) {
    const MFace &face = me->mface[f];
    // A fourth index of 0 marks a triangle, so a quad must not have vertex 0 as its last corner.
    const bool quad = face.v4 != 0;
    const int corners = quad ? 4 : 3;
    const int index[4] = {face.v1, face.v2, face.v3, face.v4};
    // Must come before the reads of mvert below. A triangle passes the v4 test with its 0.
    if (face.v1 >= me->totvert || face.v2 >= me->totvert || face.v3 >= me->totvert ||
        face.v4 >= me->totvert || face.v1 < 0 || face.v2 < 0 || face.v3 < 0 || face.v4 < 0) {
      continue; /* a face naming a vertex the mesh does not have draws nothing */
    }
    MT_Point3 position[4];
    for (int i = 0; i < corners; i++) {
      const float *co = me->mvert[index[i]].co;
      position[i] = MT_Point3(co[0], co[1], co[2]);
    }
    const bool smooth = face.flag & kFaceSmooth;
    MT_Vector3 normal[4];
    if (smooth) {
      for (int i = 0; i < corners; i++) {
        const short *no = me->mvert[index[i]].no;
        // Vertex normals are stored as shorts, so 32767 becomes 1.0.
        normal[i] = MT_Vector3(no[0], no[1], no[2]) * (1.0 / 32767.0);
      }
    }
    else {
      // A flat face has one normal, computed from its corners and repeated for each of them.
      float n[3];
      const MVert *v = me->mvert;
      if (quad) {
        QVI_v3_quad_normal(n, v[face.v1].co, v[face.v2].co, v[face.v3].co, v[face.v4].co);
      }
      else {
        QVI_v3_tri_normal(n, v[face.v1].co, v[face.v2].co, v[face.v3].co);
      }
      for (int i = 0; i < corners; i++) {
        normal[i] = MT_Vector3(n[0], n[1], n[2]);
      }
    }

    Material *ma = face_material(me, ob, face);
    MTFace *tface = me->mtface != nullptr ? &me->mtface[f] : nullptr;
    // Colours take four entries per face, triangles included, so face 2 starts at entry 8; texture
    // faces take one entry per face.
    const unsigned int *stored = me->mcol != nullptr ?
                                     reinterpret_cast<const unsigned int *>(&me->mcol[4 * f]) :
                                     nullptr;
    unsigned int colours[4];
    MT_Vector2 uv[4], uv2[4];
    // These defaults hold for a face without a texture face on the plain material path.
    bool visible = true, collider = true, two_sided = false;
    RAS_IPolyMaterial *material = nullptr;
    if (multitexture) {
      if (pending_desc == nullptr) {
        pending_desc = new QV_MaterialDesc;
      }
      QV_FillMaterialDesc(pending_desc, ma, tface, active_uv_name, face, f, stored, uv_layers,
                          uv_layer_count, converter->UsesGlslMaterials());
      // The flags are read only after the description has been filled for this face, since it may
      // still hold the previous one's.
      visible = pending_desc->flag & 0x1;
      collider = pending_desc->flag & QV_MaterialDesc::COLLIDER;
      two_sided = pending_desc->mode & kFaceTwoSided;
      pending_desc->FaceColours(colours);
      double uvs[4][2], uv2s[4][2];
      pending_desc->FaceUVs(uvs);
      pending_desc->FaceUV2s(uv2s);
      for (int i = 0; i < corners; i++) {
        uv[i] = MT_Vector2{uvs[i][0], uvs[i][1]};
        uv2[i] = MT_Vector2{uv2s[i][0], uv2s[i][1]};
      }
      if (pending_converter == nullptr) {
        pending_converter = new DV_QuorvixMaterial;
      }
      pending_converter->Initialize(scene, pending_desc);
      material = pending_converter;
    }
    else {
      const Image *image = tface != nullptr ? tface->tpage : nullptr;
      const TextString texture_name(image != nullptr ? image->id.name : "");
      const int tile_x = image != nullptr ? image->xrep : 4;
      const int tile_y = image != nullptr ? image->yrep : 4;
      // Without a texture face the default mode applies and transparency stays 0, so alpha and
      // zsort below are both false.
      int mode = default_mode, transparency = 0, tile = 0;
      if (tface != nullptr) {
        transparency = tface->transp;
        collider = tface->mode & kFaceCollision;
        visible = !(tface->mode & kFaceInvisible);
        tile = tface->tile;
        mode = tface->mode;
        two_sided = tface->mode & kFaceTwoSided;
        for (int i = 0; i < corners; i++) {
          uv[i] = MT_Vector2{tface->uv[i][0], tface->uv[i][1]};
        }
      }
      QV_FaceCornerColours(stored, stored != nullptr ? 0 : 1, quad, ma, colours);
      const bool alpha = transparency == 1 || transparency == 2;
      // The sort bit counts only for faces that blend, that is with transparency 1 or 2.
      const bool zsort = alpha && (mode & kFaceAlphaSort);
      if (pending == nullptr) {
        pending = new DV_PolygonMaterial;
      }
      pending->Initialize(texture_name, ma, face.mat_nr, tile, tile_x, tile_y, mode,
                          transparency, alpha, zsort, layers_bits, tface,
                          me->mcol != nullptr ? reinterpret_cast<unsigned int *>(&me->mcol[4 * f]) :
                                                nullptr);
      if (ma != nullptr) {
        // Hardness is scaled by a quarter, so har 50 gives a shininess of 12.5. A face without a
        // material gets the fixed values below: no specular and mid grey.
        pending->SetLighting(MT_Vector3(ma->specr, ma->specg, ma->specb) * ma->spec,
                             float(ma->har) * 0.25f,
                             MT_Vector3(ma->r, ma->g, ma->b) * (ma->ref + ma->emit));
      }
      else {
        pending->SetLighting(MT_Vector3(0.0, 0.0, 0.0), 35.0f, MT_Vector3(0.5, 0.5, 0.5));
      }
      material = pending;
    }
    bool created = false;
    RAS_MaterialBucket *bucket = scene->GetBucketManager()->FindOrCreateBucket(material, created);
    // A new bucket keeps using this material, so the scratch pointer is cleared to stop the next
    // face from refilling it and the deletes at the end from freeing it. A description goes along
    // with its material.
    if (created) {
      converter->RegisterPolyMaterial(material, me);
      if (material == pending_converter) {
        converter->RegisterMaterialDesc(pending_desc);
        pending_converter = nullptr;
        pending_desc = nullptr;
      }
      else {
        pending = nullptr;
      }
    }

    RAS_Polygon *poly = mesh->AddPolygon(bucket, corners);
    poly->SetVisible(visible);
    poly->SetCollider(collider);
    poly->SetTwoSided(two_sided);
    // The last two arguments carry whether the face is flat and the corner's index in the document
    // mesh.
    for (int i = 0; i < corners; i++) {
      mesh->AddVertex(poly, i, position[i], uv[i], uv2[i],
                      MT_Vector4(0.0, 0.0, 0.0, 0.0), colours[i], normal[i], !smooth, index[i]);
    }
  }
  // Runs after all faces are in, on the materials the buckets hold, which can differ from the
  // scratch ones filled for later faces.
  for (RAS_MeshMaterialEntry &entry : mesh->GetMaterials()) {
    if (entry.m_bucket != nullptr) {
      entry.m_bucket->GetBucketMaterial()->PrepareForScene(layers_bits);
    }
  }
  delete pending;
  delete pending_converter;
  delete pending_desc;
  // Registered last, so FindGameMesh is given a finished mesh.
  converter->RegisterGameMesh(mesh, me);
  return mesh;
}
