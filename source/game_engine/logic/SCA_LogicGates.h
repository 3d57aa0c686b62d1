/* The six logic gates over the linked sensors' positive states. */
#pragma once

#include "SCA_IController.h"

/* Every sensor positive; true without sensors. */
class SCA_ANDController : public SCA_IController
{
public:
  GUARDED_CLASS_ALLOC("SCA_ANDController")
  explicit SCA_ANDController(SCA_IObject *owner) : SCA_IController(owner) {}
  /* Positive, positive, negative gives false, as one negative sensor is enough to fail the gate. */
  void RunController(SCA_LogicManager *manager) override;
  /* Each gate makes its own copy because the replica must have the concrete type; an inherited
     version would build some other class. */
  CValue *MakeReplica() override;
  /* Virtual, so a base pointer yields the record of the actual gate; the static ScriptType serves
     callers without an instance. */
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
};

/* At least one positive. */
class SCA_ORController : public SCA_IController
{
public:
  GUARDED_CLASS_ALLOC("SCA_ORController")
  explicit SCA_ORController(SCA_IObject *owner) : SCA_IController(owner) {}
  /* Negative, positive, negative gives true; without sensors none is positive, so the result is
     false. */
  void RunController(SCA_LogicManager *manager) override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
};

/* Not every sensor positive; false without sensors. */
class SCA_NANDController : public SCA_IController
{
public:
  GUARDED_CLASS_ALLOC("SCA_NANDController")
  explicit SCA_NANDController(SCA_IObject *owner) : SCA_IController(owner) {}
  /* The exact complement of the AND gate, also without sensors, where AND gives true and this
     gives false. */
  void RunController(SCA_LogicManager *manager) override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
};

/* No sensor positive. */
class SCA_NORController : public SCA_IController
{
public:
  GUARDED_CLASS_ALLOC("SCA_NORController")
  explicit SCA_NORController(SCA_IObject *owner) : SCA_IController(owner) {}
  /* The complement of the OR gate: two negatives give true, and a single positive turns it false. */
  void RunController(SCA_LogicManager *manager) override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
};

/* Exactly one positive. */
class SCA_XORController : public SCA_IController
{
public:
  GUARDED_CLASS_ALLOC("SCA_XORController")
  explicit SCA_XORController(SCA_IObject *owner) : SCA_IController(owner) {}
  /* This counts positives and is not a parity test: one of three gives true, but three of three
     gives false, where chained exclusive-ors would give true. */
  void RunController(SCA_LogicManager *manager) override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
};

/* Not exactly one positive. */
class SCA_XNORController : public SCA_IController
{
public:
  GUARDED_CLASS_ALLOC("SCA_XNORController")
  explicit SCA_XNORController(SCA_IObject *owner) : SCA_IController(owner) {}
  /* Zero, two or three positives give true; only a count of one gives false. */
  void RunController(SCA_LogicManager *manager) override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
};
