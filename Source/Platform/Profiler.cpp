#include "Platform/Profiler.h"

#include <atomic>

#include "Platform/Timer.h"

namespace {
std::atomic<Profiler*> g_instance{nullptr};
}

Profiler::Profiler() { g_instance = this; }

Profiler::~Profiler()
{
    Profiler* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
}

Profiler* Profiler::instance() { return g_instance; }

// Recording is switched off in this system: the marks stay in the code for profiling builds.
void Profiler::begin(const std::string&) {}
void Profiler::end(const std::string&) {}
void Profiler::cancel(const std::string&) {}
void Profiler::dumpRecords() {}
void Profiler::report() {}
