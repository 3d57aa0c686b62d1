/*
 * Draws the scene as several square views and joins them into a fisheye, a panorama or a cube map,
 * optionally bent by a warp mesh. The constructor sizes the faces from the canvas and prepares
 * meshes, textures and display lists, so an OpenGL context must be current from then until
 * destruction. For each frame, every face is rendered and captured into its texture before the
 * next one overwrites the canvas, and DrawDome then puts the textures together. With warping on,
 * that picture goes into one more texture, which is drawn through the warp mesh.
 */
#include "DV_Dome.h"

#include "DV_Camera.h"
#include "DV_DravelEngine.h"
#include "DV_Scene.h"
#include "DV_XformMatrix.h"
#include "MEM_guardedalloc.h"
#include "RAS_ICanvas.h"
#include "RAS_IRasterizer.h"

#include "QKE_text.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

// Modes past the last known one count as fisheye. The angle matters just for the dome modes: 180
// degrees needs four faces and 181 needs five.
int DV_Dome::FaceCount(int mode, int angle)
{
  if (mode > PANORAM_SPH) {
    mode = FISHEYE;
  }
  if (mode == ENVMAP || mode == PANORAM_SPH) {
    return 6;
  }
  return angle > 180 ? 5 : 4;
}

void DV_Dome::ComputeSizes(int canvas_width, int canvas_height, int viewport_width,
                           float resolution_buffer, int &buffersize, int &imagesize)
{
  const int side = canvas_width < canvas_height ? canvas_width : canvas_height;
  /* Each face is drawn on the canvas and copied from it, so no more than the canvas holds;
   * beyond it the size overflowed and the power of two below never ended. */
  const float fraction = resolution_buffer > 0.0f ? std::min(resolution_buffer, 1.0f) : 0.0f;
  // A fraction of 1 on an 800 by 600 canvas gives faces of 600 pixels. A negative or NaN fraction
  // fails the test above and gives 0.
  buffersize = int(fraction * float(side));
  if (canvas_width != viewport_width) {
    buffersize--;
  }
  imagesize = 1;
  // Ends at the first power of two above the face size: 600 gives 1024, and 512 also gives 1024. A
  // face size of 0 leaves 1, so later divisions by the image size have a divisor.
  while (imagesize <= buffersize) {
    imagesize *= 2;
  }
}

DV_Dome::DV_Dome(RAS_ICanvas *canvas, RAS_IRasterizer *rasterizer, RAS_IRenderTools *rendertools,
                 DV_DravelEngine *engine, short resolution, short mode, short angle,
                 float resolution_buffer, short tilt, Text *warp_text)
    : m_drawingmode(engine->GetDrawMode()), m_resolution(resolution), m_mode(mode),
      m_angle(angle), m_resbuffer(resolution_buffer), m_tilt(tilt), m_canvas(canvas),
      m_rasterizer(rasterizer), m_rendertools(rendertools), m_engine(engine)
{
  if (m_mode > PANORAM_SPH) {
    m_mode = FISHEYE;
  }
  /* Every step has four times the triangles of the one before: a few more than the settings
   * offer fill memory until the program is killed, and no canvas shows the difference. */
  if (m_resolution > MAX_SUBDIVISION_STEPS) {
    std::fprintf(stderr, "Dome: %d subdivision steps are more than %d; %d are used\n",
                 int(m_resolution), MAX_SUBDIVISION_STEPS, MAX_SUBDIVISION_STEPS);
    m_resolution = MAX_SUBDIVISION_STEPS;
  }
  if (warp_text != nullptr) {
    char *buffer = QKE_text_to_buffer(warp_text);
    if (buffer != nullptr) {
      // Warping is switched on when the text could be read as a mesh; otherwise the dome is drawn
      // unwarped.
      m_warp_enabled = m_warp.Read(std::string(buffer));
      MEM_free_block(buffer);
    }
    std::fflush(stdout);
  }
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  // Must come before the meshes and textures, because it sets the face and image sizes they are
  // built from.
  UpdateDomeViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

  // The part of the texture a face fills, used as the largest texture coordinate. A face of 600 in
  // an image of 1024 gives 599 / 1024, about 0.585. The one pixel less matches the viewport in
  // RenderDomeFace.
  const float usize = float(m_buffersize - 1) / float(m_imagesize);
  switch (m_mode) {
    // No mesh is built for this mode, since DrawCubeMap draws plain squares.
    case ENVMAP:
      m_angle = 360;
      break;
    case PANORAM_SPH:
      m_angle = 360;
      DV_DomeMeshes::BuildPanorama(usize, m_resolution, m_faces);
      break;
    default:
      if (m_angle > 180) {
        DV_DomeMeshes::BuildFiveFaceDome(usize, m_angle, m_resolution, m_faces, m_radangle);
      }
      else {
        DV_DomeMeshes::BuildFourFaceDome(usize, m_angle, m_resolution, m_faces, m_radangle);
      }
      break;
  }
  m_numfaces = FaceCount(m_mode, m_angle);
  // The warp picture takes the texture after the faces, so its index is m_numfaces.
  m_numtextures = m_warp_enabled ? m_numfaces + 1 : m_numfaces;
  SetFaceRotations();
  CreateTextures();
  // This has to stand between the two calls around it. The frame buffer needs the warp texture,
  // and it changes the warp sizes that the display list records.
  if (m_warp_enabled) {
    m_fbo_ready = CreateWarpFrameBuffer();
  }
  m_dlists_ready = CreateDisplayLists();
}

DV_Dome::~DV_Dome()
{
  glDeleteTextures(m_numtextures, m_textures);
  if (m_fbo_ready) {
    glDeleteFramebuffersEXT(1, &m_warp_fbo);
  }
  if (m_dlists_ready) {
    // One list was reserved for each texture, so the same count frees them.
    glDeleteLists(m_dlist_base, m_numtextures);
  }
}

void DV_Dome::UpdateDomeViewport(int x, int y, int width, int height)
{
  // A width of -1 marks a dome not yet sized. After the first call the sizes stay fixed, which
  // keeps them in line with the textures and meshes already made.
  if (m_cached_width != -1) {
    return;
  }
  m_viewport[0] = x;
  m_viewport[1] = y;
  m_viewport[2] = width;
  m_viewport[3] = height;
  m_cached_width = m_canvas->GetWidth();
  m_cached_height = m_canvas->GetHeight();
  ComputeSizes(m_cached_width, m_cached_height, width - x, m_resbuffer, m_buffersize,
               m_imagesize);
  // The first guess is that the warp picture will be copied from the canvas. CreateWarpFrameBuffer
  // replaces these sizes when it succeeds.
  if (m_warp_enabled) {
    m_warp_imagesize = m_imagesize;
    m_warp_viewport_width = m_cached_width;
    m_warp_viewport_height = m_cached_height;
  }
  // The canvas size stood here for the calculation; the viewport size now takes its place.
  m_cached_width = width;
  m_cached_height = height;
}

// Fills in how far the camera is turned for each face. The index of a rotation is also that of the
// face's texture and mesh, so the order must match the mesh builders and the cells in DrawCubeMap.
void DV_Dome::SetFaceRotations()
{
  const double c = double(float(std::cos(M_PI / 4.0)));
  const double s = double(float(std::sin(M_PI / 4.0)));
  const MT_Mat3 identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
  if (m_mode == PANORAM_SPH) {
    m_locRot[0] = MT_Mat3(c, s, 0, 0, 0, -1, -s, c, 0);
    m_locRot[1] = MT_Mat3(c, s, 0, 0, 0, 1, s, -c, 0);
    m_locRot[2] = MT_Mat3(-s, 0, c, 0, 1, 0, -c, 0, -s);
    m_locRot[3] = MT_Mat3(c, 0, s, 0, 1, 0, -s, 0, c);
    m_locRot[4] = MT_Mat3(-s, 0, -c, 0, 1, 0, c, 0, -s);
    m_locRot[5] = MT_Mat3(c, 0, -s, 0, 1, 0, s, 0, c);
  }
  else if (m_mode == ENVMAP || m_angle > 180) {
    m_locRot[0] = MT_Mat3(1, 0, 0, 0, 0, -1, 0, 1, 0);
    m_locRot[1] = MT_Mat3(1, 0, 0, 0, 0, 1, 0, -1, 0);
    m_locRot[2] = MT_Mat3(0, 0, 1, 0, 1, 0, -1, 0, 0);
    m_locRot[3] = MT_Mat3(0, 0, -1, 0, 1, 0, 1, 0, 0);
    // Face 4 is the camera's own view and face 5 the opposite one. A five-face dome stops at index
    // 4; the cube map uses all six.
    m_locRot[4] = identity;
    m_locRot[5] = MT_Mat3(-1, 0, 0, 0, 1, 0, 0, 0, -1);
  }
  else {
    m_locRot[0] = MT_Mat3(c, -s, 0, 0, 0, -1, s, c, 0);
    m_locRot[1] = MT_Mat3(-s, c, 0, 0, 0, 1, s, c, 0);
    m_locRot[2] = MT_Mat3(c, 0, s, 0, 1, 0, -s, 0, c);
    m_locRot[3] = MT_Mat3(c, 0, -s, 0, 1, 0, s, 0, c);
    // A four-face dome does not use the last two entries; they are filled so that the whole array
    // is defined.
    m_locRot[4] = identity;
    m_locRot[5] = identity;
  }
  if (m_tilt != 0) {
    // The tilt is in degrees, and whole turns drop out: 450 is the same as 90, or pi / 2.
    const double t = double(m_tilt % 360) * 2.0 * M_PI / 360.0;
    const double ct = double(float(std::cos(t))), st = double(float(std::sin(t)));
    const MT_Mat3 turn(1, 0, 0, 0, ct, -st, 0, st, ct);
    for (MT_Mat3 &rotation : m_locRot) {
      // Multiplying on the left applies the tilt after the face's own turn, so all faces tilt
      // together around the camera's X axis.
      rotation = turn * rotation;
    }
  }
}

void DV_Dome::CreateTextures()
{
  glGenTextures(m_numtextures, m_textures);
  for (int i = 0; i < m_numtextures; i++) {
    const int size = i < m_numfaces ? m_imagesize : m_warp_imagesize;
    glBindTexture(GL_TEXTURE_2D, m_textures[i]);
    // Used here to give the texture its size and format. The pixels it copies are replaced once a
    // frame has been captured.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, size, size, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps linear filtering from mixing in pixels of the opposite edge, which would show
    // as seams.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

// On false the dome still works: DrawDome then takes the warp picture from the canvas, at the
// canvas's size.
bool DV_Dome::CreateWarpFrameBuffer()
{
  if (!GLEW_EXT_framebuffer_object) {
    std::printf("Dome Error: FrameBuffer unsupported. Using low resolution warp image.");
    return false;
  }
  glGenFramebuffersEXT(1, &m_warp_fbo);
  if (m_warp_fbo == 0) {
    std::printf("Dome Error: Invalid frame buffer object. Using low resolution warp image.");
    return false;
  }
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_warp_fbo);
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                            m_textures[m_numfaces], 0);
  const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
    if (status == GL_FRAMEBUFFER_UNSUPPORTED_EXT) {
      std::printf("Dome Error: FrameBuffer settings unsupported. Using low resolution warp "
                  "image.");
    }
    glDeleteFramebuffersEXT(1, &m_warp_fbo);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return false;
  }
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  // The picture now fills its whole square texture, so the ratios given to DrawNodes become 1.
  // Copied from a canvas 800 wide into an image of 1024, the width ratio would be 0.78125.
  m_warp_viewport_width = m_warp_viewport_height = m_warp_imagesize;
  return true;
}

bool DV_Dome::CreateDisplayLists()
{
  m_dlist_base = glGenLists(m_numtextures);
  // With no lists the meshes are kept, and the drawing methods send them directly.
  if (m_dlist_base == 0) {
    return false;
  }
  // The cube map has no face meshes, so its face lists stay unfilled and are not called.
  const int meshes = m_mode == ENVMAP ? 0 : m_numfaces;
  for (int k = 0; k < meshes; k++) {
    glNewList(m_dlist_base + k, GL_COMPILE);
    DV_DomeMeshes::DrawFaces(m_faces[k]);
    glEndList();
  }
  if (m_warp_enabled) {
    glNewList(m_dlist_base + m_numfaces, GL_COMPILE);
    m_warp.DrawNodes(float(m_warp_viewport_width) / float(m_warp_imagesize),
                     float(m_warp_viewport_height) / float(m_warp_imagesize));
    glEndList();
  }
  for (DomeFaceList &faces : m_faces) {
    // Swapping with an empty list gives the memory back, where clear would keep the capacity. The
    // display lists hold the geometry from here on.
    DomeFaceList().swap(faces);
  }
  m_warp.nodes.clear();
  return true;
}

void DV_Dome::RenderDomeFace(DV_Scene *scene, DV_Camera *camera, int face)
{
  if (camera == nullptr) {
    return;
  }
  // Draws into the lower left square of the canvas, from which CaptureDomeFace copies.
  m_canvas->SetViewport(0, 0, m_buffersize - 1, m_buffersize - 1);
  m_rasterizer->ApplyFog();
  const float n = camera->GetClipStart(), f = camera->GetClipEnd();
  // Half the width equals the near distance, so the view spans 45 degrees to each side. These
  // square views of 90 degrees meet edge to edge when turned by 90.
  m_projection = m_rasterizer->GetFrustumMatrix(-n, n, -n, n, n, f, 0.0f, true);
  camera->SetProjectionMatrix(m_projection);
  m_rasterizer->SetProjectionMatrix(m_projection);

  const MT_Mat3 saved = camera->GetLocalRotationMatrix();
  // The face's turn is applied in the camera's own space. The world transform is updated at once
  // because the matrices read below depend on it.
  camera->SetLocalRotationMatrix(saved * m_locRot[face]);
  camera->UpdateWorldNow(0.0);
  const MT_Xform world_to_camera = camera->GetWorldToCamera();
  const MT_Mat4 view = DV_XformToMat4(world_to_camera);
  m_rasterizer->SetViewMatrix(view, camera->GetWorldRotationMatrix(), camera->GetWorldLocation(),
                              true);
  camera->SetModelviewMatrix(view);
  // Visibility is worked out anew for each face, after the camera has its matrices, since each
  // face sees other objects.
  scene->ComputeVisibleMeshes(m_rasterizer, camera, 0);
  scene->DrawBuckets(world_to_camera, m_rasterizer, m_rendertools);
  // Puts the camera back, so that the next face starts from the true rotation and the turns do not
  // add up.
  camera->SetLocalRotationMatrix(saved);
  camera->UpdateWorldNow(0.0);
}

void DV_Dome::CaptureDomeFace(int face)
{
  glBindTexture(GL_TEXTURE_2D, m_textures[face]);
  // Copies into the existing texture without changing its size; the part beyond the face size is
  // not drawn later.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_viewport[0], m_viewport[1], m_buffersize,
                      m_buffersize);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void DV_Dome::DrawDome()
{
  // With a frame buffer the dome is drawn straight into the warp texture, whose size may differ
  // from the canvas, so viewport and scissor are set to fit.
  if (m_fbo_ready) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_warp_fbo);
    glViewport(0, 0, m_warp_imagesize, m_warp_imagesize);
    glScissor(0, 0, m_warp_imagesize, m_warp_imagesize);
  }
  switch (m_mode) {
    case FISHEYE:
    case TRUNCATED_FRONT:
    case TRUNCATED_REAR:
      DrawFisheye();
      break;
    case ENVMAP:
      DrawCubeMap();
      break;
    case PANORAM_SPH:
      DrawPanorama();
      break;
    default:
      break;
  }
  if (!m_warp_enabled) {
    return;
  }
  if (m_fbo_ready) {
    // Goes back to the canvas before the warped picture is drawn, since the viewport still has the
    // size of the texture.
    m_canvas->SetViewport(0, 0, m_canvas->GetWidth(), m_canvas->GetHeight());
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  }
  else {
    // Without a frame buffer the dome was drawn on the canvas. It is copied from there, and
    // DrawWarped then clears the canvas and draws over it.
    glBindTexture(GL_TEXTURE_2D, m_textures[m_numfaces]);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_viewport[0], m_viewport[1],
                        m_warp_viewport_width, m_warp_viewport_height);
  }
  DrawWarped();
}

void DV_Dome::SetCommonDrawState(double left, double right, double bottom, double top,
                                 bool from_front)
{
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(left, right, bottom, top, -20.0, 10.0);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (from_front) {
    // Looks along negative Z with Y up, for the flat cube map and warp meshes. The other branch
    // looks along positive Y with Z up, for the dome and panorama meshes.
    gluLookAt(0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
  }
  else {
    gluLookAt(0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
  }
  /* A material may have left culling on; the flattened meshes face either way. */
  glDisable(GL_CULL_FACE);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glColor3f(1.0f, 1.0f, 1.0f);
}

void DV_Dome::DrawFaceMeshes()
{
  // Also sets the fill mode explicitly, so that wireframe left over from the scene does not affect
  // a solid dome.
  glPolygonMode(GL_FRONT, m_drawingmode == RAS_IRasterizer::DRAW_WIREFRAME ? GL_LINE : GL_FILL);
  for (int k = 0; k < m_numfaces; k++) {
    glBindTexture(GL_TEXTURE_2D, m_textures[k]);
    if (m_dlists_ready) {
      glCallList(m_dlist_base + k);
    }
    else {
      DV_DomeMeshes::DrawFaces(m_faces[k]);
    }
  }
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
}

void DV_Dome::DrawFisheye()
{
  const double w = m_viewport[2], h = m_viewport[3];
  double left = -1.0, right = 1.0, bottom = -1.0, top = 1.0;
  // The longer side is widened so that the circle stays round: 800 by 600 gives 1.333 to the left
  // and right and 1 up and down. A warped fisheye keeps the plain square.
  if (m_mode == FISHEYE && !m_warp_enabled) {
    if (w < h) {
      bottom = -h / w;
      top = h / w;
    }
    else {
      left = -w / h;
      right = w / h;
    }
  }
  else if (m_mode == TRUNCATED_FRONT) {
    // The top stays at 1 and the bottom is cut to fit the width. For 800 by 600 it is -(1200 / 800
    // - 1) = -0.5, so a height of 1.5 over a width of 2 keeps the shape.
    bottom = -(2.0 * h / w - 1.0);
  }
  else if (m_mode == TRUNCATED_REAR) {
    // The same cut at the other end: the bottom stays at -1 and the top comes down.
    top = 2.0 * h / w - 1.0;
  }
  SetCommonDrawState(left, right, bottom, top, false);
  DrawFaceMeshes();
}

void DV_Dome::DrawPanorama()
{
  const double w = m_viewport[2], h = m_viewport[3];
  double left = -1.0, right = 1.0, bottom = -0.5, top = 0.5;
  if (!m_warp_enabled) {
    // The picture is twice as wide as it is high. A viewport of 1000 by 400 is wider than that, so
    // the sides go out to 1.25; one of 800 by 600 gets 0.75 above and below.
    if (m_viewport[3] < m_viewport[2] / 2) {
      left = -(w / h) / 2.0;
      right = (w / h) / 2.0;
    }
    else {
      bottom = -h / w;
      top = h / w;
    }
  }
  SetCommonDrawState(left, right, bottom, top, false);
  DrawFaceMeshes();
}

void DV_Dome::DrawCubeMap()
{
  const double w = m_viewport[2], h = m_viewport[3];
  double left = -1.0, right = 1.0, bottom = -0.66, top = 0.66;
  if (!m_warp_enabled) {
    // The map is three squares wide and two high. For 1200 by 600, 300 is less than 400, so the
    // sides go out to 1.333. For 800 by 600, 300 is not less than 266, so top and bottom go to
    // 0.75.
    if (m_viewport[3] / 2 < m_viewport[2] / 3) {
      left = -(w / h) * (2.0 / 3.0);
      right = (w / h) * (2.0 / 3.0);
      bottom = -2.0 / 3.0;
      top = 2.0 / 3.0;
    }
    else {
      bottom = -h / w;
      top = h / w;
    }
  }
  SetCommonDrawState(left, right, bottom, top, true);
  glPolygonMode(GL_FRONT, GL_FILL);
  // The same used part of the texture that the constructor gives the mesh builders.
  const float g = float(m_buffersize - 1) / float(m_imagesize);
  struct Cell {
    int face;
    float x1, x2, y1, y2;
  };
  const float third = 1.0f / 3.0f, two = 2.0f / 3.0f;
  // Each cell is a square with sides of 2/3, listed with its face index. The upper row holds faces
  // 2, 5 and 3, the lower row 1, 0 and 4.
  const Cell cells[6] = {
      {2, -1.0f, -third, 0.0f, two}, {5, -third, third, 0.0f, two}, {3, third, 1.0f, 0.0f, two},
      {1, -1.0f, -third, -two, 0.0f}, {0, -third, third, -two, 0.0f}, {4, third, 1.0f, -two, 0.0f},
  };
  for (const Cell &cell : cells) {
    glBindTexture(GL_TEXTURE_2D, m_textures[cell.face]);
    glBegin(GL_QUADS);
    glTexCoord2f(g, g);
    // A depth of 3 lies behind the eye at 1, but the near limit of -20 in SetCommonDrawState still
    // lets it be seen.
    glVertex3f(cell.x2, cell.y2, 3.0f);
    glTexCoord2f(0.0f, g);
    glVertex3f(cell.x1, cell.y2, 3.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(cell.x1, cell.y1, 3.0f);
    glTexCoord2f(g, 0.0f);
    glVertex3f(cell.x2, cell.y1, 3.0f);
    glEnd();
  }
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
}

void DV_Dome::DrawWarped()
{
  // The height runs from -1 to 1 and the width follows the viewport: 800 by 600 gives 1.333 to
  // each side.
  const double ratio = double(m_viewport[2]) / double(m_viewport[3]);
  SetCommonDrawState(-ratio, ratio, -1.0, 1.0, true);
  glPolygonMode(GL_FRONT, m_drawingmode == RAS_IRasterizer::DRAW_WIREFRAME ? GL_LINE : GL_FILL);
  glBindTexture(GL_TEXTURE_2D, m_textures[m_numfaces]);
  if (m_dlists_ready) {
    glCallList(m_dlist_base + m_numfaces);
  }
  else {
    // These ratios must be the same as those recorded by CreateDisplayLists, so that both ways
    // draw the same picture.
    m_warp.DrawNodes(float(m_warp_viewport_width) / float(m_warp_imagesize),
                     float(m_warp_viewport_height) / float(m_warp_imagesize));
  }
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
}
