/* Logic objects and bricks used as operands compute as a fresh false value would. */
#pragma once

#include "Value.h"

CValue *SCA_CalcAsFalse(VALUE_OPERATOR op, CValue *val);
CValue *SCA_CalcFinalAsFalse(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val);
