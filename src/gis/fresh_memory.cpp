#include "gis/fresh_memory.h"

#include <sys/mman.h>

#include <new>

namespace kestrel::gis {

void* mapFreshMemory(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  // Only a request: without huge pages the memory is the same, in small pages.
  (void)::madvise(memory, bytes, MADV_HUGEPAGE);
  return memory;
}

void unmapFreshMemory(void* memory, std::size_t bytes) {
  if (memory != nullptr) ::munmap(memory, bytes);
}

}  // namespace kestrel::gis
