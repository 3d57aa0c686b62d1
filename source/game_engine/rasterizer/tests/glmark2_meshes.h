/* glmark2-data's models (Debian package, fetched into the build tree's cache at test time) read
 * with assimp: triangles with one position, normal and UV per corner. */
#pragma once

#include "qv_test_debian_package.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <array>
#include <string>
#include <vector>

struct Glmark2Corner {
  std::array<float, 3> position;
  std::array<float, 3> normal;
  std::array<float, 2> uv;
};

/* Corners three by three; empty with *why set when the package or the model cannot be had. */
inline std::vector<Glmark2Corner> glmark2_triangles(const std::string &cache, const char *model,
                                                    std::string *why)
{
  std::vector<Glmark2Corner> corners;
  const std::string root = qv_test::debian_package_root(cache, "glmark2-data", why);
  if (root.empty()) {
    return corners;
  }
  const std::string path = root + "/usr/share/glmark2/models/" + model;
  Assimp::Importer importer;
  const aiScene *scene = importer.ReadFile(path, aiProcess_Triangulate);
  if (!scene) {
    *why = path + ": " + importer.GetErrorString();
    return corners;
  }
  for (unsigned m = 0; m < scene->mNumMeshes; m++) {
    const aiMesh *mesh = scene->mMeshes[m];
    for (unsigned f = 0; f < mesh->mNumFaces; f++) {
      const aiFace &face = mesh->mFaces[f];
      if (face.mNumIndices != 3) {
        continue;
      }
      for (unsigned c = 0; c < 3; c++) {
        const unsigned v = face.mIndices[c];
        Glmark2Corner corner = {};
        corner.position = {mesh->mVertices[v].x, mesh->mVertices[v].y, mesh->mVertices[v].z};
        if (mesh->HasNormals()) {
          corner.normal = {mesh->mNormals[v].x, mesh->mNormals[v].y, mesh->mNormals[v].z};
        }
        if (mesh->HasTextureCoords(0)) {
          corner.uv = {mesh->mTextureCoords[0][v].x, mesh->mTextureCoords[0][v].y};
        }
        corners.push_back(corner);
      }
    }
  }
  if (corners.empty()) {
    *why = path + ": no triangles";
  }
  return corners;
}
