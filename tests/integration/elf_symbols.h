// What a shared object's ELF file says of it: the symbols its dynamic symbol
// table defines and those it takes from others, and whether it has thread-local
// storage.
#pragma once

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

namespace vvtest {

// The dynamic symbols of path that it defines (defined true) or takes from
// others (defined false).
inline std::set<std::string> DynamicSymbols(const std::string& path, bool defined) {
  std::set<std::string> names;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return names;
  struct stat st {};
  fstat(fd, &st);
  void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return names;
  const auto* base = static_cast<const unsigned char*>(map);
  const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(base);
  const auto* sh = reinterpret_cast<const Elf64_Shdr*>(base + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; ++i) {
    if (sh[i].sh_type != SHT_DYNSYM) continue;
    const auto* syms = reinterpret_cast<const Elf64_Sym*>(base + sh[i].sh_offset);
    const char* strtab = reinterpret_cast<const char*>(base + sh[sh[i].sh_link].sh_offset);
    size_t count = sh[i].sh_size / sizeof(Elf64_Sym);
    for (size_t k = 1; k < count; ++k) {
      if ((syms[k].st_shndx == SHN_UNDEF) == defined) continue;
      int type = ELF64_ST_TYPE(syms[k].st_info);
      if (type == STT_SECTION || type == STT_FILE) continue;
      names.insert(strtab + syms[k].st_name);
    }
  }
  munmap(map, static_cast<size_t>(st.st_size));
  return names;
}

inline std::set<std::string> DefinedDynamicSymbols(const std::string& path) { return DynamicSymbols(path, true); }

// True when path has a thread-local storage segment (PT_TLS).
inline bool HasThreadLocalStorage(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  Elf64_Ehdr eh{};
  bool tls = false;
  if (pread(fd, &eh, sizeof eh, 0) == static_cast<ssize_t>(sizeof eh)) {
    for (int i = 0; i < eh.e_phnum && !tls; ++i) {
      Elf64_Phdr ph{};
      const off_t at = static_cast<off_t>(eh.e_phoff + static_cast<Elf64_Off>(i) * eh.e_phentsize);
      if (pread(fd, &ph, sizeof ph, at) != static_cast<ssize_t>(sizeof ph)) break;
      tls = ph.p_type == PT_TLS;
    }
  }
  close(fd);
  return tls;
}

}  // namespace vvtest
