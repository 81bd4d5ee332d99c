#include "text/extract_file_path.h"

namespace text {

std::string ExtractFilePath(std::string_view path, const std::function<bool(unsigned char)>& is_lead_byte) {
  size_t cut = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(path[i]);
    if (is_lead_byte(byte) && i + 1 < path.size()) {
      ++i;  // the trail byte may look like "\" (0x5C) in Shift-JIS
      continue;
    }
    if (byte == '\\' || byte == ':') cut = i + 1;
  }
  return std::string(path.substr(0, cut));
}

}  // namespace text
