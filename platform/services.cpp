/*
 * One process-wide Services record: GetServices reads it and InstallServices overwrites it whole.
 */
#include "platform/services.h"

#include <mutex>

namespace zarvex::platform {
namespace {
Services g_services;
}

const Services& GetServices() { return g_services; }
void InstallServices(const Services& services) { g_services = services; }

}  // namespace zarvex::platform
