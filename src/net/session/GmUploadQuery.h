#pragma once
// What the in-game tools see of a GM file upload: its reply on channel 97 finishes it (0
// success, 1 "No permission.", any other code "Completion failed."). Main thread only.

#include "Query.h"

namespace Corvanth
{

class GmUploadQuery : public Query<GmUploadQuery>
{
protected:
    ~GmUploadQuery() override = default;
    GmUploadQuery* GetSender() override { return this; }
};

} // namespace Corvanth
