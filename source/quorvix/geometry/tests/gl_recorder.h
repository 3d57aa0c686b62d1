/* A recording stand-in for the GL hooks of the derived meshes: every call becomes an event, and
 * each vertex remembers the state it was sent in (colour, stipple, primitive). */
#pragma once

#include "QKE_DerivedMesh.h"

#include <array>
#include <vector>

/* One vertex as sent, with a copy of the recorder's state at that moment, so later colour or
   stipple changes leave it as it was. */
struct GLVertexEvent {
  std::array<float, 3> co;
  std::array<unsigned char, 3> colour;
  bool coloured;
  bool stippled;
  int primitive;
  bool culled;
};

/* Holds the running GL state next to the event lists. The hook lambdas capture nothing and find
   their recorder through current(). */
struct GLRecorder {
  std::vector<GLVertexEvent> verts;
  std::vector<int> begins;
  std::array<unsigned char, 3> colour = {0, 0, 0};
  bool coloured = false, stippled = false, culled = false;
  int primitive = -1, stippleMasks = 0, shadeModel = 0;

  /* One pointer for the whole program, so a single recorder receives events at a time and a second
     install() redirects them to itself. */
  static GLRecorder *&current()
  {
    static GLRecorder *r = nullptr;
    return r;
  }

  /* The recorder must stay alive and in place until uninstall(), because the hooks dereference
     current() without a null test. */
  void install()
  {
    current() = this;
    QKE_DerivedMeshHooks &h = QKE_derivedmesh_hooks;
    h.gl_begin = [](int mode) {
      current()->primitive = mode;
      current()->begins.push_back(mode);
    };
    /* Outside a begin/end pair the primitive is -1, so a vertex sent there can be told from one
       inside. */
    h.gl_end = []() { current()->primitive = -1; };
    h.gl_vertex3fv = [](const float v[3]) { current()->vertex(v[0], v[1], v[2]); };
    h.gl_vertex2fv = [](const float v[2]) { current()->vertex(v[0], v[1], 0.0f); };
    h.gl_normal3fv = [](const float *) {};
    h.gl_texcoord2fv = [](const float *) {};
    h.gl_color3ub = [](unsigned char r, unsigned char g, unsigned char b) {
      current()->colour = {r, g, b};
      current()->coloured = true;
    };
    h.gl_shade_model = [](int mode) { current()->shadeModel = mode; };
    h.gl_enable = [](int cap) {
      if (cap == QKE_GL_POLYGON_STIPPLE) {
        current()->stippled = true;
      }
      if (cap == QKE_GL_CULL_FACE) {
        current()->culled = true;
      }
    };
    h.gl_disable = [](int cap) {
      if (cap == QKE_GL_POLYGON_STIPPLE) {
        current()->stippled = false;
      }
      if (cap == QKE_GL_CULL_FACE) {
        current()->culled = false;
      }
    };
    /* Counts the mask uploads only; the pattern itself is not kept. */
    h.gl_polygon_stipple = [](const unsigned char *) { current()->stippleMasks++; };
  }

  /* Sets the hooks to null rather than to what they held before install(). */
  static void uninstall()
  {
    QKE_DerivedMeshHooks &h = QKE_derivedmesh_hooks;
    h.gl_begin = nullptr;
    h.gl_end = nullptr;
    h.gl_vertex3fv = nullptr;
    h.gl_vertex2fv = nullptr;
    h.gl_normal3fv = nullptr;
    h.gl_texcoord2fv = nullptr;
    h.gl_color3ub = nullptr;
    h.gl_shade_model = nullptr;
    h.gl_enable = nullptr;
    h.gl_disable = nullptr;
    h.gl_polygon_stipple = nullptr;
    current() = nullptr;
  }

  void vertex(float x, float y, float z)
  {
    verts.push_back({{x, y, z}, colour, coloured, stippled, primitive, culled});
  }
};
