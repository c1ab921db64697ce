#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Prints as usual and remembers each benchmark's CPU time per iteration, so that a bench can
// print its figures as ratios against a baseline measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_None) {} // plain text: the output is read in logs
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_cpuTimes[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }
    void printRatio(const char *label, const std::string &measured, const std::string &baseline) const
    {
        const auto m = m_cpuTimes.find(measured);
        const auto b = m_cpuTimes.find(baseline);
        if (m != m_cpuTimes.end() && b != m_cpuTimes.end() && b->second > 0)
            std::printf("%s: %s against %s -> CPU time ratio %.1fx\n", label, measured.c_str(),
                        baseline.c_str(), m->second / b->second);
    }

private:
    std::map<std::string, double> m_cpuTimes;
};
