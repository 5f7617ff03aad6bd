// Operating-system services: files with the game's own path texts, time, message boxes, URLs.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>

// The game spells paths the way its data tables do ("Colour Maps\0.bmp", "String\ENGLISH.txt").
// Os_Path turns such a text into a path this file system opens: '\' becomes '/', and when the
// exact spelling is missing, each component is matched without regard to case.
std::string Os_Path(const char *game_path);

// fopen on a game path; mode as fopen's.
std::FILE *Os_Open(const char *game_path, const char *mode);
// A regular file this program can read.
bool Os_File_Exists(const char *game_path);
// Anything under that name, readable or not, file or folder: what a save must not replace unseen.
bool Os_Path_Exists(const char *game_path);
bool Os_Delete_File(const char *game_path);
// Number of directory entries matching a wildcard pattern ("Classic\Levels\*.dat").
int Os_Count_Files(const char *game_pattern);
// Size of a file in bytes, -1 when it cannot be read.
long long Os_File_Size(const char *game_path);
// Reads a whole file; false when it cannot be read.
bool Os_Read_File(const char *game_path, std::string &out);
// Writes a whole file so that a crash or a full disk never leaves a half-written one: a temporary
// file in the same folder ("<name>.tmp"), flushed to disk, renamed over the old one, and the folder
// flushed so the rename itself survives a power cut.
bool Os_Write_File_Atomic(const char *game_path, const void *data, std::size_t size);
// Removes the temporary file an interrupted Os_Write_File_Atomic left beside game_path; true when there was one.
bool Os_Remove_Stale_Temp(const char *game_path);
bool Os_Make_Folder(const char *game_path);

// Works in the program's own folder, so relative data paths resolve wherever it was started from.
bool Os_Change_To_Program_Folder();

struct Os_Local_Time {
  int year, month /*1..12*/, day, weekday /*0 = Sunday*/, hour, minute, second, millisecond;
};
Os_Local_Time Os_Get_Local_Time();

// Monotonic clock in nanoseconds; sleeping and yielding the processor.
std::int64_t Os_Monotonic_Ns();
void Os_Sleep_Ms(int milliseconds);
void Os_Yield();

// The program's version text, compiled in.
const char *Os_File_Version();
// One line naming the operating system ("Linux 6.1.0 x86_64").
std::string Os_System_Name();
// Physical memory in bytes; false when unknown.
bool Os_Physical_Memory(std::uint64_t &available, std::uint64_t &total);
// Hands memory freed after a burst of loading back to the system, from every thread's heap.
void Os_Return_Free_Memory();

// Set by ZORUN_UNATTENDED=1: nothing may wait for a person (message boxes and URLs go to stderr).
bool Os_Unattended();
enum Os_Box_Kind { OS_BOX_ERROR, OS_BOX_WARNING, OS_BOX_INFORMATION };
void Os_Message_Box(const char *title, const char *text, Os_Box_Kind kind);
// Opens a URL in the user's browser; false when it could not be handed over.
bool Os_Open_Url(const char *url);
// Called by the log so that unattended prompts also reach the log file.
void Os_Set_Prompt_Logger(void (*logger)(const char *text));
