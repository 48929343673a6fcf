// SPDX-License-Identifier: MIT
// raw_syscall.h: a system call of four arguments made by its own instruction
// inline in the caller's frame, which the compiler's unwind information
// describes: a signal delivered as the call returns is delivered in that
// frame, not inside a C library's routine that may have no unwind
// information (musl's have none), so that a debugger's backtrace of it
// shows the caller and everything above it.
#ifndef SSP_RAW_SYSCALL_H
#define SSP_RAW_SYSCALL_H

#include <errno.h>
#include <unistd.h>

// The call's result, or -errno.
[[gnu::always_inline]] static inline long ssp_raw_syscall4(long number, long a, long b,
                                                           long c, long d) noexcept
{
#if defined(__x86_64__)
	register long r10 __asm__("r10") = d;
	long ret;
	__asm__ volatile("syscall"
	                 : "=a"(ret)
	                 : "0"(number), "D"(a), "S"(b), "d"(c), "r"(r10)
	                 : "rcx", "r11", "memory");
	return ret;
#elif defined(__i386__)
	long ret;
	__asm__ volatile("int $0x80"
	                 : "=a"(ret)
	                 : "0"(number), "b"(a), "c"(b), "d"(c), "S"(d)
	                 : "memory");
	return ret;
#elif defined(__aarch64__)
	register long x8 __asm__("x8") = number;
	register long x0 __asm__("x0") = a;
	register long x1 __asm__("x1") = b;
	register long x2 __asm__("x2") = c;
	register long x3 __asm__("x3") = d;
	__asm__ volatile("svc 0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3) : "memory");
	return x0;
#elif defined(__arm__)
	register long r0 __asm__("r0") = a;
	register long r1 __asm__("r1") = b;
	register long r2 __asm__("r2") = c;
	register long r3 __asm__("r3") = d;
#if defined(__thumb__) && !defined(__OPTIMIZE__)
	// r7, which takes the number (EABI), is Thumb code's frame pointer
	// where frames are kept (unoptimised code): kept in ip around the call.
	__asm__ volatile("mov ip, r7\n\tmov r7, %1\n\tsvc 0\n\tmov r7, ip"
	                 : "+r"(r0)
	                 : "r"(number), "r"(r1), "r"(r2), "r"(r3)
	                 : "ip", "memory");
#else
	// r7 as a register of the function's own, which its prologue saves
	// and its unwind information records for the callers' frames.
	register long r7 __asm__("r7") = number;
	__asm__ volatile("svc 0" : "+r"(r0) : "r"(r7), "r"(r1), "r"(r2), "r"(r3) : "memory");
#endif
	return r0;
#elif defined(__powerpc__)
	// The error is cr0's summary-overflow bit, r3 then the positive errno;
	// the kernel may change every volatile register.
	register long r0 __asm__("r0") = number;
	register long r3 __asm__("r3") = a;
	register long r4 __asm__("r4") = b;
	register long r5 __asm__("r5") = c;
	register long r6 __asm__("r6") = d;
	__asm__ volatile("sc\n\tbns+ 1f\n\tneg %1, %1\n1:"
	                 : "+r"(r0), "+r"(r3), "+r"(r4), "+r"(r5), "+r"(r6)
	                 :
	                 : "r7", "r8", "r9", "r10", "r11", "r12", "cr0", "ctr", "xer", "memory");
	return r3;
#elif defined(__s390x__)
	register long r1 __asm__("r1") = number;
	register long r2 __asm__("r2") = a;
	register long r3 __asm__("r3") = b;
	register long r4 __asm__("r4") = c;
	register long r5 __asm__("r5") = d;
	__asm__ volatile("svc 0" : "+r"(r2) : "r"(r1), "r"(r3), "r"(r4), "r"(r5) : "memory");
	return r2;
#elif defined(__riscv)
	register long a7 __asm__("a7") = number;
	register long a0 __asm__("a0") = a;
	register long a1 __asm__("a1") = b;
	register long a2 __asm__("a2") = c;
	register long a3 __asm__("a3") = d;
	__asm__ volatile("ecall" : "+r"(a0) : "r"(a7), "r"(a1), "r"(a2), "r"(a3) : "memory");
	return a0;
#elif defined(__mips__) && _MIPS_SIM == _ABIO32
	// The error is a nonzero a3, v0 then the positive errno; the kernel
	// may change at, v1, t0 to t9, hi and lo.
	register long v0 __asm__("$2") = number;
	register long a0 __asm__("$4") = a;
	register long a1 __asm__("$5") = b;
	register long a2 __asm__("$6") = c;
	register long a3 __asm__("$7") = d;
	__asm__ volatile("syscall"
	                 : "+r"(v0), "+r"(a3)
	                 : "r"(a0), "r"(a1), "r"(a2)
	                 : "$1", "$3", "$8", "$9", "$10", "$11", "$12", "$13", "$14", "$15",
	                   "$24", "$25", "hi", "lo", "memory");
	return a3 ? -v0 : v0;
#else
	// Elsewhere the C library's routine, in a frame of its own.
	long ret = syscall(number, a, b, c, d);
	return ret == -1 ? -errno : ret;
#endif
}

#endif
