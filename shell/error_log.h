// The error log: "error_log.txt" in the working folder, every failure report, information lines,
// first-run tracing of methods, and the deferred rows the frame draws on screen.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <source_location>

constexpr int ERROR_LOG_TEXT_SIZE = 260;
constexpr int ERROR_LOG_DEFERRED_ROWS = 30;
constexpr long ERROR_LOG_SIZE_CAP = 95739;
// Kept free below the cap for the line that says the log is full.
constexpr int ERROR_LOG_LAST_LINE_ROOM = 128;
// Files set aside at start that the player is told of on the title.
constexpr int ERROR_LOG_NOTICES = 4;
// Distinct lines that Log_Once_Printf remembers.
constexpr int ERROR_LOG_ONCE_LINES = 256;
constexpr const char *ERROR_LOG_FILE_NAME = "error_log.txt";

class Error_Log {
public:
  std::FILE *file = nullptr;
  char file_name[ERROR_LOG_TEXT_SIZE] = {};
  unsigned char first_error_seen = 0;
  char first_error[ERROR_LOG_TEXT_SIZE + 1] = {};
  unsigned char overflow = 0;
  int deferred_count = 0;
  int depth = 0;
  const char *default_text = "Undefined Error";
  unsigned char logging_on = 0;
  char deferred[ERROR_LOG_DEFERRED_ROWS][ERROR_LOG_TEXT_SIZE] = {};
  int notice_count = 0;
  char notices[ERROR_LOG_NOTICES][ERROR_LOG_TEXT_SIZE] = {};
  int once_count = 0;
  std::uint64_t once_seen[ERROR_LOG_ONCE_LINES] = {};

  int Add_Line(const char *text);
  int Error_Printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
  int Log_Printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
  // A short line the player must see (a file of theirs set aside), beside the error its caller logs: kept for
  // the title to show; past ERROR_LOG_NOTICES only logged.
  int Notice_Printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
  // Takes the oldest notice not yet shown into text; false when none is waiting.
  bool Take_Notice(char *text, std::size_t size);
  // An information line that frames may repeat for hours: written the first time its text comes, then no more.
  int Log_Once_Printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
  int Defer_Printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
  int Write_Date_Stamp(const char *suffix);
  int Close();
  void Show_First_Error();
  // Forgets everything, as at program start; for tests.
  void Reset_State();

private:
  // Formats at most size - 1 characters into text and adds the line.
  int Add_Formatted(char *text, std::size_t size, const char *format, va_list args);
};

extern Error_Log D3DError_Log;

// How a method reports a failure to its caller: the line goes to the error log as it is and the method
// returns 0 (false), which its caller logs and passes up in turn.
int Fail(const char *text);

// The name a log line opens with, "Class::Method" (a free function's bare name), taken from where the line is
// written so it cannot drift from the function when code moves: a lambda gives the function it sits in.
struct Function_Label {
  char text[96];
};
Function_Label Function_Name(const std::source_location &where);
inline Function_Label Here(const std::source_location where = std::source_location::current()) {
  return Function_Name(where);
}
// Fail for a call that failed: logs "Class::Method - callee FAILED" naming the function it is written in.
int Fail_Here(const char *callee, const std::source_location where = std::source_location::current());

int Setup_Error_Log();
int Save_Error_Log_To_File(const char *name, const char *text, int mode);

// First-run tracing: "Enter X::Y" on entry and "Exit  X::Y" on the way out, once per method per run.
// Each traced method keeps its own flag: `static Trace_Flag flag; Trace_Scope trace(flag, "X::Y");`
struct Trace_Flag {
  bool traced = false;
};

class Trace_Scope {
public:
  // exit_word opens the way-out line; a few methods have their own.
  Trace_Scope(Trace_Flag &flag, const char *name, const char *exit_word = "Exit  ");
  ~Trace_Scope();
  Trace_Scope(const Trace_Scope &) = delete;
  Trace_Scope &operator=(const Trace_Scope &) = delete;

private:
  Trace_Flag &flag_;
  const char *name_;
  const char *exit_word_;
};

#define TRACE_METHOD(name)                                                                                             \
  static Trace_Flag trace_flag_;                                                                                       \
  Trace_Scope trace_scope_(trace_flag_, name)
// The same with the method's own way-out word.
#define TRACE_METHOD_EXIT(name, exit_word)                                                                             \
  static Trace_Flag trace_flag_;                                                                                       \
  Trace_Scope trace_scope_(trace_flag_, name, exit_word)
