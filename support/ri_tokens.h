/*
 * The standard tokens of the RenderMan Interface, one constant text each.
 *
 * Each constant is named RI_ followed by its token in upper case: RI_MATTE is
 * "matte", RI_KA is "Ka", RI_NDC is "NDC", RI_PZ is "Pz".  No two tokens differ
 * only in case, so the names are unambiguous.  The texts are not pooled; pass
 * them through intern_string where a pooled pointer is wanted.  The declaration
 * dictionary does not declare them.
 */
#ifndef SUPPORT_RI_TOKENS_H
#define SUPPORT_RI_TOKENS_H

/* Defines token texts as character arrays in one header, so that including code can spell a token
   by name and have the compiler catch a mistyped one. Being inline, each array is one object with
   one address across the whole program; constexpr alone would give each including source file its
   own copy. That address is still not the pooled one: intern_string returns a copy held by the
   pool, so compare a constant with a pooled text through strcmp, or intern the constant first. As
   these are arrays and not pointers, sizeof counts the terminator too: sizeof(RI_MATTE) is 6. */
inline constexpr char RI_MATTE[] = "matte";
inline constexpr char RI_METAL[] = "metal";
inline constexpr char RI_PLASTIC[] = "plastic";
inline constexpr char RI_PAINTEDPLASTIC[] = "paintedplastic";
inline constexpr char RI_SHINYMETAL[] = "shinymetal";
inline constexpr char RI_BUMPY[] = "bumpy";
/* The capital in the text matters, because hash_name and strcmp both tell cases apart. "Ka" hashes
   to 0x4B * 16 + 0x61 = 0x511, while "ka" gives 0x6B * 16 + 0x61 = 0x711, so a lookup with the
   wrong case misses. */
inline constexpr char RI_KA[] = "Ka";
inline constexpr char RI_KD[] = "Kd";
inline constexpr char RI_KS[] = "Ks";
inline constexpr char RI_KR[] = "Kr";
inline constexpr char RI_ROUGHNESS[] = "roughness";
inline constexpr char RI_SPECULARCOLOR[] = "specularcolor";
inline constexpr char RI_DEPTHCUE[] = "depthcue";
inline constexpr char RI_FOG[] = "fog";
inline constexpr char RI_MINDISTANCE[] = "mindistance";
inline constexpr char RI_MAXDISTANCE[] = "maxdistance";
inline constexpr char RI_BACKGROUND[] = "background";
inline constexpr char RI_DISTANCE[] = "distance";
inline constexpr char RI_TEXTURENAME[] = "texturename";
inline constexpr char RI_AMPLITUDE[] = "amplitude";
inline constexpr char RI_AMBIENTLIGHT[] = "ambientlight";
inline constexpr char RI_POINTLIGHT[] = "pointlight";
inline constexpr char RI_DISTANTLIGHT[] = "distantlight";
inline constexpr char RI_SPOTLIGHT[] = "spotlight";
inline constexpr char RI_INTENSITY[] = "intensity";
inline constexpr char RI_LIGHTCOLOR[] = "lightcolor";
inline constexpr char RI_FROM[] = "from";
inline constexpr char RI_TO[] = "to";
inline constexpr char RI_CONEANGLE[] = "coneangle";
inline constexpr char RI_CONEDELTAANGLE[] = "conedeltaangle";
/* With 16 characters and a terminator this text takes 17 bytes, one more than the string pool
   packs into its blocks, so interning it makes a separate allocation. The next longest tokens here
   take 15 bytes and are packed. */
inline constexpr char RI_BEAMDISTRIBUTION[] = "beamdistribution";
inline constexpr char RI_MERGE[] = "merge";
inline constexpr char RI_HIDDEN[] = "hidden";
inline constexpr char RI_PAINT[] = "paint";
inline constexpr char RI_FLATNESS[] = "flatness";
inline constexpr char RI_INSIDE[] = "inside";
inline constexpr char RI_OUTSIDE[] = "outside";
inline constexpr char RI_LH[] = "lh";
inline constexpr char RI_RH[] = "rh";
inline constexpr char RI_PERIODIC[] = "periodic";
inline constexpr char RI_NONPERIODIC[] = "nonperiodic";
inline constexpr char RI_CLAMP[] = "clamp";
inline constexpr char RI_BLACK[] = "black";
inline constexpr char RI_BILINEAR[] = "bilinear";
inline constexpr char RI_BICUBIC[] = "bicubic";
inline constexpr char RI_PRIMITIVE[] = "primitive";
inline constexpr char RI_INTERSECTION[] = "intersection";
/* The prefix and capitals are needed here: union is a C++ keyword and cannot name a constant. */
inline constexpr char RI_UNION[] = "union";
inline constexpr char RI_DIFFERENCE[] = "difference";
inline constexpr char RI_FRAMEBUFFER[] = "framebuffer";
inline constexpr char RI_FILE[] = "file";
/* This text is a prefix of the next three, so compare whole texts; a test of the first three
   characters would take "rgbaz" for "rgb". */
inline constexpr char RI_RGB[] = "rgb";
inline constexpr char RI_RGBA[] = "rgba";
inline constexpr char RI_RGBZ[] = "rgbz";
inline constexpr char RI_RGBAZ[] = "rgbaz";
/* A text of one character, not a char: it takes two bytes with its terminator and can be passed
   wherever a const char* is expected. */
inline constexpr char RI_A[] = "a";
inline constexpr char RI_Z[] = "z";
inline constexpr char RI_AZ[] = "az";
inline constexpr char RI_PERSPECTIVE[] = "perspective";
inline constexpr char RI_ORTHOGRAPHIC[] = "orthographic";
inline constexpr char RI_FOV[] = "fov";
inline constexpr char RI_ORIGIN[] = "origin";
inline constexpr char RI_RASTER[] = "raster";
inline constexpr char RI_SCREEN[] = "screen";
inline constexpr char RI_CAMERA[] = "camera";
inline constexpr char RI_WORLD[] = "world";
inline constexpr char RI_OBJECT[] = "object";
inline constexpr char RI_CURRENT[] = "current";
inline constexpr char RI_NDC[] = "NDC";
inline constexpr char RI_EYE[] = "eye";
inline constexpr char RI_SHADER[] = "shader";
inline constexpr char RI_P[] = "P";
inline constexpr char RI_PZ[] = "Pz";
inline constexpr char RI_PW[] = "Pw";
inline constexpr char RI_N[] = "N";
inline constexpr char RI_NP[] = "Np";
inline constexpr char RI_CS[] = "Cs";
inline constexpr char RI_OS[] = "Os";
inline constexpr char RI_S[] = "s";
inline constexpr char RI_T[] = "t";
inline constexpr char RI_ST[] = "st";
inline constexpr char RI_CONSTANT[] = "constant";
inline constexpr char RI_SMOOTH[] = "smooth";
inline constexpr char RI_IGNORE[] = "ignore";
inline constexpr char RI_PRINT[] = "print";
inline constexpr char RI_ABORT[] = "abort";
inline constexpr char RI_HANDLER[] = "handler";
inline constexpr char RI_COMMENT[] = "comment";
inline constexpr char RI_STRUCTURE[] = "structure";
inline constexpr char RI_IDENTIFIER[] = "identifier";
inline constexpr char RI_NAME[] = "name";
inline constexpr char RI_LINEAR[] = "linear";
inline constexpr char RI_CUBIC[] = "cubic";
inline constexpr char RI_WIDTH[] = "width";
inline constexpr char RI_CONSTANTWIDTH[] = "constantwidth";

#endif
