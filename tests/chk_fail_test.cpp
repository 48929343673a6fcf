// chk_fail_test.cpp: __chk_fail ends the process by SIGABRT with one line on
// standard error, whatever the program did to SIGABRT beforehand.

#include <ssp/ssp.h>

#include "chk_fail_message.h"
#include "provenance.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <csignal>
#include <unistd.h>

namespace {

sigjmp_buf back;

struct Disposition {
	const char *name;
	void (*arrange)();
};

const Disposition kDispositions[] = {
	{"Default", [] {}},
	{"Ignored", [] { std::signal(SIGABRT, SIG_IGN); }},
	{"Blocked",
	 [] {
		 sigset_t set;
		 sigemptyset(&set);
		 sigaddset(&set, SIGABRT);
		 sigprocmask(SIG_BLOCK, &set, nullptr);
	 }},
	{"HandlerReturns", [] { std::signal(SIGABRT, [](int) {}); }},
	{"HandlerJumpsBack",
	 [] {
		 std::signal(SIGABRT, [](int) { siglongjmp(back, 1); });
		 if (sigsetjmp(back, 1) != 0)
			 _exit(0); // the handler got control back
	 }},
};

TEST(ChkFail, CallsReachThisLibrary)
{
	EXPECT_THIS_LIBRARYS(__chk_fail);
}

class ChkFailDeathTest : public testing::TestWithParam<Disposition> {};

TEST_P(ChkFailDeathTest, EndsBySigabrtWithItsMessage)
{
	EXPECT_EXIT(
		{
			GetParam().arrange();
			__chk_fail();
		},
		testing::KilledBySignal(SIGABRT), kChkFailMessage);
}

INSTANTIATE_TEST_SUITE_P(
	ChkFail, ChkFailDeathTest, testing::ValuesIn(kDispositions),
	[](const auto &info) { return std::string(info.param.name); });

} // namespace
