#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace proto {
namespace core {
class SceneManager;
} // namespace core
} // namespace proto

namespace core {

// Writes scene records to their files: serialised to path + "_tmp", then moved over path in
// one step. In the background one record is written at a time; a record handed over while
// another is being written waits, and a newer one replaces it.
class SceneSaver {
public:
    enum class EResult { Saved, WriteFailed, RenameFailed };
    struct Outcome {
        std::string path;
        EResult result;
        std::string why;
    };

    SceneSaver() = default;
    // Writes what is still waiting, then stops the worker.
    ~SceneSaver();
    SceneSaver(const SceneSaver&) = delete;
    SceneSaver& operator=(const SceneSaver&) = delete;

    // "_tmp" is written only as a regular file of its own: a link, a folder or a pipe in its
    // place is refused and left as it is. `why` (when given) says what failed, empty when the
    // disk is full.
    static EResult write(const std::string& path, const proto::core::SceneManager& record, std::string* why = nullptr);

    void submit(const std::string& path, std::unique_ptr<proto::core::SceneManager> record);
    // Blocks until nothing waits or is being written.
    void wait();
    bool isIdle() const;
    // The outcomes of background writes since the last call, oldest first.
    std::vector<Outcome> takeOutcomes();

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::thread m_worker;
    std::string m_pendingPath;
    std::unique_ptr<proto::core::SceneManager> m_pending;
    bool m_writing = false;
    bool m_stopping = false;
    std::vector<Outcome> m_outcomes;
};

} // namespace core
