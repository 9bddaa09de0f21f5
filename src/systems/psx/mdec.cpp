// The MDEC: run-length coded DCT coefficients of 16 x 16 macroblocks in RAM become 15-bit pixels in RAM. DMA channel 0
// brings it commands with their data, channel 1 takes the decoded macroblocks away.
#include "core/state.h"
#include "systems/psx/machine.h"

#include <algorithm>

namespace psx {
namespace {

constexpr int MDEC_IN = 0, MDEC_OUT = 1;
enum Command : u32 { DECODE = 3, QUANTIZATION_TABLES = 4, COSINE_TABLE = 6 };
constexpr u32 COMMAND_SET_BIT_15 = 1 << 25, COMMAND_15_BIT = 1 << 29, STATUS_BUSY = 1 << 29;
constexpr u16 END_OF_BLOCK = 0xFE00;
constexpr u32 MACROBLOCK_BYTES = 512, MACROBLOCK_WORDS = 128, ROW_BYTES = 32;

/// The order in which a block's coefficients arrive: the anti-diagonals of the 8 x 8 block from the top left, each
/// walked the other way from the one before.
constexpr auto zigzag = [] {
    std::array<u8, 64> order{};
    int k = 0;
    for (int diagonal = 0; diagonal < 15; ++diagonal) {
        const int first = std::max(0, diagonal - 7), last = std::min(diagonal, 7);
        for (int step = 0; step <= last - first; ++step) {
            const int row = diagonal % 2 ? first + step : last - step;
            order[k++] = static_cast<u8>(8 * row + diagonal - row);
        }
    }
    return order;
}();
static_assert(zigzag[0] == 0 && zigzag[1] == 1 && zigzag[2] == 8 && zigzag[3] == 16 && zigzag[4] == 9 &&
              zigzag[5] == 2 && zigzag[6] == 3 && zigzag[7] == 10 && zigzag[63] == 63);

/// A 5-bit colour field at `shift`: black below -128, white above 127.
template <int shift> u16 clamp(s32 value) {
    return static_cast<u16>((std::clamp(value, -128, 127) + 128) >> 3 << shift);
}

struct Registers {
    u32 command = 0, address = 0, size = 0, control = 0, status = 0;
};

struct Tables {
    std::array<s32, 64> quantize_y{}, quantize_uv{}, cosine{};
};

struct Decoder {
    std::array<s32, 64 * 64> products{};         ///< at 64 j + i, what coefficient j adds to pixel i
    std::array<std::array<s32, 64>, 6> blocks{}; ///< two of chrominance, then four of luminance
};

Registers mdec;
Tables tables;
Decoder decoder;

u8 ram_byte(u32 address) { return psx_ram()[address & RAM_MASK]; }
u16 ram_half(u32 address) { return load_le<u16>(psx_ram().data() + (address & RAM_MASK & ~1u)); }

s32 sext10(u16 value) { return static_cast<s32>(static_cast<u32>(value) << 22) >> 22; }

void mdec_cos_precalc() {
    const auto k = [](int row, int column) { return static_cast<u32>(tables.cosine[8 * row + column]); };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u)
                    decoder.products[(8 * v + u) * 64 + 8 * y + x] = static_cast<s32>(k(u, x) * k(v, y)) >> 9;
}

/// The sums wrap in 32 bits, as the hardware's do. So do products of tables that a saved state brought. Most of a
/// block's coefficients are 0, and add nothing; the order of the others does not matter to sums that wrap.
void mdec_idct(const std::array<s32, 64>& in, std::array<s32, 64>& out) {
    std::array<u32, 64> sums{};
    for (int j = 0; j < 64; ++j) {
        if (in[j] == 0) continue;
        const u32 coefficient = static_cast<u32>(in[j]);
        const s32* products = &decoder.products[64 * j];
        for (int i = 0; i < 64; ++i) sums[i] += coefficient * static_cast<u32>(products[i]);
    }
    for (int i = 0; i < 64; ++i) out[i] = static_cast<s32>(sums[i]) >> 23;
}

u32 mdec_unpack_macroblock(u32 address) {
    const std::array<s32, 64>* quantize = &tables.quantize_uv;
    for (int block = 0; block < 6; ++block) {
        std::array<s32, 64> coefficients{};
        if (block == 2) quantize = &tables.quantize_y;
        u16 half = ram_half(address);
        address += 2;
        const s32 scale = half >> 10 & 0x3F;
        coefficients[0] = static_cast<s32>(s64{sext10(half)} * (*quantize)[0]);
        for (int k = 0;;) {
            half = ram_half(address);
            address += 2;
            if (half == END_OF_BLOCK) break;
            k += (half >> 10 & 0x3F) + 1;
            if (k > 63) break;
            coefficients[zigzag[k]] = static_cast<s32>(s64{sext10(half)} * (*quantize)[k] * scale / 8);
        }
        mdec_idct(coefficients, decoder.blocks[block]);
    }
    return address;
}

/// Two pixels side by side share their chrominance. The left one is in the low half.
u32 mdec_pixel_pair(s32 red, s32 green, s32 blue, const s32* luminance) {
    const auto pixel = [&](s32 y) {
        return u32{static_cast<u16>(clamp<10>(y + red) | clamp<5>(y + green) | clamp<0>(y + blue))};
    };
    return pixel(luminance[1]) << 16 | pixel(luminance[0]);
}

void mdec_yuv2rgb15(u32 address) {
    const u32 top_bit = mdec.command & COMMAND_SET_BIT_15 ? 0x80008000 : 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; x += 2) {
            const int chroma = 8 * (y / 2) + x / 2;
            const s32 c0 = decoder.blocks[0][chroma], c1 = decoder.blocks[1][chroma];
            const s32 red = (c1 * 1435) >> 10, green = ((c1 * -731) >> 10) + ((c0 * -351) >> 10),
                      blue = (c0 * 1814) >> 10;
            const auto& luminance = decoder.blocks[2 + 2 * (y >= 8) + (x >= 8)];
            const u32 pair = mdec_pixel_pair(red, green, blue, &luminance[8 * (y % 8) + x % 8]);
            set_ram_word(address + ROW_BYTES * y + 2 * x, pair | top_bit);
        }
    }
}

void mdec0_write(u32 address, u32 count) {
    switch (mdec.command >> 28) {
    case DECODE:
        psx_machine_log(1, "mdec decode %08x %08x %08x\n", mdec.command, address, count);
        mdec.address = address;
        mdec.size = count;
        mdec.status |= STATUS_BUSY;
        return;
    case QUANTIZATION_TABLES:
        psx_machine_log(1, "mdec quantize table %08x %08x %08x\n", mdec.command, address, count);
        for (u32 i = 0; i < 64; ++i) {
            tables.quantize_y[i] = ram_byte(address + i);
            tables.quantize_uv[i] = ram_byte(address + 64 + i);
        }
        return;
    case COSINE_TABLE:
        psx_machine_log(1, "mdec cosine table %08x %08x %08x\n", mdec.command, address, count);
        for (u32 i = 0; i < 64; ++i) tables.cosine[i] = static_cast<s16>(ram_half(address + 2 * i));
        mdec_cos_precalc();
        return;
    default: psx_machine_log(0, "mdec unknown command %08x %08x %08x\n", mdec.command, address, count);
    }
}

/// A count that is not a whole number of macroblocks still gets its last one whole.
void mdec1_read(u32 address, u32 count) {
    if (!(mdec.command & COMMAND_15_BIT)) {
        psx_machine_log(0, "mdec 24bit not supported\n");
    } else {
        for (u32 done = 0; done < count; done += MACROBLOCK_WORDS, address += MACROBLOCK_BYTES) {
            mdec.address = mdec_unpack_macroblock(mdec.address);
            mdec_yuv2rgb15(address);
        }
    }
    mdec.status &= ~STATUS_BUSY;
}

} // namespace

void mdec_init() {
    decoder = {};
    tables = {};
    psx_dma_install_write_handler(MDEC_IN, mdec0_write);
    psx_dma_install_read_handler(MDEC_OUT, mdec1_read);
    StateSection("psx")
        .add("m_n_mdec0_command", mdec.command)
        .add("m_n_mdec0_address", mdec.address)
        .add("m_n_mdec0_size", mdec.size)
        .add("m_n_mdec1_command", mdec.control)
        .add("m_n_mdec1_status", mdec.status)
        .add("m_p_n_mdec_quantize_y", tables.quantize_y)
        .add("m_p_n_mdec_quantize_uv", tables.quantize_uv)
        .add("m_p_n_mdec_cos", tables.cosine);
}

void mdec_reset() { mdec = {}; }
void mdec_postload() { mdec_cos_precalc(); }

void psx_mdec_w(Offset offset, u32 data, u32) {
    switch (offset) {
    case 0:
        psx_machine_log(2, "mdec 0 command %08x\n", data);
        mdec.command = data;
        break;
    case 1:
        psx_machine_log(2, "mdec 1 command %08x\n", data);
        mdec.control = data;
        break;
    default: break;
    }
}

u32 psx_mdec_r(Offset offset, u32) { return offset == 1 ? mdec.status : 0; }

} // namespace psx
