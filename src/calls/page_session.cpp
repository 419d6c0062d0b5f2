/*
 * Numbers the documents that windows show, under one mutex: begin() replaces a window's number and
 * end() removes it, so a PageRef held from before stops passing is_current().
 */
#include "calls/page_session.h"

namespace zorva::calls {

PageRef PageSessions::begin(std::string_view window) {
  std::lock_guard lock(mutex_);
  const std::uint64_t document = next_document_++;
  current_.insert_or_assign(std::string(window), document);
  return {std::string(window), document};
}

std::optional<PageRef> PageSessions::end(std::string_view window) {
  std::lock_guard lock(mutex_);
  const auto found = current_.find(window);
  if (found == current_.end()) return std::nullopt;
  PageRef ended{std::string(window), found->second};
  current_.erase(found);
  return ended;
}

PageRef PageSessions::current(std::string_view window) const {
  std::lock_guard lock(mutex_);
  const auto found = current_.find(window);
  return {std::string(window), found == current_.end() ? 0 : found->second};
}

bool PageSessions::is_current(const PageRef& page) const {
  // current() gives 0 for a window without a document, so without the first test a PageRef holding
  // 0 would match there.
  return page.document != 0 && current(page.window).document == page.document;
}

}  // namespace zorva::calls
