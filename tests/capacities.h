// SPDX-License-Identifier: MIT
// capacities.h: the capacities and flags at the edges of the contract, with
// values that mean the same where size_t has 32 bits and where it has 64.
#ifndef SSP_TESTS_CAPACITIES_H
#define SSP_TESTS_CAPACITIES_H

#include <climits>
#include <cstddef>
#include <string>
#include <tuple>

// The first capacity above INT_MAX: the top bit of a 32-bit size_t.
constexpr std::size_t kTopBit = std::size_t{1} << 31;
// SIZE_MAX where size_t has 32 bits.
constexpr std::size_t kAllOnes32 = std::size_t{0xFFFFFFFF};
// flags is ignored: none of these may change anything.
constexpr int kFlags[] = {0, 1, -1, INT_MIN};

// A signed value (flags, a result) as part of a test's name.
inline std::string IntName(int value)
{
	if (value == INT_MIN)
		return "IntMin";
	return value < 0 ? "Minus" + std::to_string(-value) : std::to_string(value);
}

// The name of a contract case run with a flags value: Case_FlagsN.
template <class Param>
std::string CaseFlagsName(const Param &param)
{
	return std::string(std::get<0>(param).name) + "_Flags" +
	       IntName(std::get<1>(param));
}

#endif
