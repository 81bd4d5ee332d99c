// Making a named temporary file so that an untimely end of the process removes it.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace platform {

/// Where temporary files go: $TMPDIR when it is an absolute path, else /tmp.
std::string TemporaryFolder();

class ListedName;
ListedName MakeListedName(const std::string& pattern, const std::function<bool(const char* name)>& make);

/// A name listed for removal by RemoveNamedTemporaries while this lives (or until Unlist);
/// its owner removes the file or renames it into place before letting it go. Empty when no
/// name was made. Moves, never copies.
class ListedName {
 public:
  ListedName() = default;
  ~ListedName() { Unlist(); }
  ListedName(ListedName&& other) noexcept;
  ListedName& operator=(ListedName&& other) noexcept;
  ListedName(const ListedName&) = delete;
  ListedName& operator=(const ListedName&) = delete;

  explicit operator bool() const { return !name_.empty(); }
  const std::string& name() const { return name_; }
  /// Takes the name off the list: call once the file is renamed into place or removed.
  void Unlist() noexcept;

 private:
  friend ListedName MakeListedName(const std::string&, const std::function<bool(const char*)>&);
  ListedName(std::string name, int slot) : name_(std::move(name)), slot_(slot) {}

  std::string name_;
  int slot_ = -1;  // -1: made but not listed (the list was full)
};

/// Draws names from pattern (its last six characters, XXXXXX, replaced by letters and digits)
/// until make(name) makes the file under it; make returns false with errno set on failure,
/// EEXIST drawing another name. The name is listed before make runs, so no end in between
/// leaves it behind. Empty when make failed, or once RemoveNamedTemporaries has run.
ListedName MakeListedName(const std::string& pattern, const std::function<bool(const char* name)>& make);

}  // namespace platform
