#pragma once
// Propagates a failure and unwraps a success in one line:
//
//   ZORVA_TRY(const std::string path, args.text("path"));
//
// evaluates the expression (a Result<T>); on failure the enclosing function
// returns that error, otherwise the declaration takes the value. The enclosing
// function must return something a std::unexpected<Error> converts to.

#include <utility>

#define ZORVA_TRY_CONCAT_INNER(a, b) a##b
#define ZORVA_TRY_CONCAT(a, b) ZORVA_TRY_CONCAT_INNER(a, b)
#define ZORVA_TRY_NAME ZORVA_TRY_CONCAT(zorva_try_, __LINE__)

#define ZORVA_TRY(declaration, expression)                                        \
  auto ZORVA_TRY_NAME = (expression);                                             \
  if (!ZORVA_TRY_NAME) return std::unexpected(std::move(ZORVA_TRY_NAME).error()); \
  declaration = std::move(*ZORVA_TRY_NAME)

// The same for a Result<void>: propagates the failure, nothing to unwrap.
#define ZORVA_TRY_VOID(expression) \
  if (auto ZORVA_TRY_NAME = (expression); !ZORVA_TRY_NAME) return std::unexpected(std::move(ZORVA_TRY_NAME).error())
