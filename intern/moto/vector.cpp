/* Out-of-line destructors: each class's only virtual operation, defined once here so the
 * vtables live in this library. */
#include "MT_Point3.h"
#include "MT_Quaternion.h"
#include "MT_Vector3.h"
#include "MT_Vector4.h"

MT_Vector3::~MT_Vector3() = default;
MT_Point3::~MT_Point3() = default;
MT_Vector4::~MT_Vector4() = default;
MT_Quaternion::~MT_Quaternion() = default;
