// How far a long read or drawing has come, told to whoever shows it: `done`
// of `total` of a stage named by what it counts ("entries read").
#pragma once

namespace kestrel {

class WorkProgress {
 public:
  // From any thread, one call at a time.
  virtual void update(const char* stage, double done, double total) = 0;
  // Takes away what is shown, so that what is printed next starts clean.
  virtual void clear() = 0;

 protected:
  ~WorkProgress() = default;
};

// Where nobody watches.
class NoProgress final : public WorkProgress {
 public:
  void update(const char*, double, double) override {}
  void clear() override {}
};

}  // namespace kestrel
