/*
 * Counts every lookup under its lower-cased name, then passes it to the system's resolver or, for
 * a held name, returns a lookup that nothing here completes.
 */
#include "testsupport/scripted_resolver.h"

#include <algorithm>

namespace Velmora::TestSupport {

std::unique_ptr<Engine::HostLookup> ScriptedResolver::lookup(const QString &name)
{
    const QString key = name.toLower();
    ++m_counts[key];
    if (!m_held.contains(key))
        return m_system.lookup(name);
    auto lookup = std::make_unique<Engine::HostLookup>();
    // The caller owns the lookup; the QPointer kept here turns null when it is deleted.
    m_heldLookups.append(lookup.get());
    return lookup;
}

int ScriptedResolver::waitingHeldLookups() const
{
    return int(
        std::count_if(m_heldLookups.cbegin(), m_heldLookups.cend(),
                      [](const QPointer<Engine::HostLookup> &lookup) { return !lookup.isNull(); }));
}

} // namespace Velmora::TestSupport
