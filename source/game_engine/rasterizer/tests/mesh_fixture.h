/* One plain material in one bucket and a game mesh drawing with it, for the mesh, slot and
 * bucket tests. */
#pragma once

#include "RAS_IPolyMaterial.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshObject.h"
#include "RAS_Polygon.h"

#include <initializer_list>

struct MeshFixture {
  RAS_IPolyMaterial material;
  RAS_MaterialBucket bucket{&material};
  RAS_MeshObject mesh{nullptr};

  /* A visible polygon with one corner per position; every corner its own source vertex unless
   * sources are given. Colour white, normal +z. */
  RAS_Polygon *Polygon(std::initializer_list<MT_Point3> corners, int first_source = 0,
                       RAS_MaterialBucket *in = nullptr, uint32_t rgba = 0xFFFFFFFFu)
  {
    RAS_Polygon *poly = mesh.AddPolygon(in ? in : &bucket, int(corners.size()));
    poly->SetVisible(true);
    int i = 0;
    for (const MT_Point3 &p : corners) {
      mesh.AddVertex(poly, i, p, MT_Vector2{0, 0}, MT_Vector2{0, 0}, MT_Vector4(0, 0, 0, 0), rgba,
                     MT_Vector3(0, 0, 1), false, first_source + i);
      i++;
    }
    return poly;
  }
};
