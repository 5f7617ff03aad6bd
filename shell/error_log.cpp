#include "shell/error_log.h"

#include "platform/os.h"
#include "platform/window.h"
#include "shell/sage.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

Error_Log D3DError_Log;

namespace {

const char *const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char *const kMonths[] = {"dummy month", "January", "February", "March",     "April",   "May",     "June",
                               "July",        "August",  "September", "October", "November", "December"};

void Log_Prompt(const char *text) {
  // A prompt that could not be shown still belongs in the log, but must not recurse into a box.
  if (D3DError_Log.logging_on) Save_Error_Log_To_File(D3DError_Log.file_name, text, 0);
}

} // namespace

int Save_Error_Log_To_File(const char *name, const char *text, int mode) {
  Error_Log &log = D3DError_Log;
  if (!name || !name[0]) return 0;
  // A full log stays as it is for the rest of the run: its last line already says why it stops.
  if (log.overflow) return 0;
  if (!text || !text[0]) return 1;
  if (std::strlen(text) > ERROR_LOG_TEXT_SIZE) return 0;

  Os_Local_Time t = Os_Get_Local_Time();
  char line[ERROR_LOG_TEXT_SIZE + 64];
  int indent = log.depth - 1;
  if (indent < 0) indent = 0;
  if (indent > 20) indent = 20;
  int n = std::snprintf(line, sizeof line, "%*s%d:%d:%d:%d %s\r\n", indent, "", t.hour, t.minute, t.second,
                        t.millisecond, text);
  if (n < 0) return 0;
  if (n >= static_cast<int>(sizeof line)) n = static_cast<int>(sizeof line) - 1;

  if (!log.file) {
    // Append mode, so a reopened log never writes over its own head.
    log.file = Os_Open(name, mode == 1 ? "wb" : "ab");
    if (!log.file) {
      log.logging_on = 0;
      log.Add_Line(mode == 1 ? "Save_Error_Log_To_File() CreateFile FILE FAILED"
                             : "Save_Error_Log_To_File() CreateFile APPEND TO FILE FAILED");
      return 0;
    }
  }
  long size = std::ftell(log.file);
  if (size < 0) size = 0;
  if (size + n < ERROR_LOG_SIZE_CAP - ERROR_LOG_LAST_LINE_ROOM) {
    if (std::fwrite(line, 1, static_cast<std::size_t>(n), log.file) != static_cast<std::size_t>(n) ||
        std::fflush(log.file) != 0) {
      log.logging_on = 0;
      log.Add_Line("Save_Error_Log_To_File() WriteFile FAILED");
      return 0;
    }
    if (mode == 2) {
      std::fclose(log.file);
      log.file = nullptr;
    }
    return 1;
  }
  // The cap keeps a long session's log readable and its disk use bounded; the game plays on without it.
  char last[ERROR_LOG_LAST_LINE_ROOM];
  int m = std::snprintf(last, sizeof last,
                        "%d:%d:%d:%d The error log is full (%ld bytes): nothing more is written this run\r\n",
                        t.hour, t.minute, t.second, t.millisecond, ERROR_LOG_SIZE_CAP);
  if (m > 0 && m < static_cast<int>(sizeof last) && size + m < ERROR_LOG_SIZE_CAP) {
    std::fwrite(last, 1, static_cast<std::size_t>(m), log.file);
    std::fflush(log.file);
  }
  log.logging_on = 0;
  log.overflow = 1;
  return 0;
}

int Error_Log::Add_Line(const char *text) {
  int ok = 0;
  if (logging_on) ok = Save_Error_Log_To_File(file_name, text, 0);
  if (!ok && !overflow) {
    // Without a log, reports reach the person once and then stderr, never a box per line.
    static bool box_shown = false;
    if (!box_shown) {
      box_shown = true;
      Os_Message_Box("Error", text ? text : "", OS_BOX_ERROR);
    } else {
      std::fprintf(stderr, "zorun: %s\n", text ? text : "");
    }
  }
  return ok;
}

int Error_Log::Error_Printf(const char *format, ...) {
  char text[ERROR_LOG_TEXT_SIZE + 1];
  va_list args;
  va_start(args, format);
  int ok = Add_Formatted(text, sizeof text, format, args);
  va_end(args);
  if (!first_error_seen) {
    first_error_seen = 1;
    std::snprintf(first_error, sizeof first_error, "%s", text);
  }
  return ok;
}

int Error_Log::Log_Printf(const char *format, ...) {
  char text[ERROR_LOG_TEXT_SIZE + 1];
  va_list args;
  va_start(args, format);
  int ok = Add_Formatted(text, sizeof text, format, args);
  va_end(args);
  return ok;
}

int Error_Log::Notice_Printf(const char *format, ...) {
  char text[ERROR_LOG_TEXT_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (notice_count < ERROR_LOG_NOTICES) std::snprintf(notices[notice_count++], ERROR_LOG_TEXT_SIZE, "%s", text);
  return Log_Printf("Notice to the player: %s", text);
}

bool Error_Log::Take_Notice(char *text, std::size_t size) {
  if (notice_count <= 0) return false;
  std::snprintf(text, size, "%s", notices[0]);
  for (int i = 1; i < notice_count; ++i) std::memcpy(notices[i - 1], notices[i], ERROR_LOG_TEXT_SIZE);
  --notice_count;
  return true;
}

int Error_Log::Log_Once_Printf(const char *format, ...) {
  char text[ERROR_LOG_TEXT_SIZE + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // FNV-1a: a clash only drops one information line.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char *c = text; *c; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
  for (int i = 0; i < once_count; ++i)
    if (once_seen[i] == hash) return 1;
  // Past the table's end every line is written again, as plain information lines are.
  if (once_count < ERROR_LOG_ONCE_LINES) once_seen[once_count++] = hash;
  return Add_Line(text);
}

int Error_Log::Add_Formatted(char *text, std::size_t size, const char *format, va_list args) {
  std::vsnprintf(text, size, format, args);
  return Add_Line(text);
}

int Error_Log::Defer_Printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(deferred[deferred_count], ERROR_LOG_TEXT_SIZE, format, args);
  va_end(args);
  deferred_count = deferred_count + 1 < ERROR_LOG_DEFERRED_ROWS - 1 ? deferred_count + 1 : ERROR_LOG_DEFERRED_ROWS - 1;
  return 1;
}

int Error_Log::Write_Date_Stamp(const char *suffix) {
  Os_Local_Time t = Os_Get_Local_Time();
  int month = t.month >= 1 && t.month <= 12 ? t.month : 0;
  int weekday = t.weekday >= 0 && t.weekday <= 6 ? t.weekday : 0;
  char text[ERROR_LOG_TEXT_SIZE + 1];
  std::snprintf(text, sizeof text, "%d:%d:%d, %s %s %d, %d%s", t.hour, t.minute, t.second, kWeekdays[weekday],
                kMonths[month], t.day, t.year, suffix ? suffix : "");
  if (!Save_Error_Log_To_File(file_name, text, 1)) {
    logging_on = 0;
    return 0;
  }
  return 1;
}

int Error_Log::Close() {
  if (file) {
    Log_Printf(" ");
    // The closing stamp appends to the open file; mode 1 only truncates when no file is open.
    Write_Date_Stamp(" ");
    std::fclose(file);
    file = nullptr;
  }
  Show_First_Error();
  return 1;
}

void Error_Log::Show_First_Error() {
  if (first_error_seen)
    Os_Message_Box(overflow ? "Error Log Overflow" : "First Error Encountered", first_error, OS_BOX_ERROR);
}

namespace {
// The methods traced so far: a log started afresh traces each of them again, as a new program's does.
// Never freed, so a method traced while the program's globals go away still finds it.
std::vector<Trace_Flag *> &Traced() {
  static auto *traced = new std::vector<Trace_Flag *>;
  return *traced;
}
} // namespace

void Error_Log::Reset_State() {
  if (file) std::fclose(file);
  *this = Error_Log();
  for (Trace_Flag *flag : Traced())
    flag->traced = false;
  Traced().clear();
}

int Fail(const char *text) {
  D3DError_Log.Error_Printf("%s", text);
  return 0;
}

namespace {
// Follows template and parameter brackets through a signature.
struct Bracket_Depth {
  int angle = 0;
  int paren = 0;
  bool At_Top() const { return angle == 0 && paren == 0; }
  // True when c is a character of its own outside every bracket.
  bool Outside(char c) {
    switch (c) {
    case '<': ++angle; return false;
    case '>': angle -= angle > 0; return false;
    case '(': ++paren; return false;
    case ')': paren -= paren > 0; return false;
    default: return At_Top();
    }
  }
};
} // namespace

// GCC writes the whole signature ("int Render::Mesh_Pass(int)", "Render::Render()", "static void
// Repairs::Text(...) [with long unsigned int N = 4]", "Main::Frame_Move()::<lambda(int)>",
// "int {anonymous}::Read_File(const char*)", "int Outer()::Local::Method()"): the name is the qualified word
// before the last parameter list outside brackets, without namespaces, template arguments or the enclosing
// function of a local class, and its last two parts.
Function_Label Function_Name(const std::source_location &where) {
  Function_Label label = {};
  std::string_view full = where.function_name();
  if (std::size_t with = full.find(" [with "); with != std::string_view::npos) full = full.substr(0, with);
  std::size_t open = std::string_view::npos;
  Bracket_Depth depth;
  for (std::size_t i = 0; i < full.size(); ++i) {
    if (full.substr(i).starts_with("operator()")) {
      i += 9;
      continue;
    }
    if (full[i] == '(' && depth.At_Top()) open = i;
    depth.Outside(full[i]);
  }
  std::string_view head = full.substr(0, open);
  // The return type ends at the last blank outside brackets.
  std::size_t start = 0;
  depth = {};
  for (std::size_t i = 0; i < head.size(); ++i)
    if (depth.Outside(head[i]) && head[i] == ' ') start = i + 1;
  std::string name;
  depth = {};
  for (char c : head.substr(start))
    if (depth.Outside(c) && c != '*' && c != '&') name += c;
  for (std::size_t at; (at = name.find("{anonymous}::")) != std::string::npos;)
    name.erase(at, 13);
  std::size_t last = name.rfind("::");
  if (last != std::string::npos && last > 0) {
    std::size_t before = name.rfind("::", last - 1);
    if (before != std::string::npos) name.erase(0, before + 2);
  }
  std::snprintf(label.text, sizeof label.text, "%s", name.empty() ? "?" : name.c_str());
  return label;
}

int Fail_Here(const char *callee, const std::source_location where) {
  D3DError_Log.Error_Printf("%s - %s FAILED", Function_Name(where).text, callee);
  return 0;
}

int Setup_Error_Log() {
  Error_Log &log = D3DError_Log;
  log.logging_on = 1;
  std::snprintf(log.file_name, sizeof log.file_name, "%s", ERROR_LOG_FILE_NAME);
  Os_Set_Prompt_Logger(Log_Prompt);
  if (log.file) {
    std::fclose(log.file);
    log.file = nullptr;
  }
  if (!log.Write_Date_Stamp("\r\n")) return 0;
  log.Log_Printf("Operating System \t %s", Os_System_Name().c_str());
  int width = 0, height = 0, bits = 0;
  if (R3AVuzi.Grab_Current_Display_Mode(width, height, bits)) log.Log_Printf("Desktop Res \t\t %dx%dx%d", width, height, bits);
  log.Log_Printf(" ");
  return 1;
}

Trace_Scope::Trace_Scope(Trace_Flag &flag, const char *name, const char *exit_word)
    : flag_(flag), name_(name), exit_word_(exit_word) {
  if (D3DError_Log.logging_on && !flag_.traced) {
    char text[ERROR_LOG_TEXT_SIZE];
    std::snprintf(text, sizeof text, "Enter %s", name_);
    D3DError_Log.Add_Line(text);
    D3DError_Log.depth += 1;
  }
}

Trace_Scope::~Trace_Scope() {
  if (D3DError_Log.logging_on && !flag_.traced) {
    char text[ERROR_LOG_TEXT_SIZE];
    std::snprintf(text, sizeof text, "%s%s", exit_word_, name_);
    D3DError_Log.Add_Line(text);
    D3DError_Log.depth = D3DError_Log.depth > 0 ? D3DError_Log.depth - 1 : 0;
    flag_.traced = true;
    Traced().push_back(&flag_);
  }
}
