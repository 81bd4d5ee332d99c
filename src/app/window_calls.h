// The program's side of the window's seam: the table of calls the window part makes, each a
// thin adapter over one report session, and the session's shell over the part's own table.
#pragma once

#include <memory>
#include <optional>

#include "app/report_session.h"
#include "app/window_part.h"
#include "view/journal_model.h"

/// Holds the calls for session while the window lives; outlives the window that uses them.
class SessionWindowCalls {
 public:
  /// program: the program's name as started (argv[0]), or null.
  explicit SessionWindowCalls(ReportSession& session, const char* program = nullptr);
  SessionWindowCalls(const SessionWindowCalls&) = delete;
  SessionWindowCalls& operator=(const SessionWindowCalls&) = delete;

  /// The table to hand the part; valid while this lives.
  const TarvelProgramCalls& Calls() const { return calls_; }

 private:
  // The session's shell: every call goes to the window's table.
  class PartShell : public ReportShell {
   public:
    explicit PartShell(const TarvelWindowCalls& window) : window_(window) {}
    void Post(std::function<void()> task) override;
    void ShowReport(ReportBytes report) override;
    void SetBusy(bool on) override;
    void End() override;
    TWindowBounds OuterBounds() const override;
    void ShowStatus(const std::string& line) override;

   private:
    TarvelWindowCalls window_;
  };

  static SessionWindowCalls& Of(void* session) { return *static_cast<SessionWindowCalls*>(session); }
  static void RequestedBounds(void* session, int bounds[4]);
  static void Start(void* session, const TarvelWindowCalls* window);
  static void Closing(void* session);
  static void Detach(void* session);
  static void FinishWithoutWindow(void* session);
  static void LaunchCommand(void* session, void (*take)(void* to, const char* bytes, size_t size), void* to);
  static int SaveFile(void* session, const char* path, size_t path_size, const char* bytes, size_t size);
  using Take = void (*)(void* to, const char* bytes, size_t size);
  static int JournalOffered(void* session);
  static void JournalNames(void* session, Take take, void* to);
  static int JournalRead(void* session, int what, const char* name, size_t name_size, Take take, void* to);
  static void JournalText(void* session, int what, Take take, void* to);
  static int JournalKeep(void* session, const char* name, size_t name_size);
  view::JournalSource& Journal();

  ReportSession& session_;
  std::optional<PartShell> shell_;
  std::unique_ptr<view::JournalSource> journal_;  // made at the journal's first call
  TarvelProgramCalls calls_;
};
