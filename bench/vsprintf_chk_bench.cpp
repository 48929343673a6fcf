// SPDX-License-Identifier: MIT
// vsprintf_chk_bench.cpp: __vsprintf_chk against bare vsnprintf and against
// the check a caller would otherwise write by hand, on several formats and
// output lengths and from several threads at once, with each figure also
// given as a ratio to bare vsnprintf in the same run.

#include <ssp/stdio.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Formatter = int (*)(char *, std::size_t, const char *, va_list);

int Bare(char *buf, std::size_t size, const char *fmt, va_list ap)
{
	return vsnprintf(buf, size, fmt, ap);
}

int Checked(char *buf, std::size_t size, const char *fmt, va_list ap)
{
	return __vsprintf_chk(buf, 0, size, fmt, ap);
}

int ByHand(char *buf, std::size_t size, const char *fmt, va_list ap)
{
	const int rv = vsnprintf(buf, size, fmt, ap);
	if (rv >= 0 && static_cast<std::size_t>(rv) >= size)
		std::abort();
	return rv;
}

int Unchecked(char *buf, std::size_t, const char *fmt, va_list ap)
{
	return __vsprintf_chk(buf, 0, SIZE_MAX, fmt, ap);
}

int BareVsprintf(char *buf, std::size_t, const char *fmt, va_list ap)
{
	return vsprintf(buf, fmt, ap);
}

const struct {
	const char *name;
	Formatter call;
} kFormatters[] = {
	{"vsnprintf", Bare},          // the baseline
	{"checked", Checked},         // __vsprintf_chk, checked road
	{"by_hand", ByHand},          // vsnprintf, compare, abort
	{"unchecked", Unchecked},     // __vsprintf_chk, capacity SIZE_MAX
	{"vsprintf", BareVsprintf},   // what the unchecked road calls
};

int Format(Formatter call, char *buf, std::size_t size, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	const int rv = call(buf, size, fmt, ap);
	va_end(ap);
	return rv;
}

const std::string kLong(1000, 'x');

const struct {
	const char *name;
	int (*run)(Formatter, char *, std::size_t);
} kFormats[] = {
	{"\"\"", [](Formatter f, char *b, std::size_t n) {
		 return Format(f, b, n, "");
	 }},
	{"%d", [](Formatter f, char *b, std::size_t n) {
		 return Format(f, b, n, "%d", 123456);
	 }},
	{"log line", [](Formatter f, char *b, std::size_t n) {
		 return Format(f, b, n, "%s:%d: %s: user=%s id=%u took %.3f ms",
		               "server.c", 412, "warning", "alice", 40001u, 12.5);
	 }},
	{"long %s", [](Formatter f, char *b, std::size_t n) {
		 return Format(f, b, n, "%s", kLong.c_str());
	 }},
	{"%.17g", [](Formatter f, char *b, std::size_t n) {
		 return Format(f, b, n, "%.17g", 0.1);
	 }},
};

// Output lengths for the cost-growth table: 0 to 1 MiB.
const std::size_t kLengths[] = {0, 16, 256, 4096, 65536, 1 << 20};

// Prints each formatter's CPU time as a ratio to bare vsnprintf on the
// same format: the ratio of the medians of the repetitions (or of the one
// run), with its spread, the two coefficients of variation combined; a
// ratio that the spread covers is marked as noise.  The runs themselves go
// to the file that --benchmark_out names, not to the screen.
class RatioReporter : public benchmark::ConsoleReporter {
public:
	void ReportRuns(const std::vector<Run> &runs) override
	{
		for (const Run &run : runs) {
			if (run.error_occurred)
				continue;
			Figure &f = figures_[run.run_name.str()];
			if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
				f.median = run.GetAdjustedCPUTime();
			if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
				f.median = run.GetAdjustedCPUTime();
			if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "cv")
				f.cv = run.cpu_accumulated_time; // a fraction, not a time
		}
	}

	void Finalize() override
	{
		std::printf("\nCPU time as a ratio to bare vsnprintf's, by format: median ratio"
		            " +- spread (the\ncoefficients of variation combined); * marks a"
		            " ratio the spread covers\n(noise):\n%-10s", "format");
		for (const auto &f : kFormatters)
			std::printf(" %16s", f.name);
		std::printf("\n");
		for (const auto &fmt : kFormats) {
			const std::string base = Name(fmt.name, kFormatters[0].name);
			if (figures_[base].median == 0)
				continue; // not run
			std::printf("%-10s", fmt.name);
			for (const auto &f : kFormatters)
				std::printf(" %16s", Ratio(Name(fmt.name, f.name), base).c_str());
			std::printf("\n");
		}
		std::printf("\nby output length (\"%%*s\", characters), the same ratios:\n"
		            "%-10s %16s %16s\n", "length", "checked", "by_hand");
		for (std::size_t length : kLengths) {
			const std::string suffix = "/length:" + std::to_string(length);
			if (figures_["vsnprintf" + suffix].median == 0)
				continue;
			std::printf("%-10zu %16s %16s\n", length,
			            Ratio("checked" + suffix, "vsnprintf" + suffix).c_str(),
			            Ratio("by_hand" + suffix, "vsnprintf" + suffix).c_str());
		}
		std::printf("\nby threads (\"%%d\"), each thread's time:\n%-10s %16s %16s\n",
		            "threads", "vsnprintf (ns)", "checked ratio");
		for (int threads = 1; threads <= 1024; ++threads) {
			const std::string suffix = "/%d/real_time/threads:" + std::to_string(threads);
			const Figure base = figures_["vsnprintf" + suffix];
			if (base.median != 0)
				std::printf("%-10d %16.1f %16s\n", threads, base.median,
				            Ratio("checked" + suffix, "vsnprintf" + suffix).c_str());
		}
	}

	static std::string Name(const char *format, const char *formatter)
	{
		return std::string(formatter) + "/" + format;
	}

private:
	struct Figure {
		double median = 0;
		double cv = 0;
	};

	std::string Ratio(const std::string &name, const std::string &base)
	{
		const Figure a = figures_[name], b = figures_[base];
		if (a.median == 0 || b.median == 0)
			return "-";
		if (name == base)
			return "1";
		const double ratio = a.median / b.median;
		const double spread = ratio * std::sqrt(a.cv * a.cv + b.cv * b.cv);
		char text[48];
		std::snprintf(text, sizeof text, "%.3f +- %.3f%s", ratio, spread,
		              std::fabs(ratio - 1) <= spread ? "*" : "");
		return text;
	}

	std::map<std::string, Figure> figures_;
};

} // namespace

int main(int argc, char **argv)
{
	for (const auto &fmt : kFormats)
		for (const auto &f : kFormatters)
			benchmark::RegisterBenchmark(
				RatioReporter::Name(fmt.name, f.name).c_str(),
				[&fmt, &f](benchmark::State &state) {
					char buf[2048];
					for (auto _ : state) {
						benchmark::DoNotOptimize(
							fmt.run(f.call, buf, sizeof buf));
						benchmark::ClobberMemory();
					}
				});
	// Cost growth: the formatters that check against the one that does not.
	for (std::size_t length : kLengths)
		for (const auto &f : kFormatters) {
			if (f.call != Bare && f.call != Checked && f.call != ByHand)
				continue;
			benchmark::RegisterBenchmark(
				(std::string(f.name) + "/length:" + std::to_string(length)).c_str(),
				[&f, length](benchmark::State &state) {
					std::vector<char> buf(length + 1);
					for (auto _ : state) {
						benchmark::DoNotOptimize(Format(f.call, buf.data(), buf.size(),
						                                "%*s", static_cast<int>(length), ""));
						benchmark::ClobberMemory();
					}
				});
		}
	// Scaling: the routine keeps no state and takes no lock.
	for (const auto &f : kFormatters) {
		if (f.call != Bare && f.call != Checked)
			continue;
		benchmark::RegisterBenchmark((std::string(f.name) + "/%d").c_str(),
		                             [&f](benchmark::State &state) {
			                             char buf[64];
			                             for (auto _ : state) {
				                             benchmark::DoNotOptimize(
					                             Format(f.call, buf, sizeof buf, "%d", 123456));
				                             benchmark::ClobberMemory();
			                             }
		                             })
			->ThreadRange(1, static_cast<int>(std::thread::hardware_concurrency()))
			->UseRealTime();
	}
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
}
