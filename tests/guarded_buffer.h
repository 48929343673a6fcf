// SPDX-License-Identifier: MIT
// guarded_buffer.h: a test buffer that ends against an inaccessible page.
//
// A byte written past the buffer's capacity faults at once instead of passing
// unseen.  The memory is shared, so what a death test's child wrote into the
// buffer before it died is still there for the parent to read.
#ifndef SSP_TESTS_GUARDED_BUFFER_H
#define SSP_TESTS_GUARDED_BUFFER_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

class GuardedBuffer {
public:
	// What every byte holds before the call under test.
	static constexpr char kFill = '~';

	explicit GuardedBuffer(std::size_t capacity) : capacity_(capacity)
	{
		const std::size_t page = sysconf(_SC_PAGESIZE);
		open_ = (capacity + page) / page * page; // at least one byte before
		length_ = open_ + page;
		void *map = mmap(nullptr, length_, PROT_READ | PROT_WRITE,
		                 MAP_SHARED | MAP_ANONYMOUS, -1, 0);
		if (map == MAP_FAILED)
			throw std::runtime_error("mmap failed");
		map_ = static_cast<char *>(map);
		if (mprotect(map_ + open_, page, PROT_NONE) != 0)
			throw std::runtime_error("mprotect failed");
		std::memset(map_, kFill, open_);
	}
	~GuardedBuffer() { munmap(map_, length_); }
	GuardedBuffer(const GuardedBuffer &) = delete;
	GuardedBuffer &operator=(const GuardedBuffer &) = delete;

	// The buffer: its capacity() bytes end at the guard page.
	char *data() const { return map_ + open_ - capacity_; }
	std::size_t capacity() const { return capacity_; }

	// The buffer's bytes as they stand, the NULs included.
	std::string contents() const { return std::string(data(), capacity_); }

	// True when no byte in front of the buffer was touched.
	bool front_untouched() const
	{
		for (const char *p = map_; p != data(); ++p)
			if (*p != kFill)
				return false;
		return true;
	}

private:
	std::size_t capacity_;
	std::size_t open_;
	std::size_t length_;
	char *map_;
};

#endif
