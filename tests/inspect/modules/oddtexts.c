/* A shader module whose texts and numbers test the escaping and the number
   forms of `parvex --json`: quotes, backslashes and control characters,
   UTF-8 and bytes that are not UTF-8, infinities, NaN, negative zero, the
   smallest and largest floats. */
#include <float.h>
#include <math.h>

#include "parvex/parvex.h"

static const float tenth = 0.1f;
static const float third = 1.0f / 3.0f;
static const float infinite = INFINITY;
static const float negative_infinite = -INFINITY;
static const float not_a_number = NAN;
static const float negative_zero = -0.0f;
static const float smallest = 1e-45f;
static const float largest = FLT_MAX;
static const float thirds[3] = {1.0f / 3.0f, 2.0f / 3.0f, -1e-10f};
static const float spread[16] = {1e38f,   1e-38f,   123456789.0f, 0.3f,  -2.5f,    16777217.0f, 1e10f,  7.0f,
                                 FLT_MIN, -FLT_MAX, 0.0f,         1e-7f, 65504.0f, 3.14159274f, 100.0f, -0.001f};

const char *shadername = "odd \"name\" \\ tab\t line\n control\x01 delete\x7f caf\xc3\xa9";
const char *shadertype = "light";
int paraminfosize = sizeof(PARAM_INFO);

/* name, type, detail, skip_default, is_output, array_length, reserved, space, default */
PARAM_INFO param_info[] = {
    {"quote\"back\\slash", 4, 2, 0, 0, 0, {0}, "sp\"ace\\", "line1\nline2\ttab\x1f end\r"},
    {"caf\xc3\xa9", 1, 2, 0, 0, 0, {0}, 0, &tenth},
    {"emoji\xf0\x9f\x8e\xa8", 1, 2, 0, 0, 0, {0}, 0, &third},
    {"latin1\xe9", 1, 2, 0, 0, 0, {0}, 0, &third},
    {"overlong\xc0\xaf", 1, 2, 0, 0, 0, {0}, 0, &third},
    {"surrogate\xed\xa0\x80", 1, 2, 0, 0, 0, {0}, 0, &third},
    {"infinite", 1, 2, 0, 0, 0, {0}, 0, &infinite},
    {"negative_infinite", 1, 2, 0, 0, 0, {0}, 0, &negative_infinite},
    {"not_a_number", 1, 2, 0, 0, 0, {0}, 0, &not_a_number},
    {"negative_zero", 1, 2, 0, 0, 0, {0}, 0, &negative_zero},
    {"smallest", 1, 2, 0, 0, 0, {0}, 0, &smallest},
    {"largest", 1, 2, 0, 0, 0, {0}, 0, &largest},
    {"thirds", 6, 3, 0, 1, 3, {0}, "object", thirds},
    {"spread", 9, 2, 0, 0, 0, {0}, 0, spread},
    {0, 0, 0, 0, 0, 0, {0}, 0, 0},
};
