// Small firmware for the Color Computers, the Dragons and the TRS-80s, and a way to install it.
#pragma once

#include "base/bits.h"
#include "base/spans.h"
#include "base/text.h"
#include "core/driver.h"
#include "support/scratch.h"

#include <map>

/// Writes each of a system's ROM files with its part of `program`, or of `characters` for the graphics region.
inline void install_rom_image(std::string_view name, std::vector<u8> program, std::vector<u8> characters = {}) {
    program.resize(64_KiB);
    characters.resize(64_KiB);
    const SystemDriver& system = **std::ranges::find(drivers, name, &SystemDriver::name);
    std::span<const u8> region;
    for (const RomModule& rom : system.rom_list) {
        if (rom.type == ROM_REGION)
            region = rom.region == REGION_CPU1 ? program : characters;
        else
            write_file(strprintf("bios/%s/%s", system.name, rom.name), slice(region, rom.offset, rom.length));
    }
}

/// Debian has no assembler for the 6809, so its code is written as bytes. This works out the branches.
class Code6809 {
public:
    Code6809& operator()(std::initializer_list<u8> instructions) {
        for (const u8 value : instructions) bytes.push_back(value);
        return *this;
    }

    /// A short branch.
    Code6809& operator()(u8 opcode, const char* target) {
        branches.emplace_back(bytes.size() + 1, target);
        return (*this)({opcode, 0});
    }

    Code6809& label(const char* name) {
        labels[name] = bytes.size();
        return *this;
    }

    std::size_t offset_of(const char* name) const { return labels.at(name); }

    std::vector<u8> link() {
        for (const auto& [at, target] : branches) {
            const int distance = int(labels.at(target) - (at + 1));
            if (distance != s8(distance)) std::abort();
            bytes[at] = u8(distance);
        }
        return bytes;
    }

private:
    std::vector<u8> bytes;
    std::map<std::string, std::size_t> labels;
    std::vector<std::pair<std::size_t, std::string>> branches;
};

/// The ROM image of a Color Computer, or of a Dragon. It shows a green screen with a red block in its corner, counts
/// field syncs at 0x10, and echoes letters at 0x420. Three are commands:
///   D  reads sector 5 of track 2 to 0x600, writes it to sector 6, and leaves the last status at 0x12
///   T  reads the tape's first block to 0x600, from its type on
///   S  sounds a tone for ever, with 1,000 cycles a half wave
/// A cartridge that pulls FIRQ is started at 0xC000. An IRQ of the GIME is counted like a field sync.
inline std::vector<u8> coco_firmware(bool dragon = false) {
    constexpr u8 BRA = 0x20, BCC = 0x24, BCS = 0x25, BNE = 0x26, BEQ = 0x27, BSR = 0x8D;
    Code6809 code;
    // clang-format off
    code.label("irq")
        ({0xB6, 0xFF, 0x02, 0xB6, 0xFF, 0x92})                      // lda $FF02; lda $FF92
        ({0x9E, 0x10, 0x30, 0x01, 0x9F, 0x10, 0x3B})                // ldx <$10; leax 1,x; stx <$10; rti
    .label("firq")({0x7E, 0xC0, 0x00})                              // jmp $C000
    .label("nmi")({0x32, 0x6C})                                     // leas 12,s: ends the caller's loop
        ({0xB6, 0xFF, u8(dragon ? 0x40 : 0x48), 0x97, 0x12, 0x39}); // lda status; sta <$12; rts

    code.label("reset")({0x10, 0xCE, 0x03, 0x00})                   // lds #$300
        ({0x0F, 0x10, 0x0F, 0x11})                                  // clr <$10; clr <$11
        ({0xCC, 0x00, 0x34, 0xFD, 0xFF, 0x00})                      // ldd, std: the PIAs' directions and controls
        ({0xCC, 0xFF, 0x35, 0xFD, 0xFF, 0x02})                      //   with the field sync's interrupt,
        ({0xCC, 0xFE, 0x34, 0xFD, 0xFF, 0x20})
        ({0xCC, 0xF8, 0x3F, 0xFD, 0xFF, 0x22})                      //   and the sound and the cartridge's on
        ({0xB7, 0xFF, 0xDD, 0xB7, 0xFF, 0xC9})                      // sta $FFDD; sta $FFC9: the screen is at $400
        ({0x8E, 0x04, 0x00, 0x86, 0xBF})                            // ldx #$400; lda #red
    .label("clear")({0xA7, 0x80, 0x86, 0x60, 0x8C, 0x06, 0x00})     // sta ,x+; lda #blank; cmpx #$600
        (BNE, "clear")
        ({0x10, 0x8E, 0x04, 0x20})                                  // ldy #$420
    .label("main")({0xFC, 0xFF, 0x22, 0x1C, 0xAF})                  // ldd $FF22; andcc #$AF
        ({0x7F, 0xFF, 0x02})                                        // clr $FF02
    .label("held")(BSR, "rows")(BNE, "held")
    .label("scan")({0xCC, 0xFE, u8(dragon ? 0x30 : 0x40)})          // ldd: the strobe, and the first key's code
    .label("column")({0xB7, 0xFF, 0x02, 0x97, 0x13})                // sta $FF02; sta <$13
        (BSR, "rows")(BNE, "row")
        ({0x5C, 0x96, 0x13, 0x1A, 0x01, 0x49})                      // incb; lda <$13; orcc #1; rola
        (BCS, "column")(BRA, "scan")
    .label("rows")({0xB6, 0xFF, 0x00, 0x43, 0x84, 0x7F, 0x39})      // lda $FF00; coma; anda #$7F; rts
    .label("row")({0x44})(BCS, "echo")({0xCB, 0x08})(BRA, "row")    // lsra; addb #8
    .label("echo")({0xE7, 0xA0, 0x1A, 0x50})                        // stb ,y+; orcc #$50
        ({0xC1, 'D'})(BEQ, "disk")({0xC1, 'T'})(BEQ, "tape")({0xC1, 'S'})(BNE, "main");

    code.label("tone")({0x88, 0xFC, 0xB7, 0xFF, 0x20, 0xC6, 197})   // eora #$FC; sta $FF20; ldb #197   9 cycles
    .label("delay")({0x5A})(BNE, "delay")                           // decb                           985
        (BRA, "again").label("again")(BRA, "tone");                 //                                  6

    code.label("tape")({0x86, 0x3C, 0xB7, 0xFF, 0x21})              // lda #$3C; sta $FF21: motor on
    .label("sync")(BSR, "bit")({0x96, 0x13, 0x81, 0x3C})(BNE, "sync") // lda <$13; cmpa #$3C
        ({0x8E, 0x06, 0x00})                                        // ldx #$600
    .label("byte")({0x86, 0x08, 0x97, 0x14})                        // lda #8; sta <$14
    .label("bits")(BSR, "bit")({0x0A, 0x14})(BNE, "bits")           // dec <$14
        ({0x96, 0x13, 0xA7, 0x80, 0x8C, 0x06, 0x08})(BNE, "byte")   // lda <$13; sta ,x+; cmpx #$608
    .label("done")(BRA, "main")
    .label("bit")({0x5F})                                           // clrb: times a cycle, 12 clocks a count
    .label("high")({0x5C, 0xB6, 0xFF, 0x20, 0x46})(BCS, "high")     // incb; lda $FF20; rora
    .label("low")({0x5C, 0xB6, 0xFF, 0x20, 0x46})(BCC, "low")
        ({0xC1, 44, 0x06, 0x13, 0x39});                             // cmpb #44; ror <$13; rts

    const u8 fdc = dragon ? 0x40 : 0x48, latch = dragon ? 0x48 : 0x40;
    code.label("disk")({0xB6, 0xFF, fdc})                           // lda status
        ({0x86, u8(dragon ? 0x24 : 0x29), 0xB7, 0xFF, latch})       // drive 0, motor and NMI on
        ({0xCC, 0x05, 0x02, 0xFD, 0xFF, u8(fdc + 2)})               // ldd, std: sector 5, and 2 to seek
        (BSR, "seek")(BSR, "read")
        ({0x7C, 0xFF, u8(fdc + 2)})                                 // inc sector
        (BSR, "write")(BRA, "done")
    .label("seek")({0x86, 0x10, 0xB7, 0xFF, fdc}).label("wait")(BRA, "wait")
    .label("begin")({0x8E, 0x06, 0x00, 0xB7, 0xFF, fdc});           // ldx #$600; sta command
    if (dragon) {
        code({0x39})                                                // rts
        .label("read")({0x86, 0x80})(BSR, "begin")
        .label("in")({0x13, 0xB6, 0xFF, 0x43, 0xF6, 0xFF, 0x22})    // sync; lda data; ldb $FF22
            ({0xA7, 0x80})(BRA, "in")                               // sta ,x+
        .label("write")({0x86, 0xA0})(BSR, "begin")
        .label("out")({0xA6, 0x80, 0x13, 0xF6, 0xFF, 0x22})         // lda ,x+; sync; ldb $FF22
            ({0xB7, 0xFF, 0x43})(BRA, "out");                       // sta data
    } else {
        code({0xCC, 0xA9, 0x02})                                    // ldd: the latch with HALT on, and DRQ
        .label("request")({0xF5, 0xFF, 0x48})(BEQ, "request")({0x39}) // bitb status; rts
        .label("read")({0x86, 0x80})(BSR, "begin")
        .label("in")({0xF6, 0xFF, 0x4B, 0xE7, 0x80})                // ldb data; stb ,x+
            ({0xB7, 0xFF, 0x40})(BRA, "in")                         // sta latch
        .label("write")({0x86, 0xA0})(BSR, "begin")
        .label("out")({0xE6, 0x80, 0xF7, 0xFF, 0x4B})               // ldb ,x+; stb data
            ({0xB7, 0xFF, 0x40})(BRA, "out");                       // sta latch
    }
    // clang-format on

    std::vector<u8> image(32_KiB);
    copy_bytes(slice(image, 0x2000), code.link());
    for (const u32 vectors : {0x3FF0, 0x7FF0})
        for (const auto& [place, name] : {std::pair{6, "firq"}, {8, "irq"}, {12, "nmi"}, {14, "reset"}})
            store_be<u16>(&image[vectors + place], u16(0xA000 + code.offset_of(name)));
    return image;
}

inline void install_coco_firmware(std::string_view system) {
    install_rom_image(system, coco_firmware(system.starts_with("dragon")));
}
