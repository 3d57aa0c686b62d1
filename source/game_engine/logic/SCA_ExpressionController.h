/* Evaluates a text expression in which sensor names stand for their states and other names for
 * the owner's properties; compiled at the first trigger. */
#pragma once

#include "SCA_IController.h"

class CExpression;

class SCA_ExpressionController : public SCA_IController
{
public:
  GUARDED_CLASS_ALLOC("SCA_ExpressionController")

  SCA_ExpressionController(SCA_IObject *owner, const TextString &text);
  ~SCA_ExpressionController() override;

  void RunController(SCA_LogicManager *manager) override;
  CValue *LookupIdentifier(const TextString &path) override;
  void ReleaseBrick() override;
  CValue *MakeReplica() override;

private:
  SCA_ExpressionController(const SCA_ExpressionController &other);
  void DropExpression();

  TextString m_text;
  CExpression *m_expression = nullptr;
};
