#pragma once
// The browser's drive bar: one flat button per drive root (removable, fixed, network and RAM
// drives), with the drive's icon and its letter; a click goes to that root. It is hidden while no
// drive qualifies, and listed again when a device comes or goes.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/handles.h"
#include "common/window_base.h"

class DriveBar : public WindowComponent {
public:
    DriveBar() = default;
    // Creates the bar as a child of the window and lists the drives; a click on a drive hands its
    // root ("C:\") to onDrive.
    bool Create(HWND parent, int id, std::function<void(const std::wstring&)> onDrive);
    // Lists the drives again.
    void Rebuild();

    HWND Handle() const { return bar_; }
    // The roots of the buttons, in order ("C:\").
    const std::vector<std::wstring>& Drives() const { return drives_; }
    bool Shown() const { return !drives_.empty(); }
    // The height of the buttons, for the layout.
    int ButtonHeight() const;

    // WindowComponent: the buttons' clicks, reflected by the WindowBase parent.
    bool OwnsControl(HWND control) const override { return control && control == bar_; }
    bool OnControlCommand(int id, int code, HWND control, LRESULT& result) override;

private:
    HWND bar_ = nullptr;
    ScopedImageList images_;
    std::vector<std::wstring> drives_;
    std::function<void(const std::wstring&)> onDrive_;
};
