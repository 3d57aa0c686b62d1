/* The destructors out of line, so the rings' type information lives in this library only. */
#include "SG_DList.h"
#include "SG_QList.h"

SG_DList::~SG_DList()
{
  Delink();
}

SG_QList::~SG_QList()
{
  QDelink();
}
