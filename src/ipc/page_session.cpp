/*
 * Gives each document a window shows a serial number of its own, so work that outlives its
 * document can be told from work for the next one. begin() runs end() first, so the callbacks for
 * the old document finish before the new number exists.
 */
#include "ipc/page_session.h"

namespace zorva::ipc {

PageRef PageSessions::begin(std::string_view window) {
  end(window);
  std::lock_guard lock(mutex_);
  const std::uint64_t document = next_document_++;
  current_.insert_or_assign(std::string(window), document);
  return {std::string(window), document};
}

void PageSessions::end(std::string_view window) {
  PageRef ended{std::string(window), 0};
  {
    std::lock_guard lock(mutex_);
    const auto found = current_.find(window);
    if (found == current_.end()) return;
    ended.document = found->second;
    current_.erase(found);
  }
  // Outside the lock: a store that ends its part may ask who is current.
  for (const auto& callback : on_end_) callback(ended);
}

PageRef PageSessions::current(std::string_view window) const {
  std::lock_guard lock(mutex_);
  const auto found = current_.find(window);
  return {std::string(window), found == current_.end() ? 0 : found->second};
}

bool PageSessions::is_current(const PageRef& page) const {
  // Without the zero test, a reference to no document would count as current in a window that
  // shows none.
  return page.document != 0 && current(page.window).document == page.document;
}

void PageSessions::on_end(std::function<void(const PageRef&)> ended) { on_end_.push_back(std::move(ended)); }

}  // namespace zorva::ipc
