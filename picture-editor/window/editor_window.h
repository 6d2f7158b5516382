#pragma once
// ZAV Retusa's main window ("ZAVRetusaWindow"): the menu bar, the toolbar, the options row and
// the canvas over one document. Window messages become calls into the document, the tool
// session, the view and the files' code; what they answer is shown here.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "picture-editor/document/document.h"
#include "picture-editor/document/editor_view.h"
#include "picture-editor/document/style_templates.h"
#include "picture-editor/tools/options_row.h"
#include "picture-editor/tools/tool_session.h"
#include "picture-editor/window/canvas_view.h"
#include "picture-editor/window/editor_commands.h"
#include "picture-editor/window/options_panel.h"
#include "common/handles.h"
#include "common/window_base.h"

namespace Editor {

class DocumentRenderer;

class EditorWindow : public WindowBase {
public:
    static constexpr const wchar_t* kClassName = L"ZAVRetusaWindow";
    static constexpr int kToolbarId = 3001;
    static constexpr int kCanvasId = 3002;

    // The window stays with its holder (Detach): the program keeps it on its stack, tests too.
    EditorWindow();
    ~EditorWindow() override;

    // Makes the window with its controls and the canvas's swap chain. False, after the device
    // message when the graphics device is missing, when the window cannot be made. With
    // quitOnClose the end of the window ends the thread's message loop.
    bool Create(HINSTANCE instance, bool quitOnClose = true);
    // Opens the file named on the command line (a message when it cannot be opened).
    bool OpenFile(const std::wstring& path);
    // Offers a message to the window's keys before it is dispatched; true when it was used.
    bool PreTranslate(MSG& msg);
    // Writes the style templates and the editor's two settings to the settings store.
    void SaveSettings() const;

    // State, for the title, the menus and tests.
    const Document& Doc() const { return document_; }
    Document& Doc() { return document_; }
    const ToolSession& Tools() const { return tools_; }
    const View& CurrentView() const { return view_; }
    const StyleTemplates& Templates() const { return templates_; }
    CanvasView& Canvas() { return canvas_; }
    HWND Toolbar() const { return toolbar_; }
    const OptionsPanel& Options() const { return options_; }
    DocumentRenderer* Renderer() const { return renderer_.get(); }
    CommandState CurrentCommandState() const;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnResize(int width, int height) override;

private:
    void OnCommand(int id);
    bool CanvasInput(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void PaintCanvas(ID2D1DeviceContext* context, int width, int height);
    void OnKeyDown(WPARAM key);

    // Files.
    bool AskToSaveChanges();  // false: the user cancelled, or saving failed
    void CommandOpen();
    bool CommandSave();
    bool CommandSaveAs();
    bool WriteTo(const std::wstring& path);
    bool Flatten();
    void CommandCopy();
    void CommandAbout();

    // After every change.
    void Refresh();
    void RefreshTitle();
    void RefreshToolbar();
    void RefreshOptions();
    void ChooseTool(int tool);
    void OnOptionChange(const OptionChange& change);
    void ChooseColour(int control);
    void CentreImage();

    PointF ImagePoint(LPARAM lParam) const;
    void SetCursorFor(PointF imagePoint);
    void StartPan(LPARAM lParam);
    void EditText(int index);
    void AskTextForNewObject();
    void ShowWarning(const std::wstring& text) const;
    void LayoutChildren(int width, int height);

    HINSTANCE instance_ = nullptr;
    bool quitOnClose_ = true;
    Document document_;
    std::wstring openedFormat_;
    uint32_t openedFrames_ = 1;
    ToolSession tools_;
    View view_;
    StyleTemplates templates_;
    OptionsEditor optionsEditor_;
    CanvasView canvas_;
    OptionsPanel options_;
    std::unique_ptr<DocumentRenderer> renderer_;
    HWND toolbar_ = nullptr;
    ScopedImageList toolbarImages_;
    ScopedImageList disabledImages_;
    HMENU menu_ = nullptr;
    HACCEL accelerators_ = nullptr;
    ScopedFont font_;
    bool panning_ = false;
    POINT panFrom_{};
    COLORREF customColours_[16] = {};
    std::vector<std::wstring> tooltips_;
    HCURSOR cursor_ = nullptr;
    int wheelRest_ = 0;
    uint64_t checkerGeneration_ = 0;  // the offscreen device the checkerboard brush was made on
    Microsoft::WRL::ComPtr<ID2D1BitmapBrush> checker_;
};

}  // namespace Editor
