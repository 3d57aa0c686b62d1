/* Render tools for tests: the object matrix goes onto GL's model-view stack, lighting stays
 * off, and the calls a test asks about are recorded (client objects, 2D texts, the corners of
 * text faces, motion blur). */
#pragma once

#include "RAS_IRenderTools.h"

#include <GL/glew.h>

#include <string>
#include <vector>

struct TestRenderTools : RAS_IRenderTools {
  struct Text {
    std::string text;
    int x, y;
  };

  /* gl false: nothing reaches GL, for tests without a context. */
  explicit TestRenderTools(bool gl = true) : m_gl(gl) {}

  void BeginFrame(RAS_IRasterizer *) override
  {
    m_clientobject = nullptr;
    if (m_gl) {
      glDisable(GL_LIGHTING);
    }
  }
  void EndFrame(RAS_IRasterizer *) override {}
  void applyTransform(RAS_IRasterizer *, double *oglmatrix, int) override
  {
    if (m_gl && oglmatrix != nullptr) {
      glMatrixMode(GL_MODELVIEW);
      glMultMatrixd(oglmatrix);
    }
  }
  void RenderText2D(int, const char *text, int x, int y, int, int) override
  {
    texts.push_back({text, x, y});
  }
  void RenderText(int, RAS_IPolyMaterial *, float *v1, float *v2, float *v3, float *v4,
                  int) override
  {
    std::vector<float> corners;
    for (const float *v : {v1, v2, v3, v4}) {
      if (v != nullptr) {
        corners.insert(corners.end(), v, v + 3);
      }
    }
    text_faces.push_back(corners);
  }
  void ProcessLighting(RAS_IRasterizer *, bool, const MT_Xform &) override {}
  void SetClientObject(RAS_IRasterizer *rasty, void *obj) override
  {
    clients.push_back(obj);
    RAS_IRenderTools::SetClientObject(rasty, obj);
  }
  void PushMatrix() override
  {
    if (m_gl) {
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
    }
  }
  void PopMatrix() override
  {
    if (m_gl) {
      glMatrixMode(GL_MODELVIEW);
      glPopMatrix();
    }
  }
  void MotionBlur(RAS_IRasterizer *) override { motion_blurs++; }

  std::vector<void *> clients;
  std::vector<Text> texts;
  std::vector<std::vector<float>> text_faces; /* x, y, z of each corner */
  int motion_blurs = 0;

private:
  bool m_gl;
};
