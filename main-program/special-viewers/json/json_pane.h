#pragma once
// The JSON panel of the preview window (class "ZAVGlimraJson"): the check boxes "Форматировать"
// and "Перенос по словам", the information line and the read-only text box showing a
// JsonView::Document. Created hidden inside the preview window; the browser shows it over the
// whole preview for a JSON row and hides it for any other. The check boxes write "JsonFormat" and
// "JsonWordWrap" into the settings record, save it at once and show the document again.
#include <windows.h>

#include <memory>
#include <string>

#include "common/handles.h"
#include "common/settings.h"
#include "common/window_base.h"
#include "main-program/special-viewers/json/json_document.h"

namespace JsonView {

inline constexpr const wchar_t* kPaneClass = L"ZAVGlimraJson";
inline constexpr int kWordWrapId = 2020;
inline constexpr int kFormatId = 2021;
inline constexpr int kTextId = 2022;
// The text box's limit: 64 MiB.
inline constexpr size_t kTextLimit = 0x4000000;
inline constexpr const wchar_t* kLoadingText = L"Чтение…";
inline constexpr const wchar_t* kFailureText = L"Не удалось прочитать файл";

class JsonPane : public WindowBase {
public:
    // The settings record the check boxes read and write, and the registry key it is saved to.
    explicit JsonPane(Settings& settings = GetSettings(), std::wstring settingsKey = kSettingsKey);
    // Destroys the panel and its controls while the object is whole.
    ~JsonPane() override;

    // Creates the hidden panel inside `parent` with its controls; the check boxes and the
    // information line use `uiFont` (the stock GUI font when null; the font stays the caller's).
    // False when the class "ZAVGlimraJson" was registered elsewhere with another procedure.
    // allowRichEdit false takes the plain edit control, as on a system without the rich-edit library.
    bool Create(HWND parent, HFONT uiFont = nullptr, bool allowRichEdit = true);

    // Shows the panel over the parent's whole client area (and lays it out again after the
    // parent has been resized).
    void ShowOverParent();
    // The panel over the parent, the text box saying "Чтение…", no document, empty information.
    void ShowLoading();
    // The panel over the parent showing the document in the view the settings choose. Null is a
    // failure (ShowFailure).
    void ShowDocument(std::shared_ptr<const Document> document);
    // The panel over the parent, no document, the text box saying "Не удалось прочитать файл".
    void ShowFailure();
    // Hides the panel, drops the document and empties the text box.
    void Hide();

    // The document shown now (null while loading, after a failure, or hidden).
    const std::shared_ptr<const Document>& Current() const { return document_; }
    HWND TextBox() const { return text_; }
    HWND FormatBox() const { return format_; }
    HWND WrapBox() const { return wrap_; }
    HWND InfoLine() const { return info_; }
    // True when the text box is the rich-edit control (false: the plain edit control).
    bool IsRichEdit() const { return richEdit_; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnResize(int width, int height) override;

private:
    void CreateTextBox();
    void SetText(const std::wstring& text);
    void ApplyWrap();
    void Display();
    void ShowMessage(const wchar_t* text);
    void Layout(int width, int height);
    int Scale(int value) const { return MulDiv(value, static_cast<int>(Dpi()), 96); }

    Settings& settings_;
    std::wstring settingsKey_;
    std::shared_ptr<const Document> document_;
    HWND format_ = nullptr;
    HWND wrap_ = nullptr;
    HWND info_ = nullptr;
    HWND text_ = nullptr;
    bool richEdit_ = false;
    bool allowRichEdit_ = true;
    bool plainWraps_ = false;  // the plain edit control's wrapping, fixed at its creation
    HFONT uiFont_ = nullptr;
    ScopedFont textFont_;
    UINT fontDpi_ = 0;
};

}  // namespace JsonView
