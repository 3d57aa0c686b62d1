/*
 * Fills a material description with neutral defaults and copies per-face colours and two sets of
 * texture coordinates in and out as raw bytes, each coordinate set stored along with its layer
 * name.
 */
#include "QV_MaterialDesc.h"

#include <cstring>

QV_MaterialDesc::QV_MaterialDesc()
{
  for (int i = 0; i < MAXTEX; i++) {
    texname[i] = "NULL";
    mtexname[i] = "NULL";
    imageId[i] = "NULL";
    tilexrep[i] = 1;
    tileyrep[i] = 1;
    color_blend[i] = 1.0f;
  }
  // The four corners start out at the same point, (0, 1), in both sets.
  for (int i = 0; i < 4; i++) {
    m_uv[i][0] = m_uv2[i][0] = 0.0;
    m_uv[i][1] = m_uv2[i][1] = 1.0;
  }
}

void QV_MaterialDesc::StoreFaceColours(const unsigned int colours[4])
{
  // The size comes from the member because an array parameter is really a pointer, whose sizeof
  // would be wrong.
  std::memcpy(m_rgb, colours, sizeof(m_rgb));
}

void QV_MaterialDesc::FaceColours(unsigned int colours[4]) const
{
  std::memcpy(colours, m_rgb, sizeof(m_rgb));
}

void QV_MaterialDesc::StoreFaceUVs(const TextString &layer, const double uvs[4][2])
{
  m_uvName = layer;
  std::memcpy(m_uv, uvs, sizeof(m_uv));
}

void QV_MaterialDesc::FaceUVs(double uvs[4][2]) const
{
  std::memcpy(uvs, m_uv, sizeof(m_uv));
}

void QV_MaterialDesc::StoreFaceUV2s(const TextString &layer, const double uvs[4][2])
{
  m_uv2Name = layer;
  std::memcpy(m_uv2, uvs, sizeof(m_uv2));
}

void QV_MaterialDesc::FaceUV2s(double uvs[4][2]) const
{
  std::memcpy(uvs, m_uv2, sizeof(m_uv2));
}
