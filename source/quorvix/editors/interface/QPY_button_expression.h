/* The scripting layer's evaluation of a number typed into a button. Until the interpreter is
 * built this takes a whole plain number only (optional sign, decimal digits, a fraction and an
 * exponent, blanks around it) and refuses everything else. */
#pragma once

struct bContext;

/* 1 and the value in r_value when text evaluates, else 0 (r_value untouched). */
int QPY_button_expression_eval(bContext *C, const char *text, double *r_value);
