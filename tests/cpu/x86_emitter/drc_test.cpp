// The x86 emitter, as objdump reads its output.
#include "base/spans.h"
#include "base/text.h"
#include "cpu/x86_emitter/drc.h"
#include "support/scratch.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Lets the emitter write x86 code into its cache, then compares objdump's reading of those bytes
// with the expected instructions. The fixture makes a fresh state for each test and remembers
// where the fixed code ends, so appended() lists what the test itself has emitted. For one
// particular stretch, a test gives disassemble() its two addresses. Jump targets and table
// addresses in the expected text are taken from the state.
constexpr DrcConfig CONFIG = {
    .cache_size = 128_KiB,
    .max_instructions = 2,
    .address_bits = 32,
    .low_bits = 2,
    .uses_fp = true,
    .pc_location = 0x1000,
    .cycles_location = 0x2000,
};

struct Emitter : testing::Test {
    ScratchFolder scratch;
    std::unique_ptr<DrcState> state = drc_init(CONFIG);
    DrcState& drc = *state;
    X86Address start = drc.cache_top;

    std::vector<std::string> disassemble(X86Address from, X86Address to) const {
        write_file("code", slice(drc.cache, from - drc.cache_base, to - from));
        // The adjusted start address makes objdump print jump targets as absolute addresses. The
        // pipeline keeps the instruction lines, drops their address column and squeezes the
        // padding to single spaces.
        const std::string command = strprintf("objdump -D -b binary -m i386 -M intel --no-show-raw-insn "
                                              "--adjust-vma=%u code | grep -P ':\\t' | cut -f2 | tr -s ' '",
                                              from);
        const std::string listing = shell(command).output;
        std::vector<std::string> lines;
        for (const std::string_view line : split(trim(listing), '\n')) lines.emplace_back(trim(line));
        return lines;
    }
    std::vector<std::string> appended() const { return disassemble(start, drc.cache_top); }
};

std::string with(const char* format, X86Address address) { return strprintf(format, address); }

TEST_F(Emitter, FixedCodeEntersLeavesAndDispatches) {
    const std::string current_word = with("ds:0x%x", drc.fpu_words_address + 8);
    // The word at +8 is the control word in force for emitted code; the one at +10 keeps the
    // host's until the way out.
    const std::string host_word = with("ds:0x%x", drc.fpu_words_address + 10);
    const std::string load_cycles = "mov ebp,DWORD PTR ds:0x2000", load_pc = "mov edi,DWORD PTR ds:0x1000";
    const std::string save_cycles = "mov DWORD PTR ds:0x2000,ebp", save_pc = "mov DWORD PTR ds:0x1000,edi";
    EXPECT_THAT(disassemble(drc.entry_point, drc.out_of_cycles),
                ElementsAre("pusha", "fnstcw WORD PTR " + host_word, "fldcw WORD PTR " + current_word, load_cycles,
                            load_pc, "mov eax,edi", "shr eax,0x11", "mov edx,edi",
                            with("mov eax,DWORD PTR [eax*4+0x%x]", drc.level1.address), "and edx,0x1fffc",
                            "jmp DWORD PTR [eax+edx*1]"));
    EXPECT_THAT(disassemble(drc.out_of_cycles, drc.recompile),
                ElementsAre(save_cycles, save_pc, "fnclex", "fldcw WORD PTR " + host_word, "popa", "ret"));
    // The dispatcher is the last piece of fixed code, so cache_top ends it. The recompile stub
    // closes with a copy of the same size, which is left out below.
    const u32 dispatcher_size = drc.cache_top - drc.dispatch;
    EXPECT_THAT(disassemble(drc.recompile, drc.dispatch - dispatcher_size),
                ElementsAre(with("push 0x%x", x86_address(&drc)), save_cycles, save_pc, StartsWith("call 0x"),
                            load_cycles, load_pc, "add esp,0x4"));
}

TEST_F(Emitter, SixteenBitAddressesIndexWordsOfTheSecondTable) {
    const std::unique_ptr<DrcState> narrow =
        drc_init({.cache_size = 128_KiB, .max_instructions = 1, .address_bits = 16});
    ASSERT_TRUE(narrow);
    // Sixteen bits split evenly: 0x1234 picks entry 0x12 of the first table and entry 0x34 of the
    // second, scaled by 4 because an entry is a double word.
    EXPECT_EQ(narrow->l1shift, 8);
    EXPECT_EQ(narrow->l2mask, 0xFFu);
    const X86Address from = narrow->dispatch, to = narrow->cache_top;
    write_file("code", slice(narrow->cache, from - narrow->cache_base, to - from));
    const std::string listing = shell("objdump -D -b binary -m i386 -M intel code").output;
    // This listing keeps objdump's column padding, hence the runs of spaces.
    EXPECT_THAT(listing, HasSubstr("shr    eax,0x8"));
    EXPECT_THAT(listing, HasSubstr("and    edx,0xff"));
    EXPECT_THAT(listing, HasSubstr("jmp    DWORD PTR [eax+edx*4]"));
}

TEST_F(Emitter, ShortAndLongFormsMeanTheSame) {
    drc_append_standard_epilogue(drc, 100, -4, true);
    // Neither 200 nor 128 fits a signed byte, unlike 100 and -4 above.
    drc_append_standard_epilogue(drc, 200, 128, false);
    // With no cycles and no distance nothing is emitted, not even the jump on the sign.
    drc_append_standard_epilogue(drc, 0, 0, true);
    // A block of three bytes is compared as a word and one of five as a double word. As a word,
    // 0xFFFE fits a sign-extended byte while 0x0080 does not.
    for (const std::vector<u8>& code :
         {std::vector<u8>{0x80}, {0xFE, 0xFF}, {0x80, 0, 9}, {1, 0, 0, 0}, {1, 2, 3, 4, 5}})
        drc_append_verify_code(drc, 0x3000, code);
    drc_append_save_call_restore(drc, 0x4000, 256);
    drc_append_set_fp_rounding(drc, X86Register::ECX);
    drc_append_set_temp_fp_rounding(drc, FpRounding::UP);
    drc_append_verify_code(drc, 0x3000, std::vector<u8>{1});

    const std::string recompile = with("jne 0x%x", drc.recompile);
    const X86Address words = drc.fpu_words_address;
    EXPECT_THAT(appended(),
                ElementsAre("sub ebp,0x64", "lea edi,[edi-0x4]", with("js 0x%x", drc.out_of_cycles), "sub ebp,0xc8",
                            "lea edi,[edi+0x80]", "cmp BYTE PTR ds:0x3000,0x80", recompile,
                            "cmp WORD PTR ds:0x3000,0xfffe", recompile, "cmp WORD PTR ds:0x3000,0x80", recompile,
                            "cmp DWORD PTR ds:0x3000,0x1", recompile, "cmp DWORD PTR ds:0x3000,0x4030201", recompile,
                            StartsWith("mov"), StartsWith("mov"), "call 0x4000", StartsWith("mov"), StartsWith("mov"),
                            "add esp,0x100", with("fldcw WORD PTR [ecx*2+0x%x]", words),
                            with("fnstcw WORD PTR ds:0x%x", words + 8), with("fldcw WORD PTR ds:0x%x", words + 4),
                            "cmp BYTE PTR ds:0x3000,0x1", recompile));
}

TEST_F(Emitter, SequencesAreLinkedReplacedAndForgotten) {
    drc_begin_sequence(drc, 0x20010);
    drc_register_code_at_cache_top(drc, 0x20010);
    // Address 0x20014 lies under first-level entry 1 (0x20014 >> 17), whose table exists since the
    // registration, so one jump is enough. The others lie under entry 2, at 2 * 4 = 8, and load
    // its table first.
    for (const u32 pc : {0x20014, 0x40000, 0x40004, 0x40080}) drc_append_fixed_dispatcher(drc, pc);
    const std::string slot = with("mov eax,DWORD PTR ds:0x%x", drc.level1.address + 8);
    EXPECT_THAT(appended(),
                ElementsAre(with("jmp DWORD PTR ds:0x%x", drc.level1.entries[1] + 0x14), slot, "jmp DWORD PTR [eax]",
                            slot, "jmp DWORD PTR [eax+0x4]", slot, "jmp DWORD PTR [eax+0x80]"));
    const X86Address branch = drc.cache_top;
    drc_append_tentative_fixed_dispatcher(drc, 0x20010);
    drc_end_sequence(drc);
    // At the end of the sequence the tentative branch has become a direct jump, since its target
    // is registered at start.
    EXPECT_THAT(disassemble(branch, branch + 5), ElementsAre(with("jmp 0x%x", start)));
    EXPECT_EQ(drc_get_code_at_pc(drc, 0x20010), start);
    EXPECT_EQ(drc_get_code_at_pc(drc, 0x20014), 0u);

    drc_begin_sequence(drc, 0x20010);
    // The old code now begins with a jump to the dispatcher, so direct jumps into it still find
    // the replacement.
    EXPECT_THAT(disassemble(start, start + 5), ElementsAre(with("jmp 0x%x", drc.dispatch)));
    EXPECT_EQ(drc_get_code_at_pc(drc, 0x20010), drc.cache_top);
    drc_cache_reset(drc);
    EXPECT_EQ(drc_get_code_at_pc(drc, 0x20010), 0u);
    EXPECT_EQ(drc.cache_top, start);
}

#ifndef __i386__
TEST_F(Emitter, OtherHostsRefuseToRunTheCode) { EXPECT_FALSE(drc_execute(drc)); }
#endif

} // namespace
