// Turns a readable level description (data/levels/<n>.lvl, format in data/levels/README.md) into the
// records of a level file.
#pragma once
#include "world/level_format.h"

#include <string>

// Reads "<levels_dir>/<level>.lvl" (and the files it includes) and builds the level's records.
// False with "file:line: reason" in error when the description is wrong or the level breaks a rule
// the loader depends on.
bool Level_Compile_File(const std::string &levels_dir, int level, Level_Contents &out, std::string &error);

// The same for a description held in memory; includes are looked up in levels_dir.
bool Level_Compile_Text(const std::string &levels_dir, const std::string &name, const std::string &text, int level,
                        Level_Contents &out, std::string &error);

// Checks the rules every level file must keep; false with the reason.
bool Level_Validate(const Level_Contents &level, int number, std::string &error);
