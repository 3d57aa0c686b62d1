#include "QPY_button_expression.h"
#include "UI_hooks.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

int UI_button_expression_eval(bContext *C, const char *text, double *r_value)
{
  if (!text) {
    return 0;
  }
  const char *first = text;
  while (isspace((unsigned char)*first)) {
    first++;
  }
  /* Blank text leaves the value alone, as without the interpreter. */
  if (UI_hooks.script_expression_eval && *first) {
    double value = 0.0;
    if (UI_hooks.script_expression_eval(C, text, &value) != 0) {
      return 0;
    }
    *r_value = value;
    return 1;
  }
  const char *p = text;
  while (isspace((unsigned char)*p)) {
    p++;
  }
  /* strtod would also take "inf", "nan" and hexadecimal forms, which are expressions here. */
  const char *q = p;
  if (*q == '+' || *q == '-') {
    q++;
  }
  if (!isdigit((unsigned char)*q) && !(*q == '.' && isdigit((unsigned char)q[1]))) {
    return 0;
  }
  if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
    return 0;
  }
  char *end = nullptr;
  double value = strtod(p, &end);
  if (end == p || !std::isfinite(value)) {
    return 0;
  }
  while (isspace((unsigned char)*end)) {
    end++;
  }
  if (*end != '\0') {
    return 0;
  }
  *r_value = value;
  return 1;
}
