/*
 * Gives each test COM, through CoInitializeEx and CoUninitialize, and a WIC factory. It decodes
 * picture files into tightly packed 4-byte pixels and encodes BGRA buffers into files. Every WIC
 * object is a ComPtr released when its scope ends. wic_ is reset in TearDown before
 * CoUninitialize.
 */
#pragma once
// COM on the test's thread and a WIC imaging factory, and pictures read back through it.
#include <gtest/gtest.h>
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <guiddef.h>

#include <string>
#include <vector>

class WicFixture : public testing::Test {
protected:
    // A failed ASSERT ends SetUp early with wic_ still null; derived SetUps check HasFatalFailure
    // before going on.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_TRUE(SUCCEEDED(
            CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic_))));
    }
    void TearDown() override {
        // The factory is released first, while COM is still initialised on this thread.
        wic_.Reset();
        CoUninitialize();
    }
    // The first frame of the picture file converted to the pixel format (4 bytes a pixel, rows
    // without gaps); empty when it cannot be read.
    std::vector<BYTE> ReadPixels(const std::wstring& path, const WICPixelFormatGUID& format, UINT& w, UINT& h) {
        Microsoft::WRL::ComPtr<IWICBitmapDecoder> decoder;
        Microsoft::WRL::ComPtr<IWICBitmapFrameDecode> frame;
        Microsoft::WRL::ComPtr<IWICFormatConverter> converter;
        // The chain stops at the first failure. The converter turns frame 0 into the requested
        // format, and w and h are set only once GetSize is reached.
        if (FAILED(wic_->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                   &decoder)) ||
            FAILED(decoder->GetFrame(0, &frame)) || FAILED(wic_->CreateFormatConverter(&converter)) ||
            FAILED(converter->Initialize(frame.Get(), format, WICBitmapDitherTypeNone, nullptr, 0,
                                         WICBitmapPaletteTypeCustom)) ||
            FAILED(converter->GetSize(&w, &h)))
            return {};
        // The stride is w*4 and the buffer is exactly w*h*4 bytes, so a 3x2 picture gives 24 bytes
        // with rows 12 bytes apart; the format has to be 4 bytes a pixel.
        std::vector<BYTE> pixels(static_cast<size_t>(w) * h * 4);
        if (FAILED(converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(pixels.size()), pixels.data()))) return {};
        return pixels;
    }

    // Writes straight BGRA pixels (4 bytes a pixel, rows without gaps) as a file of the container
    // (GUID_ContainerFormatPng, ...; 32bpp BGRA, or the encoder's nearest format); false on failure.
    bool WritePicture(const std::wstring& path, const GUID& container, UINT w, UINT h, const std::vector<BYTE>& bgra) {
        Microsoft::WRL::ComPtr<IWICStream> stream;
        Microsoft::WRL::ComPtr<IWICBitmapEncoder> encoder;
        Microsoft::WRL::ComPtr<IWICBitmapFrameEncode> frame;
        // A buffer shorter than w*h*4 bytes is rejected before any stream is made. Each later step
        // runs only if the one before it succeeded.
        if (bgra.size() < static_cast<size_t>(w) * h * 4 || FAILED(wic_->CreateStream(&stream)) ||
            FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) ||
            FAILED(wic_->CreateEncoder(container, nullptr, &encoder)) ||
            FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
            FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
            FAILED(frame->SetSize(w, h)))
            return false;
        Microsoft::WRL::ComPtr<IWICBitmap> bitmap;
        // Wraps the caller's bytes as a 32bpp BGRA bitmap; the const_cast is there because the
        // call takes a non-const pointer.
        if (FAILED(wic_->CreateBitmapFromMemory(w, h, GUID_WICPixelFormat32bppBGRA, w * 4,
                                                static_cast<UINT>(bgra.size()), const_cast<BYTE*>(bgra.data()),
                                                &bitmap)))
            return false;
        WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
        // SetPixelFormat can change format to the encoder's nearest supported one. The converter
        // then targets that returned format, using a median-cut palette if the format is indexed.
        if (FAILED(frame->SetPixelFormat(&format))) return false;
        Microsoft::WRL::ComPtr<IWICFormatConverter> converter;
        if (FAILED(wic_->CreateFormatConverter(&converter)) ||
            FAILED(converter->Initialize(bitmap.Get(), format, WICBitmapDitherTypeNone, nullptr, 0,
                                         WICBitmapPaletteTypeMedianCut)) ||
            FAILED(frame->WriteSource(converter.Get(), nullptr)) || FAILED(frame->Commit()) ||
            FAILED(encoder->Commit()))
            return false;
        return true;
    }

    Microsoft::WRL::ComPtr<IWICImagingFactory> wic_;
};
