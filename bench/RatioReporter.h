// The console reporter of a benchmark that compares its cases with each
// other: prints every case as usual and keeps each one's times, so that the
// program can print "a / b = real (CPU c)" once both have run. A repeated
// case is kept by its median. Colours only on a terminal: a log or a pipe
// gets plain text.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace solvanta::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median) continue;
            // By the function alone: a repeated case is named with its repetitions.
            const std::string name = r.run_name.function_name;
            if (!median && medianOf.count(name)) continue;
            if (median) medianOf.insert(name);
            if (r.error_occurred) continue;
            times[name] = r.GetAdjustedRealTime();
            cpuTimes[name] = r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // "a / b = real (CPU c)" when both ran.
    void printRatio(const char *a, const char *b, const char *tail = "") const
    {
        const auto ra = times.find(a), rb = times.find(b);
        if (ra == times.end() || rb == times.end() || !(rb->second > 0)) return;
        const double cb = cpuTimes.at(b);
        std::printf("%s / %s = %.2f (CPU %.2f)%s\n", a, b, ra->second / rb->second,
                    cb > 0 ? cpuTimes.at(a) / cb : 0.0, tail);
        std::fflush(stdout);
    }

    std::map<std::string, double> times, cpuTimes;
    std::set<std::string> medianOf;
};

} // namespace solvanta::bench
