// What an operation tells while it runs, passed in by whoever runs it: the
// menu shows it on screen rows 24 and 25, a command writes its warnings to
// standard error and keeps a progress bar. Every call comes from the thread
// that runs the operation but entryNumbers and placeEntryNumber, which
// rotate makes from a thread of its own while nothing else is told.
#pragma once

#include <cstdint>

namespace kestrel {

class OperationReport {
 public:
  virtual ~OperationReport() = default;

  // Rotate: input entry k comes next.
  virtual void entryNumber(float k) = 0;
  // Rotate, in bulk: the input entries first to last come next, one after
  // the other; where `heedStop` is false, they are told although the run has
  // been asked to stop (the stop stays pending).
  virtual void entryNumbers(std::uint32_t first, std::uint32_t last, bool heedStop) = 0;
  // Rotate: the run stops as entry `k` was about to be told, interrupted:
  // where its number would go is made ready.
  virtual void placeEntryNumber() = 0;

  // Trim: input entry k is trimmed next.
  virtual void trimming(float k) = 0;
  // Trim: output entry `count` is written: a stretch of the entry that the
  // border cuts (`cutAtBorder`), or what is left of it at its end.
  virtual void trimmed(float count, bool cutAtBorder) = 0;
  // Trim: input entry k is a polygon, which trim passes over.
  virtual void polygonNotTrimmed(float k) = 0;

  // Every so often: `done` of `total` units of the run are done (input
  // entries; for import, bytes of its file), for a progress bar. The menu
  // shows nothing of it.
  virtual void progress(double /*done*/, double /*total*/) {}
};

}  // namespace kestrel
