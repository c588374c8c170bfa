#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Utilities/UndoStack.h"

namespace arch {
class Architecture;
class ModelCatalogue;
} // namespace arch

namespace proto {
namespace core {
class SceneManager;
} // namespace core
} // namespace proto

namespace core {

class EditSession;
class SceneSaver;

// The scene record of the open house, which the session saves and loads.
class SessionScene {
public:
    virtual void saveToProto(proto::core::SceneManager* record) const = 0;
    // False, with nothing applied, for a record the scene does not take. Not virtual, so a
    // dropped result is always warned of.
    [[nodiscard]] bool loadFromProto(const proto::core::SceneManager& record)
    {
        return doLoadFromProto(record);
    }

protected:
    ~SessionScene() = default;
    virtual bool doLoadFromProto(const proto::core::SceneManager& record) = 0;
};

// What a session tells the program of its transactions and history, in the order they change.
class EditSessionListener {
public:
    virtual void onHasCommandGroupChanged(bool /*open*/) {}
    virtual void onUndoableChanged() {}
    virtual void onRedoableChanged() {}
    virtual void onUndoIndexChanged(int /*index*/) {}

protected:
    ~EditSessionListener() = default;
};

// One named change in progress: its commands run as they are pushed, and it ends as one undo
// step (commit) or leaves the model as it found it (cancel, or going out of scope open). One
// begun while another is open lies inside it, and goes with it when it is cancelled. Once its
// session is gone it is closed.
class Transaction {
public:
    Transaction() = default;
    Transaction(Transaction&& other) noexcept;
    // Cancels what this one held before taking the other's. Restarting a held one
    // (`held = session.begin(...)`) works although the new one was begun inside the old: the
    // new one takes the old one's place.
    Transaction& operator=(Transaction&& other) noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // False once committed or cancelled, or once the session closed its group (a project
    // closing cancels every change in progress).
    bool isOpen() const { return getGroup() != nullptr; }
    utilities::UndoCommandGroup* getGroup() const;
    // False, leaving it open, when a transaction begun inside it is still open; false when it
    // is no longer open.
    [[nodiscard]] bool commit();
    // Cancels the ones begun inside it first.
    void cancel();
    // Commits (keep) or cancels one still open; a commit refused is logged and leaves it open.
    void end(bool keep);

private:
    friend class EditSession;
    Transaction(std::weak_ptr<EditSession*> session, std::uint64_t serial)
        : m_session(std::move(session)), m_serial(serial)
    {
    }
    EditSession* session() const;

    std::weak_ptr<EditSession*> m_session;
    std::uint64_t m_serial = 0;
};

// The editing of one open house: the undo history and the transactions through which every
// change of the model becomes one undo step, a version counter against the version last
// saved, and the saving and loading of the scene record. Saves are refused while a
// transaction is open, so what reaches the disk is never a change half made.
class EditSession : private utilities::UndoStackListener {
public:
    explicit EditSession(EditSessionListener& listener);
    // Open transactions are dropped without undoing them: the model may be gone already.
    ~EditSession();
    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    // ---- The house ----
    // The model the transactions are the command target of; null for none.
    void setArchitecture(arch::Architecture* architecture) { m_architecture = architecture; }
    arch::Architecture* getArchitecture() const { return m_architecture; }
    // The catalogue the houses made from now on ask about their models; not owned, it
    // outlives them. ModelCatalogue::none() until one is set.
    void setModelCatalogue(const arch::ModelCatalogue* catalogue) { m_modelCatalogue = catalogue; }
    const arch::ModelCatalogue& getModelCatalogue() const;
    // What is saved and loaded; null for none (nothing is saved then).
    void setScene(SessionScene* scene)
    {
        m_scene = scene;
        m_lastForm = {};
    }
    SessionScene* getScene() const { return m_scene; }

    // ---- Transactions ----
    // With merge, one committed right after a committed transaction of the same name joins
    // that one's undo step (a slider dragged or a field typed into is one step). Begun while
    // one from an earlier user action is still open, which its owner failed to close, it ends
    // that one first (kept, with a warning) rather than joining it.
    [[nodiscard]] Transaction begin(const std::string& name, bool merge = false);
    // One repeat of an edit worked out from where the edit began (a grip turned, a plan
    // dragged): inside an open transaction, when the last step in it has the same name, that
    // step and what came after it are undone first, so the edit holds its latest step only;
    // one left empty leaves nothing. Outside any transaction it is a transaction of its own.
    [[nodiscard]] Transaction beginStep(const std::string& name);
    // The next transaction starts an undo step of its own, merging or not (the edit it would
    // join was of something else: another selection).
    void endMerging() { m_lastStep = nullptr; }
    // Input marks where one user action ends and the next begins (a press and its release, a
    // drag over the view and its drop). What one action's gesture holds open across its events
    // stays open for it; what is still open when a later action begins an edit was left open.
    void startAction() { ++m_action; }

    // Cancels every open transaction, innermost first.
    void cancelAllCommandGroups();
    bool hasCommandGroup() const { return !m_openGroups.empty(); }
    // The innermost open transaction's group; null for none.
    utilities::UndoCommandGroup* getCurrentCommandGroup() const;

    // ---- History ----
    // False (logged) while a transaction is open.
    [[nodiscard]] bool undo();
    [[nodiscard]] bool redo();
    bool canUndo() const { return m_undoStack.canUndo() && !hasCommandGroup(); }
    bool canRedo() const { return m_undoStack.canRedo() && !hasCommandGroup(); }
    // Cancels the open transactions first, then forgets the whole history.
    void clearUndoStack();
    utilities::UndoStack& getUndoStack() { return m_undoStack; }
    const utilities::UndoStack& getUndoStack() const { return m_undoStack; }

    // ---- Versions ----
    // The saved version after a failed write: no version of the model.
    static constexpr std::uint64_t kUnknownVersion = ~std::uint64_t(0);
    // Counts the changes: every step that joins, leaves or returns to the model.
    std::uint64_t getVersion() const { return m_version; }
    std::uint64_t getSavedVersion() const { return m_savedVersion; }
    bool isModified() const { return m_version != m_savedVersion; }
    void markModified() { ++m_version; }
    // What the model holds now is what its file holds.
    void markSaved() { m_savedVersion = m_version; }

    // ---- Saving and loading ----
    // The scene file of the open house; empty when none is open.
    const std::string& getScenePath() const { return m_scenePath; }
    void setScenePath(const std::string& path) { m_scenePath = path; }
    // Nothing is saved while a load runs, nor after a failed one until a load succeeds.
    bool isLoading() const { return m_loading; }
    void beginLoading() { m_loading = true; }
    // Writes the scene record to path + "_tmp", then moves it over path in one step, after
    // any background save; false (still modified, to be retried) when nothing was saved.
    [[nodiscard]] bool save(const std::string& path);
    // Fills the record now and hands it to a worker, one write at a time, a newer record
    // replacing one still waiting. A failed write makes the session modified again once its
    // outcome is taken (takeSaveOutcomes), so it is retried.
    [[nodiscard]] bool saveInBackground(const std::string& path);
    // Waits for the background save and takes its outcome.
    void waitForSaves();
    void takeSaveOutcomes();
    enum class ELoad { Loaded, NotOpened, NotParsed, NotTaken };
    // Reads the scene file (or what an interrupted save left in path + "_tmp") into the scene;
    // on success loading ends, path becomes the scene path and the session is saved.
    [[nodiscard]] ELoad load(const std::string& path);

private:
    class OpenGroup;
    friend class Transaction;

    void onUndoStackChanged(std::int32_t index) override;
    Transaction open(const std::string& name, bool merge, bool step);
    // Makes the group the innermost open one, inside the one open before it.
    void attach(OpenGroup* group);
    // Ends, keeping them, the transactions left open by an earlier action.
    void endLeftOpen(const std::string& name);
    // Undoes and drops the innermost group's last step, when of that name, and what follows it.
    void replaceStep(const std::string& name);
    void setCommandTarget(utilities::UndoCommandGroup* group);
    void closeInnermostGroup(bool keep);
    // The stack's last step, when a merging group of that name may join it.
    OpenGroup* mergeTarget(const OpenGroup& group) const;
    OpenGroup* findOpen(std::uint64_t serial) const;
    bool commitTransaction(std::uint64_t serial);
    // Cancels the transaction with those begun inside it, innermost first; `successor`, when
    // it is the innermost and still empty (just begun, to take the cancelled one's place), is
    // kept open where the cancelled one was instead. False when the transaction is not open.
    bool cancelTransaction(std::uint64_t serial, std::uint64_t successor);
    // The scene record as a save writes it, which a transaction changing nothing leaves as it
    // was; empty without a scene.
    std::string savedForm() const;
    // The saved form now, taken again only when the last edit's is not known to be it.
    std::string currentForm() const;
    bool canSave() const;
    // `why` says what kept the file from being written; empty when the disk is full.
    void reportSaveFailure(const std::string& path, bool renameFailed, const std::string& why);
    void notifyHistory();

    EditSessionListener& m_listener;
    // What the transactions hold of their session: it expires with it.
    std::shared_ptr<EditSession*> m_handle;
    utilities::UndoStack m_undoStack;
    // Open groups, outermost first; the last is the innermost.
    std::vector<OpenGroup*> m_openGroups;
    std::uint64_t m_nextSerial = 1;
    std::uint64_t m_action = 0;
    // The step the last outermost group became, while it is the stack's last and current one.
    OpenGroup* m_lastStep = nullptr;
    arch::Architecture* m_architecture = nullptr;
    const arch::ModelCatalogue* m_modelCatalogue = nullptr;
    SessionScene* m_scene = nullptr;
    std::uint64_t m_version = 0;
    std::uint64_t m_savedVersion = 0;
    // The saved form an outermost edit left, at the version and on the scene it left them.
    struct Form {
        std::string bytes;
        std::uint64_t version = 0;
        const SessionScene* scene = nullptr;
    } m_lastForm;
    std::string m_scenePath;
    bool m_loading = false;
    // A run of failing saves shows its message once.
    bool m_saveFailureShown = false;
    std::unique_ptr<SceneSaver> m_saver;
};

} // namespace core
