#include "shell/language.h"

String D3DString;

#include "platform/os.h"

#include <cstdio>

int String::Load(unsigned language) {
  static const char *const names[] = {"ENGLISH", "GERMAN", "FRENCH", "SPANISH", "ITALIAN"};
  char path[260];
  std::snprintf(path, sizeof path, "String\\%s.txt", names[language < 5 ? language : 0]);
  if (!Os_File_Exists(path)) std::snprintf(path, sizeof path, "String\\ENGLISH.txt");
  if (!Os_File_Exists(path)) {
    D3DError_Log.Error_Printf("String::Load - %s NOT FOUND", path);
    return 0;
  }
  return 1;
}
