#pragma once
// What picture tests share: COM on the main thread for the whole test program, and one 8-bit BGRA
// pixel that compares and prints itself in failure messages.
#include <gtest/gtest.h>
#include <objbase.h>

#include <cstdint>
#include <ostream>

// Register once per test program:
//   const auto* const kCom = ::testing::AddGlobalTestEnvironment(new ComEnvironment);
class ComEnvironment : public ::testing::Environment {
public:
    void SetUp() override { initialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
    void TearDown() override {
        if (initialised_) CoUninitialize();
        initialised_ = false;
    }

private:
    bool initialised_ = false;
};

struct Px {
    uint8_t b, g, r, a;
    bool operator==(const Px&) const = default;
};

inline void PrintTo(const Px& p, std::ostream* os) {
    *os << "(r=" << int(p.r) << " g=" << int(p.g) << " b=" << int(p.b) << " a=" << int(p.a) << ")";
}
