// Placeholder until the SQLite store lands.
#include "platform/settings.h"
#include <map>
namespace vl {
struct Settings::Impl { std::map<std::string, int32_t> ints; };
Settings::Settings(const std::string& path, Log&) : impl_(std::make_unique<Impl>()), path_(path) {}
Settings::~Settings() = default;
int32_t Settings::getInt(const std::string& k, int32_t d) const { auto it = impl_->ints.find(k); return it == impl_->ints.end() ? d : it->second; }
void Settings::setInt(const std::string& k, int32_t v) { impl_->ints[k] = v; }
bool Settings::hasKey(const std::string& k) const { return impl_->ints.count(k) > 0; }
void Settings::deleteAll() { impl_->ints.clear(); }
std::vector<std::pair<std::string, int32_t>> Settings::all() const { return {impl_->ints.begin(), impl_->ints.end()}; }
}
