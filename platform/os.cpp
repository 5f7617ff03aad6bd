#include "platform/os.h"

#include <SDL.h>
#include <dirent.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <fcntl.h>
#include <fnmatch.h>
#include <sched.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

#if defined(__GLIBC__)
// One heap for every thread. With one per thread that allocates (the loaders' decoders, the software
// driver's drawing threads, the mixer) each kept the pages it had freed, about 12 MiB in all; the threads
// rarely allocate while a frame is drawn, and the CPU per frame shows no cost from sharing the heap's lock
// (bench/README.md, eighth round). Set before main, so before any thread starts.
[[maybe_unused]] const int g_arena_limit = [] {
  mallopt(M_ARENA_MAX, 1);
  return 0;
}();
#endif

void (*g_prompt_logger)(const char *) = nullptr;
Os_Save_Folder g_save_folder;

std::string Slashes(const char *game_path) {
  std::string p = game_path ? game_path : "";
  for (char &c : p)
    if (c == '\\') c = '/';
  return p;
}

bool Exists(const std::string &p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// Finds an entry of folder whose name equals name without regard to case.
bool Match_In_Folder(const std::string &folder, const std::string &name, std::string &found) {
  DIR *d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent *e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(d);
  return ok;
}

// p (slashes already turned) under root ("" the working folder; an absolute p ignores root), each
// component that does not exist as spelt matched without regard to case.
std::string Repair_Case(const std::string &root, const std::string &p) {
  auto under_root = [&](const std::string &relative) {
    return root.empty() || (!relative.empty() && relative[0] == '/') ? relative : root + "/" + relative;
  };
  if (p.empty() || Exists(under_root(p))) return under_root(p);
  // Walk the components, repairing the case of each one that does not exist as spelt.
  std::string built;
  std::size_t pos = 0;
  if (p[0] == '/') {
    built = "/";
    pos = 1;
  }
  while (pos <= p.size()) {
    std::size_t slash = p.find('/', pos);
    std::string part = p.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (!part.empty()) {
      std::string candidate = built.empty() || built == "/" ? built + part : built + "/" + part;
      if (!Exists(under_root(candidate))) {
        std::string found;
        std::string folder = built.empty() ? "." : built;
        if (Match_In_Folder(under_root(folder), part, found))
          candidate = built.empty() || built == "/" ? built + found : built + "/" + found;
      }
      built = candidate;
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  // Keep a trailing slash the caller gave (folder names such as "Classic\").
  if (!p.empty() && p.back() == '/' && (built.empty() || built.back() != '/')) built += '/';
  return under_root(built);
}

bool In_User_Folder(const std::string &p) {
  return g_save_folder.place == OS_SAVE_USER_FOLDER && !p.empty() && p[0] != '/';
}

// Every folder of path up to the last, made as needed.
bool Make_Folders(const std::string &path, bool last_too) {
  std::size_t end = last_too ? path.size() : path.rfind('/');
  if (end == std::string::npos || end == 0) return true;
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string folder = path.substr(0, slash == std::string::npos || slash > end ? end : slash);
    if (!folder.empty() && ::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos || slash >= end) return true;
  }
}

// Where a game path is written: the program folder, or the user's folder (its sub-folders made on the
// way, as the program folder ships them); empty when nothing may be saved.
std::string Write_Path(const char *game_path) {
  std::string p = Slashes(game_path);
  if (p.empty() || p[0] == '/' || g_save_folder.place == OS_SAVE_PROGRAM_FOLDER) return Repair_Case("", p);
  if (g_save_folder.place == OS_SAVE_NOWHERE) return "";
  std::string path = Repair_Case(g_save_folder.path, p);
  Make_Folders(path, false);
  return path;
}

bool Writes(const char *mode) { return mode && (std::strpbrk(mode, "wa+") != nullptr); }

// The names in a folder matching a wildcard pattern without regard to case.
void Matching_Names(const std::string &folder, const std::string &pattern, std::set<std::string> &names) {
  DIR *d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return;
  while (dirent *e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (::fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD) == 0) names.insert(e->d_name);
  }
  ::closedir(d);
}

} // namespace

std::string Os_Path(const char *game_path) {
  std::string p = Slashes(game_path);
  if (In_User_Folder(p)) {
    std::string saved = Repair_Case(g_save_folder.path, p);
    if (Exists(saved)) return saved;
  }
  return Repair_Case("", p);
}

std::string Os_Write_Path(const char *game_path) { return Write_Path(game_path); }

std::FILE *Os_Open(const char *game_path, const char *mode) {
  if (!Writes(mode)) return std::fopen(Os_Path(game_path).c_str(), mode);
  std::string path = Write_Path(game_path);
  if (path.empty()) {
    errno = EROFS;
    return nullptr;
  }
  return std::fopen(path.c_str(), mode);
}

bool Os_File_Exists(const char *game_path) {
  std::string p = Os_Path(game_path);
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), R_OK) == 0;
}

bool Os_Path_Exists(const char *game_path) {
  struct stat st;
  return ::lstat(Os_Path(game_path).c_str(), &st) == 0;
}

bool Os_Delete_File(const char *game_path) {
  std::string path = Write_Path(game_path);
  return !path.empty() && ::unlink(path.c_str()) == 0;
}

int Os_Count_Files(const char *game_pattern) {
  std::string p = Slashes(game_pattern);
  std::size_t slash = p.rfind('/');
  std::string folder = slash == std::string::npos ? "" : p.substr(0, slash);
  std::string pattern = slash == std::string::npos ? p : p.substr(slash + 1);
  // A file the game made in the user's folder and one shipped beside the program are one file.
  std::set<std::string> names;
  Matching_Names(Repair_Case("", folder), pattern, names);
  if (In_User_Folder(folder.empty() ? "." : folder))
    Matching_Names(Repair_Case(g_save_folder.path, folder), pattern, names);
  return static_cast<int>(names.size());
}

long long Os_File_Size(const char *game_path) {
  struct stat st;
  if (::stat(Os_Path(game_path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

bool Os_Read_File(const char *game_path, std::string &out) {
  std::FILE *f = Os_Open(game_path, "rb");
  if (!f) return false;
  out.clear();
  // Sized once: grown 64 KiB at a time, a large file is copied over and over into fresh pages.
  struct stat st;
  if (::fstat(::fileno(f), &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool Os_Write_File_Atomic(const char *game_path, const void *data, std::size_t size) {
  std::string path = Write_Path(game_path);
  if (path.empty()) return false;
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char *p = static_cast<const char *>(data);
  std::size_t left = size;
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    p += w;
    left -= static_cast<std::size_t>(w);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  std::string::size_type slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir); // a file system that cannot flush a folder has nothing more to do for it
    ::close(dir);
  }
  return true;
}

bool Os_Remove_Stale_Temp(const char *game_path) {
  std::string path = Write_Path(game_path);
  if (path.empty()) return false;
  std::string tmp = path + ".tmp";
  struct stat st;
  return ::lstat(tmp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(tmp.c_str()) == 0;
}

bool Os_Make_Folder(const char *game_path) {
  std::string p = Write_Path(game_path);
  if (p.empty()) return false;
  return ::mkdir(p.c_str(), 0755) == 0 || errno == EEXIST;
}

bool Os_Folder_Writable(const char *path) {
  struct stat st;
  return path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) && ::access(path, W_OK | X_OK) == 0;
}

Os_Save_Folder Os_Choose_Save_Folder(bool program_folder_writable, const char *xdg_data_home, const char *home) {
  Os_Save_Folder out;
  if (program_folder_writable) return out;
  // A relative XDG_DATA_HOME is not a place anyone chose: it is ignored, as the desktop's own tools do.
  if (xdg_data_home && xdg_data_home[0] == '/')
    out.path = std::string(xdg_data_home) + "/zorun";
  else if (home && home[0] == '/')
    out.path = std::string(home) + "/.local/share/zorun";
  if (out.path.empty()) {
    out.place = OS_SAVE_NOWHERE;
    out.error = "neither XDG_DATA_HOME nor HOME names a folder";
    return out;
  }
  if (!Make_Folders(out.path, true)) {
    out.place = OS_SAVE_NOWHERE;
    out.error = std::string("cannot be made: ") + std::strerror(errno);
    return out;
  }
  if (!Os_Folder_Writable(out.path.c_str())) {
    out.place = OS_SAVE_NOWHERE;
    out.error = "cannot be written";
    return out;
  }
  out.place = OS_SAVE_USER_FOLDER;
  return out;
}

Os_Save_Folder Os_Choose_Save_Folder() {
  return Os_Choose_Save_Folder(Os_Folder_Writable("."), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

void Os_Use_Save_Folder(const Os_Save_Folder &folder) { g_save_folder = folder; }

const Os_Save_Folder &Os_Current_Save_Folder() { return g_save_folder; }

bool Os_Change_To_Program_Folder() {
  char *base = SDL_GetBasePath();
  if (!base) return false;
  bool ok = ::chdir(base) == 0;
  SDL_free(base);
  return ok;
}

Os_Local_Time Os_Get_Local_Time() {
  timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  time_t secs = ts.tv_sec;
  tm t;
  ::localtime_r(&secs, &t);
  Os_Local_Time out;
  out.year = t.tm_year + 1900;
  out.month = t.tm_mon + 1;
  out.day = t.tm_mday;
  out.weekday = t.tm_wday;
  out.hour = t.tm_hour;
  out.minute = t.tm_min;
  out.second = t.tm_sec;
  out.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return out;
}

std::int64_t Os_Monotonic_Ns() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void Os_Sleep_Ms(int milliseconds) {
  timespec ts{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void Os_Yield() { ::sched_yield(); }

const char *Os_File_Version() { return ZORUN_VERSION_TEXT; }

std::string Os_System_Name() {
  utsname u;
  if (::uname(&u) != 0) return "UNKNOWN";
  return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

bool Os_Physical_Memory(std::uint64_t &available, std::uint64_t &total) {
  available = total = 0;
  std::FILE *f = std::fopen("/proc/meminfo", "r");
  if (!f) return false;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    unsigned long long kb = 0;
    if (std::sscanf(line, "MemTotal: %llu kB", &kb) == 1) total = kb * 1024ULL;
    else if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) available = kb * 1024ULL;
  }
  std::fclose(f);
  return total != 0;
}

bool Os_Unattended() {
  const char *v = std::getenv("ZORUN_UNATTENDED");
  return v && std::strcmp(v, "1") == 0;
}

void Os_Set_Prompt_Logger(void (*logger)(const char *text)) { g_prompt_logger = logger; }

static void Report_Unattended(const char *what, const char *title, const char *text) {
  std::fprintf(stderr, "zorun: %s [%s] %s\n", what, title ? title : "", text ? text : "");
  if (g_prompt_logger) {
    char line[256];
    std::snprintf(line, sizeof line, "%s [%s] %s", what, title ? title : "", text ? text : "");
    g_prompt_logger(line);
  }
}

void Os_Message_Box(const char *title, const char *text, Os_Box_Kind kind) {
  if (Os_Unattended()) {
    Report_Unattended("Message box", title, text);
    return;
  }
  Uint32 flags = kind == OS_BOX_ERROR     ? SDL_MESSAGEBOX_ERROR
                 : kind == OS_BOX_WARNING ? SDL_MESSAGEBOX_WARNING
                                          : SDL_MESSAGEBOX_INFORMATION;
  if (SDL_ShowSimpleMessageBox(flags, title, text, nullptr) != 0)
    std::fprintf(stderr, "zorun: %s: %s\n", title ? title : "", text ? text : "");
}

bool Os_Open_Url(const char *url) {
  if (Os_Unattended()) {
    Report_Unattended("Open URL", "", url);
    return true;
  }
  return SDL_OpenURL(url) == 0;
}

void Os_Return_Free_Memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}
