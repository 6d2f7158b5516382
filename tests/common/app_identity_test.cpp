// The programs' names, version and build, and the browser's view modes as stored.
#include <gtest/gtest.h>

#include <string>

#include "common/app_identity.h"
#include "common/view_mode.h"

namespace {

TEST(AppIdentity, NamesAndVersionAgree) {
    EXPECT_STREQ(kProgramName, L"ZAV Glimra");
    EXPECT_STREQ(kRetusaName, L"ZAV Retusa");
    EXPECT_STREQ(kKliporaName, L"ZAV Klipora");
    std::wstring joined;
    for (int part : kVersionParts) joined += (joined.empty() ? L"" : L".") + std::to_wstring(part);
    EXPECT_EQ(joined, kVersion);
    // The build number is the fourth version part.
    EXPECT_EQ(kBuildNumber, kVersionParts[3]);
}

TEST(ViewMode, StoredNumbersRoundTrip) {
    for (ViewMode mode : {ViewMode::Table, ViewMode::List, ViewMode::Thumbnails}) {
        EXPECT_EQ(ViewModeFromStored(StoredViewMode(mode)), mode);
    }
    EXPECT_EQ(StoredViewMode(ViewMode::Table), 0);
    EXPECT_EQ(StoredViewMode(ViewMode::List), 1);
    EXPECT_EQ(StoredViewMode(ViewMode::Thumbnails), 2);
    // Negative values, values past the last mode and a value beyond 32 bits all fall back to
    // Table.
    for (long long odd : {-1LL, 3LL, 1000LL, 0x100000001LL}) EXPECT_EQ(ViewModeFromStored(odd), ViewMode::Table);
}

}  // namespace
