/* The renderer for curved projection screens and panoramic displays: the scene is drawn once
 * per face of a cube around the camera, each rendering is copied into a texture, and the
 * textures are drawn onto a mesh that maps them to a fisheye circle, a cube-map layout or a
 * spherical panorama, optionally once more through a warp mesh for the projector. */
#pragma once

#include "DV_DomeMeshes.h"
#include "DV_WarpMesh.h"
#include "GuardedAllocation.h"
#include "MT_Mat3.h"
#include "MT_Mat4.h"

class DV_Camera;
class DV_DravelEngine;
class DV_Scene;
class RAS_ICanvas;
class RAS_IRasterizer;
class RAS_IRenderTools;
struct Text;

class DV_Dome
{
public:
  GUARDED_CLASS_ALLOC("DV_Dome")

  enum Mode { FISHEYE = 1, TRUNCATED_FRONT, TRUNCATED_REAR, ENVMAP, PANORAM_SPH };
  /* The most subdivision steps of the face meshes, the top of the tesselation setting's range. */
  static constexpr int MAX_SUBDIVISION_STEPS = 8;

  /* Every GL object is made here, in the current context; warp_text may be null. */
  DV_Dome(RAS_ICanvas *canvas, RAS_IRasterizer *rasterizer, RAS_IRenderTools *rendertools,
          DV_DravelEngine *engine, short resolution, short mode, short angle,
          float resolution_buffer, short tilt, Text *warp_text);
  DV_Dome(const DV_Dome &) = delete;
  DV_Dome &operator=(const DV_Dome &) = delete;
  virtual ~DV_Dome();

  /* Only the first call counts: the sizes stay those of construction. */
  void UpdateDomeViewport(int x, int y, int width, int height);
  int GetNumberRenders() const { return m_numfaces; }
  void RenderDomeFace(DV_Scene *scene, DV_Camera *camera, int face);
  void CaptureDomeFace(int face);
  void DrawDome();

  int GetBufferSize() const { return m_buffersize; }
  int GetImageSize() const { return m_imagesize; }
  int GetTextureCount() const { return m_numtextures; }
  short GetAngle() const { return m_angle; }
  short GetResolution() const { return m_resolution; }
  bool WarpEnabled() const { return m_warp_enabled; }
  const MT_Mat3 &GetFaceRotation(int face) const { return m_locRot[face]; }

  /* A mode above 5 is the fisheye. */
  static int FaceCount(int mode, int angle);
  /* The side of each face rendering for a canvas and the power of two above it. */
  static void ComputeSizes(int canvas_width, int canvas_height, int viewport_width,
                           float resolution_buffer, int &buffersize, int &imagesize);

private:
  void SetFaceRotations();
  void CreateTextures();
  bool CreateWarpFrameBuffer();
  bool CreateDisplayLists();
  void SetCommonDrawState(double left, double right, double bottom, double top, bool from_front);
  void DrawFaceMeshes();
  void DrawFisheye();
  void DrawPanorama();
  void DrawCubeMap();
  void DrawWarped();

  bool m_dlists_ready = false;
  bool m_fbo_ready = false;
  unsigned int m_textures[7] = {};
  unsigned int m_dlist_base = 0;
  bool m_warp_enabled = false;
  DV_WarpMesh m_warp;
  int m_warp_imagesize = 0;
  int m_warp_viewport_width = 0;
  int m_warp_viewport_height = 0;
  unsigned int m_warp_fbo = 0;
  DomeFaceList m_faces[6];
  int m_cached_width = -1;
  int m_cached_height = -1;
  int m_drawingmode;
  int m_imagesize = 0;
  int m_buffersize = 0;
  int m_numfaces = 0;
  int m_numtextures = 0;
  short m_resolution;
  short m_mode;
  short m_angle;
  float m_radangle = 0.0f;
  float m_resbuffer;
  short m_tilt;
  int m_viewport[4] = {};
  MT_Mat4 m_projection;
  MT_Mat3 m_locRot[6];

  RAS_ICanvas *m_canvas;
  RAS_IRasterizer *m_rasterizer;
  RAS_IRenderTools *m_rendertools;
  [[maybe_unused]] DV_DravelEngine *m_engine;
};
