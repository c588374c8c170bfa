#pragma once

#include <map>

#include "Architecture/Id.h"
#include "Math/Transform3.h"
#include "Utilities/UndoCommand.h"

namespace arch {

class Architecture;

// The stored transforms that reads moved during one edit (an object's stored transform
// follows its effective one silently when that is read, and reads are no commands). The
// opening command stands first in the edit's group: its undo, which runs last, puts back what
// the objects stored before the edit. The closing command stands last: its redo, which runs
// last, sets what they stored at the edit's end, which replaying the commands without the
// reads between them would not reach.
class StoredTransformsCommand : public utilities::UndoCommand {
public:
    enum class ERole { Opening, Closing };

    StoredTransformsCommand(ERole role, Architecture* architecture, std::map<Id, math::Transform3f> values);

    void undo() override;
    void redo() override;

    ERole getRole() const { return m_role; }
    const std::map<Id, math::Transform3f>& getValues() const { return m_values; }

private:
    void apply() const;

    ERole m_role;
    Architecture* m_architecture;
    std::map<Id, math::Transform3f> m_values;
};

} // namespace arch
