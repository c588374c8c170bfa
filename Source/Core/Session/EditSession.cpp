#include "Core/Session/EditSession.h"

#include <utility>

#include "Architecture/Architecture.h"
#include "Architecture/ModelCatalogue.h"
#include "Core/Session/SceneReader.h"
#include "Core/Session/SceneSaver.h"
#include "Core/core.pb.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"
#include "Utilities/Property.h"

namespace core {

namespace {

void showMessage(const char* title, const std::string& text)
{
    if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance())
        p->showMessage(title, text);
}

std::string fileNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

} // namespace

// An outermost group runs its commands while it is open without sitting on the undo stack,
// so a cancelled one leaves the history untouched; it joins the stack only when it ends with
// content, already executed.
class EditSession::OpenGroup : public utilities::UndoCommandGroup {
public:
    OpenGroup(const EditSession& session, std::uint64_t serial, std::string name, bool merge, bool step)
        : m_session(session), m_serial(serial), m_action(session.m_action), m_name(std::move(name)), m_merge(merge),
          m_step(step)
    {
    }
    bool isLive() const override { return parent ? parent->isLive() : m_open; }
    void push(utilities::UndoCommand* command) override
    {
        // Before the first change an outermost group makes: what a commit compares against.
        if (!parent && children.empty() && m_open && !m_formTaken) {
            m_formBefore = m_session.currentForm();
            m_formScene = m_session.getScene();
            m_formTaken = true;
        }
        UndoCommandGroup::push(command);
    }
    void redo() override
    {
        if (m_alreadyRun) {
            m_alreadyRun = false;
            return;
        }
        UndoCommandGroup::redo();
    }
    void closeForStack()
    {
        m_open = false;
        m_alreadyRun = true;
    }
    // Takes the other's commands, already executed, after its own.
    void adoptCommandsOf(OpenGroup& other)
    {
        for (utilities::UndoCommand* command : other.children) {
            command->setParent(this);
            children.push_back(command);
        }
        other.children.clear();
    }
    // Its commands together leave the saved form of the house as it was before them; `after`
    // takes the form they left, when one was taken.
    bool changesNothing(std::string& after) const
    {
        if (!m_formTaken || !m_formScene || m_formScene != m_session.getScene())
            return false;
        after = m_session.savedForm();
        return after == m_formBefore;
    }
    std::uint64_t serial() const { return m_serial; }
    std::uint64_t action() const { return m_action; }
    const std::string& name() const { return m_name; }
    bool merges() const { return m_merge; }
    bool isStep() const { return m_step; }

private:
    const EditSession& m_session;
    std::uint64_t m_serial;
    std::uint64_t m_action;
    std::string m_name;
    bool m_merge;
    bool m_step;
    bool m_open = true;
    bool m_alreadyRun = false;
    bool m_formTaken = false;
    const SessionScene* m_formScene = nullptr;
    std::string m_formBefore;
};

// ---------------------------------------------------------------------------------------------
// Transactions

Transaction::Transaction(Transaction&& other) noexcept
    : m_session(std::move(other.m_session)), m_serial(std::exchange(other.m_serial, 0))
{
}

Transaction& Transaction::operator=(Transaction&& other) noexcept
{
    if (this != &other) {
        EditSession* s = session();
        if (s && s == other.session())
            s->cancelTransaction(m_serial, other.m_serial);
        else
            cancel();
        m_session = std::move(other.m_session);
        m_serial = std::exchange(other.m_serial, 0);
    }
    return *this;
}

Transaction::~Transaction() { cancel(); }

EditSession* Transaction::session() const
{
    const std::shared_ptr<EditSession*> handle = m_session.lock();
    return handle ? *handle : nullptr;
}

utilities::UndoCommandGroup* Transaction::getGroup() const
{
    EditSession* s = session();
    return s ? s->findOpen(m_serial) : nullptr;
}

bool Transaction::commit()
{
    EditSession* s = session();
    if (!s || !s->commitTransaction(m_serial))
        return false;
    m_session.reset();
    return true;
}

void Transaction::cancel()
{
    if (EditSession* s = session())
        s->cancelTransaction(m_serial, 0);
    m_session.reset();
}

void Transaction::end(bool keep)
{
    if (keep) {
        // Refused only with one begun inside it still open, which the session logs.
        static_cast<void>(commit());
    } else {
        cancel();
    }
}

// ---------------------------------------------------------------------------------------------
// The session

EditSession::EditSession(EditSessionListener& listener)
    : m_listener(listener), m_handle(std::make_shared<EditSession*>(this))
{
    m_undoStack.addListener(this);
}

EditSession::~EditSession()
{
    if (!m_openGroups.empty()) {
        LOG_WARNING("Edit session closed with %zu open command group(s): dropped", m_openGroups.size());
        // The nested groups are children of the outermost one.
        delete m_openGroups.front();
        m_openGroups.clear();
    }
    m_handle.reset();
    m_saver.reset();
    m_undoStack.removeListener(this);
}

const arch::ModelCatalogue& EditSession::getModelCatalogue() const
{
    return m_modelCatalogue ? *m_modelCatalogue : arch::ModelCatalogue::none();
}

Transaction EditSession::begin(const std::string& name, bool merge)
{
    endLeftOpen(name);
    return open(name, merge, false);
}

void EditSession::endLeftOpen(const std::string& name)
{
    // Groups nest in the order they were begun: the outermost is the oldest.
    if (!hasCommandGroup() || m_openGroups.front()->action() == m_action)
        return;
    LOG_WARNING("A previous command group was not ended: \"%s\" is ended before \"%s\" begins",
                m_openGroups.front()->name().c_str(), name.c_str());
    while (hasCommandGroup())
        closeInnermostGroup(true);
}

Transaction EditSession::beginStep(const std::string& name)
{
    if (hasCommandGroup())
        replaceStep(name);
    return open(name, false, true);
}

void EditSession::replaceStep(const std::string& name)
{
    OpenGroup* parent = m_openGroups.back();
    const std::vector<utilities::UndoCommand*>& children = parent->getChildren();
    // The last step lies under what was pushed after it (what it set off), which goes with it.
    std::size_t from = children.size();
    OpenGroup* previous = nullptr;
    while (from > 0 && !previous) {
        auto* group = dynamic_cast<OpenGroup*>(children[--from]);
        if (group && group->isStep())
            previous = group;
    }
    if (!previous || previous->name() != name)
        return;
    // Taken back last first.
    while (children.size() > from) {
        utilities::UndoCommand* last = children.back();
        parent->pop(last);
        delete last;
    }
}

Transaction EditSession::open(const std::string& name, bool merge, bool step)
{
    auto* group = new OpenGroup(*this, m_nextSerial++, name, merge, step);
    attach(group);
    return Transaction(m_handle, group->serial());
}

void EditSession::attach(OpenGroup* group)
{
    if (hasCommandGroup()) {
        m_openGroups.back()->push(group);
        m_openGroups.push_back(group);
        m_listener.onHasCommandGroupChanged(true);
    } else {
        m_openGroups.push_back(group);
        m_listener.onUndoableChanged();
        m_listener.onRedoableChanged();
        m_listener.onHasCommandGroupChanged(true);
    }
    setCommandTarget(group);
}

utilities::UndoCommandGroup* EditSession::getCurrentCommandGroup() const
{
    return m_openGroups.empty() ? nullptr : m_openGroups.back();
}

EditSession::OpenGroup* EditSession::findOpen(std::uint64_t serial) const
{
    for (OpenGroup* group : m_openGroups)
        if (group->serial() == serial)
            return group;
    return nullptr;
}

bool EditSession::commitTransaction(std::uint64_t serial)
{
    OpenGroup* group = findOpen(serial);
    if (!group)
        return false;
    if (group != m_openGroups.back()) {
        LOG_WARNING("Transaction \"%s\" closed while one begun inside it is open: it stays open",
                    group->name().c_str());
        return false;
    }
    closeInnermostGroup(true);
    return true;
}

bool EditSession::cancelTransaction(std::uint64_t serial, std::uint64_t successor)
{
    std::size_t depth = 0;
    while (depth < m_openGroups.size() && m_openGroups[depth]->serial() != serial)
        ++depth;
    if (depth == m_openGroups.size())
        return false;
    OpenGroup* kept = nullptr;
    OpenGroup* innermost = m_openGroups.back();
    if (successor != 0 && innermost->serial() == successor && innermost->empty() && m_openGroups.size() > depth + 1) {
        // Taken out unchanged (it holds nothing yet), to be put back once the old one is gone.
        kept = innermost;
        m_openGroups.pop_back();
        m_openGroups.back()->pop(kept);
    }
    if (m_openGroups.size() > depth + 1)
        LOG_WARNING("Transaction \"%s\" cancelled with %zu begun inside it still open: they are cancelled with it",
                    m_openGroups[depth]->name().c_str(), m_openGroups.size() - depth - 1);
    while (m_openGroups.size() > depth)
        closeInnermostGroup(false);
    if (kept)
        attach(kept);
    return true;
}

std::string EditSession::currentForm() const
{
    // The form the last edit left, unless the history or the scene moved since.
    if (m_lastForm.scene && m_lastForm.scene == m_scene && m_lastForm.version == m_version)
        return m_lastForm.bytes;
    return savedForm();
}

std::string EditSession::savedForm() const
{
    std::string bytes;
    if (!m_scene)
        return bytes;
    // Whatever binding is being evaluated, this is no read of it.
    utilities::ScopedCaptureOff off;
    proto::core::SceneManager record;
    m_scene->saveToProto(&record);
    // Partial: what is compared is the form, whether or not a save would take it.
    record.SerializePartialToString(&bytes);
    return bytes;
}

void EditSession::setCommandTarget(utilities::UndoCommandGroup* group)
{
    if (m_architecture)
        m_architecture->setCurrentCommandGroup(group);
}

void EditSession::cancelAllCommandGroups()
{
    while (hasCommandGroup())
        closeInnermostGroup(false);
}

EditSession::OpenGroup* EditSession::mergeTarget(const OpenGroup& group) const
{
    if (!group.merges() || !m_lastStep || m_lastStep->name() != group.name())
        return nullptr;
    const std::vector<utilities::UndoCommand*>& steps = m_undoStack.getChildren();
    const bool lastAndCurrent = !steps.empty() && steps.back() == m_lastStep &&
                                m_undoStack.getIndex() == static_cast<std::int32_t>(steps.size()) - 1;
    return lastAndCurrent ? m_lastStep : nullptr;
}

void EditSession::closeInnermostGroup(bool keep)
{
    OpenGroup* group = m_openGroups.back();
    m_openGroups.pop_back();
    utilities::UndoCommandGroup* innermost = getCurrentCommandGroup();
    const bool stillOpen = innermost != nullptr;
    m_listener.onHasCommandGroupChanged(stillOpen);
    setCommandTarget(innermost);

    if (keep) {
        if (stillOpen && group->isStep() && group->empty()) {
            // A step that changed nothing takes nothing's place.
            innermost->pop(group);
            delete group;
        } else if (!stillOpen) {
            std::string after;
            if (group->empty()) {
                delete group;
            } else if (group->changesNothing(after)) {
                // A drag taken back to where it began: no step that undoes nothing. Undone
                // rather than dropped, so what is not saved goes back too.
                group->undoAndClear();
                delete group;
            } else if (OpenGroup* previous = mergeTarget(*group)) {
                previous->adoptCommandsOf(*group);
                delete group;
                markModified();
            } else {
                // Only now are the redo steps dropped and the history trimmed.
                group->closeForStack();
                m_undoStack.push(group);
                m_lastStep = group;
                markModified();
            }
            // The form this edit left is the one the next edit starts from.
            if (!after.empty())
                m_lastForm = {std::move(after), m_version, m_scene};
            m_listener.onUndoableChanged();
            m_listener.onRedoableChanged();
        }
        return;
    }

    if (stillOpen) {
        if (!innermost->empty() && innermost->getChildren().back() == group) {
            innermost->pop(group);
            delete group;
        } else {
            // Something was pushed into the parent after this group: undo this one's commands
            // and leave the empty group where it is.
            LOG_WARNING("Cancelled command group is not the last command of its parent");
            group->undoAndClear();
        }
    } else {
        group->undoAndClear();
        delete group;
        m_listener.onUndoableChanged();
        m_listener.onRedoableChanged();
    }
}

// ---------------------------------------------------------------------------------------------
// History

bool EditSession::undo()
{
    if (hasCommandGroup()) {
        LOG_INFO("Undo ignored while a transaction is open");
        return false;
    }
    if (m_architecture)
        m_architecture->debugLog("========= undo ==========");
    m_lastStep = nullptr;
    m_undoStack.undo();
    markModified();
    return true;
}

bool EditSession::redo()
{
    if (hasCommandGroup()) {
        LOG_INFO("Redo ignored while a transaction is open");
        return false;
    }
    if (m_architecture)
        m_architecture->debugLog("========= redo ==========");
    m_lastStep = nullptr;
    m_undoStack.redo();
    markModified();
    return true;
}

void EditSession::clearUndoStack()
{
    cancelAllCommandGroups();
    m_lastStep = nullptr;
    m_undoStack.clear();
    notifyHistory();
}

void EditSession::onUndoStackChanged(std::int32_t index)
{
    m_listener.onUndoIndexChanged(index);
    m_listener.onUndoableChanged();
    m_listener.onRedoableChanged();
}

void EditSession::notifyHistory() { onUndoStackChanged(m_undoStack.getIndex()); }

// ---------------------------------------------------------------------------------------------
// Saving and loading

bool EditSession::canSave() const
{
    // A group open now holds a change half made: the model is saved once it closes.
    return !m_loading && m_scene && !hasCommandGroup();
}

bool EditSession::save(const std::string& path)
{
    if (!canSave())
        return false;
    // A background save still writing must not land after this one.
    waitForSaves();
    proto::core::SceneManager record;
    m_scene->saveToProto(&record);
    std::string why;
    const SceneSaver::EResult result = SceneSaver::write(path, record, &why);
    if (result != SceneSaver::EResult::Saved) {
        reportSaveFailure(path, result == SceneSaver::EResult::RenameFailed, why);
        return false;
    }
    m_saveFailureShown = false;
    markSaved();
    return true;
}

bool EditSession::saveInBackground(const std::string& path)
{
    if (!canSave())
        return false;
    takeSaveOutcomes();
    auto record = std::make_unique<proto::core::SceneManager>();
    m_scene->saveToProto(record.get());
    if (!m_saver)
        m_saver = std::make_unique<SceneSaver>();
    m_saver->submit(path, std::move(record));
    markSaved();
    return true;
}

void EditSession::waitForSaves()
{
    if (!m_saver)
        return;
    m_saver->wait();
    takeSaveOutcomes();
}

void EditSession::takeSaveOutcomes()
{
    if (!m_saver)
        return;
    for (const SceneSaver::Outcome& outcome : m_saver->takeOutcomes()) {
        if (outcome.result == SceneSaver::EResult::Saved) {
            m_saveFailureShown = false;
            continue;
        }
        reportSaveFailure(outcome.path, outcome.result == SceneSaver::EResult::RenameFailed, outcome.why);
        // Whatever was written last, the file is not what the model holds.
        m_savedVersion = kUnknownVersion;
    }
}

void EditSession::reportSaveFailure(const std::string& path, bool renameFailed, const std::string& why)
{
    LOG_ERROR("Can't save file : \"%s\"", path.c_str());
    // Every frame retries; the user hears of a run of failures once. The disk is said to be full
    // only when the system says so.
    if (!m_saveFailureShown)
        showMessage("ERROR", renameFailed  ? std::string("Project save error, rename failed.")
                             : why.empty() ? std::string("Project save error, please free disk space on your storage.")
                                           : "Project save error: " + why + ".");
    m_saveFailureShown = true;
}

EditSession::ELoad EditSession::load(const std::string& path)
{
    m_lastForm = {};
    proto::core::SceneManager record;
    std::string why;
    ESceneRead read = readSceneFile(path, record, &why);
    // A save cut off between its two steps leaves the scene only in "_tmp".
    if (read == ESceneRead::Missing && readSceneFile(path + "_tmp", record) == ESceneRead::Read) {
        LOG_WARNING("\"%s\" is missing or unreadable: loading the scene saved last to \"%s_tmp\"", path.c_str(),
                    path.c_str());
        read = ESceneRead::Read;
    }
    if (read == ESceneRead::NotPlain) {
        showMessage("Error", "Can't open project: " + fileNameOf(path) + " is " + why + ".");
        return ELoad::NotOpened;
    }
    if (read == ESceneRead::Missing) {
        showMessage("Error", "Can't open project.");
        LOG_ERROR("Can't open project.");
        return ELoad::NotOpened;
    }
    if (read == ESceneRead::TooLarge) {
        showMessage("Error", "Can't open project: it holds far more than any house.");
        return ELoad::NotParsed;
    }
    if (read != ESceneRead::Read) {
        showMessage("Error", "Can't parse project.");
        LOG_ERROR("Can't parse project.");
        return ELoad::NotParsed;
    }
    // What the scene builds while it loads (the plan picture beside the scene file) looks in
    // the folder of the file being read.
    const std::string previous = m_scenePath;
    m_scenePath = path;
    if (!m_scene || !m_scene->loadFromProto(record)) {
        m_scenePath = previous;
        LOG_INFO("Can't load project, created with a newer version");
        return ELoad::NotTaken;
    }
    m_loading = false;
    markSaved();
    return ELoad::Loaded;
}

} // namespace core
