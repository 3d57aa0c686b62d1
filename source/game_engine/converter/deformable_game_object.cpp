#include "QV_DeformableGameObject.h"

#include "RAS_Deformer.h"

QV_DeformableGameObject::~QV_DeformableGameObject()
{
  delete m_deformer;
}
