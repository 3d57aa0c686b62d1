/* The evaluation of a number typed into a button: through the scripting layer's slot
 * (UI_hooks.script_expression_eval) when it is filled, else a whole plain number only (optional
 * sign, decimal digits, a fraction and an exponent, blanks around it). */
#pragma once

struct bContext;

/* 1 and the value in r_value when text evaluates, else 0 (r_value untouched). */
int QPY_button_expression_eval(bContext *C, const char *text, double *r_value);
