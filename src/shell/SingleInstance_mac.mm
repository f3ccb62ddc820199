#include "shell/SingleInstance.h"

// The system opens a running application again instead of starting a second
// copy of its bundle; it then reaches the application object.
struct SingleInstance::Native
{
};

SingleInstance::SingleInstance(std::function<void(const Request&)>) : native(std::make_unique<Native>()) {}

SingleInstance::~SingleInstance() = default;
