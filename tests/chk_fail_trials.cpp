// SPDX-License-Identifier: MIT
// chk_fail_trials.cpp: how often a hostile program still gets control back
// after __chk_fail was called, over many trials in child processes.
//
//   chk_fail_trials timer|race [TRIALS [SEED]]
//
// timer: a one-shot timer of 1 to 200 microseconds, whose handler jumps back
//        into the program, is armed just before the call.
// race:  another thread installs a SIGABRT handler that jumps back, over
//        and over, while the call runs.
// Prints the number of trials in which the program resumed after the call;
// a timer that fired before it is counted apart, and a child that ended
// otherwise than by SIGABRT or by resuming counts as "other".

#include <ssp/ssp.h>

#include <fcntl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

namespace {

sigjmp_buf back;
volatile sig_atomic_t detected; // set as the overflow is detected
void JumpBack(int) { siglongjmp(back, detected ? 1 : 2); }

void Install(int sig)
{
	struct sigaction sa = {};
	sa.sa_handler = JumpBack;
	sigaction(sig, &sa, nullptr);
}

[[noreturn]] void Timer(unsigned usec)
{
	if (int how = sigsetjmp(back, 1))
		_exit(how == 1 ? 0 : 3);
	Install(SIGALRM);
	itimerval t = {};
	t.it_value.tv_usec = usec;
	setitimer(ITIMER_REAL, &t, nullptr);
	detected = 1;
	__chk_fail();
}

[[noreturn]] void Race()
{
	detected = 1;
	if (sigsetjmp(back, 1) != 0)
		_exit(0);
	std::atomic<bool> started{false};
	std::thread([&started] {
		for (;;) {
			Install(SIGABRT);
			started = true;
		}
	}).detach();
	while (!started) {
	}
	__chk_fail();
}

} // namespace

int main(int argc, char **argv)
{
	if (argc < 2 || (std::strcmp(argv[1], "timer") && std::strcmp(argv[1], "race"))) {
		std::fprintf(stderr, "usage: chk_fail_trials timer|race [TRIALS [SEED]]\n");
		return 2;
	}
	const bool timer = !std::strcmp(argv[1], "timer");
	const int trials = argc > 2 ? std::atoi(argv[2]) : 1000;
	const unsigned seed = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1;
	std::mt19937 random(seed);
	int resumed = 0, early = 0, aborted = 0, other = 0;
	for (int i = 0; i < trials; ++i) {
		const unsigned usec = 1 + random() % 200;
		const pid_t child = fork();
		if (child == 0) {
			// The message would flood the terminal.
			dup2(open("/dev/null", O_WRONLY), STDERR_FILENO);
			if (timer)
				Timer(usec);
			Race();
		}
		int status = 0;
		waitpid(child, &status, 0);
		if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
			++resumed;
		else if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
			++early;
		else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT)
			++aborted;
		else
			++other;
	}
	std::printf("%s: %d trials (seed %u): %d resumed, %d ended by SIGABRT, "
	            "%d interrupted before the call, %d other\n",
	            argv[1], trials, seed, resumed, aborted, early, other);
	return 0;
}
