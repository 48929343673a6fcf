/* SPDX-License-Identifier: MIT */
/* An ordinary library, linked as libssp.so is but with a variable of its
 * own: one routine and one byte of writable data, which comes past RELRO. */
char ordinary_byte = 1;

int ordinary_routine(void) { return ordinary_byte++; }
