#pragma once
// The main window of the video editor in this test process, with its own settings.json folder,
// COM and the drawing and imaging factories, as the tests of the window open it.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <memory>
#include <string>

#include "tests/support/test_paths.h"
#include "tests/support/wic_fixture.h"
#include "tests/support/window_driver.h"
#include "video-editor/window/editor_window.h"

class EditorWindowFixture : public WicFixture {
protected:
    void SetUp() override {
        SetEnvironmentVariableW(L"APPDATA", appData_.path().c_str());
        WicFixture::SetUp();
        if (HasFatalFailure()) return;
        INITCOMMONCONTROLSEX icc{sizeof(icc), 0x40FF};
        InitCommonControlsEx(&icc);
        ASSERT_TRUE(SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, d2d_.GetAddressOf())));
        ASSERT_TRUE(SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                                  reinterpret_cast<IUnknown**>(dwrite_.GetAddressOf()))));
        window_ = std::make_unique<EditorWindow>(GetModuleHandleW(nullptr),
                                                 GraphicsFactories{d2d_.Get(), dwrite_.Get(), wic_.Get()});
        ASSERT_TRUE(window_->Create(SW_SHOWNORMAL));
        PumpFor(150);
    }
    void TearDown() override {
        window_.reset();
        dwrite_.Reset();
        d2d_.Reset();
        WicFixture::TearDown();
    }
    HWND C(int id) { return window_->Control(id); }
    void Press(int id) { SendMessageW(C(id), BM_CLICK, 0, 0); }
    // Opens a copy of the fixture in the temporary folder and waits for its first frame.
    std::wstring Open(const std::wstring& fixture, ReaderChoice choice = ReaderChoice::FfmpegOnly) {
        EXPECT_TRUE(CopyFixture(fixture, dir_.path()));
        const std::wstring path = dir_ / fixture;
        window_->SetReaderChoice(choice);
        const auto before = window_->Canvas().FramesReceived();
        window_->OpenVideo(path);
        EXPECT_TRUE(PumpUntil([&] { return !window_->Opening(); }, 60000)) << "the open did not finish";
        EXPECT_TRUE(PumpUntil([&] { return window_->Canvas().FramesReceived() > before; }, 60000)) << "no frame";
        return path;
    }

    TempFolder appData_;
    TempFolder dir_;
    Microsoft::WRL::ComPtr<ID2D1Factory> d2d_;
    Microsoft::WRL::ComPtr<IDWriteFactory> dwrite_;
    std::unique_ptr<EditorWindow> window_;
};
