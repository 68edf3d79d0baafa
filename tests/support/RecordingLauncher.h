#pragma once
// A process launcher that records every argv it is handed instead of starting a program, and
// answers with the process id the test chose (-1: the start failed).

#include "core/system/ExternalProcess.h"

#include <string>
#include <vector>

namespace Corvanth::Testing
{

class RecordingLauncher final : public ProcessLauncher
{
public:
    pid_t Launch(const std::vector<std::string>& arguments) override
    {
        launched.push_back(arguments);
        return result;
    }

    std::vector<std::vector<std::string>> launched;
    pid_t result = -1;
};

} // namespace Corvanth::Testing
