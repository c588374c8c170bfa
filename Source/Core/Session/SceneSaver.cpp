/*
 * Saves scene records through a temporary file, either directly with write or on a worker thread
 * fed by submit. submit leaves one path and record under the mutex and wakes run, which writes
 * them with the lock released and then files an outcome for takeOutcomes. m_pending and m_writing
 * together tell whether work is left, so wait and isIdle read both under that mutex.
 */
#include "Core/Session/SceneSaver.h"

#include "Core/core.pb.h"
#include "Platform/FileHelper.h"

namespace core {

SceneSaver::~SceneSaver()
{
    {
        // The flag is set under the lock, so the worker can't test it, find it false and then
        // sleep through the wake-up.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

SceneSaver::EResult SceneSaver::write(const std::string& path, const proto::core::SceneManager& record,
                                      std::string* why)
{
    const std::string temporary = path + "_tmp";
    std::string bytes;
    if (!record.SerializeToString(&bytes)) {
        if (why)
            *why = "the scene can't be written out";
        return EResult::WriteFailed;
    }
    platform::FileHelper::WriteFailure failure;
    if (!platform::FileHelper::writePlainFile(temporary, bytes, &failure)) {
        if (why && !failure.diskFull)
            *why = "\"" + temporary + "\"" + (failure.notPlain ? " is " : " can't be written: ") + failure.reason;
        return EResult::WriteFailed;
    }
    // The old scene file is replaced, never deleted first: a cut-off save leaves it whole.
    if (!platform::FileHelper::replaceFile(temporary, path))
        return EResult::RenameFailed;
    return EResult::Saved;
}

void SceneSaver::submit(const std::string& path, std::unique_ptr<proto::core::SceneManager> record)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_pendingPath = path;
        // A record still waiting here is dropped and gets no outcome.
        m_pending = std::move(record);
        if (!m_worker.joinable())
            m_worker = std::thread(&SceneSaver::run, this);
    }
    m_wake.notify_one();
}

void SceneSaver::wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_pending && !m_writing; });
}

bool SceneSaver::isIdle() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_pending && !m_writing;
}

std::vector<SceneSaver::Outcome> SceneSaver::takeOutcomes()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    std::vector<Outcome> out;
    out.swap(m_outcomes);
    return out;
}

void SceneSaver::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending || m_stopping; });
        // Waiting work is tested before stopping, so a last record is written before the thread
        // ends.
        if (!m_pending)
            return;
        std::unique_ptr<proto::core::SceneManager> record = std::move(m_pending);
        const std::string path = m_pendingPath;
        // Raised before the lock is released, so that isIdle sees no gap between taking the record
        // and writing it.
        m_writing = true;
        lock.unlock();
        std::string why;
        const EResult result = write(path, *record, &why);
        record.reset();
        lock.lock();
        m_writing = false;
        // Filed before m_idle is signalled: once wait returns, the outcome can be taken.
        m_outcomes.push_back({path, result, why});
        if (!m_pending)
            m_idle.notify_all();
    }
}

} // namespace core
