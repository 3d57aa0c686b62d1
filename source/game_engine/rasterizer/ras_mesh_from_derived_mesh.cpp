/*
 * Turns the faces of a derived mesh into polygons and vertices of a game mesh and returns how many
 * polygons were added. The callback picks the bucket for each material number; a null bucket
 * leaves the face out silently, while faces with bad vertex indices are counted and reported once
 * on stderr. Texture faces and face colours are optional layers: without them faces are visible,
 * one-sided colliders with zero texture coordinates, in opaque white.
 */
#include "RAS_MeshFromDerivedMesh.h"

#include "RAS_MeshObject.h"
#include "RAS_Polygon.h"

#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "meshdata_types.h"

#include <cstdio>

/* Face colours are stored with red in the last byte (see MCol); the game mesh packs red,
 * green, blue, alpha in memory order. */
static uint32_t ras_pack_face_colour(const MCol &col)
{
  // Written byte by byte, so the order in memory is the same on little and big endian machines.
  uint32_t packed = 0;
  unsigned char *rgba = reinterpret_cast<unsigned char *>(&packed);
  rgba[0] = col.b;
  rgba[1] = col.g;
  rgba[2] = col.r;
  rgba[3] = col.a;
  return packed;
}

static MT_Vector3 ras_face_normal(const MVert *mvert, const int *v, int numverts)
{
  const MT_Vector3 a(mvert[v[0]].co), b(mvert[v[1]].co), c(mvert[v[2]].co);
  MT_Vector3 n;
  // A quad takes the cross product of its diagonals, so all four corners count even when they are
  // not in one plane. The unit square has diagonals (1, 1) and (-1, 1), whose product points along
  // +z with length 2.
  if (numverts == 4) {
    const MT_Vector3 d(mvert[v[3]].co);
    n = (c - a).cross(d - b);
  } else {
    n = (b - a).cross(c - a);
  }
  const double len = n.length();
  // A face without area gets a zero normal instead of a division by 0.
  return len > 0.0 ? n / len : MT_Vector3(0.0, 0.0, 0.0);
}

/* Per face: check its corners lie in the vertex array, find its bucket, add the polygon with
 * the texture face's flags, then its corners with the flat face normal or the smooth vertex
 * normals. */
int RAS_MeshAddDerivedMesh(RAS_MeshObject *mesh, DerivedMesh *dm,
                           RAS_BucketForMaterialFn bucket_for, void *user)
{
  const int numverts = dm->vertCount(dm);
  const int numfaces = dm->faceCount(dm);
  MVert *mvert = dm->vertArray(dm);
  MFace *mface = dm->faceArray(dm);
  const MTFace *tface = static_cast<const MTFace *>(dm->faceLayerArray(dm, CDMTFace));
  const MCol *mcol = static_cast<const MCol *>(dm->faceLayerArray(dm, CDMCol));

  // Sized for all source vertices up front, because each corner below is added with its source
  // index v[i].
  mesh->SizeSharedVertexMap(numverts);
  int added = 0;
  int damaged = 0;
  for (int f = 0; f < numfaces; f++) {
    const MFace &face = mface[f];
    // A fourth index of 0 marks a triangle, so vertex 0 cannot be the last corner of a quad. The
    // loops stop at nverts and leave the unused entry alone.
    const int nverts = face.v4 ? 4 : 3;
    const int v[4] = {face.v1, face.v2, face.v3, face.v4};
    bool inside = true;
    for (int i = 0; i < nverts; i++) {
      inside = inside && v[i] >= 0 && v[i] < numverts;
    }
    if (!inside) {
      damaged++;
      continue;
    }
    RAS_MaterialBucket *bucket = bucket_for(user, face.mat_nr);
    if (bucket == nullptr) {
      continue;
    }
    RAS_Polygon *poly = mesh->AddPolygon(bucket, nverts);
    const int mode = tface ? tface[f].mode : 0;
    poly->SetVisible(!(mode & TF_INVISIBLE));
    poly->SetCollider(tface ? (mode & 1) : true);
    poly->SetTwoSided(mode & TF_TWOSIDE);

    const bool flat = !(face.flag & ME_FACE_SMOOTH);
    const MT_Vector3 facenormal = flat ? ras_face_normal(mvert, v, nverts) : MT_Vector3(0, 0, 0);
    for (int i = 0; i < nverts; i++) {
      const MVert &mv = mvert[v[i]];
      // Vertex normals are stored as 16-bit integers; dividing by 32767 brings them back to the
      // range of -1 to 1.
      const MT_Vector3 normal =
          flat ? facenormal
               : MT_Vector3(mv.no[0] / 32767.0, mv.no[1] / 32767.0, mv.no[2] / 32767.0);
      const MT_Vector2 uv =
          tface ? MT_Vector2{tface[f].uv[i][0], tface[f].uv[i][1]} : MT_Vector2{0.0, 0.0};
      // The colour layer has four entries per face, triangles included: corner 1 of face 2 is
      // entry 9.
      const uint32_t rgba = mcol ? ras_pack_face_colour(mcol[f * 4 + i]) : 0xFFFFFFFFu;
      mesh->AddVertex(poly, i, MT_Point3(mv.co), uv, MT_Vector2{0.0, 0.0},
                      MT_Vector4(0.0, 0.0, 0.0, 0.0), rgba, normal, flat, v[i]);
    }
    added++;
  }
  if (damaged) {
    std::fprintf(stderr,
                 "RAS_MeshAddDerivedMesh: mesh \"%s\": %d of %d faces name vertices beyond its "
                 "%d vertices and were skipped\n",
                 mesh->GetName().Text() ? mesh->GetName().Text() : "", damaged, numfaces, numverts);
  }
  return added;
}
