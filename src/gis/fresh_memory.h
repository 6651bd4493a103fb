// Memory for large tables made once and filled at once (the spatial index):
// fresh memory costs a page fault and a clearing per page the first time it
// is touched, which on this kind of machine costs microseconds a page, so
// such a table asks for huge pages where the system gives them on request.
#pragma once

#include <cstddef>
#include <span>

namespace kestrel::gis {

template <class T>
class FreshTable {
 public:
  FreshTable() = default;
  explicit FreshTable(std::size_t count);
  FreshTable(FreshTable&& other) noexcept : data_(other.data_), count_(other.count_), bytes_(other.bytes_) {
    other.data_ = nullptr;
    other.count_ = other.bytes_ = 0;
  }
  FreshTable& operator=(FreshTable&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(count_, other.count_);
    std::swap(bytes_, other.bytes_);
    return *this;
  }
  ~FreshTable();

  T* data() { return data_; }
  std::span<T> all() { return {data_, count_}; }
  std::span<const T> all() const { return {data_, count_}; }

 private:
  T* data_ = nullptr;
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
};

// The memory itself; raises std::bad_alloc when there is none.
void* mapFreshMemory(std::size_t bytes);
void unmapFreshMemory(void* memory, std::size_t bytes);

template <class T>
FreshTable<T>::FreshTable(std::size_t count)
    : data_(static_cast<T*>(mapFreshMemory(count * sizeof(T)))), count_(count), bytes_(count * sizeof(T)) {}

template <class T>
FreshTable<T>::~FreshTable() {
  if (data_ != nullptr) unmapFreshMemory(data_, bytes_);
}

}  // namespace kestrel::gis
