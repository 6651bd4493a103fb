// What a test asks of an action that may end the run: the RunError it raised.
#pragma once

#include <optional>
#include <utility>

#include "errors/run_error.h"

namespace kestrel::test {

// The error the action raised, or none when it returned.
template <class Action>
std::optional<RunError> raisedRunError(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const RunError& error) {
    return error;
  }
  return std::nullopt;
}

// The number of the error the action raised; 0 when it returned.
template <class Action>
int raisedError(Action&& action) {
  std::optional<RunError> error = raisedRunError(std::forward<Action>(action));
  return error ? error->number() : 0;
}

}  // namespace kestrel::test
