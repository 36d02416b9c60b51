// Placeholder until the URL opener lands.
#include "platform/application.h"
#include "platform/log.h"
namespace vl {
bool RecordingUrlOpener::open(const std::string& url) { opened.push_back(url); return true; }
}
