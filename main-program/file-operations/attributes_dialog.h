#pragma once
// The attributes dialog: four boxes for read-only, hidden, system and archive over one or more
// files and folders, a grey third state where the items differ, written item by item on OK.
#include <windows.h>

#include <array>
#include <string>
#include <vector>

// The attributes the dialog shows, in the order of its boxes (control ids 110..113).
struct AttributeBox {
    int id;
    const wchar_t* label;
    DWORD bit;
};
extern const std::array<AttributeBox, 4> kAttributeBoxes;

// What a write keeps of an item's current attributes: the four shown, temporary, offline, not
// content-indexed, pinned and unpinned. The directory bit and the rest are never written back.
constexpr DWORD kAttributesKeptMask = 0x183127;
// The bits the dialog changes: read-only, hidden, system, archive.
constexpr DWORD kAttributesShownMask = 0x27;

// The start state of one box (BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE) from the
// attributes of the items that could be read: checked when every item has the bit, unchecked
// when none (or no item) has it, the third state otherwise.
int StartBoxState(const std::vector<DWORD>& attributes, DWORD bit);

// The value to keep for an item: its current attributes masked with kAttributesKeptMask, each
// shown bit set (checked), cleared (unchecked) or kept (third state). boxStates follow
// kAttributeBoxes.
DWORD NewAttributes(DWORD current, const std::array<int, 4>& boxStates);
// What SetFileAttributesW is given for a new value: FILE_ATTRIBUTE_NORMAL for 0.
DWORD AttributesToWrite(DWORD newValue);

// The heading: the file name of one path, "Выбрано файлов: N" for several.
std::wstring AttributesHeading(const std::vector<std::wstring>& paths);
// The one report after OK when some items could not be written.
std::wstring AttributesFailureText(int failures);
// The note shown under the boxes when one of them starts grey.
extern const wchar_t* const kAttributesMixedNote;

// Client height of the dialog: the buttons' top + 48, the buttons 10 below the content.
int AttributesDialogHeight(bool withNote);

// Writes the boxes' states to every path (see NewAttributes); unreadable items are skipped
// silently, unchanged ones are not written. Returns the number of items written; failures counts
// the items that could not be written.
int ApplyAttributes(const std::vector<std::wstring>& paths, const std::array<int, 4>& boxStates, int& failures);

// Shows the dialog modally for the paths (owner disabled meanwhile). True when at least one
// item's attributes were changed; false at once for an empty list, after Cancel, or when the
// program quits while the dialog is open.
bool ShowAttributesDialog(HWND owner, const std::vector<std::wstring>& paths);
