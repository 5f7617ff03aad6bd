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
#include <vector>

namespace {

void (*g_prompt_logger)(const char *) = nullptr;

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

} // namespace

std::string Os_Path(const char *game_path) {
  std::string p = Slashes(game_path);
  if (p.empty() || Exists(p)) return p;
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
      if (!Exists(candidate)) {
        std::string found;
        std::string folder = built.empty() ? "." : built;
        if (Match_In_Folder(folder, part, found))
          candidate = built.empty() || built == "/" ? built + found : built + "/" + found;
      }
      built = candidate;
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  // Keep a trailing slash the caller gave (folder names such as "Classic\").
  if (!p.empty() && p.back() == '/' && (built.empty() || built.back() != '/')) built += '/';
  return built;
}

std::FILE *Os_Open(const char *game_path, const char *mode) { return std::fopen(Os_Path(game_path).c_str(), mode); }

bool Os_File_Exists(const char *game_path) {
  std::string p = Os_Path(game_path);
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), R_OK) == 0;
}

bool Os_Path_Exists(const char *game_path) {
  struct stat st;
  return ::lstat(Os_Path(game_path).c_str(), &st) == 0;
}

bool Os_Delete_File(const char *game_path) { return ::unlink(Os_Path(game_path).c_str()) == 0; }

int Os_Count_Files(const char *game_pattern) {
  std::string p = Slashes(game_pattern);
  std::size_t slash = p.rfind('/');
  std::string folder = slash == std::string::npos ? "." : Os_Path(p.substr(0, slash).c_str());
  std::string pattern = slash == std::string::npos ? p : p.substr(slash + 1);
  DIR *d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return 0;
  int count = 0;
  while (dirent *e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (::fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD) == 0) ++count;
  }
  ::closedir(d);
  return count;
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
  std::string path = Os_Path(game_path);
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
  std::string tmp = Os_Path(game_path) + ".tmp";
  struct stat st;
  return ::lstat(tmp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(tmp.c_str()) == 0;
}

bool Os_Make_Folder(const char *game_path) {
  std::string p = Os_Path(game_path);
  return ::mkdir(p.c_str(), 0755) == 0 || errno == EEXIST;
}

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
