// The object types a level description may name: mesh numbers, by the mesh library's model names.
#pragma once

// The mesh number of a model name (upper case, as the mesh library spells it), or -1.
int Level_Type_By_Name(const char *name);
// The model name of a mesh number 0..201, or null.
const char *Level_Type_Name(int type);
