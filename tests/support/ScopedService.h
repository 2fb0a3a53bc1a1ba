#pragma once
// Installs an engine service in its EngineServices slot for the life of the
// scope and puts back whatever was there before, so a test cannot leave a
// pointer to a destroyed service behind. It owns the service when given one
// to own.
//
//   StubLibrary library;
//   ScopedService<StubLibrary> installed(EngineServices::stubLibrary, &library);
#include <memory>

template <typename Service>
class ScopedService {
public:
    ScopedService(Service*& slot, Service* service) : slot(slot), previous(slot) { slot = service; }
    ScopedService(Service*& slot, std::unique_ptr<Service> service)
        : slot(slot), previous(slot), owned(std::move(service)) {
        slot = owned.get();
    }
    ~ScopedService() {
        slot = previous;  // before the owned service goes: nothing may reach it half destroyed
        owned.reset();
    }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

    Service* Get() const { return slot; }

private:
    Service*& slot;
    Service* previous;
    std::unique_ptr<Service> owned;
};
