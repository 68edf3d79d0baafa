/*
 * Anchors both interfaces by defining their virtual destructors out of line.
 */
#include "patcher/PatchServices.h"

namespace Corvanth::Patcher
{

PatchTransport::~PatchTransport() = default;
PatchDigests::~PatchDigests() = default;

} // namespace Corvanth::Patcher
