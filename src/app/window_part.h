// The seam between the program and its window part, a shared library built apart and loaded
// from the program's own file: two tables of C calls, nothing else. The program links the C++
// library statically and the part uses the shared one, so no C++ object, allocation or
// exception may pass here: only C types, byte pointers with their lengths, opaque contexts
// and C callbacks. Each table starts with its version and size; a reader takes a table only
// when the version is its own and the size covers every call it knows.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TARVEL_WINDOW_SEAM_VERSION 2u

/// A report handed to the window: size bytes at bytes, the LFs at value_breaks[0..count) being
/// inside values. The bytes stay valid and unchanged until release(keeper); release_pages gives
/// the pages under a part of them back to the system where they are a file's mapping.
typedef struct TarvelReport {
  const char* bytes;
  size_t size;
  const size_t* value_breaks;
  size_t value_break_count;
  void* keeper;
  void (*release)(void* keeper);
  void (*release_pages)(void* keeper, const char* at, size_t size);
} TarvelReport;

/// The window's calls, handed to the program when the window starts the session's run. post may
/// be called from any thread; the others on the window's thread only.
typedef struct TarvelWindowCalls {
  uint32_t version;
  uint32_t size;
  void* window;
  /// Queues run(task) for the window's thread and returns at once; drop(task) instead when
  /// the window goes first. Exactly one of the two is called, once.
  void (*post)(void* window, void (*run)(void* task), void (*drop)(void* task), void* task);
  /// Replaces the view with report, which the window releases when done with it.
  void (*show_report)(void* window, TarvelReport report);
  void (*set_busy)(void* window, int on);
  /// Ends the window's event loop without closing the window.
  void (*end)(void* window);
  /// The window's outer bounds now, frame included: left, top, width, height.
  void (*outer_bounds)(void* window, int bounds[4]);
  /// The status line beside the report, in UTF-8; an empty one takes it away.
  void (*show_status)(void* window, const char* line, size_t size);
} TarvelWindowCalls;

/// The program's calls the window makes: its report session's, and the platform's that keep
/// the process's state (the launch, the listed temporary files). On the window's thread.
typedef struct TarvelProgramCalls {
  uint32_t version;
  uint32_t size;
  void* session;
  /// The program's name as started (argv[0]), or null.
  const char* program;
  /// The outer bounds the settings ask for: left, top, width, height.
  void (*requested_bounds)(void* session, int bounds[4]);
  /// Starts the session's run; what it shows reaches window, which stays valid until detach.
  void (*start)(void* session, const TarvelWindowCalls* window);
  /// The user is closing the window: its bounds are stored when the settings ask.
  void (*closing)(void* session);
  /// The window is going away: nothing more reaches it.
  void (*detach)(void* session);
  /// The display is lost: the report is delivered without the window and the process ends.
  void (*finish_without_window)(void* session);
  /// Hands take the line for a shell that repeats this launch (its bytes, unchanged).
  void (*launch_command)(void* session, void (*take)(void* to, const char* bytes, size_t size), void* to);
  /// Writes size bytes to the file at path (path_size bytes) whole or not at all; 1 when written.
  int (*save_file)(void* session, const char* path, size_t path_size, const char* bytes, size_t size);
  /// The journal of launches in the output folder (view/journal_model.h's JournalSource):
  /// 1 when the window offers it (records kept in an output folder), else 0.
  int (*journal_offered)(void* session);
  /// Hands take each record's file name in the output folder, one call a name, from one listing.
  void (*journal_names)(void* session, void (*take)(void* to, const char* bytes, size_t size), void* to);
  /// Hands take the bytes of the record named name (what 0) or of the index beside the records
  /// (what 1, name unused), read as records are; 1 when read, 0 (take not called) when not.
  int (*journal_read)(void* session, int what, const char* name, size_t name_size,
                      void (*take)(void* to, const char* bytes, size_t size), void* to);
  /// Hands take this launch's record name (what 0) or the baseline CompareWith names (what 1).
  void (*journal_text)(void* session, int what, void (*take)(void* to, const char* bytes, size_t size), void* to);
  /// Stores [Report] CompareWith=name in the settings file, every other byte kept; 1 when stored.
  int (*journal_keep)(void* session, const char* name, size_t name_size);
} TarvelProgramCalls;

/// The part's one entry, looked up by this name: shows the session's report in the window when
/// a display answers and returns 1 once the window is gone; returns 0 at once, having called
/// nothing of program, when none answers or program is not a table it knows.
#define TARVEL_WINDOW_ENTRY "TarvelWindowPart"
typedef int (*TarvelWindowEntry)(const TarvelProgramCalls* program);

#ifdef __cplusplus
}
#endif
