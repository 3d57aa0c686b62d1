#include "ConstExpr.h"

CConstExpr::~CConstExpr()
{
  m_value->ReleaseReference();
}

CExpression *CConstExpr::ValidateLinks(std::vector<CBrokenLinkInfo *> & /*links*/)
{
  return m_value->IsReleaseRequested() ? nullptr : this;
}

void CConstExpr::ClearModifiedMarks()
{
  m_value->MarkModified(false);
  m_value->SetRecalculate(false);
}
