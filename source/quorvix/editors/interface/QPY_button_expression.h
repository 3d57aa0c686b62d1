/* The evaluation of a number typed into a button: through the scripting layer's slot
 * (UI_hooks.script_expression_eval) when it is filled, else a whole plain number only (optional
 * sign, decimal digits, a fraction and an exponent, blanks around it). */
#pragma once

struct bContext;

/* 1 and the value in r_value when text evaluates, else 0 (r_value untouched). Named apart from
 * the scripting layer's evaluator, which answers 0 on success: with one name the program linked
 * that one here and refused every typed number. */
int UI_button_expression_eval(bContext *C, const char *text, double *r_value);
