#pragma once
// The pictures of the viewer's folder in natural order, and stepping through them.
#include <string>
#include <vector>

// Names (not paths) of the folder's picture files: no folders, and no hidden or system files
// unless asked for; sorted in natural order ignoring case (img2 before img10).
std::vector<std::wstring> BuildFolderList(const std::wstring& folder, bool showHidden);
void SortNatural(std::vector<std::wstring>& names);
// Position of the name (case-insensitive), or 0 when it is not in the list.
size_t IndexOfName(const std::vector<std::wstring>& names, const std::wstring& name);
// The index one step away: wrapping around with looping, else held at the ends.
size_t StepIndex(size_t index, int delta, size_t count, bool loop);
// The name to show after the current one goes away: the next, else the previous, else empty.
std::wstring NameAfterRemoval(const std::vector<std::wstring>& names, size_t index);
