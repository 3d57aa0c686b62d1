/* A ring element with a second, independent pair of links, so that one object can sit in one
 * list of each kind at once (a node in the update list and in the reschedule queue). The queue
 * operations follow the same rules as those of SG_DList. */
#pragma once

#include "SG_DList.h"

class SG_QList : public SG_DList
{
public:
  SG_QList() : m_fqlink(this), m_bqlink(this) {}
  SG_QList(const SG_QList &other) : SG_DList(other), m_fqlink(this), m_bqlink(this) {}
  SG_QList &operator=(const SG_QList &) { return *this; }
  /* Leaves the queue ring first; SG_DList's destructor then leaves the other ring. */
  ~SG_QList() override { QDelink(); }

  bool QEmpty() const { return m_fqlink == this; }
  bool QAddBack(SG_QList *item)
  {
    if (!item->QEmpty()) {
      return false;
    }
    item->m_bqlink = m_bqlink;
    item->m_fqlink = this;
    m_bqlink->m_fqlink = item;
    m_bqlink = item;
    return true;
  }
  bool QAddFront(SG_QList *item)
  {
    if (!item->QEmpty()) {
      return false;
    }
    item->m_fqlink = m_fqlink;
    item->m_bqlink = this;
    m_fqlink->m_bqlink = item;
    m_fqlink = item;
    return true;
  }
  bool QDelink()
  {
    if (QEmpty()) {
      return false;
    }
    m_bqlink->m_fqlink = m_fqlink;
    m_fqlink->m_bqlink = m_bqlink;
    m_fqlink = m_bqlink = this;
    return true;
  }
  SG_QList *QFirst() const { return QEmpty() ? nullptr : m_fqlink; }
  SG_QList *QLast() const { return QEmpty() ? nullptr : m_bqlink; }
  SG_QList *QNext() const { return m_fqlink; }
  SG_QList *QPrev() const { return m_bqlink; }

protected:
  SG_QList *m_fqlink;
  SG_QList *m_bqlink;
};
