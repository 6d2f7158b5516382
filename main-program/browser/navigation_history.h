#pragma once
// The browser's back and forward list: the folders visited, in order, and where the user stands.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class NavigationHistory {
public:
    // A folder was shown by a new visit: what lay ahead of the current entry is dropped, the folder
    // is appended unless it equals the last entry (without regard to case), and becomes current.
    void Visit(const std::wstring& folder);
    // Steps back or forward; the folder to show there, nothing at either end.
    std::optional<std::wstring> Back();
    std::optional<std::wstring> Forward();

    const std::vector<std::wstring>& Entries() const { return entries_; }
    size_t Index() const { return index_; }

private:
    std::vector<std::wstring> entries_;
    size_t index_ = 0;
};
