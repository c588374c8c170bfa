#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Timer;

// Marks named code sections. Recording is off: the calls cost nothing and leave no trace.
class Profiler {
public:
    Profiler();
    ~Profiler();
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    static Profiler* instance();

    static void begin(const std::string& label);
    static void end(const std::string& label);
    static void cancel(const std::string& label);
    static void dumpRecords();
    static void report();

private:
    std::map<std::string, std::vector<uint64_t>> m_samples;
    std::map<std::string, std::unique_ptr<Timer>> m_running;
};
