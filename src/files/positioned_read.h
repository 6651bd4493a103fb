// Reading a stretch of an open file at an offset, as one call: pread(2)
// gives less than asked for when a signal comes or the file ends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel {

// Reads `length` bytes at `offset` into `to`, again where a read is
// interrupted or comes short, until all are read or the file ends: 0 with
// `done` the bytes read, or the errno of the read that failed.
int readAt(int fd, std::uint64_t offset, std::uint8_t* to, std::size_t length, std::size_t& done);

}  // namespace kestrel
