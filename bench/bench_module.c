/* The shader module of the benchmark libraries: a surface with a parameter
   of each kind the dialog scripts write. */
#include "parvex/parvex.h"

static const float diffuse = 0.8f;
static const float tint[3] = {1.0f, 0.5f, 0.25f};
static const float origin[3] = {0.0f, 0.0f, 0.0f};
static const float placement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

const char *shadername = "benchsurface";
const char *shadertype = "surface";
int paraminfosize = sizeof(PARAM_INFO);

/* name, type, detail, skip_default, is_output, array_length, reserved, space, default */
PARAM_INFO param_info[] = {
    {"Kd", 1, 2, 0, 0, 0, {0}, 0, &diffuse},         {"tint", 3, 2, 0, 0, 0, {0}, 0, tint},
    {"origin", 2, 2, 0, 0, 0, {0}, "world", origin}, {"texturename", 4, 2, 0, 0, 0, {0}, 0, "maps/wood.tx"},
    {"placement", 9, 2, 0, 0, 0, {0}, 0, placement}, {0, 0, 0, 0, 0, 0, {0}, 0, 0},
};
