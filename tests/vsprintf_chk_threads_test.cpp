// SPDX-License-Identifier: MIT
// vsprintf_chk_threads_test.cpp: __vsprintf_chk called from several threads
// at once, each with its own buffer and format, on both roads.

#include <ssp/stdio.h>

#include "format.h"
#include "provenance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 5000;

// One thread's work: format its own text, of its own length, into a buffer
// that just holds it, alternating the checked and the unchecked road.
// Returns the number of rounds whose result or buffer was wrong.
int FormatRounds(int id)
{
	const std::string word(static_cast<std::size_t>(id) * 7 + 1, 'a' + id);
	int mismatches = 0;
	for (int round = 0; round < kRounds; ++round) {
		char expected[128];
		const int n = std::snprintf(expected, sizeof expected,
		                            "%d:%s:%x:%.3f", id, word.c_str(),
		                            round, round / 8.0);
		std::vector<char> buf(static_cast<std::size_t>(n) + 1, '~');
		const std::size_t slen = round % 2 ? buf.size() : SIZE_MAX;
		const int rv = Format(buf.data(), id, slen, "%d:%s:%x:%.3f", id,
		                      word.c_str(), round, round / 8.0);
		if (rv != n || std::string(buf.data(), buf.size()) !=
		                   std::string(expected, buf.size()))
			++mismatches;
	}
	return mismatches;
}

TEST(VsprintfChk, ConcurrentCallsAreEachExact)
{
	EXPECT_THIS_LIBRARYS(__vsprintf_chk);
	std::vector<int> mismatches(kThreads, -1);
	std::vector<std::thread> threads;
	for (int id = 0; id < kThreads; ++id)
		threads.emplace_back([id, &mismatches] { mismatches[id] = FormatRounds(id); });
	for (auto &t : threads)
		t.join();
	EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

} // namespace
