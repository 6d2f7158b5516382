#pragma once
// The mouse interaction of the picture editor's canvas as plain state: the current tool, the
// selection, the object being drawn and the drag of a selected object. The window passes IMAGE
// coordinates and carries out what the answers ask for (capture, panning, the text dialog).
#include <string>
#include <vector>

#include "picture-editor/document/document.h"
#include "picture-editor/document/editor_object.h"

namespace Editor {

enum Tool : int {
    kToolSelect = 0,
    kToolCrop = 1,
    kToolPencil = 2,
    kToolLine = 3,
    kToolArrow = 4,
    kToolRectangle = 5,
    kToolOval = 6,
    kToolText = 7,
    kToolCallout = 8,
    kToolBlur = 9,
    kToolMosaic = 10,
};
inline constexpr int kToolCount = 11;
inline constexpr int kToolCommandBase = 200;  // command id = 200 + tool

// The object type a tool draws, or -1 for the selection and crop tools.
int TypeOfTool(int tool);

enum class PressAction {
    None,      // nothing to do
    Capture,   // drawing or a drag started: capture the mouse
    Pan,       // start panning the view
    EditText,  // open the text dialog for object `object`, then call ReplaceObjectText on OK
};
struct PressResult {
    PressAction action = PressAction::None;
    int object = -1;
};

enum class ReleaseAction {
    None,       // nothing happened or the object was too small and was dropped
    NeedsText,  // ask for the text of InProgress(), then call FinishText
    Added,      // an object was appended and selected
    DragEnded,  // a drag ended; the document is dirty
};
struct ReleaseResult {
    ReleaseAction action = ReleaseAction::None;
    int object = -1;           // Added: the new object's index
    bool toolChanged = false;  // Added: the tool went back to selection
};

enum class CursorKind { Arrow, Move, SizeNWSE, SizeNESW, SizeNS, SizeWE, Hand, Cross };

class ToolSession {
public:
    // Setting "EditorResetTool": after a new object (not a pencil stroke) the selection tool
    // becomes current.
    bool resetTool = true;
    // Setting "EditorPanButton": 0 means the left button on an empty spot with the selection
    // tool pans.
    int panButton = 1;

    static constexpr float kMinMosaic = 2, kMaxMosaic = 60;
    static constexpr float kClickSize = 3;  // shapes smaller than this in both directions are clicks

    PressResult Press(Document& doc, PointF p, bool doubleClick, float zoom, const Object& drawingTemplate);
    void Move(Document& doc, PointF p);
    ReleaseResult Release(Document& doc, PointF p, float imageHeight);
    // After the text dialog of a new text or callout: an empty text (or a cancel) drops it;
    // otherwise it is pushed, appended and selected, and the tool may go back to selection.
    bool FinishText(Document& doc, const std::wstring& text);
    // After the text dialog of an existing object: one undo step, then the new text.
    bool ReplaceObjectText(Document& doc, int index, const std::wstring& text);
    // The mouse capture was lost: drawing (its object is dropped) and dragging (the object stays
    // where it was moved) end. An object waiting for its text is kept for FinishText, since the
    // text dialog itself takes the capture.
    void CancelCapture();

    int CurrentTool() const { return tool_; }
    // Chooses a tool (0..10); every tool but selection clears the selection.
    void SelectTool(int tool);
    int Selected() const { return selected_; }
    void Select(int index) { selected_ = index < 0 ? -1 : index; }
    // The selected object, or null when the selection does not name one of doc's objects.
    const Object* SelectedObject(const Document& doc) const;
    Object* SelectedObject(Document& doc) const;
    bool DeleteSelected(Document& doc);
    // Escape: deselects; with nothing selected the selection tool becomes current.
    void Escape();

    bool Drawing() const { return drawing_; }
    bool Dragging() const { return dragging_; }
    bool WaitingForText() const { return awaitingText_; }
    // The object being drawn or waiting for its text, or null.
    const Object* InProgress() const { return drawing_ || awaitingText_ ? &inProgress_ : nullptr; }

    CursorKind CursorAt(const Document& doc, PointF p, float zoom) const;

private:
    void AddObject(Document& doc, Object object, ReleaseResult& result);
    void DragTo(Document& doc, PointF p);

    int tool_ = kToolSelect;
    int selected_ = -1;

    bool drawing_ = false;
    bool awaitingText_ = false;
    Object inProgress_;
    PointF anchor_;  // press point of the object being drawn

    bool dragging_ = false;
    int dragHandle_ = 0;
    PointF pressPoint_;
    Object recorded_;  // the dragged object as it was at the press
};

}  // namespace Editor
