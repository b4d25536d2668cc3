// The names of the symbols that a shared object's dynamic symbol table defines.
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

inline std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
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
      if (syms[k].st_shndx == SHN_UNDEF) continue;
      int type = ELF64_ST_TYPE(syms[k].st_info);
      if (type == STT_SECTION || type == STT_FILE) continue;
      names.insert(strtab + syms[k].st_name);
    }
  }
  munmap(map, static_cast<size_t>(st.st_size));
  return names;
}

}  // namespace vvtest
