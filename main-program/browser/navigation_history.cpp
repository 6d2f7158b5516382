/*
 * Keeps the visited folders in order plus an index to the current one. Visit truncates and
 * appends, while Back and Forward only move the index.
 */
#include "main-program/browser/navigation_history.h"

#include "common/path_text.h"

void NavigationHistory::Visit(const std::wstring& folder) {
    // With A, B, C and the index at 0, visiting D leaves A, D with the index at 1.
    if (index_ + 1 < entries_.size()) entries_.resize(index_ + 1);
    if (entries_.empty() || !EqualsNoCase(entries_.back(), folder)) entries_.push_back(folder);
    index_ = entries_.size() - 1;
}

std::optional<std::wstring> NavigationHistory::Back() {
    if (index_ == 0 || entries_.empty()) return std::nullopt;
    --index_;
    return entries_[index_];
}

std::optional<std::wstring> NavigationHistory::Forward() {
    if (index_ + 1 >= entries_.size()) return std::nullopt;
    ++index_;
    return entries_[index_];
}
