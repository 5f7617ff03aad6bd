// Operating-system services: files with the game's own path texts, time, message boxes, URLs.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>

// The game spells paths the way its data tables do ("Colour Maps\0.bmp", "String\ENGLISH.txt").
// Os_Path turns such a text into a path this file system opens: '\' becomes '/', and when the
// exact spelling is missing, each component is matched without regard to case. It names the file to
// read: the save folder's copy when there is one (see Os_Use_Save_Folder), else the program folder's.
// The writers (an Os_Open mode that writes, Os_Write_File_Atomic, Os_Delete_File, Os_Remove_Stale_Temp,
// Os_Make_Folder) work in the save folder.
std::string Os_Path(const char *game_path);
// Where a game path is written (its folders in the user's data folder made on the way); empty when
// nothing may be saved.
std::string Os_Write_Path(const char *game_path);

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

// Where the game's own files (log, settings, hiscores, packs) are written. A program folder that can be
// written keeps them beside the game data; an installed, read-only one sends them to the user's data
// folder, which then also comes first when a game path is read (a pack built there shadows none in the
// program folder). With neither, the game plays on and saves nothing.
enum Os_Save_Place { OS_SAVE_PROGRAM_FOLDER, OS_SAVE_USER_FOLDER, OS_SAVE_NOWHERE };
struct Os_Save_Folder {
  Os_Save_Place place = OS_SAVE_PROGRAM_FOLDER;
  std::string path;  // the user's folder, or the one that could not be made; empty for the program folder
  std::string error; // why nothing can be saved
};
// A folder this process may create files in.
bool Os_Folder_Writable(const char *path);
// The choice, creating the user's folder ($XDG_DATA_HOME/zorun when that is an absolute path, else
// $HOME/.local/share/zorun) when the program folder cannot take the files.
Os_Save_Folder Os_Choose_Save_Folder(bool program_folder_writable, const char *xdg_data_home, const char *home);
// The same for the working folder and this process's environment.
Os_Save_Folder Os_Choose_Save_Folder();
// Game paths are written from now on where folder says (relative paths only: a path the player chose
// stays as chosen).
void Os_Use_Save_Folder(const Os_Save_Folder &folder);
const Os_Save_Folder &Os_Current_Save_Folder();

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
