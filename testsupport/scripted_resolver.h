#pragma once

#include "engine/host_resolver.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

namespace Velmora::TestSupport {

// A name resolver for tests of hung lookups, which the machine's resolver cannot show (it
// fails at once for unknown names): the names given to hold() are never answered, as with a DNS
// server that does not reply; every other name goes to the system's resolver.
class ScriptedResolver final : public Engine::HostResolver {
public:
    void hold(const QString &name) { m_held.insert(name.toLower()); }

    std::unique_ptr<Engine::HostLookup> lookup(const QString &name) override;

    int lookupCount(const QString &name) const { return m_counts.value(name.toLower()); }
    // Held lookups whose requester still waits for them.
    int waitingHeldLookups() const;

private:
    Engine::SystemHostResolver m_system;
    QSet<QString> m_held;
    QHash<QString, int> m_counts;
    QList<QPointer<Engine::HostLookup>> m_heldLookups;
};

} // namespace Velmora::TestSupport
