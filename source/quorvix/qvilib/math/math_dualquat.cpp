#include "QVI_math_dualquat.h"

#include <cstring>

/* 1. RS = basemat.mat. Axis lengths away from 1, or a negative determinant, mean mat scales or
 *    mirrors.
 * 2. Then the rigid part is split off: the rotation of RS (orthogonalised around Y) with RS's
 *    translation is baseR; R = inverse(basemat).baseR is the rigid motion and
 *    S = RS.inverse(baseR) the rest, kept in basemat's space as inverse(basemat).S.basemat.
 * 3. Otherwise mat itself is rigid.
 * 4. The dual part is 0.5 (0, t) (x) quat for R's translation t. */
void QVI_dquat_from_m4(DualQuat *dq, const float basemat[4][4], const float mat[4][4])
{
  float rs[4][4];
  QVI_m4_mul(rs, basemat, mat);
  float d[3];
  QVI_m4_axis_lengths(d, rs);
  d[0] -= 1.0f;
  d[1] -= 1.0f;
  d[2] -= 1.0f;

  float r[4][4];
  if (QVI_m4_determinant(mat) < 0.0f || QVI_v3_length(d) > 0.0001f) {
    float t[4][4], bq[4];
    QVI_m4_copy(t, rs);
    QVI_m4_orthogonalize(t, 1);
    QVI_m4_to_quat(bq, t);

    float base_r[4][4];
    QVI_quat_to_m4(base_r, bq);
    QVI_v3_copy(base_r[3], rs[3]);

    float base_inv[4][4], base_r_inv[4][4], s[4][4];
    QVI_m4_invert(base_inv, basemat);
    QVI_m4_invert(base_r_inv, base_r);
    QVI_m4_mul(r, base_inv, base_r);
    QVI_m4_mul(s, rs, base_r_inv);

    QVI_m4_mul_chain(dq->scale, basemat, s, base_inv);
    dq->scale_weight = 1.0f;
  } else {
    QVI_m4_copy(r, mat);
    dq->scale_weight = 0.0f;
  }

  QVI_m4_to_quat(dq->quat, r);
  const float *q = dq->quat;
  const float *tr = r[3];
  dq->trans[0] = -0.5f * (tr[0] * q[1] + tr[1] * q[2] + tr[2] * q[3]);
  dq->trans[1] = 0.5f * (tr[0] * q[0] + tr[1] * q[3] - tr[2] * q[2]);
  dq->trans[2] = 0.5f * (-tr[0] * q[3] + tr[1] * q[0] + tr[2] * q[1]);
  dq->trans[3] = 0.5f * (tr[0] * q[2] - tr[1] * q[1] + tr[2] * q[0]);
}

void QVI_dquat_add_weighted(DualQuat *sum, const DualQuat *dq, float weight)
{
  /* q and -q are the same rotation; summing across hemispheres would cancel them. */
  const float w = (QVI_quat_dot(sum->quat, dq->quat) < 0.0f) ? -weight : weight;
  for (int i = 0; i < 4; i++) {
    sum->quat[i] += w * dq->quat[i];
    sum->trans[i] += w * dq->trans[i];
  }

  if (dq->scale_weight != 0.0f) {
    float s[4][4];
    QVI_m4_copy(s, dq->scale);
    QVI_m4_scale(s, weight);
    QVI_m4_add(sum->scale, sum->scale, s);
    sum->scale_weight += weight;
  }
}

void QVI_dquat_normalize(DualQuat *dq, float totweight)
{
  const float f = 1.0f / totweight;
  QVI_v4_scale(dq->quat, dq->quat, f);
  QVI_v4_scale(dq->trans, dq->trans, f);

  if (dq->scale_weight != 0.0f) {
    const float a = totweight - dq->scale_weight;
    if (a != 0.0f) {
      for (int i = 0; i < 4; i++) {
        dq->scale[i][i] += a;
      }
    }
    QVI_m4_scale(dq->scale, f);
    dq->scale_weight = 1.0f;
  }
}

/* The quaternion of a weighted sum is not unit length: M is its rotation matrix times the squared
 * length and t the translation likewise, so both are divided by that squared length at the end. */
void QVI_dquat_transform_point(float co[3], float mat[3][3], const DualQuat *dq)
{
  const double w = dq->quat[0], x = dq->quat[1], y = dq->quat[2], z = dq->quat[3];
  const float t0 = dq->trans[0], t1 = dq->trans[1], t2 = dq->trans[2], t3 = dq->trans[3];

  float m[3][3];
  m[0][0] = float(w * w + x * x - y * y - z * z);
  m[0][1] = float(2.0 * (w * z + x * y));
  m[0][2] = float(2.0 * (x * z - w * y));
  m[1][0] = float(2.0 * (x * y - w * z));
  m[1][1] = float(w * w + y * y - x * x - z * z);
  m[1][2] = float(2.0 * (y * z + w * x));
  m[2][0] = float(2.0 * (w * y + x * z));
  m[2][1] = float(2.0 * (y * z - w * x));
  m[2][2] = float(w * w + z * z - x * x - y * y);

  float s = float(w * w + x * x + y * y + z * z);
  if (s > 0.0f) {
    s = 1.0f / s;
  }

  const float qw = dq->quat[0], qx = dq->quat[1], qy = dq->quat[2], qz = dq->quat[3];
  const float t[3] = {
      2.0f * (qw * t1 - qx * t0 - qz * t2 + qy * t3),
      2.0f * (qw * t2 - qy * t0 + qz * t1 - qx * t3),
      2.0f * (qw * t3 - qz * t0 + qx * t2 - qy * t1),
  };

  if (dq->scale_weight != 0.0f) {
    QVI_m4_transform_point(dq->scale, co);
  }
  QVI_m3_transform_v3(m, co);
  for (int i = 0; i < 3; i++) {
    co[i] = (co[i] + t[i]) * s;
  }

  if (mat) {
    if (dq->scale_weight == 0.0f) {
      QVI_m3_copy(mat, m);
    } else {
      float s3[3][3];
      QVI_m3_from_m4(s3, dq->scale);
      QVI_m3_mul(mat, m, s3);
    }
    QVI_m3_scale(mat, s);
  }
}

void QVI_dquat_copy(DualQuat *dst, const DualQuat *src)
{
  memcpy(dst, src, sizeof(DualQuat));
}
