// Placeholder until the interface layer lands.
#include "platform/engine.h"
namespace vl {
void UiSystem::processInput() {}
}
