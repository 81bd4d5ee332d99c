// The fuzz build checks the pure rules only: the file calls the units under test link to
// read and store nothing, so no input ever touches the disk.
#include "platform/file_io.h"
#include "platform/settings_store.h"

namespace platform {

FileRead ReadWholeFile(const std::string&, std::string&, size_t) { return FileRead::kFailed; }
bool StoreSettingsFile(const std::string&, std::string_view) { return false; }

}  // namespace platform
