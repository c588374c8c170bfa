#include "Utilities/PropertyGraphValidator.h"

#include <cstdio>
#include <unordered_set>

namespace utilities {

namespace {

bool fail(std::string* why, const IProperty& p, const char* what, unsigned position)
{
    if (why) {
        char text[256];
        std::snprintf(text, sizeof text, "%s at link %u of %p (%s)", what, position,
                      static_cast<const void*>(&p), p.typeName());
        *why = text;
    }
    return false;
}

} // namespace

bool PropertyGraphValidator::checkLinks(const IProperty& p, std::string* why)
{
    if (p.state & ~7u)
        return fail(why, p, "state has stray bits", 0);
    const auto* computed = dynamic_cast<const PropertyDirty*>(&p);
    if (!computed && p.state != PropertyDirty::Clean)
        return fail(why, p, "stored value not Clean", 0);

    // Link k of `list` is {peer, j}: link j of the peer's opposite list must be {&p, k}.
    auto mirrored = [&](const PropertyLinkList& list, auto opposite, const char* side) {
        for (std::uint32_t k = 0; k < list.size(); ++k) {
            const PropertyLinkList* back = opposite(list[k].peer);
            if (!back)
                return fail(why, p, "dependent is not a computed property", k);
            if (list[k].index >= back->size())
                return fail(why, p, side, k);
            const PropertyLink& mirror = (*back)[static_cast<std::uint32_t>(list[k].index)];
            if (mirror.peer != &p || mirror.index != k)
                return fail(why, p, side, k);
        }
        return true;
    };
    const bool dependentsOk = mirrored(
        p.dependents,
        [](const IProperty* peer) -> const PropertyLinkList* {
            const auto* tracker = dynamic_cast<const PropertyDirty*>(peer);
            return tracker ? &tracker->sources : nullptr;
        },
        "dependent link not mirrored");
    if (!dependentsOk)
        return false;
    if (computed
        && !mirrored(
            computed->sources, [](const IProperty* peer) { return &peer->dependents; },
            "source link not mirrored"))
        return false;
    return true;
}

bool PropertyGraphValidator::check(const std::vector<const IProperty*>& all, std::string* why)
{
    std::unordered_set<const IProperty*> known(all.begin(), all.end());
    const bool atRest = evaluationStack.empty();
    for (const IProperty* p : all) {
        // Peers are checked for membership before checkLinks dereferences them.
        for (std::uint32_t k = 0; k < p->dependents.size(); ++k)
            if (const IProperty* peer = p->dependents[k].peer; !known.count(peer))
                return fail(why, *p, "dependent outside the graph", k);
        if (const auto* c = dynamic_cast<const PropertyDirty*>(p)) {
            for (std::uint32_t i = 0; i < c->sources.size(); ++i)
                if (const IProperty* peer = c->sources[i].peer; !known.count(peer))
                    return fail(why, *p, "source outside the graph", i);
        }
    }
    for (const IProperty* p : all) {
        if (!checkLinks(*p, why))
            return false;
        if (!atRest)
            continue;
        if (p->state & PropertyDirty::EvaluatingBit)
            return fail(why, *p, "evaluating while no binding runs", 0);
        if (const auto* c = dynamic_cast<const PropertyDirty*>(p)) {
            if (c->getState() == PropertyDirty::Clean) {
                for (std::uint32_t i = 0; i < c->sources.size(); ++i)
                    if (c->sources[i].peer->state != PropertyDirty::Clean)
                        return fail(why, *p, "Clean with a source that is not Clean", i);
            }
        }
    }
    return true;
}

} // namespace utilities
