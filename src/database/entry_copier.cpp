/*
 * Copies entries and positions between two data bases, in place where the blocks are already held
 * and through the record routines otherwise. files_ is set only when the four files are distinct;
 * without it the record routines do all the work. The held records point into loaded blocks, so a
 * fallback that may load another block first forgets those it could displace. The input index
 * buffer links two calls: readEntry leaves the entry there, and writeEntryOfLastRead takes the
 * code and values from it, so the read must come first.
 */
#include "database/entry_copier.h"

#include <algorithm>
#include <cstring>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"
#include "database/record_routines.h"

namespace kestrel {

namespace {

constexpr std::size_t kSinglesPerPosition = kCoordinateRecordSize / 4;
constexpr std::size_t kCodeAndValues = 3;  // the singles from kCodeOffset to the end of an entry

}  // namespace

EntryCopier::EntryCopier(const DataBaseFiles& in, const DataBaseFiles& out) : in_(in), out_(out) {
  if (fourDistinctFiles(in, out)) files_.emplace(in, out);
}

EntryRecord EntryCopier::readEntry(float k) {
  float n = k + 1.0f;
  if (files_ && isWholeRecordNumber(n)) {
    if (const std::uint8_t* record = files_->inEntries.at(static_cast<std::uint32_t>(n))) {
      // The raw record goes into the buffer as well, because writeEntryOfLastRead later takes the
      // code and values from there.
      std::memcpy(files_->inIndex.buffer().data(), record, kIndexRecordSize);
      return {decodeMbfSingle(record + kFirstRecordOffset), decodeMbfSingle(record + kLastRecordOffset),
              decodeMbfSingle(record + kCodeOffset), decodeMbfSingle(record + kValueAOffset),
              decodeMbfSingle(record + kValueBOffset)};
    }
  }
  if (files_) files_->inEntries.forget();  // the general path may load a block
  return kestrel::readEntry(in_, k);
}

void EntryCopier::copyPositions(float from, float to, std::int16_t count) {
  if (count <= 0) return;
  if (!files_ || !consecutiveRecords(from, count) || !consecutiveRecords(to, count)) {
    // Forgetting once is enough, since the loop below does not use the held records.
    if (files_) {
      files_->inPositions.forget();
      files_->outPositions.forget();
    }
    for (int j = 1; j <= count; ++j) {
      writePosition(out_, to + float(j) - 1.0f, readPosition(in_, from + float(j) - 1.0f));
    }
    return;
  }
  Files& f = *files_;
  auto r = static_cast<std::uint32_t>(from);
  auto w = static_cast<std::uint32_t>(to);
  auto left = static_cast<std::uint32_t>(count);
  while (left > 0) {
    const std::uint8_t* source = f.inPositions.at(r);
    std::uint8_t* target = source ? f.outPositions.at(w) : nullptr;
    std::uint32_t run = 1;
    // One record goes through the routines, which load the blocks it needs; the next round then
    // asks again for held records, so a block boundary need not slow the rest of the run.
    if (!target) {
      // A block to load, or a record past the end of the input: the general path.
      f.inPositions.forget();
      f.outPositions.forget();
      writePosition(out_, float(w), readPosition(in_, float(r)));
    } else {
      // The run ends at whichever limit comes first: with 40 left, 12 held on the input side and 7
      // on the output side, 7 are copied and the loop goes on with 33.
      run = std::min({f.inPositions.heldAfter(r), f.outPositions.heldAfter(w), left});
      copyMbfSingles(source, target, run * kSinglesPerPosition);
      f.outCoordinates.wroteHeld(w, run);
      // The buffers as the last readPosition and writePosition leave them.
      const std::uint8_t* last = source + (run - 1) * kCoordinateRecordSize;
      std::memcpy(f.inCoordinates.buffer().data(), last, kCoordinateRecordSize);
      copyMbfSingles<kSinglesPerPosition>(last, f.outCoordinates.buffer().data());
    }
    r += run;
    w += run;
    left -= run;
  }
}

void EntryCopier::forgetHeld() {
  if (!files_) return;
  files_->inEntries.forget();
  files_->inPositions.forget();
  files_->outEntries.forget();
  files_->outPositions.forget();
}

void EntryCopier::writeEntryOfLastRead(float k, float firstRecord, float lastRecord) {
  if (!files_) {
    // The record routine behind readEntry has left its record in this buffer too, so the same
    // source serves without files_.
    const std::uint8_t* read = in_.index.buffer().data();
    writeEntry(out_, k, {firstRecord, lastRecord, decodeMbfSingle(read + kCodeOffset),
                   decodeMbfSingle(read + kValueAOffset), decodeMbfSingle(read + kValueBOffset)});
    return;
  }
  // The buffer filled as writeEntry fills it; the code and values come back
  // in the bytes they were read from (see copyMbfSingles).
  const std::uint8_t* read = files_->inIndex.buffer().data();
  std::uint8_t* buffer = files_->outIndex.buffer().data();
  encodeMbfSingle(firstRecord, buffer + kFirstRecordOffset);
  encodeMbfSingle(lastRecord, buffer + kLastRecordOffset);
  copyMbfSingles<kCodeAndValues>(read + kCodeOffset, buffer + kCodeOffset);
  // Entry k lies in record k + 1, as record 1 is the header.
  float n = k + 1.0f;
  if (isWholeRecordNumber(n)) {
    auto record = static_cast<std::uint32_t>(n);
    if (std::uint8_t* place = files_->outEntries.at(record)) {
      std::memcpy(place, buffer, kIndexRecordSize);
      files_->outIndex.wroteHeld(record, 1);
      return;
    }
  }
  // Reached when the record's block is not held or n is no whole record number. The buffer is
  // already filled for put(), which may load another block, so the held entries are dropped first.
  files_->outEntries.forget();
  files_->outIndex.put(n);
}

}  // namespace kestrel
