// Telling another copy or build of this program by the mark its file carries (kProgramMark in
// a section named ".tarvel"), from a few small reads of the file's headers, whatever its size.
#pragma once

#include <string>

namespace platform {

/// The executable image at path (ELF; on Windows PE) carries this program's mark.
bool FileCarriesProgramMark(const std::string& path);

}  // namespace platform
