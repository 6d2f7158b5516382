/*
 * Reads JPEG data held in memory in two ways. ReadFrameHeader walks the marker segments to the
 * first start-of-frame segment and copies its fields; when the data is cut short it reports how
 * many bytes it would need. DecodeEighthScale parses the quantisation, Huffman, restart and frame
 * segments up to the scan header, then walks the Huffman-coded data and keeps only each block's DC
 * value. BuildHuffman turns each table into a 9-bit lookup plus canonical limits, and Decode uses
 * them through a BitReader that removes stuffed bytes and stops at markers. The DC planes are then
 * sampled per output pixel and converted to BGR.
 */
#include "common/jpeg_header.h"

#include <algorithm>

namespace Jpeg {
namespace {

// True for 0xC0 to 0xCF except 0xC4, 0xC8 and 0xCC, which share the range. For example, 0xC2 gives
// true and 0xC4 gives false.
bool IsStartOfFrame(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

bool ReadFrameHeader(std::span<const uint8_t> jpeg, FrameHeader& out, size_t* needed) {
    // Cleared first, so every early false caused by malformed data, rather than short data,
    // reports 0.
    if (needed) *needed = 0;
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
    size_t pos = 2;
    while (true) {
        // Fill bytes (0xFF runs) may stand before a marker.
        while (pos < jpeg.size() && jpeg[pos] == 0xFF && pos + 1 < jpeg.size() && jpeg[pos + 1] == 0xFF) ++pos;
        // Fewer than two bytes remain for a marker, so it asks for pos + 4, enough for the marker
        // and its two length bytes.
        if (pos + 2 > jpeg.size()) {
            if (needed) *needed = pos + 4;
            return false;
        }
        // Any byte other than 0xFF here means the segment lengths lost track of the markers; more
        // data cannot help, so needed stays 0.
        if (jpeg[pos] != 0xFF) return false;
        const uint8_t marker = jpeg[pos + 1];
        pos += 2;
        // For SOI, 0x01 and RST0 to RST7, pos already points past the marker, so the loop goes
        // straight on to the next one.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return false;  // end of image or image data first
        // Only the two length bytes are missing, and needed asks for exactly those.
        if (pos + 2 > jpeg.size()) {
            if (needed) *needed = pos + 2;
            return false;
        }
        // Big-endian length that counts its own two bytes but not the marker; the bytes 0x00 0x11
        // give 17, which is 15 bytes of payload.
        const size_t length = (size_t{jpeg[pos]} << 8) | jpeg[pos + 1];
        // Lengths 0 and 1 would not move pos past the length field itself.
        if (length < 2) return false;
        // Written as a subtraction so pos + length cannot overflow; the check above guarantees pos
        // <= size here.
        if (length > jpeg.size() - pos) {
            if (needed) *needed = pos + length;
            return false;
        }
        if (IsStartOfFrame(marker)) {
            // The frame fields need 2 + 1 + 2 + 2 + 1 = 8 bytes: length, precision, height, width
            // and component count.
            if (length < 8) return false;
            const uint8_t* p = jpeg.data() + pos + 2;
            out.precision = p[0];
            out.height = (uint32_t{p[1]} << 8) | p[2];
            out.width = (uint32_t{p[3]} << 8) | p[4];
            out.components = p[5];
            // SOF2, SOF6, SOF10 and SOF14 are the progressive variants.
            out.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            out.marker = marker;
            // Offset, from the start of the data, of the first byte after the frame header
            // segment.
            out.headerEnd = pos + length;
            // A zero width gives false, while a zero height is returned as read.
            return out.width > 0;
        }
        // Any other segment is skipped whole; the length check above keeps pos inside the data.
        pos += length;
    }
}

}  // namespace Jpeg

namespace Jpeg {
namespace {

// Decoding tables for one class and id. Codes of up to 9 bits resolve with one lookup on the next
// 9 bits. Longer codes use maxCode, the last code of each length (-1 when that length has none),
// and valOffset, which maps a code of that length to an index into symbols.
struct Huffman {
    // Fast table: the next 9 bits give the symbol and its code length (0: longer code).
    uint8_t fastLength[512] = {};
    uint8_t fastSymbol[512] = {};
    // Canonical decoding for longer codes.
    int32_t maxCode[18] = {};
    int32_t valOffset[18] = {};
    uint8_t symbols[256] = {};
    // Set only by a successful BuildHuffman; the scan header refuses tables where this is still
    // false.
    bool present = false;
};

// Assigns canonical codes: they count up by one within a length, and the code doubles when moving
// to the next length. With counts 0 then 2, length 2 gets codes 00 and 01, and length 3 starts at
// 2 << 1 = 4 (binary 100).
bool BuildHuffman(const uint8_t* counts, const uint8_t* symbols, size_t symbolCount, Huffman& h) {
    // Reset first, so a failed build leaves present false.
    h = Huffman{};
    if (symbolCount > 256) return false;
    std::copy(symbols, symbols + symbolCount, h.symbols);
    int32_t code = 0;
    size_t k = 0;
    for (int length = 1; length <= 16; ++length) {
        // Holds k - code, so code + valOffset is the symbol index; with k = 2 and code = 4 at
        // length 3, code 4 maps to symbols[2].
        h.valOffset[length] = static_cast<int32_t>(k) - code;
        for (int i = 0; i < counts[length - 1]; ++i, ++k, ++code) {
            // A short code fills every 9-bit index that starts with it; a 3-bit code fills 2^6 =
            // 64 entries.
            if (length <= 9) {
                const int shift = 9 - length;
                for (int fill = 0; fill < (1 << shift); ++fill) {
                    const int index = (code << shift) | fill;
                    // An index of 512 or more means the counts overflowed the code space at this
                    // length.
                    if (index >= 512) return false;
                    h.fastLength[index] = static_cast<uint8_t>(length);
                    h.fastSymbol[index] = symbols[k];
                }
            }
        }
        // A value of -1 makes every code of this length compare greater, so Decode moves on to the
        // next length.
        h.maxCode[length] = counts[length - 1] ? code - 1 : -1;
        if (code > (1 << length)) return false;  // more codes than the length allows
        code <<= 1;
    }
    // Index 17 is a sentinel; Decode reads only lengths 10 to 16.
    h.maxCode[17] = 0x7FFFFFFF;
    h.present = true;
    return true;
}

// Holds entropy-coded bits most significant first in bits_, with count_ of them valid. A 0xFF 0x00
// pair yields the byte 0xFF. Any other 0xFF pair sets atMarker_, after which zero bytes are
// shifted in and counted in overrun_ until Restart moves past the marker.
class BitReader {
public:
    // pos is the first byte after the scan header.
    BitReader(std::span<const uint8_t> data, size_t pos) : data_(data), pos_(pos) {}

    // Refills so that at least 25 bits are buffered; past the data (or at a marker) zeros come in.
    void Fill() {
        // Each byte is added only while count_ <= 24, so the shift 24 - count_ is never negative
        // and at most 32 bits are held.
        while (count_ <= 24) {
            uint32_t byte = 0;
            if (!atMarker_ && pos_ < data_.size()) {
                byte = data_[pos_];
                if (byte == 0xFF) {
                    // A 0xFF that is the last byte is treated as if end of image followed it,
                    // which makes it a marker.
                    const uint8_t next = pos_ + 1 < data_.size() ? data_[pos_ + 1] : 0xD9;
                    if (next == 0x00) {
                        pos_ += 2;
                    } else {
                        atMarker_ = true;
                        // The marker bytes are not consumed, so pos_ stays on the 0xFF for
                        // Restart.
                        byte = 0;
                    }
                } else {
                    ++pos_;
                }
            } else {
                ++overrun_;
            }
            // Places the byte just below the bits already buffered; with count_ = 8 the new byte
            // fills bits 23 to 16.
            bits_ |= byte << (24 - count_);
            count_ += 8;
        }
    }
    // Get returns early for n = 0, so the shift here is at most 31.
    uint32_t Peek(int n) {
        Fill();
        return bits_ >> (32 - n);
    }
    // Does not refill, so it must follow a Peek of at least n bits.
    void Skip(int n) {
        bits_ <<= n;
        count_ -= n;
    }
    uint32_t Get(int n) {
        if (n == 0) return 0;
        const uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    // Reads a restart marker: the buffered bits are dropped and the marker must be RSTn.
    bool Restart() {
        // Bits left in the last byte before the marker are padding and are dropped.
        bits_ = 0;
        count_ = 0;
        if (!atMarker_) {
            // Skip to the marker (fill bits of the last byte only).
            while (pos_ < data_.size() && data_[pos_] != 0xFF) ++pos_;
        }
        atMarker_ = false;
        while (pos_ + 1 < data_.size() && data_[pos_] == 0xFF && data_[pos_ + 1] == 0xFF) ++pos_;
        // The next marker must be RST0 to RST7; any other marker, or the end of the data, stops
        // decoding.
        if (pos_ + 1 >= data_.size()) return false;
        const uint8_t marker = data_[pos_ + 1];
        if (marker < 0xD0 || marker > 0xD7) return false;
        pos_ += 2;
        // The overrun count starts over for each restart interval.
        overrun_ = 0;
        return true;
    }
    // Bytes handed out past the data: damaged or cut files.
    size_t Overrun() const { return overrun_; }

private:
    std::span<const uint8_t> data_;
    size_t pos_;
    uint32_t bits_ = 0;
    int count_ = 0;
    bool atMarker_ = false;
    size_t overrun_ = 0;
};

// Returns the symbol, or -1 when no code of the table matches.
int Decode(BitReader& in, const Huffman& h) {
    const uint32_t peek = in.Peek(9);
    const int length = h.fastLength[peek];
    // Nonzero means the code is at most 9 bits long and the lookup gave both the symbol and its
    // length.
    if (length) {
        in.Skip(length);
        return h.fastSymbol[peek];
    }
    const uint32_t bits = in.Peek(16);
    // Lengths are tried upward, and the first length whose prefix is at most maxCode holds the
    // code; at l = 10 the prefix is bits >> 6.
    for (int l = 10; l <= 16; ++l) {
        const int32_t code = static_cast<int32_t>(bits >> (16 - l));
        if (code <= h.maxCode[l]) {
            in.Skip(l);
            const int32_t index = code + h.valOffset[l];
            return (index >= 0 && index < 256) ? h.symbols[index] : -1;
        }
    }
    return -1;  // not a code of this table
}

// Turns size magnitude bits into a signed value, where values below 2^(size-1) are negative. With
// size 3, value 2 gives 2 - 8 + 1 = -5, and value 5 stays 5.
int Extend(uint32_t value, int size) {
    if (size == 0) return 0;
    return value < (1u << (size - 1)) ? static_cast<int>(value) - (1 << size) + 1 : static_cast<int>(value);
}

struct Component {
    uint8_t id = 0;
    // Sampling factors from the frame header, checked to lie between 1 and 4.
    int h = 1, v = 1;
    int quant = 0;
    int dcTable = 0, acTable = 0;
    int blocksW = 0, blocksH = 0;  // blocks per line and column, padded to whole MCUs
    std::vector<uint8_t> plane;    // one byte per block
};

uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

// Parses segments up to the scan header, decodes each block's DC difference while skipping the AC
// coefficients, then samples the DC planes into BGR.
bool DecodeEighthScale(std::span<const uint8_t> jpeg, EighthScale& out, uint64_t maxPixels) {
    // Reset first, so every false return leaves out empty.
    out = EighthScale{};
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
    uint16_t quant[4][64] = {};
    bool quantPresent[4] = {};
    Huffman dc[4], ac[4];
    std::vector<Component> comps;
    uint32_t width = 0, height = 0;
    int restartInterval = 0;
    bool frameSeen = false;
    size_t pos = 2;
    while (true) {
        while (pos + 1 < jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] == 0xFF) ++pos;
        // Every segment reached here carries a length, so the marker and both length bytes must be
        // present.
        if (pos + 4 > jpeg.size() || jpeg[pos] != 0xFF) return false;
        const uint8_t marker = jpeg[pos + 1];
        const size_t length = (size_t{jpeg[pos + 2]} << 8) | jpeg[pos + 3];
        // The length counts from just after the marker; writing the bound as a subtraction keeps
        // it from overflowing.
        if (length < 2 || length > jpeg.size() - pos - 2) return false;
        const uint8_t* p = jpeg.data() + pos + 4;
        const size_t n = length - 2;
        // pos moves past the segment now, so after the scan header it points at the entropy-coded
        // data.
        pos += 2 + length;
        if (marker == 0xDB) {  // quantisation tables
            size_t i = 0;
            while (i < n) {
                // A high nibble of 0 means 8-bit entries; any other value means 16-bit big-endian
                // entries.
                const int precision = p[i] >> 4, id = p[i] & 15;
                if (id > 3) return false;
                const size_t size = precision ? 128 : 64;
                if (n - i < 1 + size) return false;
                // Entries are stored in file order; only entry 0, the DC step, is read later.
                for (int k = 0; k < 64; ++k) {
                    quant[id][k] = precision ? static_cast<uint16_t>((p[i + 1 + 2 * k] << 8) | p[i + 2 + 2 * k])
                                             : p[i + 1 + k];
                }
                quantPresent[id] = true;
                i += 1 + size;
            }
        } else if (marker == 0xC4) {  // Huffman tables
            size_t i = 0;
            while (i < n) {
                // Each table needs a class/id byte plus 16 counts.
                if (n - i < 17) return false;
                const int tableClass = p[i] >> 4, id = p[i] & 15;
                if (tableClass > 1 || id > 3) return false;
                size_t total = 0;
                // The total can reach 16 * 255, but BuildHuffman refuses anything over 256.
                for (int k = 0; k < 16; ++k) total += p[i + 1 + k];
                if (n - i - 17 < total) return false;
                // Class 1 is AC and class 0 is DC; a later table with the same class and id
                // replaces the earlier one.
                if (!BuildHuffman(p + i + 1, p + i + 17, total, tableClass ? ac[id] : dc[id])) return false;
                i += 17 + total;
            }
        } else if (marker == 0xDD) {
            if (n < 2) return false;
            // A value of 0 turns restarts off.
            restartInterval = (p[0] << 8) | p[1];
        } else if (marker == 0xC0 || marker == 0xC1) {
            // Only one frame is allowed, and it must have 8-bit precision.
            if (frameSeen || n < 6 || p[0] != 8) return false;
            frameSeen = true;
            height = (uint32_t{p[1]} << 8) | p[2];
            width = (uint32_t{p[3]} << 8) | p[4];
            const int count = p[5];
            if (width == 0 || height == 0 || (count != 1 && count != 3) || n < 6 + 3u * count) return false;
            for (int c = 0; c < count; ++c) {
                Component comp;
                comp.id = p[6 + 3 * c];
                comp.h = p[7 + 3 * c] >> 4;
                comp.v = p[7 + 3 * c] & 15;
                comp.quant = p[8 + 3 * c];
                // Refusing out-of-range factors and table ids keeps blocksW, blocksH and the quant
                // index bounded.
                if (comp.h < 1 || comp.h > 4 || comp.v < 1 || comp.v > 4 || comp.quant > 3) return false;
                comps.push_back(std::move(comp));
            }
        } else if ((marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) ||
                   marker == 0xEE) {
            return false;  // progressive, lossless, arithmetic; Adobe (colour transform unknown)
        } else if (marker == 0xDA) {
            // Only one scan is allowed, and it must list every frame component in frame order.
            if (!frameSeen || n < 1) return false;
            const int count = p[0];
            // The payload must hold the count, two bytes per component and the three trailing
            // bytes.
            if (count != static_cast<int>(comps.size()) || n < 1 + 2u * count + 3) return false;
            for (int c = 0; c < count; ++c) {
                if (p[1 + 2 * c] != comps[c].id) return false;
                comps[c].dcTable = p[2 + 2 * c] >> 4;
                comps[c].acTable = p[2 + 2 * c] & 15;
                // Both Huffman tables and the quantisation table must already be defined.
                if (comps[c].dcTable > 3 || comps[c].acTable > 3 || !dc[comps[c].dcTable].present ||
                    !ac[comps[c].acTable].present || !quantPresent[comps[c].quant]) {
                    return false;
                }
            }
            break;  // the entropy-coded data starts at pos
        } else if (marker == 0xD9) {
            return false;
        }
    }

    int hMax = 1, vMax = 1;
    for (const Component& c : comps) hMax = std::max(hMax, c.h), vMax = std::max(vMax, c.v);
    // With 4:2:0 sampling, hMax = vMax = 2, which gives a 16 x 16 MCU; a 100 x 50 frame then needs
    // 7 x 4 MCUs.
    const uint32_t mcuW = 8u * hMax, mcuH = 8u * vMax;
    const uint32_t mcusX = (width + mcuW - 1) / mcuW, mcusY = (height + mcuH - 1) / mcuH;
    out.width = (width + 7) / 8;
    out.height = (height + 7) / 8;
    // Bounds the output size before any plane is allocated.
    if (uint64_t{out.width} * out.height > maxPixels) return false;
    for (Component& c : comps) {
        // In the 4:2:0 example, luma gets 7 * 2 = 14 blocks per line and chroma gets 7.
        c.blocksW = static_cast<int>(mcusX) * c.h;
        c.blocksH = static_cast<int>(mcusY) * c.v;
        c.plane.assign(size_t(c.blocksW) * c.blocksH, 0);
    }

    BitReader in(jpeg, pos);
    int pred[3] = {};
    const bool single = comps.size() == 1;
    // A single-component scan is not interleaved: its units are the component's own blocks.
    const uint32_t unitsX = single ? (width + 7) / 8 : mcusX, unitsY = single ? (height + 7) / 8 : mcusY;
    // Counts down the units left before the next restart marker.
    uint32_t untilRestart = restartInterval;
    for (uint32_t my = 0; my < unitsY; ++my) {
        for (uint32_t mx = 0; mx < unitsX; ++mx) {
            if (restartInterval) {
                // After each full interval the reader must find RSTn, and the DC predictions start
                // again at 0.
                if (untilRestart == 0) {
                    if (!in.Restart()) return false;
                    pred[0] = pred[1] = pred[2] = 0;
                    untilRestart = restartInterval;
                }
                --untilRestart;
            }
            for (size_t ci = 0; ci < comps.size(); ++ci) {
                Component& c = comps[ci];
                // In a non-interleaved scan each unit is a single block.
                const int bh = single ? 1 : c.h, bv = single ? 1 : c.v;
                for (int by = 0; by < bv; ++by) {
                    for (int bx = 0; bx < bh; ++bx) {
                        const int s = Decode(in, dc[c.dcTable]);
                        // DC difference sizes above 11 are refused.
                        if (s < 0 || s > 11) return false;
                        // pred accumulates the differences, which gives the block's quantised DC
                        // value.
                        pred[ci] += Extend(in.Get(s), s);
                        // AC coefficients are decoded only to be skipped; the high nibble is the
                        // zero run and the low nibble is the size.
                        for (int k = 1; k < 64;) {
                            const int rs = Decode(in, ac[c.acTable]);
                            if (rs < 0) return false;
                            const int r = rs >> 4, size = rs & 15;
                            if (size == 0) {
                                // A size of 0 with run 15 skips sixteen zeros; any other run with
                                // size 0 ends the block.
                                if (r != 15) break;
                                k += 16;
                                continue;
                            }
                            k += r + 1;
                            in.Skip(0);
                            // The magnitude bits are read and thrown away.
                            in.Get(size);
                        }
                        const int x = single ? static_cast<int>(mx) : static_cast<int>(mx) * c.h + bx;
                        const int y = single ? static_cast<int>(my) : static_cast<int>(my) * c.v + by;
                        // Keeps writes inside the plane. With pred 10 and quant 16, the stored
                        // value is (160 + 4) / 8 + 128 = 148.
                        if (x < c.blocksW && y < c.blocksH) {
                            // The DC coefficient is eight times the block's mean (level-shifted).
                            c.plane[size_t(y) * c.blocksW + x] = Clamp((pred[ci] * quant[c.quant][0] + 4) / 8 + 128);
                        }
                    }
                }
            }
            if (in.Overrun() > 64) return false;  // the data ended long before the frame did
        }
    }

    // Rows are padded to a multiple of 4 bytes; width 5 needs 15 bytes, so the stride is 16.
    out.stride = (out.width * 3 + 3) & ~3u;
    out.bgr.assign(size_t(out.stride) * out.height, 0);
    for (uint32_t y = 0; y < out.height; ++y) {
        uint8_t* row = out.bgr.data() + size_t(y) * out.stride;
        for (uint32_t x = 0; x < out.width; ++x) {
            auto sample = [&](const Component& c) {
                // Subsampled planes are read at a coarser index; with hMax = 2 and c.h = 1, output
                // x = 5 reads block 2.
                const uint32_t sx = std::min<uint32_t>(x * c.h / hMax, c.blocksW - 1);
                const uint32_t sy = std::min<uint32_t>(y * c.v / vMax, c.blocksH - 1);
                return int{c.plane[size_t(sy) * c.blocksW + sx]};
            };
            if (single) {
                const uint8_t g = static_cast<uint8_t>(sample(comps[0]));
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = g;
                continue;
            }
            // Chroma is centred on zero before conversion.
            const int Y = sample(comps[0]), cb = sample(comps[1]) - 128, cr = sample(comps[2]) - 128;
            // JFIF YCbCr to RGB, fixed point (16 bits).
            row[3 * x + 2] = Clamp(Y + ((91881 * cr + 32768) >> 16));
            row[3 * x + 1] = Clamp(Y - ((22554 * cb + 46802 * cr - 32768) >> 16));
            // Blue goes at offset 0 and red at offset 2, giving BGR byte order.
            row[3 * x + 0] = Clamp(Y + ((116130 * cb + 32768) >> 16));
        }
    }
    return true;
}

}  // namespace Jpeg
