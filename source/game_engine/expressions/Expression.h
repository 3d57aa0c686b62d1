/* The reference-counted base of expression nodes. Owners hold one reference to the root,
 * Evaluate it whenever they need the value (releasing what they get) and Drop it when done.
 * Evaluation never fails: problems come back as error values. */
#pragma once

#include "GuardedAllocation.h"
#include "Value.h"

#include <vector>

class CExpression;

/* A child pointer a link check replaced, so it can be put back. */
struct CBrokenLinkInfo {
  GUARDED_CLASS_ALLOC("CBrokenLinkInfo")

  CExpression **child_slot = nullptr;
  CExpression *replaced = nullptr;
  bool restored = false;
  CBrokenLinkInfo(CExpression **slot, CExpression *old) : child_slot(slot), replaced(old) {}
  /* Drops the replaced child unless it was put back. */
  ~CBrokenLinkInfo();
  CBrokenLinkInfo(const CBrokenLinkInfo &) = delete;
  CBrokenLinkInfo &operator=(const CBrokenLinkInfo &) = delete;
};

enum CExpressionKind {
  COPERATOR1EXPRESSIONID = 1,
  COPERATOR2EXPRESSIONID = 2,
  CCONSTEXPRESSIONID = 3,
  CIFEXPRESSIONID = 4,
  CIDENTIFIEREXPRESSIONID = 6,
};

class CExpression
{
public:
  GUARDED_CLASS_ALLOC("CExpression")

  CExpression() = default;
  CExpression(const CExpression &) = delete;
  CExpression &operator=(const CExpression &) = delete;
  virtual ~CExpression() = default;

  /* Makes expression the left operand where a constant stands there; false otherwise. */
  virtual bool GraftOnLeft(CExpression * /*expression*/) { return false; }
  /* A new reference for the caller. */
  virtual CValue *Evaluate() = 0;
  virtual int KindId() = 0;
  virtual bool NeedsReevaluation() = 0;
  virtual CExpression *ValidateLinks(std::vector<CBrokenLinkInfo *> & /*links*/) { return nullptr; }
  virtual void ClearModifiedMarks() {}
  virtual void PassOperator(VALUE_OPERATOR /*op*/) {}

  CExpression *Acquire()
  {
    m_refcount++;
    return this;
  }
  /* Drops one reference (deleting the node below 1) and gives passthrough back. */
  CExpression *Drop(CExpression *passthrough = nullptr)
  {
    if (--m_refcount < 1) {
      delete this;
    }
    return passthrough;
  }
  int ReferenceCount() const { return m_refcount; }

protected:
  /* The link check of one child: false when it answers null; a child that answers another
   * node is replaced by it, with a record to put the old one back. */
  static bool ValidateChild(CExpression *&child, std::vector<CBrokenLinkInfo *> &links);

private:
  int m_refcount = 1;
};
