#include "Expression.h"

CBrokenLinkInfo::~CBrokenLinkInfo()
{
  if (!restored && replaced != nullptr) {
    replaced->Drop();
  }
}

bool CExpression::ValidateChild(CExpression *&child, std::vector<CBrokenLinkInfo *> &links)
{
  CExpression *checked = child->ValidateLinks(links);
  if (checked == nullptr) {
    return false;
  }
  if (checked != child) {
    checked->Acquire();
    links.push_back(new CBrokenLinkInfo(&child, child));
    child = checked;
  }
  return true;
}
