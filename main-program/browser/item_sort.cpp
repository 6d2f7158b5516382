#include "main-program/browser/item_sort.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <span>

namespace {

template <typename T>
int Compare(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

uint64_t Area(const ListItem& row) { return static_cast<uint64_t>(row.width) * row.height; }

thread_local bool t_lastFromKeys = false;

bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The keys of all names in one buffer. A name's key is a sequence of 32-bit tokens compared
// lexicographically (a shorter key that is a prefix of a longer one comes first, as a name that
// ends first does): a run of digits is the token 0 followed by its value (accumulated modulo 2^32
// and taken as a signed number, as the shell's own parse does, biased so that unsigned order is
// signed order); any other character is 1 + the rank of its case-insensitive weight, so digits
// come before every other character.
struct NameKeys {
    std::vector<uint32_t> tokens;
    std::vector<uint32_t> start;  // key i is tokens[start[i] .. start[i + 1])

    std::span<const uint32_t> Key(size_t i) const {
        return {tokens.data() + start[i], tokens.data() + start[i + 1]};
    }
};

NameKeys BuildKeys(const std::vector<const std::wstring*>& names) {
    // Character weights: the distinct characters, ordered by the single-character case-insensitive
    // comparison the shell uses between names, equal characters sharing a weight.
    std::vector<uint32_t> weight(65536, 0);
    std::vector<wchar_t> chars;
    for (const std::wstring* name : names) {
        for (wchar_t c : *name) {
            if (!IsAsciiDigit(c) && weight[c] == 0) {
                weight[c] = 1;
                chars.push_back(c);
            }
        }
    }
    std::sort(chars.begin(), chars.end(), [](wchar_t a, wchar_t b) { return ChrCmpIW(a, b) < 0; });
    uint32_t rank = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i > 0 && ChrCmpIW(chars[i - 1], chars[i]) != 0) ++rank;
        weight[chars[i]] = 1 + rank;
    }

    NameKeys keys;
    keys.start.reserve(names.size() + 1);
    size_t total = 0;
    for (const std::wstring* name : names) total += name->size() + 1;
    keys.tokens.reserve(total);
    for (const std::wstring* name : names) {
        keys.start.push_back(static_cast<uint32_t>(keys.tokens.size()));
        const std::wstring& n = *name;
        for (size_t i = 0; i < n.size();) {
            if (IsAsciiDigit(n[i])) {
                uint32_t value = 0;
                while (i < n.size() && IsAsciiDigit(n[i])) value = value * 10 + static_cast<uint32_t>(n[i++] - L'0');
                keys.tokens.push_back(0);
                keys.tokens.push_back(value ^ 0x80000000u);  // signed order as unsigned order
            } else {
                keys.tokens.push_back(weight[n[i++]]);
            }
        }
    }
    keys.start.push_back(static_cast<uint32_t>(keys.tokens.size()));
    return keys;
}

int CompareKeys(std::span<const uint32_t> a, std::span<const uint32_t> b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Ranks from an order that is sorted by StrCmpLogicalW; false when it is not (or when the key
// called two names equal that the shell tells apart, or the other way round).
bool RanksFromOrder(const std::vector<const std::wstring*>& names, const std::vector<uint32_t>& order,
                    const NameKeys* keys, std::vector<uint32_t>& ranks) {
    uint32_t rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0) {
            const int c = Sign(StrCmpLogicalW(names[order[i - 1]]->c_str(), names[order[i]]->c_str()));
            if (c > 0) return false;
            if (keys && c != CompareKeys(keys->Key(order[i - 1]), keys->Key(order[i]))) return false;
            if (c < 0) ++rank;
        }
        ranks[order[i]] = rank;
    }
    return true;
}

}  // namespace

bool RowBefore(const ListItem& a, const ListItem& b, int column, bool ascending) {
    if (a.isParent != b.isParent) return a.isParent;
    if (a.isFolder != b.isFolder) return a.isFolder;
    int c = 0;
    switch (column) {
        case kColumnSize:
            c = Compare(a.size, b.size);
            break;
        case kColumnModified:
            c = Compare(a.modified, b.modified);
            break;
        case kColumnInfo: {
            const uint64_t areaA = Area(a), areaB = Area(b);
            // Pictures whose size is not known yet gather at the end whichever way the
            // column is sorted, so the known ones are never pushed off the top.
            if ((areaA == 0) != (areaB == 0)) return areaA != 0;
            c = Compare(areaA, areaB);
            break;
        }
        default:
            break;
    }
    if (c == 0) c = StrCmpLogicalW(a.name.c_str(), b.name.c_str());
    return ascending ? c < 0 : c > 0;
}

namespace {

// Names that exercise every rule the key models: numbers inside names, leading zeros, numbers
// beyond 32 bits, digits against letters and punctuation, letter case, Cyrillic, a prefix against
// a longer name, empty text. When the key orders every pair of them as StrCmpLogicalW does, the
// key is taken to model this platform's comparison.
const wchar_t* const kCalibrationNames[] = {
    L"img10.jpg", L"img2.jpg", L"IMG1.jpg", L"img01.jpg", L"img001.jpg", L"img1.jpg", L"img1a.jpg", L"img1.JPG",
    L"img", L"im", L"img-2.jpg", L"img_2.jpg", L"img 2.jpg", L"img.2.jpg", L"10", L"9", L"010", L"0", L"",
    L"a4294967296", L"a4294967297", L"a2147483648", L"a2147483647", L"a99999999999999999999", L"a1",
    L"Фото 2.jpg", L"фото 10.jpg", L"Фото10.jpg", L"Ёлка.jpg", L"ёлка 2.jpg", L"Елка.jpg", L"Яблоко",
    L"Жук", L"жук", L"Zebra", L"zebra", L"co-op", L"coop", L"co op", L"it's", L"its", L"~tmp", L"#1", L"(2)",
    L"x1y2", L"x1y10", L"x01y2", L"x1.5", L"x1.10"};

bool KeyModelHolds() {
    static const bool holds = [] {
        std::vector<std::wstring> store(std::begin(kCalibrationNames), std::end(kCalibrationNames));
        std::vector<const std::wstring*> names;
        for (const std::wstring& n : store) names.push_back(&n);
        const NameKeys keys = BuildKeys(names);
        for (size_t i = 0; i < names.size(); ++i) {
            for (size_t j = 0; j < names.size(); ++j) {
                if (Sign(StrCmpLogicalW(names[i]->c_str(), names[j]->c_str())) !=
                    CompareKeys(keys.Key(i), keys.Key(j))) {
                    return false;
                }
            }
        }
        return true;
    }();
    return holds;
}

// Adjacent pairs of the key order checked against StrCmpLogicalW when the model holds: at most
// this many, spread evenly, so that a name the calibration did not foresee is still likely caught.
constexpr size_t kSpotChecks = 512;

bool SpotCheck(const std::vector<const std::wstring*>& names, const std::vector<uint32_t>& order,
               const NameKeys& keys) {
    if (order.size() < 2) return true;
    const size_t pairs = order.size() - 1;
    const size_t step = std::max<size_t>(1, pairs / kSpotChecks);
    for (size_t p = 0; p < pairs; p += step) {
        const uint32_t a = order[p], b = order[p + 1];
        if (Sign(StrCmpLogicalW(names[a]->c_str(), names[b]->c_str())) != CompareKeys(keys.Key(a), keys.Key(b))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<uint32_t> LogicalNameRanks(const std::vector<const std::wstring*>& names) {
    std::vector<uint32_t> ranks(names.size(), 0);
    std::vector<uint32_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    const NameKeys keys = BuildKeys(names);
    std::sort(order.begin(), order.end(), [&keys](uint32_t a, uint32_t b) {
        const int c = CompareKeys(keys.Key(a), keys.Key(b));
        return c != 0 ? c < 0 : a < b;  // equal keys keep their given order
    });
    if (KeyModelHolds() && SpotCheck(names, order, keys)) {
        uint32_t rank = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && CompareKeys(keys.Key(order[i - 1]), keys.Key(order[i])) != 0) ++rank;
            ranks[order[i]] = rank;
        }
        t_lastFromKeys = true;
        return ranks;
    }
    // Not known to model this platform: every adjacent pair is checked, and the shell's own
    // comparison sorts the names when any pair disagrees.
    t_lastFromKeys = RanksFromOrder(names, order, &keys, ranks);
    if (t_lastFromKeys) return ranks;
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&names](uint32_t a, uint32_t b) {
        return StrCmpLogicalW(names[a]->c_str(), names[b]->c_str()) < 0;
    });
    RanksFromOrder(names, order, nullptr, ranks);
    return ranks;
}

bool LastRanksCameFromKeys() { return t_lastFromKeys; }

void SortItems(std::vector<ListItem>& rows, int column, bool ascending) {
    // RowBefore with the name comparison replaced by the names' logical ranks, on indices, so
    // that no name is compared twice and the rows themselves are moved once.
    std::vector<const std::wstring*> names(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) names[i] = &rows[i].name;
    const std::vector<uint32_t> rank = LogicalNameRanks(names);
    std::vector<uint32_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    const auto rowBefore = [&](uint32_t ia, uint32_t ib) {
        const ListItem& a = rows[ia];
        const ListItem& b = rows[ib];
        if (a.isParent != b.isParent) return a.isParent;
        if (a.isFolder != b.isFolder) return a.isFolder;
        int c = 0;
        switch (column) {
            case kColumnSize: c = Compare(a.size, b.size); break;
            case kColumnModified: c = Compare(a.modified, b.modified); break;
            case kColumnInfo: {
                const uint64_t areaA = Area(a), areaB = Area(b);
                if ((areaA == 0) != (areaB == 0)) return areaA != 0;
                c = Compare(areaA, areaB);
                break;
            }
            default: break;
        }
        if (c == 0) c = Compare(rank[ia], rank[ib]);
        return ascending ? c < 0 : c > 0;
    };
    // Every navigation sorts rows that arrive already in name order: one pass proves it.
    if (std::is_sorted(order.begin(), order.end(), rowBefore)) return;
    std::stable_sort(order.begin(), order.end(), rowBefore);
    std::vector<ListItem> sorted;
    sorted.reserve(rows.size());
    for (uint32_t i : order) sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

SortState SortAfterClick(SortState current, int clickedColumn) {
    if (clickedColumn < 0 || clickedColumn >= kColumnCount) return current;
    if (clickedColumn == current.column) return SortState{current.column, !current.ascending};
    return SortState{clickedColumn, clickedColumn == kColumnName};
}
