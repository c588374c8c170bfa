/*
 * Callbacks with empty bodies, so a listener overrides just the events it needs.
 */
#pragma once

namespace core {

class ElementEntity;

class StoreyNodeListener {
public:
    virtual ~StoreyNodeListener() = default;
    virtual void onEntityAdded(ElementEntity* /*entity*/) {}
    virtual void onEntityRemoved(ElementEntity* /*entity*/) {}
};

} // namespace core
