// SPDX-License-Identifier: MIT
// chk_fail_test.cpp: __chk_fail ends the process by SIGABRT, promptly, with
// one line on standard error where it can take one, whatever the program
// did to its signals and its standard error beforehand; no code of the
// program's runs after the call.

#include <ssp/ssp.h>
#include <ssp/wchar.h>

#include "chk_fail_message.h"
#include "provenance.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace {

// Where a handler that jumps back lands: in the death test's statement,
// which then exits 0, the program having got control back.
sigjmp_buf back;

void JumpBack(int) { siglongjmp(back, 1); }

void Catch(int sig, void (*handler)(int))
{
	struct sigaction sa = {};
	sa.sa_handler = handler;
	sigaction(sig, &sa, nullptr);
}

void Block(int sig)
{
	sigset_t set;
	sigemptyset(&set);
	sigaddset(&set, sig);
	sigprocmask(SIG_BLOCK, &set, nullptr);
}

// Standard error a pipe whose reader has gone.
void BrokenPipe()
{
	int fds[2];
	if (pipe(fds) != 0)
		_exit(2);
	close(fds[0]);
	dup2(fds[1], STDERR_FILENO);
}

// Standard error a pipe that is full and that nobody reads.
void FullPipe()
{
	int fds[2];
	if (pipe(fds) != 0)
		_exit(2);
	fcntl(fds[1], F_SETFL, O_NONBLOCK);
	static const char chunk[4096] = {};
	while (write(fds[1], chunk, sizeof chunk) > 0 || errno == EINTR) {
	}
	while (write(fds[1], chunk, 1) > 0) {
	}
	fcntl(fds[1], F_SETFL, 0);
	dup2(fds[1], STDERR_FILENO);
}

struct Hostility {
	const char *name;
	void (*arrange)();
	bool message;   // the line reaches the test's standard error
	bool emulable = true; // false: qemu-user's own report of the signal
	                      // would block on the full pipe, after the end
};

const Hostility kHostilities[] = {
	// What the program did to SIGABRT.
	{"Default", [] {}, true},
	{"SigabrtIgnored", [] { std::signal(SIGABRT, SIG_IGN); }, true},
	{"SigabrtBlocked", [] { Block(SIGABRT); }, true},
	{"SigabrtHandlerReturns", [] { std::signal(SIGABRT, [](int) {}); }, true},
	{"SigabrtHandlerJumpsBack", [] { Catch(SIGABRT, JumpBack); }, true},
	{"SigabrtHandlerOfAnotherThread",
	 [] {
		 std::thread([] { std::signal(SIGABRT, [](int) { _exit(0); }); }).join();
	 },
	 true},
	// What standard error is.
	{"StderrClosed", [] { close(STDERR_FILENO); }, false},
	{"StderrBrokenPipe", BrokenPipe, false},
	{"StderrBrokenPipeSigpipeJumpsBack",
	 [] {
		 BrokenPipe();
		 Catch(SIGPIPE, JumpBack);
	 },
	 false},
	{"StderrFullPipe", FullPipe, false, false},
	{"StderrFullPipeAlarmJumpsBack",
	 [] {
		 FullPipe();
		 Catch(SIGALRM, JumpBack);
		 alarm(1);
	 },
	 false, false},
};

TEST(ChkFail, CallsReachThisLibrary)
{
	EXPECT_THIS_LIBRARYS(__chk_fail);
}

class ChkFailDeathTest : public testing::TestWithParam<Hostility> {};

// The setup, then the call: the child ends by SIGABRT, promptly, with the
// line where the setup leaves standard error able to take it.
void ExpectEndsBySigabrtPromptly(const Hostility &setup, void (*call)())
{
#ifdef SSP_TEST_EMULATED
	if (!setup.emulable)
		GTEST_SKIP() << "the emulator reports the signal on the full pipe and blocks";
#endif
	EXPECT_EXIT(
		{
			// Should __chk_fail hang, the test ends all the same.
			std::thread([] {
				sleep(10);
				_exit(99);
			}).detach();
			if (sigsetjmp(back, 1) != 0)
				_exit(0);
			setup.arrange();
			call();
		},
		testing::KilledBySignal(SIGABRT),
		setup.message ? kChkFailMessage : "^$");
}

TEST_P(ChkFailDeathTest, EndsBySigabrtPromptly)
{
	ExpectEndsBySigabrtPromptly(GetParam(), [] { __chk_fail(); });
}

// The same, __chk_fail reached from a checked routine that caught an
// overflow (its bound one above its capacity).
TEST_P(ChkFailDeathTest, OverflowCaughtBySwprintfChkEndsBySigabrtPromptly)
{
	ExpectEndsBySigabrtPromptly(GetParam(), [] {
		wchar_t buf[4];
		__swprintf_chk(buf, 5, 0, 4, L"%d", 1);
	});
}

INSTANTIATE_TEST_SUITE_P(
	ChkFail, ChkFailDeathTest, testing::ValuesIn(kHostilities),
	[](const auto &info) { return std::string(info.param.name); });

} // namespace
