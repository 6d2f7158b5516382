#pragma once
// The dialog that asks for the text of a text or callout object: one multi-line edit, "ОК" and
// "Отмена". Enter accepts, Shift+Enter starts a new line, Escape cancels.
#include <windows.h>

#include <string>

namespace Editor {

// The text dialog's window class and title, and its client size.
inline constexpr wchar_t kTextDialogClass[] = L"ZAVRetusaText";
inline constexpr wchar_t kTextDialogTitle[] = L"Текст надписи";
inline constexpr int kTextDialogWidth = 444;
inline constexpr int kTextDialogHeight = 164;
// The id of the multi-line edit.
inline constexpr int kTextDialogEditId = 1001;

// Shows `text` in the dialog, modal over the owner. True when the user accepted: `text` then holds
// the whole edit text (line breaks as "\r\n"), possibly empty. False when cancelled (Escape,
// "Отмена", closing the window) or when the window cannot be made: `text` is unchanged.
bool ShowTextDialog(HWND owner, std::wstring& text);

}  // namespace Editor
