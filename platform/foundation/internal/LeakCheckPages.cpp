// Under AddressSanitizer the leak check at a process's exit reads every writable page of every
// loaded object, the sanitizer runtime's 10 MB of tables among them, most of them never touched.
// Mapping them in one call per object first spares the check a page fault for each, which on a
// virtual machine costs more than the rest of the check.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRENVIK_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BRENVIK_ADDRESS_SANITIZER 1
#endif

#ifdef BRENVIK_ADDRESS_SANITIZER

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace foundation::internal {
namespace {

int mapWritableSegments(dl_phdr_info* object, size_t, void*) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  for (int i = 0; i < object->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) == 0) continue;
    const uintptr_t start = object->dlpi_addr + segment.p_vaddr;
    const uintptr_t begin = start & ~(page - 1);
    const uintptr_t end = (start + segment.p_memsz + page - 1) & ~(page - 1);
    (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_READ);
  }
  return 0;
}

// Exit handlers run last first: this one, registered after the sanitizer's, runs before its check.
[[maybe_unused]] const int leakCheckPagesMapper = std::atexit([] { dl_iterate_phdr(mapWritableSegments, nullptr); });

}  // namespace
}  // namespace foundation::internal

#endif
// This file is compiled in a batch with others.
#undef BRENVIK_ADDRESS_SANITIZER
