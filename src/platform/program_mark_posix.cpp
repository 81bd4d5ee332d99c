#include "platform/program_mark.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hand_on.h"
#include "platform/owned_fd_posix.h"

namespace platform {
namespace {

bool ReadAt(int fd, void* into, size_t n, uint64_t offset) {
  return n == 0 || (offset < (uint64_t{1} << 62) && pread(fd, into, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n));
}

// The file is an ELF image with a ".tarvel" section that holds kProgramMark: a few small reads
// of its headers, whatever its size.
template <typename Ehdr, typename Shdr>
bool CarriesMark(int fd) {
  Ehdr header{};
  if (!ReadAt(fd, &header, sizeof header, 0) || header.e_shentsize != sizeof(Shdr) || header.e_shnum == 0 ||
      header.e_shnum > 4096 || header.e_shstrndx >= header.e_shnum) {
    return false;
  }
  std::vector<Shdr> sections(header.e_shnum);
  if (!ReadAt(fd, sections.data(), sections.size() * sizeof(Shdr), header.e_shoff)) return false;
  const Shdr& names_section = sections[header.e_shstrndx];
  if (names_section.sh_size > (1u << 20)) return false;
  std::string names(names_section.sh_size, '\0');
  if (!ReadAt(fd, names.data(), names.size(), names_section.sh_offset)) return false;
  constexpr std::string_view kName = ".tarvel";
  constexpr std::string_view kMark(kProgramMark, sizeof kProgramMark);
  for (const Shdr& section : sections) {
    if (section.sh_name >= names.size() || section.sh_size < kMark.size() || section.sh_type == SHT_NOBITS) continue;
    if (std::string_view(names.c_str() + section.sh_name) != kName) continue;
    std::string content(kMark.size(), '\0');
    return ReadAt(fd, content.data(), content.size(), section.sh_offset) && content == kMark;
  }
  return false;
}

}  // namespace

bool FileCarriesProgramMark(const std::string& path) {
  const OwnedFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) return false;
  unsigned char ident[EI_NIDENT] = {};
  if (!ReadAt(fd.get(), ident, sizeof ident, 0) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return false;
  if (ident[EI_CLASS] == ELFCLASS64) return CarriesMark<Elf64_Ehdr, Elf64_Shdr>(fd.get());
  if (ident[EI_CLASS] == ELFCLASS32) return CarriesMark<Elf32_Ehdr, Elf32_Shdr>(fd.get());
  return false;
}


}  // namespace platform
