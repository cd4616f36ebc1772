// SPDX-License-Identifier: MIT
// Quenvale.dll as a Windows host sees it: the entry points by name and by
// ordinal, and the record read at its offsets through real pointers, 32-bit or
// 64-bit as the host is; in the 32-bit host also cdecl calls made from any
// stack alignment.
#include "test_host.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if !defined(_WIN64)
// Calls `function` with `count` 32-bit arguments, pushed right to left as any
// cdecl caller pushes them, from a stack pointer `skew` bytes past 16-byte
// alignment (hosts built with MSVC keep only 4-byte alignment). Stores the
// function's return value in *result and returns the number of argument bytes
// the function removed itself: 0 under cdecl, where the caller removes them.
extern "C" uint32_t raw_cdecl_call(const void *function, const uint32_t *arguments, uint32_t count, uint32_t skew,
                                   uint32_t *result);
asm(R"(
    .text
    .globl _raw_cdecl_call
_raw_cdecl_call:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    leal 0(,%ecx,4), %edx
    movl %esp, %ebx
    subl %edx, %ebx
    subl $16, %ebx
    andl $-16, %ebx
    addl 20(%ebp), %ebx
    addl %edx, %ebx
    movl %ebx, %esp
1:  testl %ecx, %ecx
    jz 2f
    pushl -4(%esi,%ecx,4)
    decl %ecx
    jmp 1b
2:  movl %esp, %edi
    call *8(%ebp)
    movl 24(%ebp), %ecx
    movl %eax, (%ecx)
    movl %esp, %eax
    subl %edi, %eax
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
#endif

namespace {

HMODULE quenvale_dll() {
    library_under_test(); // loaded once, as the behaviour suites load it
    return GetModuleHandleA("Quenvale.dll");
}

void *by_ordinal(WORD ordinal) {
    return reinterpret_cast<void *>(GetProcAddress(quenvale_dll(), MAKEINTRESOURCEA(ordinal)));
}

#if !defined(_WIN64)
uint32_t word(const void *pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }
#endif

struct entry_point {
    const char *name;
    WORD ordinal;
};

constexpr entry_point entry_points[] = {
    {"plugin_cleanup", 1}, {"plugin_init", 2}, {"plugin_minmax", 3}, {"plugin_render", 4}};

TEST(DllInterface, ModuleIsLoadedUnderItsName) { EXPECT_NE(quenvale_dll(), nullptr); }

TEST(DllInterface, EachEntryPointHasTheSameAddressByNameAndByOrdinal) {
    for (const entry_point &entry : entry_points) {
        void *const named = library_under_test().symbol(entry.name);
        ASSERT_NE(named, nullptr) << entry.name;
        EXPECT_EQ(by_ordinal(entry.ordinal), named) << entry.name << " at ordinal " << entry.ordinal;
    }
    EXPECT_EQ(by_ordinal(5), nullptr);
}

TEST(DllInterface, NamesCarryNoDecoration) {
    for (const std::string name : {"_plugin_render", "plugin_render@24", "_plugin_render@24", "_plugin_init"})
        EXPECT_EQ(library_under_test().symbol(name.c_str()), nullptr) << name;
}

// The record as raw bytes: the DLL must find mute at 14, force at 15 and the
// three addresses at 16, 20 and 24 (32-bit) or 16, 24 and 32 (64-bit),
// whatever the header's struct says.
#if defined(_WIN64)
constexpr std::size_t address_offsets[] = {16, 24, 32};
constexpr std::size_t record_size = 40;
#else
constexpr std::size_t address_offsets[] = {16, 20, 24};
constexpr std::size_t record_size = 28;
#endif
static_assert(sizeof(plugin_record) == record_size);

struct raw_record_case {
    uint8_t mute;
    uint8_t force;
    bool processed;
};

class RawRecord : public testing::TestWithParam<raw_record_case> {};

TEST_P(RawRecord, DllReadsTheFieldsAtTheirOffsets) {
    const raw_record_case c = GetParam();
    const host_params params{.delay = 3, .threshold_gain = 2, .replacement_level = 20, .feedback = 90, .offset = 58};
    const std::vector<int16_t> in = {1200, -900, 300, 4000, -25, 7, 16000, -16000, 11, -11};

    test_host expected(params);
    expected.left_slot(0) = 700;
    expected.right_slot(0) = -2100;
    test_host actual(params);
    actual.left_slot(0) = 700;
    actual.right_slot(0) = -2100;

    guarded_buffer<uint8_t> raw(record_size, 0x3C);
    raw[14] = c.mute;
    raw[15] = c.force;
    const std::array<uintptr_t, 3> addresses = {reinterpret_cast<uintptr_t>(actual.params.data()),
                                                reinterpret_cast<uintptr_t>(actual.left.data()),
                                                reinterpret_cast<uintptr_t>(actual.right.data())};
    for (std::size_t i = 0; i < addresses.size(); ++i)
        std::memcpy(&raw[address_offsets[i]], &addresses[i], sizeof addresses[i]);

    guarded_buffer<int16_t> block(in.size());
    block.assign(in);
    const auto render = reinterpret_cast<plugin_render_fn>(by_ordinal(4));
    render(reinterpret_cast<plugin_record *>(raw.data()), block.data(), static_cast<int32_t>(in.size() / 2), 0, 2, 16);

    EXPECT_EQ(block.contents(), c.processed ? expected.render(in) : std::vector<int16_t>(in.size(), 0));
    EXPECT_EQ(actual.left.contents(), expected.left.contents());
    EXPECT_EQ(actual.right.contents(), expected.right.contents());
    EXPECT_TRUE(block.intact() && raw.intact() && actual.intact());
}

INSTANTIATE_TEST_SUITE_P(DllInterface, RawRecord,
                         testing::Values(raw_record_case{0, 0, true}, raw_record_case{1, 0, false},
                                         raw_record_case{1, 1, true}, raw_record_case{0, 1, true}),
                         [](const testing::TestParamInfo<raw_record_case> &info) {
                             return "mute" + std::to_string(info.param.mute) + "_force" +
                                    std::to_string(info.param.force);
                         });

#if !defined(_WIN64)
// Every entry point called the way a foreign cdecl caller calls it, from a
// stack skewed by the test's parameter. (x86-64 Windows has one calling
// convention, which the suites' own calls use.)
class CdeclCall : public testing::TestWithParam<uint32_t> {
protected:
    // Returns the argument bytes the callee removed; cdecl requires 0.
    uint32_t call(WORD ordinal, const std::vector<uint32_t> &arguments, uint32_t *result = nullptr) {
        uint32_t ignored = 0;
        return raw_cdecl_call(by_ordinal(ordinal), arguments.data(), static_cast<uint32_t>(arguments.size()),
                              GetParam(), result != nullptr ? result : &ignored);
    }
};

TEST_P(CdeclCall, Render) {
    const host_params params{.delay = 7, .threshold_gain = 3, .replacement_level = 40, .feedback = 100, .offset = 45};
    std::vector<int16_t> in(2 * 300);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
    test_host expected(params), actual(params);

    guarded_buffer<int16_t> block(in.size());
    block.assign(in);
    const std::vector<uint32_t> arguments = {word(&actual.record[0]), word(block.data()), 300, 0x7EADBEEF, 2, 16};
    EXPECT_EQ(call(4, arguments), 0u);

    EXPECT_EQ(block.contents(), expected.render(in));
    EXPECT_EQ(actual.left.contents(), expected.left.contents());
    EXPECT_EQ(actual.right.contents(), expected.right.contents());
    EXPECT_TRUE(block.intact() && actual.intact());
}

TEST_P(CdeclCall, Minmax) {
    guarded_buffer<int16_t> mins(PLUGIN_PARAM_COUNT), maxs(PLUGIN_PARAM_COUNT);
    EXPECT_EQ(call(3, {word(mins.data()), word(maxs.data())}), 0u);
    int16_t expected_mins[PLUGIN_PARAM_COUNT], expected_maxs[PLUGIN_PARAM_COUNT];
    library_under_test().minmax(expected_mins, expected_maxs);
    EXPECT_EQ(mins.contents(), std::vector<int16_t>(expected_mins, expected_mins + PLUGIN_PARAM_COUNT));
    EXPECT_EQ(maxs.contents(), std::vector<int16_t>(expected_maxs, expected_maxs + PLUGIN_PARAM_COUNT));
    EXPECT_TRUE(mins.intact() && maxs.intact());
}

TEST_P(CdeclCall, CleanupAndInit) {
    test_host host;
    for (std::size_t i = 0; i < PLUGIN_LINE_LENGTH; ++i) host.left[i] = host.right[i] = static_cast<int16_t>(i + 1);
    uint32_t result = 0xFFFFFFFF;
    EXPECT_EQ(call(1, {0, word(&host.record[0])}, &result), 0u);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(host.left.contents(), std::vector<int16_t>(PLUGIN_LINE_LENGTH, 0));
    EXPECT_EQ(host.right.contents(), std::vector<int16_t>(PLUGIN_LINE_LENGTH, 0));

    result = 0xFFFFFFFF;
    EXPECT_EQ(call(2, {word(&host.record[0]), word(host.left.data())}, &result), 0u);
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(host.intact());
}

INSTANTIATE_TEST_SUITE_P(DllInterface, CdeclCall, testing::Values(0u, 4u, 8u, 12u),
                         [](const testing::TestParamInfo<uint32_t> &info) {
                             return "stack_skew" + std::to_string(info.param);
                         });
#endif

} // namespace
