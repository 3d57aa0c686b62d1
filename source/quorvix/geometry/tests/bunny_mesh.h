/* The Stanford bunny of the Debian package glmark2-data (69,666 triangles), fetched into a cache
 * folder and read as plain vertex and triangle arrays. */
#pragma once

#include "debian_package.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

struct BunnyMesh {
  std::vector<std::array<float, 3>> verts;
  std::vector<std::array<unsigned, 3>> tris;
};

/* False with *why set when the package or the file cannot be had. */
inline bool bunny_mesh_load(const std::string &cache, BunnyMesh *mesh, std::string *why)
{
  const std::string root = imb_test::debian_package_root(cache, "glmark2-data", why);
  if (root.empty()) {
    return false;
  }
  const std::string path = root + "/usr/share/glmark2/models/bunny.obj";
  FILE *f = std::fopen(path.c_str(), "r");
  if (!f) {
    *why = path + ": cannot be opened";
    return false;
  }
  char line[256];
  while (std::fgets(line, sizeof(line), f)) {
    float x, y, z;
    unsigned a, b, c;
    if (line[0] == 'v' && line[1] == ' ' && std::sscanf(line + 2, "%f %f %f", &x, &y, &z) == 3) {
      mesh->verts.push_back({x, y, z});
    }
    else if (line[0] == 'f' && std::sscanf(line + 2, "%u %u %u", &a, &b, &c) == 3 && a > 0 &&
             b > 0 && c > 0)
    {
      mesh->tris.push_back({a - 1, b - 1, c - 1});
    }
  }
  std::fclose(f);
  for (const auto &t : mesh->tris) {
    for (unsigned i : t) {
      if (i >= mesh->verts.size()) {
        *why = path + ": a face names a missing vertex";
        return false;
      }
    }
  }
  return !mesh->tris.empty();
}
